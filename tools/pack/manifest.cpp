/*
 * Turns the text of a province.toml into a Manifest and gathers what is wrong with it as problems
 * carrying a line and a key path. The text is first scanned for characters the TOML parser cannot
 * take, then parsed; a failure in either step ends the reading with parsed still false. After that
 * one Reader, holding the problem list and the text's lines, goes through the sections in turn. A
 * bad value is reported and its field left at a default or kept as written, so a single run can
 * list many problems. Callers must therefore look at the problem list as well as at the returned
 * Manifest.
 */
#include "tools/pack/manifest.h"

// The reader runs without exceptions: a bad manifest is a list of problems, never a throw.
#define TOML_EXCEPTIONS 0
// Header-only, so that this choice cannot disagree with a prebuilt library.
#undef TOML_HEADER_ONLY
// The TOML macros are read while toml.h is being included, so they have to stand above that
// include.
#define TOML_HEADER_ONLY 1
#undef TOML_SHARED_LIB
#include <toml++/toml.h>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

namespace tg::pack {

namespace {

// [SECTION] Reading values with their place

class Reader {
 public:
  Reader(const std::string& text, Problems& problems) : problems_(problems) {
    std::size_t start = 0;
    while (start <= text.size()) {
      const auto end = text.find('\n', start);
      lines_.push_back(std::string_view(text).substr(
          start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }

  static int lineOf(const toml::node& n) { return static_cast<int>(n.source().begin.line); }

  void error(const toml::node& n, const std::string& path, const std::string& message) {
    problems_.error(lineOf(n), path, message);
  }
  void error(int line, const std::string& path, const std::string& message) {
    problems_.error(line, path, message);
  }
  void warn(int line, const std::string& path, const std::string& message) {
    problems_.warn(line, path, message);
  }

  // Keys a table may hold; any other is reported, since a misspelt key is silently lost.
  void only(const toml::table& t, const std::string& path,
            std::initializer_list<const char*> keys) {
    // An unknown key is only a warning: the rest of the table is still read. The line given is
    // that of the key's value.
    for (auto&& [k, v] : t) {
      bool known = false;
      for (const char* key : keys) known = known || k.str() == key;
      if (!known)
        warn(lineOf(v), join(path, std::string(k.str())), "unknown key (is it misspelt?)");
    }
  }

  static std::string join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
  }

  // Returns null both for an absent table and for a value of another type, so callers simply skip
  // the section. An absent node has no line of its own, which is why a required one is reported at
  // parentLine; for an optional one that argument is not used.
  const toml::table* table(const toml::node* n, const std::string& path, bool required,
                           int parentLine) {
    if (!n) {
      if (required) error(parentLine, path, "missing (a table)");
      return nullptr;
    }
    if (!n->is_table()) {
      error(*n, path, "expected a table");
      return nullptr;
    }
    return n->as_table();
  }

  // An empty result can mean absent, of the wrong type or written as \"\". The wrong type is
  // reported in either case, the other two only when the key is required.
  std::string str(const toml::table& t, const char* key, const std::string& path, bool required) {
    const toml::node* n = t.get(key);
    if (!n) {
      if (required) error(lineOf(t), join(path, key), "missing");
      return {};
    }
    if (!n->is_string()) {
      error(*n, join(path, key), "expected text in quotes");
      return {};
    }
    std::string s = n->as_string()->get();
    if (required && s.empty()) error(*n, join(path, key), "is empty");
    return s;
  }

  // Here required concerns the key as a whole. Once the key is present, both languages must be
  // given, even for an optional text such as the caption of a photo that has a file.
  Texts texts(const toml::table& t, const char* key, const std::string& path, bool required) {
    Texts out;
    const toml::node* n = t.get(key);
    const std::string at = join(path, key);
    if (!n) {
      if (required) error(lineOf(t), at, "missing (give th = \"...\" and en = \"...\")");
      return out;
    }
    out.line = lineOf(*n);
    const auto* tt = table(n, at, true, out.line);
    if (!tt) return out;
    only(*tt, at, {"th", "en"});
    // The loop goes on after a failure, so a table lacking both languages gives two errors in one
    // run. A language that is absent is reported at the line of the enclosing table.
    for (const bool thai : {true, false}) {
      const char* lang = thai ? "th" : "en";
      const toml::node* v = tt->get(lang);
      if (!v || !v->is_string() || v->as_string()->get().empty()) {
        error(v ? lineOf(*v) : out.line, join(at, lang),
              std::string("text missing in ") + (thai ? "Thai" : "English"));
        continue;
      }
      (thai ? out.th : out.en) = v->as_string()->get();
    }
    return out;
  }

  // The number's own text from the manifest, so that the lists carry what the officer wrote.
  std::string sourceText(const toml::node& n) const {
    const auto& s = n.source();
    // Without a position, or with a value spread over several lines, there is no single stretch of
    // text to copy. The empty result makes number() write the value out itself.
    if (s.begin.line == 0 || s.begin.line != s.end.line || s.begin.line > lines_.size()) return {};
    const std::string_view line = lines_[s.begin.line - 1];
    // Columns count characters, not bytes.
    auto byteAt = [&](std::size_t column) {
      // Steps over one whole UTF-8 character per column, since bytes of the form 10xxxxxx continue
      // the one before. In { x = "ก", y = 7 } the 7 is at column 16, but as ก takes three bytes
      // its byte offset is 17, not 15.
      std::size_t i = 0, c = 1;
      while (i < line.size() && c < column) {
        ++i;
        while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
        ++c;
      }
      return i;
    };
    const std::size_t b = byteAt(s.begin.column), e = byteAt(s.end.column);
    if (e <= b) return {};
    std::string text(line.substr(b, e - b));
    // Trims what the end position may take in after the number inside an inline table or list, so
    // that \"15.5 }\" becomes \"15.5\". The carriage return comes from files with Windows line
    // endings.
    while (!text.empty() && (text.back() == ' ' || text.back() == ',' || text.back() == '}' ||
                             text.back() == ']' || text.back() == '\r'))
      text.pop_back();
    return text;
  }

  // Without a format or precision, to_chars gives the shortest text that reads back as the same
  // double, so 0.1 stays \"0.1\" and does not grow a tail of digits.
  static std::string shortest(double v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc{} ? std::string(buf, p) : std::string("0");
  }

  // Gives the value as a double together with a text for it. An absent optional key gives nullopt
  // without a message; a wrong type or a value that is not finite is reported even when the key is
  // optional.
  std::optional<Number> number(const toml::table& t, const char* key, const std::string& path,
                               bool required) {
    const toml::node* n = t.get(key);
    const std::string at = join(path, key);
    if (!n) {
      if (required) error(lineOf(t), at, "missing (a number)");
      return std::nullopt;
    }
    Number out;
    out.line = lineOf(*n);
    // Whole numbers are a type of their own in TOML, so 17 and 17.0 arrive as different nodes and
    // both have to be accepted.
    if (const auto* f = n->as_floating_point()) {
      out.value = f->get();
    } else if (const auto* i = n->as_integer()) {
      out.value = static_cast<double>(i->get());
    } else {
      error(*n, at, "expected a number (with a point, not a comma, and no quotes)");
      return std::nullopt;
    }
    // TOML has inf and nan as floating point values, so they pass the type test above and must be
    // turned away here.
    if (!std::isfinite(out.value)) {
      error(*n, at, "expected a finite number");
      return std::nullopt;
    }
    // Keep the written text only when it reads back as the same number in the point list's
    // syntax (no underscores, no hexadecimal).
    const std::string text = sourceText(*n);
    // \"15.50\" reads back as 15.5 and is kept with its final zero. \"1_000\" fails the character
    // test and becomes \"1000\". \"+5\" passes that test, but from_chars takes no leading plus, so
    // it becomes \"5\".
    double back = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    const bool plain = text.find_first_not_of("0123456789.-+eE") == std::string::npos;
    out.text = !text.empty() && plain && ec == std::errc{} && p == text.data() + text.size() &&
                       back == out.value
                   ? text
                   : shortest(out.value);
    return out;
  }

  // An absent key gives nullopt without a message and a bad one gives nullopt after an error;
  // either way the caller keeps the colour it already had. A partly read colour is not returned.
  std::optional<Colour> colour(const toml::table& t, const char* key, const std::string& path) {
    const toml::node* n = t.get(key);
    if (!n) return std::nullopt;
    const std::string at = join(path, key);
    const auto* a = n->as_array();
    Colour c{};
    if (!a || a->size() != 3) {
      error(*n, at, "expected three numbers from 0 to 1 (red, green, blue)");
      return std::nullopt;
    }
    for (std::size_t i = 0; i < 3; ++i) {
      // value<double>() also converts whole numbers, so [1, 0.5, 0] is accepted as it stands.
      const auto v = (*a)[i].value<double>();
      if (!v || *v < 0 || *v > 1) {
        error(*n, at, "expected three numbers from 0 to 1 (red, green, blue)");
        return std::nullopt;
      }
      c[i] = *v;
    }
    return c;
  }

  // An entry that is not text is reported and left out, so positions in the result can differ from
  // those in the file. The optional lines list grows only with accepted entries, which keeps
  // lines[i] the line of out[i]. Whether an empty list is an error is left to the caller.
  std::vector<std::string> strings(const toml::table& t, const char* key, const std::string& path,
                                   std::vector<int>* lines = nullptr) {
    std::vector<std::string> out;
    const toml::node* n = t.get(key);
    if (!n) return out;
    const std::string at = join(path, key);
    const auto* a = n->as_array();
    if (!a) {
      error(*n, at, "expected a list of texts: [\"...\", \"...\"]");
      return out;
    }
    for (std::size_t i = 0; i < a->size(); ++i) {
      const toml::node& e = *a->get(i);
      if (!e.is_string()) {
        error(e, at + "[" + std::to_string(i) + "]", "expected text in quotes");
        continue;
      }
      out.push_back(e.as_string()->get());
      if (lines) lines->push_back(lineOf(e));
    }
    return out;
  }

  // A list of tables, whether written as [[key]] sections or as an inline list.
  template <class F>
  void each(const toml::table& t, const char* key, const std::string& path, F&& f) {
    const toml::node* n = t.get(key);
    if (!n) return;
    const auto* a = n->as_array();
    if (!a) {
      error(*n, join(path, key), "expected a list ([[" + std::string(key) + "]] sections)");
      return;
    }
    for (std::size_t i = 0; i < a->size(); ++i) {
      const toml::node& e = *a->get(i);
      // The index counts from 0 and is the entry's place in the file, skipped entries included, so
      // sites[2] in a message is the third one written. At the top level the path is empty and
      // join leaves out the point.
      const std::string at = join(path, key) + "[" + std::to_string(i) + "]";
      if (!e.is_table()) {
        error(e, at, "expected a table { ... }");
        continue;
      }
      f(*e.as_table(), at, i);
    }
  }

  // The hints are passed on as JSON text without a look at their keys. An absent or wrong value
  // gives \"{}\", so the field holds a JSON object in those cases too.
  Drawing drawing(const toml::table& t, const std::string& path) {
    Drawing d{"{}"};
    const toml::node* n = t.get("draw");
    if (!n) return d;
    if (!n->is_table()) {
      error(*n, join(path, "draw"), "expected a table of drawing hints { ... }");
      return d;
    }
    std::ostringstream json;
    json << toml::json_formatter{*n->as_table()};
    d.json = json.str();
    return d;
  }

  Picture picture(const toml::table& t, const std::string& path) {
    Picture p;
    p.line = lineOf(t);
    p.file = str(t, "file", path, false);
    // The line of the file key is the better place for messages about the file. A picture without
    // one keeps the line of its table.
    if (const auto* f = t.get("file")) p.line = lineOf(*f);
    p.draw = drawing(t, path);
    return p;
  }

  // Sentences are needed in both languages, while the recorded clips are optional. An unrecorded
  // clip takes the line of the talk, so that messages about it still have a place to point to.
  Talk talk(const toml::table& t, const std::string& path) {
    Talk out;
    out.line = lineOf(t);
    only(t, path, {"th", "en", "clip_th", "clip_en"});
    out.th = strings(t, "th", path);
    out.en = strings(t, "en", path);
    out.clipTh = str(t, "clip_th", path, false);
    out.clipEn = str(t, "clip_en", path, false);
    out.clipThLine = t.get("clip_th") ? lineOf(*t.get("clip_th")) : out.line;
    out.clipEnLine = t.get("clip_en") ? lineOf(*t.get("clip_en")) : out.line;
    if (out.th.empty()) error(out.line, join(path, "th"), "text missing in Thai (the sentences)");
    if (out.en.empty())
      error(out.line, join(path, "en"), "text missing in English (the sentences)");
    return out;
  }

  // The id of a list entry names it in later messages: sites.moon_cave rather than sites[4].
  std::string id(const toml::table& t, const std::string& listPath, const std::string& at,
                 std::set<std::string>& seen) {
    // An id that is malformed or a duplicate is reported but still returned, so the entry is read
    // on and later messages can name it. An empty one returns early, which keeps several entries
    // without an id from also being called duplicates of each other.
    std::string id = str(t, "id", at, true);
    if (id.empty()) return id;
    if (id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") != std::string::npos)
      error(*t.get("id"), at + ".id",
            "\"" + id + "\": use small letters, digits, '_' and '-' only");
    // The set belongs to one kind of entry, so a site and a stamp may share an id, but two sites
    // may not. The insertion both tests and records it.
    if (!seen.insert(id).second) error(*t.get("id"), at + ".id", "duplicate id \"" + id + "\"");
    (void)listPath;
    return id;
  }

 private:
  // Held by reference: the list belongs to the caller and must outlive the Reader.
  Problems& problems_;
  std::vector<std::string_view> lines_;
};

// Changes only a first letter from a to z, without regard to the locale: \"cave\" becomes
// \"Cave\", while \"2nd\" and \"_x\" stay as they are.
std::string capitalised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// [SECTION] The sections of the manifest

void readProvince(Reader& r, const toml::table& root, Manifest& m) {
  const auto* p = r.table(root.get("province"), "province", true, 1);
  if (!p) return;
  r.only(*p, "province",
         {"id", "name", "attribution", "map_source", "map_area", "list_origin", "start"});
  m.id = r.str(*p, "id", "province", true);
  m.name = r.texts(*p, "name", "province", true);
  m.attribution = r.str(*p, "attribution", "province", false);
  m.mapSource = r.str(*p, "map_source", "province", false);
  if (const auto* n = p->get("map_source")) m.mapSourceLine = Reader::lineOf(*n);
  if (const auto* a = r.table(p->get("map_area"), "province.map_area", true, Reader::lineOf(*p))) {
    r.only(*a, "province.map_area", {"west", "south", "east", "north"});
    m.mapArea.line = Reader::lineOf(*a);
    const auto w = r.number(*a, "west", "province.map_area", true);
    const auto s = r.number(*a, "south", "province.map_area", true);
    const auto e = r.number(*a, "east", "province.map_area", true);
    const auto n = r.number(*a, "north", "province.map_area", true);
    // Compares the edges only when all four were read. One that is absent or wrong has been
    // reported by number() already, and a second message about the area would be noise.
    if (w && s && e && n) {
      // The braces fill the whole struct in the order west, south, east, north, line. The line is
      // passed back in because the assignment would otherwise reset it, and the check below uses
      // it.
      m.mapArea = {w->value, s->value, e->value, n->value, m.mapArea.line};
      // West must be strictly less than east, so an area of no width is refused, and so is one
      // across the 180th meridian written as 170 to -170.
      if (!(w->value < e->value && s->value < n->value) || s->value < -85 || n->value > 85 ||
          w->value < -180 || e->value > 180)
        r.error(m.mapArea.line, "province.map_area",
                "west must be less than east and south less than north, in degrees");
    }
  }
  if (const auto* o =
          r.table(p->get("list_origin"), "province.list_origin", true, Reader::lineOf(*p))) {
    r.only(*o, "province.list_origin", {"latitude", "longitude"});
    if (auto v = r.number(*o, "latitude", "province.list_origin", true)) m.originLatitude = *v;
    if (auto v = r.number(*o, "longitude", "province.list_origin", true)) m.originLongitude = *v;
  }
  if (const auto* s = r.table(p->get("start"), "province.start", false, 0)) {
    r.only(*s, "province.start", {"place", "latitude", "longitude"});
    m.startLine = Reader::lineOf(*s);
    m.startPlace = r.str(*s, "place", "province.start", false);
    m.startLatitude = r.number(*s, "latitude", "province.start", false);
    m.startLongitude = r.number(*s, "longitude", "province.start", false);
    if (m.startPlace.empty() && !(m.startLatitude && m.startLongitude))
      r.error(m.startLine, "province.start", "give a place, or a latitude and a longitude");
  }
}

void readServer(Reader& r, const toml::table& root, Manifest& m) {
  const auto* s = r.table(root.get("server"), "server", true, 1);
  if (!s) return;
  r.only(*s, "server",
         {"collection", "main_points", "environment_points", "main_points_test",
          "environment_points_test", "spare_pins", "spare_marker"});
  m.collectionServer = r.str(*s, "collection", "server", true);
  if (const auto n = r.number(*s, "spare_pins", "server", false)) {
    m.spareLine = n->line;
    // The value is a double, so 3 and 3.0 are both accepted and 3.5 is not. Testing the range
    // before the cast keeps the conversion to int within bounds; a refused value leaves sparePins
    // as it was.
    if (n->value != std::floor(n->value) || n->value < 0 || n->value > kMostSparePins)
      r.error(n->line, "server.spare_pins",
              "expected a whole number from 0 to " + std::to_string(kMostSparePins) + ", not " +
                  n->text);
    else
      m.sparePins = static_cast<int>(n->value);
  }
  m.spareMarker = r.str(*s, "spare_marker", "server", false);
  // With both spare keys present, spareLine ends up at the marker's line, since this comes after
  // the count.
  if (const auto* n = s->get("spare_marker")) m.spareLine = Reader::lineOf(*n);
  m.mainPoints = r.str(*s, "main_points", "server", false);
  m.environmentPoints = r.str(*s, "environment_points", "server", false);
  m.mainPointsTest = r.str(*s, "main_points_test", "server", false);
  m.environmentPointsTest = r.str(*s, "environment_points_test", "server", false);
  // The lists built into the pack unless the officer points the app at a server.
  if (m.mainPoints.empty()) m.mainPoints = "content:location/mainpoint.txt";
  if (m.environmentPoints.empty()) m.environmentPoints = "content:location/envipoint.txt";
  if (m.mainPointsTest.empty()) m.mainPointsTest = m.collectionServer + "/mainpoint.txt";
  if (m.environmentPointsTest.empty())
    m.environmentPointsTest = m.collectionServer + "/envipoint.txt";
}

// Fills a site whose id and line the caller has already set. The path in at is sites.ID, or
// sites[N] when the id was empty. The coordinates, radius, marker and topic are optional here, and
// the ids are stored as text without being looked up.
void readSite(Reader& r, const toml::table& t, const std::string& at, Site& s) {
  r.only(t, at,
         {"id", "name", "point_name", "latitude", "longitude", "radius_km", "marker", "topic",
          "map_link", "pages", "photos", "panoramas", "talk"});
  s.name = r.texts(t, "name", at, true);
  s.pointName = r.str(t, "point_name", at, false);
  s.latitude = r.number(t, "latitude", at, false);
  s.longitude = r.number(t, "longitude", at, false);
  s.radius = r.number(t, "radius_km", at, false);
  s.marker = r.str(t, "marker", at, false);
  s.topic = r.str(t, "topic", at, false);
  s.mapLink = r.str(t, "map_link", at, false);
  r.each(t, "pages", at, [&](const toml::table& p, const std::string& pat, std::size_t) {
    r.only(p, pat, {"th", "en"});
    Page page;
    page.line = Reader::lineOf(p);
    page.th = r.strings(p, "th", pat);
    page.en = r.strings(p, "en", pat);
    if (page.th.empty()) r.error(page.line, pat + ".th", "text missing in Thai");
    if (page.en.empty()) r.error(page.line, pat + ".en", "text missing in English");
    // A page lacking one language is reported but still added, so the pages keep the order and
    // numbering they have in the file.
    s.pages.push_back(std::move(page));
  });
  r.each(t, "photos", at, [&](const toml::table& p, const std::string& pat, std::size_t) {
    r.only(p, pat, {"file", "draw", "caption", "fit", "focus"});
    Photo photo;
    photo.line = Reader::lineOf(p);
    photo.picture = r.picture(p, pat);
    // A photo without a file must have a caption in both languages; one with a file may go
    // without. The picture has to be read first for this test.
    photo.caption = r.texts(p, "caption", pat, photo.picture.file.empty());
    photo.fit = r.str(p, "fit", pat, false);
    if (photo.fit.empty()) photo.fit = "crop";
    if (photo.fit != "crop" && photo.fit != "fit")
      r.error(photo.line, pat + ".fit", "\"" + photo.fit + "\": use \"crop\" or \"fit\"");
    if (const auto* f = p.get("focus")) {
      const auto* a = f->as_array();
      // The size is tested before an element is touched. A list of another length, or something
      // that is no list, gives nullopt and falls into the same error as a value out of range, and
      // the focus keeps its default.
      const auto x = a && a->size() == 2 ? (*a)[0].value<double>() : std::nullopt;
      const auto y = a && a->size() == 2 ? (*a)[1].value<double>() : std::nullopt;
      if (!x || !y || *x < 0 || *x > 1 || *y < 0 || *y > 1)
        r.error(*f, pat + ".focus", "expected [x, y], each from 0 (left, top) to 1");
      else
        photo.focus = {*x, *y};
    }
    s.photos.push_back(std::move(photo));
  });
  // panoramaLines is filled in step with the ids, so each accepted id has its own line for later
  // messages.
  s.panoramas = r.strings(t, "panoramas", at, &s.panoramaLines);
  if (const auto* talk = t.get("talk")) {
    if (const auto* tt = r.table(talk, at + ".talk", true, s.line))
      s.talk = r.talk(*tt, at + ".talk");
  }
}

}  // namespace

// Searches in file order and gives the first match or null. The pointer goes into the sites
// vector, so it is valid only while that vector is unchanged. An entry whose id was empty is
// stored too and would match an empty siteId.
const Site* Manifest::site(const std::string& siteId) const {
  for (const auto& s : sites)
    if (s.id == siteId) return &s;
  return nullptr;
}

const Marker* Manifest::marker(const std::string& markerId) const {
  for (const auto& k : markers)
    if (k.id == markerId) return &k;
  return nullptr;
}

const Panorama* Manifest::panorama(const std::string& panoramaId) const {
  for (const auto& p : panoramas)
    if (p.id == panoramaId) return &p;
  return nullptr;
}

namespace {

// The line of the first character beyond ASCII outside quoted texts and comments, and that
// character: a syntax error there, which the TOML reader's whitespace test does not report for
// some of them (U+00A1 to U+0499, U+FBB6 to U+FEFE) but reaches an unreachable branch
// (undefined behaviour) instead. A quote opens a text only where a key or a value may start;
// inside a bare word (a number, a key) the reader takes it as part of the word, and so does this.
std::optional<std::pair<int, char32_t>> unreadableCharacter(const std::string& text) {
  // Between is where a key or value may start, and Word is a bare key, number or boolean. Basic
  // and Literal are the double and single quoted texts on one line; their Long forms use three
  // quotes and may span lines.
  enum class In { Between, Word, Comment, Basic, Literal, LongBasic, LongLiteral };
  In in = In::Between;
  int line = 1;
  const auto at = [&](std::size_t i, const char* s) {
    return text.compare(i, std::strlen(s), s) == 0;
  };
  // A byte order mark, as some editors save, is the reader's to skip.
  const std::size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      // A newline ends a comment, a word or a one-line text, even an unclosed one, so a forgotten
      // quote does not hide the lines after it. Only the long texts carry over.
      if (in != In::LongBasic && in != In::LongLiteral) in = In::Between;
      continue;
    }
    // The state is changed before the switch, so the character that ends a word is still handled
    // as one between words. In 5#note the # ends the word and opens the comment.
    if (in == In::Word && std::strchr(" \t\r,]}=#", c) != nullptr) in = In::Between;
    switch (in) {
      case In::Between:
        if (c == '#') {
          in = In::Comment;
        } else if (at(i, "\"\"\"")) {
          in = In::LongBasic;
          // Skips the other two quotes of the opening, with the loop adding the third step;
          // otherwise they would be taken as part of the text. The three-quote test has to come
          // before the one for a single quote.
          i += 2;
        } else if (at(i, "'''")) {
          in = In::LongLiteral;
          i += 2;
        } else if (c == '"') {
          in = In::Basic;
        } else if (c == '\'') {
          in = In::Literal;
        } else if (c < 0x80 && std::strchr(" \t\r,[]{}=", c) == nullptr) {
          in = In::Word;
        }
        break;
      case In::Basic:
      case In::LongBasic:
        if (c == '\\') {
          // A backslash hides the next character, so \\\" does not close the text. When that
          // character is a newline, it is skipped without passing the count at the top of the loop
          // and has to be counted here.
          if (i + 1 < text.size() && text[i + 1] == '\n') ++line;
          ++i;
        } else if (in == In::Basic ? c == '"' : at(i, "\"\"\"")) {
          if (in == In::LongBasic) i += 2;
          in = In::Between;
        }
        // Skips the test below, since quoted texts may hold characters beyond ASCII, as the Thai
        // ones do. The literal texts do the same but have no escapes.
        continue;
      case In::Literal:
        if (c == '\'') in = In::Between;
        continue;
      case In::LongLiteral:
        if (at(i, "'''")) {
          i += 2;
          in = In::Between;
        }
        continue;
      case In::Word:
      case In::Comment:
        break;
    }
    if (c >= 0x80 && in != In::Comment) {
      // Decode the character to name it.
      const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      char32_t cp = n == 4 ? c & 0x07u : n == 3 ? c & 0x0Fu : n == 2 ? c & 0x1Fu : 0xFFFDu;
      for (std::size_t k = 1; k < n && cp != 0xFFFDu; ++k) {
        const auto b = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
        cp = (b & 0xC0u) == 0x80u ? (cp << 6) | (b & 0x3Fu) : 0xFFFDu;
      }
      return std::pair{line, cp};
    }
  }
  return std::nullopt;
}

}  // namespace

Manifest readManifest(const std::string& text, const std::filesystem::path& dir,
                      Problems& problems) {
  Manifest m;
  m.dir = dir;
  // Has to come before toml::parse, which must not see such a character. The returned Manifest has
  // only its folder set.
  if (const auto bad = unreadableCharacter(text)) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(bad->second));
    problems.error(bad->first, "",
                   std::string("unexpected character ") + code +
                       " outside a quoted text (texts go in double quotes)");
    return m;
  }
  toml::parse_result parsed = toml::parse(text, problems.file());
  // With exceptions off, the parse result is either a table or an error and must be tested before
  // use. A syntax error gives one problem, and no section is read.
  if (!parsed) {
    const auto& e = parsed.error();
    problems.error(static_cast<int>(e.source().begin.line), "",
                   std::string(e.description()) +
                       " (a number is written with a point, texts in double quotes)");
    return m;
  }
  const toml::table& root = parsed.table();
  // Set as soon as the syntax is right, before the contents are checked, so a true value does not
  // mean that the manifest is free of errors.
  m.parsed = true;
  Reader r(text, problems);
  r.only(root, "",
         {"province", "server", "topics", "markers", "panoramas", "sites", "stamps",
          "general_guide", "environment"});
  readProvince(r, root, m);
  readServer(r, root, m);

  std::set<std::string> topicIds, markerIds, panoramaIds, siteIds, stampIds;
  r.each(root, "topics", "", [&](const toml::table& t, const std::string& at, std::size_t) {
    Topic topic;
    topic.line = Reader::lineOf(t);
    r.only(t, at, {"id", "name", "colour"});
    topic.id = r.id(t, "topics", at, topicIds);
    topic.name = r.texts(t, "name", "topics." + topic.id, true);
    if (auto c = r.colour(t, "colour", "topics." + topic.id)) topic.colour = *c;
    m.topics.push_back(std::move(topic));
  });
  r.each(root, "markers", "", [&](const toml::table& t, const std::string& at, std::size_t) {
    Marker k;
    k.line = Reader::lineOf(t);
    r.only(t, at, {"id", "colour", "pose_colour"});
    k.id = r.id(t, "markers", at, markerIds);
    // Derived from the id, so changing a marker's id in the manifest changes its object name too:
    // \"cave\" gives \"Cave\".
    k.object = capitalised(k.id);
    if (auto c = r.colour(t, "colour", "markers." + k.id)) k.colour = *c;
    if (auto c = r.colour(t, "pose_colour", "markers." + k.id)) k.poseColour = *c;
    m.markers.push_back(std::move(k));
  });
  r.each(root, "panoramas", "", [&](const toml::table& t, const std::string& at, std::size_t) {
    Panorama p;
    p.line = Reader::lineOf(t);
    r.only(t, at, {"id", "label", "heading", "size", "file", "draw"});
    p.id = r.id(t, "panoramas", at, panoramaIds);
    const std::string path = "panoramas." + p.id;
    p.label = r.texts(t, "label", path, true);
    if (auto h = r.number(t, "heading", path, false)) p.heading = h->value;
    p.picture = r.picture(t, path);
    if (const auto* size = t.get("size")) {
      const auto* a = size->as_array();
      const auto w = a && a->size() == 2 ? (*a)[0].value<std::int64_t>() : std::nullopt;
      const auto h = a && a->size() == 2 ? (*a)[1].value<std::int64_t>() : std::nullopt;
      // Width and height are set together or not at all, so a bad pair keeps both defaults. [4096,
      // 2048] passes; [4096] and [20000, 8000] do not.
      if (!w || !h || *w < 2 || *h < 1 || *w > 16384 || *h > 8192) {
        r.error(*size, path + ".size", "expected [width, height] in pixels, up to 16384 wide");
      } else {
        p.width = static_cast<int>(*w);
        p.height = static_cast<int>(*h);
      }
    }
    m.panoramas.push_back(std::move(p));
  });
  r.each(root, "sites", "", [&](const toml::table& t, const std::string& at, std::size_t) {
    Site s;
    s.line = Reader::lineOf(t);
    s.id = r.id(t, "sites", at, siteIds);
    // An entry without an id is still named by its place in the list, so messages about its fields
    // can be told apart.
    readSite(r, t, s.id.empty() ? at : "sites." + s.id, s);
    m.sites.push_back(std::move(s));
  });
  r.each(root, "stamps", "", [&](const toml::table& t, const std::string& at, std::size_t) {
    Stamp st;
    st.line = Reader::lineOf(t);
    r.only(t, at, {"id", "name", "sites", "file", "draw"});
    st.id = r.id(t, "stamps", at, stampIds);
    const std::string path = "stamps." + st.id;
    st.name = r.texts(t, "name", path, true);
    // The ids are kept as written with their lines beside them. At this point only an empty list
    // is an error.
    st.sites = r.strings(t, "sites", path, &st.siteLines);
    if (st.sites.empty()) r.error(st.line, path + ".sites", "names no site");
    st.art = r.picture(t, path);
    m.stamps.push_back(std::move(st));
  });
  r.each(root, "environment", "", [&](const toml::table& t, const std::string& at, std::size_t) {
    EnvironmentObject e;
    e.line = Reader::lineOf(t);
    r.only(t, at, {"kind", "latitude", "longitude"});
    e.kind = r.str(t, "kind", at, true);
    if (auto v = r.number(t, "latitude", at, true)) e.latitude = *v;
    if (auto v = r.number(t, "longitude", at, true)) e.longitude = *v;
    m.environment.push_back(std::move(e));
  });
  if (const auto* g = r.table(root.get("general_guide"), "general_guide", false, 0)) {
    m.generalGuideLine = Reader::lineOf(*g);
    r.only(*g, "general_guide", {"site", "talk"});
    m.generalGuideSite = r.str(*g, "site", "general_guide", false);
    if (const auto* t = r.table(g->get("talk"), "general_guide.talk", false, 0))
      m.generalGuide = r.talk(*t, "general_guide.talk");
    // The two sides are equal when both are given or when neither is, and both cases are errors. A
    // manifest without a general_guide section does not reach this test.
    if (m.generalGuideSite.empty() == m.generalGuide.empty())
      r.error(m.generalGuideLine, "general_guide",
              "give either site = \"SITE ID\" or a talk of its own, not both");
  }
  return m;
}

std::optional<Manifest> loadManifest(const std::filesystem::path& dir, Problems& problems) {
  std::ifstream in(dir / "province.toml", std::ios::binary);
  if (!in) {
    problems.error(0, "", "cannot be read: " + (dir / "province.toml").string());
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return readManifest(text.str(), dir, problems);
}

}  // namespace tg::pack
