/*
 * Turns a checked manifest, its pin plan and its voices into the app's scenes, timelines, point
 * lists and picture catalogue, held in memory as a Content. makeContent runs a Builder once: it
 * loads scene frames as JSON, finds objects by path, fills in the province's values and stores the
 * dumped text under its output path. On the way, drawn() declares pictures for the generator and
 * own() queues media jobs for the pack's files, both adding to one catalogue that is written last.
 * Pin numbers tie the parts together: the same index selects a point in the list, a marker prefab,
 * a stamp and a guide timeline. The free functions at the end share the talk and spare-pin rules
 * with callers outside the Builder.
 */
#include "tools/pack/content.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/pack/media.h"
#include "tools/pack/photo.h"

namespace tg::pack {

namespace fs = std::filesystem;

namespace {

// [SECTION] Scene objects, as the scene files spell them

Json num(double v) {
  // Whole values are stored as integers, so 2.0 is written as 2 and 0.5 stays 0.5. The bound keeps
  // the cast well inside the 64-bit range.
  if (std::floor(v) == v && std::fabs(v) < 1e15) return static_cast<std::int64_t>(v);
  return v;
}

Json rgba(const Colour& c, double a = 1) {
  return Json::array({num(c[0]), num(c[1]), num(c[2]), num(a)});
}
Json rgb(const Colour& c) {
  return Json::array({num(c[0]), num(c[1]), num(c[2])});
}

// A rectangle centred on its parent: both anchors are at the middle, and x and y are offsets from
// there. topicPage() overrides the anchors for its scrolling entries.
Json box(double x, double y, double w, double h) {
  return {{"anchorMin", {0.5, 0.5}},
          {"anchorMax", {0.5, 0.5}},
          {"pos", {num(x), num(y)}},
          {"size", {num(w), num(h)}}};
}

// Fills the whole parent, with no margin on any side.
Json stretch() {
  return {
      {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"offsetMin", {0, 0}}, {"offsetMax", {0, 0}}};
}

// An empty sprite leaves a plain coloured area. raycastTarget is written only when false, so an
// absent key stands for true.
Json image(Json colour, const std::string& sprite = "", bool ray = true) {
  Json c{{"type", "Image"}, {"color", std::move(colour)}};
  if (!sprite.empty()) c["sprite"] = sprite;
  if (!ray) c["raycastTarget"] = false;
  return c;
}

// Null or empty parts are left out of the object, so callers pass nullptr for what they do not
// need.
Json object(const std::string& name, Json components, Json children, Json rect,
            bool active = true) {
  Json o{{"name", name}};
  if (!active) o["active"] = false;
  if (!rect.is_null()) o["rect"] = std::move(rect);
  if (!components.is_null() && !components.empty()) o["components"] = std::move(components);
  if (!children.is_null() && !children.empty()) o["children"] = std::move(children);
  return o;
}

Json label(const std::string& name, const std::string& text, Json rect, int size) {
  return object(
      name,
      Json::array(
          {{{"type", "Text"}, {"text", text}, {"fontSize", size}, {"color", {0.1, 0.1, 0.1, 1}}}}),
      nullptr, std::move(rect));
}

// One language's set of texts, shown or hidden by the main menu.
Json langSet(const std::string& name, Json children, bool active) {
  return object(name, Json::array({image({1, 1, 1, 0}, "", false)}), std::move(children), stretch(),
                active);
}

// An object of a scene by its path from the root ("MainCanvas/PopupRoute/TH").
Json& at(Json& scene, const std::string& path) {
  // Walks down one name at a time, starting in the scene's "objects" and then in "children". Among
  // siblings with the same name the last one wins. A missing step throws, which makeContent turns
  // into a problem. The result points into the scene, so writing through it changes the scene.
  Json* cur = nullptr;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto end = path.find('/', start);
    const std::string name =
        path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    Json* next = nullptr;
    Json& list = cur ? (*cur)["children"] : scene["objects"];
    for (auto& o : list)
      if (o.value("name", "") == name) next = &o;
    if (!next) throw std::runtime_error("frame has no object " + path);
    cur = next;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return *cur;
}

Json& component(Json& object, const std::string& type) {
  // Returns the first component of the type, as a reference into the object. A frame lacking it
  // throws, so a changed frame shows up at build time.
  for (auto& c : object["components"])
    if (c.value("type", "") == type) return c;
  throw std::runtime_error("frame object " + object.value("name", "") + " has no " + type);
}

// Texts of the frames name the province as {{name.th}} and {{name.en}}.
void substitute(Json& j, const Manifest& m) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    for (const auto& [key, value] : {std::pair{std::string("{{name.th}}"), m.name.th},
                                     std::pair{std::string("{{name.en}}"), m.name.en}}) {
      // The search resumes after the inserted name, so a name that itself contains the placeholder
      // is not replaced again without end.
      for (auto p = s.find(key); p != std::string::npos; p = s.find(key, p + value.size()))
        s.replace(p, key.size(), value);
    }
    j = s;
  } else if (j.is_structured()) {
    // Goes through the values of arrays and objects at any depth; object keys stay as they are.
    for (auto& e : j) substitute(e, m);
  }
}

// The main menu's language sets: every TH and EN set below the canvas, in scene order.
void collectLanguageSets(const Json& o, const std::string& path, Json& th, Json& en) {
  // A set is listed before the sets nested in it, and the walk goes on below it. An object without
  // children ends the branch.
  for (const auto& c : o.value("children", Json::array())) {
    const std::string name = c.value("name", "");
    const std::string p = path + "/" + name;
    if (name == "TH") th.push_back(p);
    if (name == "EN") en.push_back(p);
    collectLanguageSets(c, p, th, en);
  }
}

std::string dumpScene(const Json& doc) {
  // The last argument turns ASCII escaping off, so Thai text is written as readable UTF-8.
  // Indenting by one space gives line-by-line differences between builds.
  return doc.dump(1, ' ', false) + "\n";
}

Json lighter(const Json& colour) {
  Json out = Json::array();
  // Adds 0.25 to each channel and caps it at 1: (0.5, 0.7, 0.9) becomes (0.75, 0.95, 1).
  for (const auto& c : colour) out.push_back(num(std::min(1.0, c.get<double>() + 0.25)));
  return out;
}

Json parseDrawing(const Drawing& d) {
  // Parsing without exceptions: text that is broken, empty or not an object counts as no hints at
  // all.
  Json j = Json::parse(d.json, nullptr, false);
  return j.is_object() ? j : Json::object();
}

std::string extensionFor(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[2] = {};
  in.read(reinterpret_cast<char*>(h), 2);
  // FF D8 is how a JPEG starts. Anything else, including a file that cannot be read, is named
  // .png; h starts as zeros, so a failed read does not leave it undefined.
  return h[0] == 0xFF && h[1] == 0xD8 ? ".jpg" : ".png";
}

// The drawing hints of a site's first drawn photo, for the menu's pictures of it; empty when
// its photos are the pack's own files.
Json sceneOf(const Site& s) {
  for (const Photo& ph : s.photos) {
    if (!ph.picture.file.empty()) continue;
    Json d = parseDrawing(ph.picture.draw);
    // A single colour becomes a pair, itself and a lighter tone; "colours" given in the hints
    // wins. The single key is then dropped.
    if (d.contains("colour") && !d.contains("colours"))
      d["colours"] = Json::array({d["colour"], lighter(d["colour"])});
    d.erase("colour");
    // The site's id is the seed, so the menu pictures made from this scene carry the same one in
    // every place they appear.
    d["seed"] = s.id;
    return d;
  }
  return nullptr;
}

// [SECTION] The builder

constexpr int kPageWidth = 1000;
constexpr int kPhotoWidth = 900, kPhotoHeight = 500;
constexpr int kFaceWidth = 300, kFaceHeight = 150;
const char* const kTopicPages[] = {"PopupNature", "PopupDino", "PopupSanctity"};

// Collects the output of one build. It is good for one run(), which moves content_ out at the end.
// The manifest, plan and voices are held by reference and must live until then.
class Builder {
 public:
  Builder(const Manifest& m, const PinPlan& plan, const Voices& voices, const fs::path& frames)
      : m_(m), plan_(plan), voices_(voices), frames_(frames) {}

  Content run() {
    // Must come before the steps below: drawn() and own() add to catalogue_, and this assignment
    // replaces all of it.
    catalogue_ = frame("catalogue.json");
    // The frames' own artwork is drawn with the province's.
    for (auto& [name, entry] : catalogue_.items()) {
      content_.drawn[name] = entry;
      ++content_.pictures;
    }
    content_.files["scenes/scenes.json"] = dumpScene(frame("scenes.json"));
    for (const char* fixed : {"ar.json", "camera_plane.json", "camera_test.json"})
      content_.files[std::string("scenes/") + fixed] = dumpScene(frame(fixed));
    Json start = frame("start.json");
    substitute(start, m_);
    content_.files["scenes/start.json"] = dumpScene(start);
    mainMenu();
    map();
    guide();
    viewer();
    // The names are written in sorted order, so the file does not depend on the order in which the
    // steps declared their pictures.
    Json sorted = Json::object();
    std::vector<std::string> names;
    for (auto& [k, v] : catalogue_.items()) names.push_back(k);
    std::sort(names.begin(), names.end());
    for (const auto& n : names) sorted[n] = catalogue_[n];
    content_.files["sprites/catalogue.json"] = sorted.dump(1, ' ', false) + "\n";
    return std::move(content_);
  }

 private:
  // A missing, unparsable or null frame throws and so ends the whole build of the content; there
  // is no partial result.
  Json frame(const std::string& name) {
    std::ifstream in(frames_ / name);
    Json j = in ? Json::parse(in, nullptr, false) : Json();
    if (j.is_discarded() || j.is_null())
      throw std::runtime_error("the scene frame " + (frames_ / name).string() +
                               " is missing or unreadable");
    return j;
  }

  // A picture the generator draws; its name goes where a sprite name goes.
  std::string drawn(const std::string& name, int w, int h, const std::string& kind,
                    Json extra = Json::object()) {
    // The extra keys are copied last and can override size and kind. The entry goes both to the
    // catalogue and to the generator's list; a name declared twice keeps its latest entry.
    Json e{{"size", {w, h}}, {"kind", kind}};
    for (auto& [k, v] : extra.items()) e[k] = v;
    catalogue_[name] = e;
    content_.drawn[name] = e;
    ++content_.pictures;
    return name;
  }

  // A picture from the pack's own file: the catalogue says so, and the generator leaves it be.
  std::string own(const std::string& name, int w, int h, const std::string& kind,
                  const Picture& pic, MediaJob job) {
    // A stamp's art keeps its kind (a PNG its transparency); the rest are made JPEGs.
    const std::string file =
        name + (job.kind == MediaJob::Kind::Stamp ? extensionFor(m_.dir / pic.file) : ".jpg");
    // The job records where the picture comes from (source), the name scenes use (asset) and the
    // file to write. Unlike drawn(), nothing is added to content_.drawn. The job is taken by
    // value, so the caller's copy stays as it was.
    job.file = file;
    catalogue_[name] = Json{{"size", {w, h}}, {"kind", kind}, {"file", file}};
    job.source = pic.file;
    job.asset = name;
    job.width = w;
    job.height = h;
    job.line = pic.line;
    content_.media.push_back(std::move(job));
    ++content_.pictures;
    return name;
  }

  // [SECTION] Main menu

  // The fields of one topic entry's information button, declaring its pictures.
  Json entryContent(const Site& s, int idx) {
    // Builds parallel lists, one entry per page, photo or panorama button, with Thai and English
    // at the same index. It declares the pictures as a side effect, so it should run once for each
    // site.
    Json th = Json::array(), en = Json::array(), gaps = Json::array();
    for (std::size_t k = 0; k < s.pages.size(); ++k) {
      const auto& p = s.pages[k];
      // Both languages get the height of the longer one, so a switch of language keeps the layout:
      // 3 Thai and 4 English lines give 160 + 4 * 110 = 600 for both.
      const int h = 160 + 110 * static_cast<int>(std::max(p.th.size(), p.en.size()));
      const std::string base = "info_" + std::to_string(idx) + "_" + std::to_string(k);
      th.push_back(drawn(base + "_th", kPageWidth, h, "page", {{"lines", {{"th", p.th}}}}));
      en.push_back(drawn(base + "_en", kPageWidth, h, "page", {{"lines", {{"en", p.en}}}}));
      gaps.push_back(k == 0 ? 40 : 30);
    }
    // The spacing list starts with 0 for the first photo and gains 20 for each later one: three
    // photos give 0, 20, 20. Without photos it still holds its single 0.
    Json photosTh = Json::array(), photosEn = Json::array(), xs = Json::array({0});
    for (std::size_t k = 0; k < s.photos.size(); ++k) {
      const Photo& ph = s.photos[k];
      const std::string base = "photo_" + std::to_string(idx) + "_" + std::to_string(k);
      if (k > 0) xs.push_back(20);
      // A photo from the pack has no text in it, so one picture serves both languages. A drawn
      // photo carries its caption and is declared twice, as _th and _en.
      if (!ph.picture.file.empty()) {
        MediaJob job;
        job.kind = MediaJob::Kind::Photo;
        job.fit = ph.fit;
        job.focus = ph.focus;
        job.path = "sites." + s.id + ".photos[" + std::to_string(k) + "]";
        const std::string name = own(base, kPhotoWidth, kPhotoHeight, "photo", ph.picture, job);
        photosTh.push_back(name);
        photosEn.push_back(name);
        continue;
      }
      for (const bool thai : {true, false}) {
        Json d = parseDrawing(ph.picture.draw);
        Json extra{{"subject",
                    thai ? s.name.th + ": " + ph.caption.th : s.name.en + ": " + ph.caption.en}};
        if (d.contains("colour") && !d.contains("colours"))
          extra["colours"] = Json::array({d["colour"], lighter(d["colour"])});
        d.erase("colour");
        // The remaining hints are copied last, so a "subject" among them replaces the one made
        // from the site's name and caption.
        for (auto& [k2, v] : d.items()) extra[k2] = v;
        (thai ? photosTh : photosEn)
            .push_back(
                drawn(base + (thai ? "_th" : "_en"), kPhotoWidth, kPhotoHeight, "photo", extra));
      }
    }
    Json facesTh = Json::array(), facesEn = Json::array(), names = Json::array();
    for (const auto& id : s.panoramas) {
      const Panorama* p = m_.panorama(id);
      if (!p) continue;
      // The prefix is cut so that "pano_temple" gives "face360_temple_th". The list of names below
      // keeps the full id, because that is the panorama's own name in the catalogue.
      const std::string stem = id.rfind("pano_", 0) == 0 ? id.substr(5) : id;
      facesTh.push_back(drawn("face360_" + stem + "_th", kFaceWidth, kFaceHeight, "button360",
                              {{"lines", {{"th", {p->label.th}}}}}));
      facesEn.push_back(drawn("face360_" + stem + "_en", kFaceWidth, kFaceHeight, "button360",
                              {{"lines", {{"en", {p->label.en}}}}}));
      names.push_back(id);
    }
    std::string link = s.mapLink;
    if (link.empty() && s.latitude && s.longitude) {
      char buf[96];
      // Without a link in the manifest, the coordinates make a geo: link with four decimals and
      // zoom 16, such as geo:18.7883,98.9853?z=16. With neither, the link stays empty.
      std::snprintf(buf, sizeof buf, "geo:%.4f,%.4f?z=16", s.latitude->value, s.longitude->value);
      link = buf;
    }
    // topicPage() copies these keys onto the ButtonRouteInfo component unchanged, so their exact
    // spelling, nameIamge360 included, ends up in the scene file.
    return {{"spriteInfoTH", th},
            {"spriteInfoEN", en},
            {"spriteSlideShow", photosTh},
            {"spriteButton", facesTh},
            {"spriteSlideShowEN", photosEn},
            {"spriteButtonEN", facesEn},
            {"positionYInfoPopup", gaps},
            {"positionXImageSlideShow", xs},
            {"nameIamge360", names},
            {"pathMap", link}};
  }

  // A menu button or entry showing a site: its scene with a band for the label, or the plain
  // artwork in the topic's colour when the site brings its own photos.
  Json entryPicture(const std::string& name, int w, int h, const Site& site, const Colour& colour) {
    // With a drawn scene the image is tinted white, which leaves the picture's colours alone, and
    // the topic's colour goes into the frame. Without one the tint itself carries the topic's
    // colour.
    Json scene = sceneOf(site);
    if (scene.is_null()) return image(rgba(colour), drawn(name, w, h, "artwork"));
    scene["frame"] = rgb(colour);
    return image({1, 1, 1, 1}, drawn(name, w, h, "entry", scene));
  }

  // The base page's buttons carry the province: its three topics, its map with the sites, the
  // site with the most panoramas, its stamps.
  void menuPictures(Json& menu,
                    const std::vector<std::vector<std::pair<const Site*, int>>>& pages) {
    // Changes sprite and colour and leaves the other fields of the frame's image alone. The image
    // must be the object's first component.
    auto set = [&](const std::string& path, const Json& picture) {
      Json& c = at(menu, path)["components"][0];
      c["sprite"] = picture["sprite"];
      c["color"] = picture["color"];
    };
    Json strip = Json::array();
    const Site* first = nullptr;
    // The first site on each page stands for its topic. A topic without sites keeps the frame's
    // button, and a site without a drawn photo adds nothing to the strip.
    for (std::size_t t = 0; t < pages.size() && t < m_.topics.size(); ++t) {
      if (pages[t].empty()) continue;
      const Site& s = *pages[t].front().first;
      if (!first) first = &s;
      set("MainCanvas/PopupRoute/ButtonTopic" + std::to_string(t),
          entryPicture("topic_" + std::to_string(t), 760, 200, s, m_.topics[t].colour));
      if (Json sc = sceneOf(s); !sc.is_null()) strip.push_back(sc);
    }
    // With no site on any topic page there is nothing to picture, so the base page keeps the
    // frame's artwork throughout.
    if (!first) return;
    if (!strip.empty())
      set("MainCanvas/Base/ButtonRoute",
          image({1, 1, 1, 1}, drawn("menu_routes", 760, 180, "strip", {{"scenes", strip}})));
    // The strict comparison lets the earlier site win a tie, and the first topic's site stays when
    // no other site has more panoramas.
    const Site* most = first;
    for (const auto& s : m_.sites)
      if (!s.topic.empty() && s.panoramas.size() > most->panoramas.size()) most = &s;
    set("MainCanvas/Base/ButtonVR", entryPicture("menu_360", 340, 180, *most, {0.82, 0.7, 0.9}));
    // The map: the sites' places within the map's area, in their topics' colours.
    Json pins = Json::array();
    const auto& a = m_.mapArea;
    for (const auto& s : m_.sites) {
      // Skips sites without a place, and an empty or reversed area, which would divide by zero or
      // flip the map.
      if (!s.latitude || !s.longitude || a.east <= a.west || a.north <= a.south) continue;
      Colour colour{0.85, 0.3, 0.25};
      for (const auto& t : m_.topics)
        if (t.id == s.topic) colour = t.colour;
      // Both values are fractions of the area, x from the west and y from the north, since
      // pictures count downwards. In an area of 98 to 100 east and 18 to 20 north, a site at 98.5,
      // 19.5 lands at 0.25, 0.25.
      pins.push_back({{"x", num(round3((s.longitude->value - a.west) / (a.east - a.west)))},
                      {"y", num(round3((a.north - s.latitude->value) / (a.north - a.south)))},
                      {"colour", rgb(colour)}});
    }
    set("MainCanvas/Base/ButtonMap",
        image({1, 1, 1, 1}, drawn("menu_map", 340, 180, "map_art", {{"pins", pins}})));
    Json stamps = Json::array();
    for (const auto& st : m_.stamps) {
      // Stamps with art from the pack have no drawing hints and are left out of this row.
      if (!st.art.file.empty()) continue;
      stamps.push_back(parseDrawing(st.art.draw));
    }
    set("MainCanvas/Base/ButtonPassport",
        image({1, 1, 1, 1}, drawn("menu_passport", 760, 180, "stamp_row", {{"stamps", stamps}})));
    // The background: the first topic's site behind the title, the last one's at the foot.
    Json ends = Json::array();
    // With a single scene in the strip it stands alone; the second is added only from two scenes
    // on, so the same one is not used at both ends.
    if (!strip.empty()) ends.push_back(strip.front());
    if (strip.size() > 1) ends.push_back(strip.back());
    if (!ends.empty())
      set("MainCanvas/Base/Background",
          image({1, 1, 1, 1},
                drawn("menu_province", 1080, 1920, "backdrop_scene", {{"scenes", ends}})));
  }

  // A topic page: its entries, each with its name in both languages, in a column that scrolls
  // between the page's title and its back button once they are more than the band shows.
  void topicPage(Json& menu, int ti, const Topic& topic,
                 const std::vector<std::pair<const Site*, int>>& entries) {
    const std::string page = kTopicPages[ti];
    const std::string base = "MainCanvas/" + page;
    Json& content = at(menu, base + "/Content");
    Json& th = at(menu, base + "/TH");
    Json& en = at(menu, base + "/EN");
    // The frame's TH and EN sets must have the page title as their first child, with its text in
    // the first component.
    th["children"][0]["components"][0]["text"] = topic.name.th;
    en["children"][0]["components"][0]["text"] = topic.name.en;
    // Clears the frame's sample entries; the list is built afresh from the manifest.
    content["children"] = Json::array();
    // Entry k starts 150 + 330 * k below the top, which leaves 50 between entries of height 280.
    constexpr int kTop = 150, kStep = 330, kHeight = 280, kBottom = 60;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const auto& [site, idx] = entries[k];
      Json info{{"type", "ButtonRouteInfo"},
                {"indexInfo", idx},
                {"indexRoute", ti},
                {"popupInfo", "MainCanvas/PopupInfo"},
                {"soundButton", "MainCanvas/ClickSound"}};
      const Json fields = entryContent(*site, idx);
      for (auto& [key, v] : fields.items()) info[key] = v;
      // The object is named by its place on this page, while pictures use idx, which runs across
      // all pages; that keeps picture names apart between topics.
      const std::string entry = "Entry" + std::to_string(k);
      Json rect = box(0, -(kTop + static_cast<double>(k) * kStep), 900, kHeight);
      // The entry hangs from the top centre of the list by its own top edge, so the negative y is
      // the distance down from the top and holds when the list grows.
      rect["anchorMin"] = rect["anchorMax"] = {0.5, 1};
      rect["pivot"] = {0.5, 1};
      Json names = Json::array(
          {langSet("TH", Json::array({label("Label", site->name.th, box(0, 0, 860, 120), 46)}),
                   true),
           langSet("EN", Json::array({label("Label", site->name.en, box(0, 0, 860, 120), 42)}),
                   false)});
      // The button's target repeats the path of the very object it sits on; page, "Content" and
      // the entry's name must stay in step with it.
      content["children"].push_back(object(
          entry,
          Json::array(
              {entryPicture("entry_" + std::to_string(idx), 900, kHeight, *site, topic.colour),
               info,
               {{"type", "Button"},
                {"onClick",
                 {{"target", base + "/Content/" + entry},
                  {"component", "ButtonRouteInfo"},
                  {"handler", "OnButtonInfo"}}}}}),
          std::move(names), std::move(rect)));
    }
    const int n = static_cast<int>(entries.size());
    // The scroll height ends 60 below the last entry: three entries give 150 + 2 * 330 + 280 + 60
    // = 1150. An empty page gets 0.
    content["rect"]["size"] = {0, n ? kTop + (n - 1) * kStep + kHeight + kBottom : 0};
  }

  void passport(Json& menu) {
    const std::string holder = "MainCanvas/PopupPassport/Stamps";
    Json& stamps = at(menu, holder);
    stamps["children"] = Json::array();
    // Turns the plan's stamp-to-slot table round, so that the loop can go by slot. A stamp without
    // a slot is not shown, and if two share one the later stamp takes it.
    std::map<int, const Stamp*> bySlot;
    for (const auto& st : m_.stamps) {
      const auto s = plan_.stampSlot.find(st.id);
      if (s != plan_.stampSlot.end()) bySlot[s->second] = &st;
    }
    // One object per pin number, including pins without a stamp, so that index i in the lists
    // below means pin i.
    const int slots = static_cast<int>(plan_.pins.size());
    Json stickers = Json::array(), images = Json::array();
    int shown = 0;
    for (int i = 0; i < slots; ++i) {
      const std::string name = "Stamp" + std::to_string(i);
      Json names = Json::array();
      double x = 0, y = 0;
      bool active = false;
      std::string stamp, sticker;
      if (const auto it = bySlot.find(i); it != bySlot.end()) {
        const Stamp& st = *it->second;
        // The grid counts shown stamps and not slots, so gaps in the pin numbers leave no holes.
        // The fifth stamp (shown = 4) goes to x = 0, y = 70: middle column, second row.
        x = -300 + (shown % 3) * 300;
        y = 450 - (shown / 3) * 380;
        ++shown;
        active = true;
        // The stamp's name hangs from the stamp's foot, with room for two lines above the
        // next row.
        auto nameUnder = [](const std::string& text) {
          Json name = label("Name", text, box(0, -190, 300, 100), 28);
          name["components"][0]["align"] = "upper center";
          return Json::array({name});
        };
        names.push_back(langSet("TH", nameUnder(st.name.th), true));
        names.push_back(langSet("EN", nameUnder(st.name.en), false));
        const std::string stampName = "stamp_" + std::to_string(i);
        if (!st.art.file.empty()) {
          MediaJob job;
          job.kind = MediaJob::Kind::Stamp;
          job.path = "stamps." + st.id;
          stamp = own(stampName, 260, 260, "stamp", st.art, job);
        } else {
          Json extra{{"colours", {{0.75, 0.25, 0.2}}},
                     {"names", {{"th", st.name.th}, {"en", st.name.en}}}};
          const Json hints = parseDrawing(st.art.draw);
          // The manifest's hints override the default colour and names set above.
          for (auto& [k, v] : hints.items()) extra[k] = v;
          // Without art of its own, the stamp shows its first site's photo and name.
          const Site* pictured = nullptr;
          for (const auto& id : st.sites)
            if (const Site* s = m_.site(id);
                !pictured && s && !s->photos.empty() && !s->photos[0].picture.file.empty())
              pictured = s;
          // Any drawing hint at all switches the borrowed photo and name off, here and in the test
          // after the drawing is declared.
          if (pictured && hints.empty()) extra["lines"] = {{"th", {pictured->name.th}}};
          stamp = drawn(stampName, 260, 260, "stamp", extra);
          // Must follow drawn(), which writes the whole entry into content_.drawn and would wipe
          // fields added earlier.
          if (pictured && hints.empty()) {
            // Only the drawing needs the photo; the catalogue the app reads does not name it.
            const Photo& ph = pictured->photos[0];
            content_.drawn[stampName]["photoSource"] = ph.picture.file;
            content_.drawn[stampName]["focus"] = {ph.focus[0], ph.focus[1]};
          }
        }
        sticker = drawn("sticker_" + std::to_string(i), 90, 90, "sticker",
                        {{"colours", {{1, 0.85, 0.2}}}});
      } else {
        // Slots without a stamp are inactive and use one common grey stamp and sticker, so they
        // need no pictures of their own.
        stamp = drawn("stamp_shared", 260, 260, "stamp",
                      {{"lines", {{"th", {"-"}}, {"en", {"-"}}}}, {"colours", {{0.6, 0.6, 0.6}}}});
        sticker = drawn("sticker_shared", 90, 90, "sticker", {{"colours", {{0.8, 0.8, 0.8}}}});
      }
      Json stampImage = image({1, 1, 1, 1}, stamp);
      stampImage["material"] = "grayscale";
      // The sticker starts inactive and is the first child; the manager gets its path below, in
      // slot order.
      Json kids = Json::array({object("Sticker", Json::array({image({1, 1, 1, 1}, sticker, false)}),
                                      nullptr, box(118, 0, 80, 80), false)});
      for (auto& n : names) kids.push_back(n);
      stamps["children"].push_back(
          object(name, Json::array({stampImage}), kids, box(x, y, 260, 260), active));
      stickers.push_back(holder + "/" + name + "/Sticker");
      images.push_back(holder + "/" + name);
    }
    // numPin equals the length of both path lists, and position i in each belongs to pin i.
    Json& manager = component(at(menu, "MainCanvas/PopupPassport"), "PassportManager");
    manager["numPin"] = slots;
    manager["stickerDino"] = stickers;
    manager["imageStamp"] = images;
  }

  void mainMenu() {
    // The order matters: placeholders first, then the topic pages, which rebuild their entries,
    // then the passport, and only then the search for language sets, which must see the TH and EN
    // objects those steps added.
    Json menu = frame("main_menu.json");
    substitute(menu, m_);
    for (std::size_t i = 0; i < 3 && i < m_.topics.size(); ++i) {
      const Topic& t = m_.topics[i];
      const std::string n = std::to_string(i);
      at(menu, "MainCanvas/PopupRoute/TH/Topic" + n + "Label")["components"][0]["text"] = t.name.th;
      at(menu, "MainCanvas/PopupRoute/EN/Topic" + n + "Label")["components"][0]["text"] = t.name.en;
      at(menu, "MainCanvas/PopupRoute/ButtonTopic" + n)["components"][0]["color"] = rgba(t.colour);
    }
    // Entries are numbered in the manifest's order of the sites on topic pages.
    std::vector<std::vector<std::pair<const Site*, int>>> pages(3);
    int idx = 0;
    for (const auto& s : m_.sites) {
      if (s.topic.empty()) continue;
      for (std::size_t t = 0; t < m_.topics.size() && t < 3; ++t)
        if (m_.topics[t].id == s.topic) pages[t].emplace_back(&s, idx);
      // A site with a topic uses up a number even if its topic matches none of the pages, so
      // numbers follow the manifest and not the page layout.
      ++idx;
    }
    for (std::size_t t = 0; t < 3 && t < m_.topics.size(); ++t)
      topicPage(menu, static_cast<int>(t), m_.topics[t], pages[t]);
    menuPictures(menu, pages);
    passport(menu);
    Json th = Json::array(), en = Json::array();
    collectLanguageSets(at(menu, "MainCanvas"), "MainCanvas", th, en);
    // The two lists hold full paths, collected after the last change to the menu's objects; a set
    // added later would be missing from them.
    Json& manager = component(at(menu, "MainCanvas"), "CanvasManager");
    manager["infoTH"] = th;
    manager["infoEN"] = en;
    content_.files["scenes/main_menu.json"] = dumpScene(menu);
  }

  // [SECTION] Map, point lists and marker figures

  void figure(const Marker& k) {
    // The opening and the first pose share the marker's main colour; the second pose has its own,
    // so the change of pose is visible on the map.
    const std::string open =
        drawn("figure_" + k.id + "_open", 256, 256, "sticker", {{"colours", {rgb(k.colour)}}});
    const std::string a =
        drawn("figure_" + k.id + "_a", 256, 256, "sticker", {{"colours", {rgb(k.colour)}}});
    const std::string b =
        drawn("figure_" + k.id + "_b", 256, 256, "sticker", {{"colours", {rgb(k.poseColour)}}});
    // An opening until 6 s, then the two poses in turn until 390 s; the tracking loops the part
    // from 6 s while the visitor stays inside a pin.
    constexpr int kDuration = 390;
    Json frames = Json::array({{{"time", 0}, {"sprite", open}}});
    // t counts half seconds: 12 is 6 s and the last, 779, is 389.5 s. Even steps, the whole
    // seconds, show pose a and odd ones pose b.
    for (int t = 12; t < kDuration * 2; ++t)
      frames.push_back({{"time", t / 2.0}, {"sprite", t % 2 == 0 ? a : b}});
    Json doc{
        {"duration", kDuration},
        {"wrapMode", "Hold"},
        {"tracks", Json::array({{{"kind", "sprite"}, {"target", "Figure"}, {"frames", frames}}})}};
    content_.files["timelines/figure_" + k.id + ".json"] = doc.dump() + "\n";
  }

  void map() {
    Json scene = frame("map.json");
    Json& feed = component(at(scene, "Features"), "LoadDataLocation");
    feed["pathMainpoint"] = m_.mainPoints;
    feed["pathEnvipoint"] = m_.environmentPoints;
    feed["pathMainpointTest"] = m_.mainPointsTest;
    feed["pathEnvipointTest"] = m_.environmentPointsTest;
    Json& manager = component(at(scene, "Map/LocationManager"), "LocationManager");
    manager["serverBaseAddress"] = m_.collectionServer;
    // The start is chosen in this order: a named place, then start coordinates, then the origin of
    // the point list. The last two are passed as "Custom" with explicit numbers.
    if (!m_.startPlace.empty()) {
      manager["demoLocation"] = m_.startPlace;
    } else if (m_.startLatitude && m_.startLongitude) {
      manager["demoLocation"] = "Custom";
      manager["originLatitude"] = m_.startLatitude->value;
      manager["originLongitude"] = m_.startLongitude->value;
    } else {
      manager["demoLocation"] = "Custom";
      manager["originLatitude"] = m_.originLatitude.value;
      manager["originLongitude"] = m_.originLongitude.value;
    }
    Json& templates = at(scene, "PinTemplates");
    templates["children"] = Json::array();
    // Each marker gives one template that the pins share. Its timeline is called figure_ plus the
    // marker's id, the name figure() stores it under.
    for (const auto& k : m_.markers) {
      templates["children"].push_back(object(
          k.object,
          Json::array({{{"type", "TimelinePlayer"}, {"asset", "figure_" + k.id}},
                       {{"type", "MeshRenderer"}, {"mesh", "ring"}, {"color", rgba(k.colour)}}}),
          Json::array({object("Figure",
                              Json::array({image({1, 1, 1, 1}, "figure_" + k.id + "_open", false)}),
                              nullptr, nullptr)}),
          nullptr));
      figure(k);
    }
    // The list opens with the origin's latitude and longitude, then has four fields per pin: name,
    // latitude, longitude, radius. Numbers go in as the manifest's own text, so no digits are lost
    // or added.
    std::string points = m_.originLatitude.text + ";" + m_.originLongitude.text;
    Json prefabs = Json::array();
    bool placeholder = false;
    for (std::size_t n = 0; n < plan_.pins.size(); ++n) {
      const Site* s = plan_.pins[n];
      if (!s) {
        // A number that must be skipped: a pin far away with no look and no area.
        placeholder = true;
        // The placeholder takes up the skipped number in both lists; without it each later pin
        // would move down by one and meet another pin's guide and stamp.
        points += ";Placeholder_" + std::to_string(n) + ";0;0;0";
        prefabs.push_back("PinTemplates/Hidden");
        continue;
      }
      const Marker* k = m_.marker(s->marker);
      prefabs.push_back("PinTemplates/" + (k ? k->object : std::string("Hidden")));
      placeholder = placeholder || !k;
      // Needs a site with latitude, longitude and radius set. Checker::run() reports an error for
      // a pin that lacks one of them.
      points += ";" + (s->pointName.empty() ? s->id : s->pointName) + ";" + s->latitude->text +
                ";" + s->longitude->text + ";" + s->radius->text;
    }
    // The sites the province's server approves come after the pack's pins, each with a marker;
    // the numbers between them that a new site must not take stay hidden.
    if (const Marker* spare = spareMarker(m_)) {
      for (const int n : laidOutSpares(m_, plan_)) {
        // Pads until the next index is n: with 5 pins and spares 7 and 8, indices 5 and 6 become
        // hidden and 7 and 8 get the marker. The numbers must come in rising order, beyond the
        // pins.
        while (static_cast<int>(prefabs.size()) < n) {
          placeholder = true;
          prefabs.push_back("PinTemplates/Hidden");
        }
        prefabs.push_back("PinTemplates/" + spare->object);
      }
    }
    // Comes after the pins and the spares, as either can ask for the hidden template. It has a
    // timeline without tracks and no figure, so nothing is drawn.
    if (placeholder) {
      templates["children"].push_back(
          object("Hidden", Json::array({{{"type", "TimelinePlayer"}, {"asset", "figure_hidden"}}}),
                 nullptr, nullptr));
      content_.files["timelines/figure_hidden.json"] =
          Json{{"duration", 390}, {"wrapMode", "Hold"}, {"tracks", Json::array()}}.dump() + "\n";
    }
    component(at(scene, "Features"), "GODropFeatures")["pinPrefab"] = prefabs;
    content_.files["scenes/map.json"] = dumpScene(scene);
    content_.files["location/mainpoint.txt"] = points;
    std::string envi;
    // Three fields per point: kind, latitude, longitude. The separator goes before every point but
    // the first, so an empty list gives an empty file.
    for (const auto& e : m_.environment)
      envi += (envi.empty() ? "" : ";") + e.kind + ";" + e.latitude.text + ";" + e.longitude.text;
    content_.files["location/envipoint.txt"] = envi;
  }

  // [SECTION] The guide scene and its timelines

  static Json frames(const std::vector<std::pair<double, std::string>>& keys) {
    Json out = Json::array();
    for (const auto& [t, s] : keys) out.push_back({{"time", num(round3(t))}, {"sprite", s}});
    return out;
  }

  // Eyes open, closed for 0.12 s at intervals of 2 to 5 s from a seeded generator.
  static std::vector<std::pair<double, std::string>> blinks(int seed, double end) {
    // The numbers depend on the seed alone, so a rebuild gives the same blinks and unchanged
    // files. A state of zero, as from seed 0, is replaced by one.
    std::uint32_t state =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(seed) * 2654435761u);
    if (state == 0) state = 1;
    double t = 0;
    std::vector<std::pair<double, std::string>> out{{0.0, "guide_eyes_open"}};
    while (true) {
      state = state * 1664525u + 1013904223u;
      // The state divided by 2^32 is a fraction from 0 up to but not including 1; half of the
      // range gives a wait of 2 + 1.5 = 3.5 s since the last closing began.
      t += 2 + 3 * (state / 4294967296.0);
      // A blink that could not reopen before the end is dropped, so the timeline does not finish
      // with closed eyes.
      if (t + 0.12 >= end) return out;
      out.emplace_back(t, "guide_eyes_closed");
      out.emplace_back(t + 0.12, "guide_eyes_open");
    }
  }

  // Talking: open arms with a pointing gesture every few seconds; idle: breathing every second
  // and a wave once in each round of the idle section.
  std::vector<std::pair<double, std::string>> body(double talkEndAt) const {
    std::vector<std::pair<double, std::string>> out;
    double t = 0;
    // The small margin keeps rounding in the repeated additions from adding a pose right at the
    // end. The poses go talk at 0, point at 1.4, talk at 2.8 and 4.2, point at 5.6.
    for (int k = 0; t < talkEndAt - 1e-9; ++k, t += 1.4)
      out.emplace_back(t, k % 3 == 1 ? "point" : "talk");
    // Bridges the gap between this talk's end and the common start of the idle section; the count
    // of keys so far makes the two idle poses alternate.
    for (t = talkEndAt; t < idleStart_ - 1e-9; t += 1.0)
      out.emplace_back(t, "idle_" + std::to_string(out.size() % 2));
    t = idleStart_;
    for (int k = 0; t < loopEnd_ - 1e-9; ++k) {
      const double in = t - idleStart_;
      out.emplace_back(t, 1.5 <= in && in < 2.5 ? "wave" : "idle_" + std::to_string(k % 2));
      // Steps are halved between 1 and 3 s into the section, giving keys at 0, 1, 1.5, 2, 2.5, 3,
      // 4 and so on; the wave thus holds from 1.5 to 2.5 s.
      t += 1.0 <= in && in < 3.0 ? 0.5 : 1.0;
    }
    for (auto& [time, pose] : out) pose = "guide_body_" + pose;
    return out;
  }

  Json guideTimeline(int seed, const std::vector<std::string>* sentences, const Voice* voice,
                     const std::string& clip) {
    // Without a voice the talk has zero length: no subtitles, a resting mouth, and idle poses from
    // the start. body() reads idleStart_ and loopEnd_, so guide() must set those first.
    const double end = voice ? talkEnd(voice->seconds) : 0.0;
    Json tracks = Json::array();
    tracks.push_back(
        {{"kind", "sprite"}, {"target", "Character/Body"}, {"frames", frames(body(end))}});
    tracks.push_back({{"kind", "sprite"},
                      {"target", "Character/Head"},
                      {"frames", frames({{0, "guide_head"}})}});
    tracks.push_back({{"kind", "sprite"},
                      {"target", "Character/Eyes"},
                      {"frames", frames(blinks(seed, loopEnd_))}});
    std::vector<std::pair<double, std::string>> mouth{{0, "rest"}};
    if (voice && !voice->mouth.empty()) mouth = voice->mouth;
    for (auto& [t, s] : mouth) s = "guide_mouth_" + s;
    tracks.push_back(
        {{"kind", "sprite"}, {"target", "Character/Mouth"}, {"frames", frames(mouth)}});
    std::vector<std::pair<double, std::string>> bar{{0, "clear"}};
    if (sentences && !sentences->empty() && voice) {
      // Each sentence is shown for its share of the voice, by its length in characters.
      std::size_t total = 0;
      for (const auto& s : *sentences) total += characters(s);
      Json cues = Json::array();
      double t = 0;
      for (std::size_t i = 0; i < sentences->size(); ++i) {
        const auto& s = (*sentences)[i];
        // With a 10 s voice and sentences of 30 and 70 characters, the first shows from 0 to 3 s.
        // The last one runs to the talk's end and not to a computed share, so no gap or rounding
        // error is left before the bar clears.
        const double e = i + 1 == sentences->size()
                             ? end
                             : t + voice->seconds * static_cast<double>(characters(s)) /
                                       static_cast<double>(total);
        cues.push_back({{"start", num(round3(t))}, {"end", num(round3(e))}, {"text", s}});
        t = e;
      }
      tracks.push_back({{"kind", "subtitle"}, {"target", "Subtitle"}, {"cues", cues}});
      // The bar stands behind the subtitle only while there is one.
      bar = {{0, "subtitle_bar"}, {end, "clear"}};
    }
    tracks.push_back({{"kind", "sprite"}, {"target", "SubtitleBar"}, {"frames", frames(bar)}});
    // A talk can have timings without a recording; the clip name is then empty and the timeline
    // has no audio track, while subtitles and mouth still follow the voice's length.
    if (!clip.empty())
      tracks.push_back(
          {{"kind", "audio"}, {"clips", Json::array({{{"time", 0}, {"clip", clip}}})}});
    Json doc{{"duration", loopEnd_}, {"wrapMode", "Hold"}, {"tracks", tracks}};
    if (voice) doc["talkEnd"] = end;
    return doc;
  }

  void guide() {
    Json scene = frame("guide.json");
    // The idle section follows the longest talk, so that no talk is cut off by its loop.
    double longest = 0;
    for (const auto& [key, v] : voices_) longest = std::max(longest, talkEnd(v.seconds));
    // Rounded up to a whole second and not earlier than kIdleStart; a longest talk of 41.3 s would
    // move an earlier start to 42. The idle round keeps its length, because loopEnd_ shifts by the
    // same amount.
    idleStart_ = std::max(kIdleStart, std::ceil(longest));
    loopEnd_ = idleStart_ + (kLoopEnd - kIdleStart);
    std::set<int> talked;
    for (const auto& t : talksOf(m_, plan_)) {
      talked.insert(t.number);
      for (const bool thai : {true, false}) {
        const std::string lang = thai ? "th" : "en";
        const auto v = voices_.find(voiceKey(t.number, lang));
        const Voice* voice = v == voices_.end() ? nullptr : &v->second;
        const std::string clip = "voice_guide_" + std::to_string(t.number) + "_" + lang;
        const Json doc =
            guideTimeline(t.number * 2 + (thai ? 0 : 1), thai ? &t.talk->th : &t.talk->en, voice,
                          voice && voice->voiced ? clip : "");
        content_.files["timelines/guide_" + std::to_string(t.number) + "_" + lang + ".json"] =
            doc.dump(1, ' ', false) + "\n";
      }
    }
    // The guide without a talk: no sentences, no voice and no clip, just idle movement and blinks.
    content_.files["timelines/guide_idle.json"] =
        guideTimeline(99, nullptr, nullptr, "").dump(1, ' ', false) + "\n";
    // Entry N is pin N's guide; numbers without a talk of their own hold the general guide.
    Json& control = component(scene["objects"][0], "TimelineControl");
    control["timeIdleState"] = num(idleStart_);
    control["timeLoopState"] = num(loopEnd_);
    // Pins the server adds play the general guide.
    const auto spares = laidOutSpares(m_, plan_);
    // The tables must reach the highest number in use. Spares come in rising order, so the last
    // one plus one covers them; kGuideSlots is the least length.
    const int slots = std::max<int>(
        {kGuideSlots, static_cast<int>(plan_.pins.size()), spares.empty() ? 0 : spares.back() + 1});
    for (const bool thai : {true, false}) {
      const std::string lang = thai ? "th" : "en";
      Json names = Json::array(), ends = Json::array();
      for (int n = 0; n < slots; ++n) {
        // The end time is looked up with the same number as the timeline, so a pin that falls back
        // to the general guide also gets that guide's length.
        const int number = talked.contains(n) ? n : kGeneralGuide;
        names.push_back("guide_" + std::to_string(number) + "_" + lang);
        const auto v = voices_.find(voiceKey(number, lang));
        ends.push_back(talkEnd(v == voices_.end() ? 0 : v->second.seconds));
      }
      control[thai ? "timelinesTH" : "timelinesEN"] = names;
      control[thai ? "timeEndTimeline" : "timeEndTimelineEN"] = ends;
    }
    content_.files["scenes/guide.json"] = dumpScene(scene);
  }

  // [SECTION] The 360 viewer

  void viewer() {
    Json scene = frame("viewer.json");
    Json names = Json::array(), turns = Json::array();
    for (const auto& p : m_.panoramas) {
      names.push_back(p.id);
      turns.push_back(num(p.heading));
      ++content_.panoramas;
      if (!p.picture.file.empty()) {
        MediaJob job;
        job.kind = MediaJob::Kind::Panorama;
        job.path = "panoramas." + p.id;
        // The size it is made at: its own, up to the widest any quality level shows.
        int w = p.width;
        if (const auto info = imageInfo(m_.dir / p.picture.file))
          w = std::min(info->width, kPanoramaMaxWidth);
        own(p.id, w, w / 2, "panorama", p.picture, job);
        // own() and drawn() count a picture, but panoramas have their own count, so it is taken
        // back here and in the drawn case.
        --content_.pictures;
        continue;
      }
      drawn(p.id, p.width, p.height, "panorama", parseDrawing(p.picture.draw));
      --content_.pictures;
    }
    // Each panorama is named by the first site that shows it, then its own label.
    Json captionsTH = Json::array(), captionsEN = Json::array();
    for (const auto& p : m_.panoramas) {
      std::string th = p.label.th, en = p.label.en;
      // A panorama shown by several sites takes the name of the first in manifest order, as in
      // "Site · Label"; one that no site shows keeps its label alone.
      for (const auto& s : m_.sites)
        if (std::find(s.panoramas.begin(), s.panoramas.end(), p.id) != s.panoramas.end()) {
          th = s.name.th + " · " + th;
          en = s.name.en + " · " + en;
          break;
        }
      captionsTH.push_back(th);
      captionsEN.push_back(en);
    }
    // The four lists run parallel, with one entry per panorama in manifest order, so one index
    // gives the texture, turn and captions.
    Json& manager = component(scene["objects"][0], "DemoSceneManager");
    manager["myTexture"] = names;
    manager["rotationSkybox"] = turns;
    manager["nameImageTH"] = captionsTH;
    manager["nameImageEN"] = captionsEN;
    // The viewer opens with the first panorama. Without any, the frame's sky stays as it is.
    if (!names.empty()) {
      Json& sky = component(at(scene, "Skybox"), "SkyboxSettings");
      sky["texture"] = names[0];
      sky["rotation"] = turns[0];
    }
    content_.files["scenes/viewer.json"] = dumpScene(scene);
  }

  const Manifest& m_;
  const PinPlan& plan_;
  const Voices& voices_;
  fs::path frames_;
  Content content_;
  Json catalogue_;
  // These are the least values; guide() moves both later when a talk is longer.
  double idleStart_ = kIdleStart, loopEnd_ = kLoopEnd;
};

}  // namespace

// Number 3 in Thai gives "3_th". The Voices map must be filled with keys made the same way, or
// guide() finds no voice and treats the talk as silent.
std::string voiceKey(int number, const std::string& lang) {
  return std::to_string(number) + "_" + lang;
}

// The results point at talks inside the manifest's sites or its general guide, so the manifest
// must outlive them.
std::vector<TalkRef> talksOf(const Manifest& m, const PinPlan& plan) {
  std::vector<TalkRef> out;
  for (std::size_t n = 0; n < plan.pins.size(); ++n) {
    // kGeneralGuide is reserved for the general talk; a pin with that number must not add a second
    // entry under it.
    if (static_cast<int>(n) == kGeneralGuide) continue;
    if (plan.pins[n] && !plan.pins[n]->talk.empty())
      out.push_back({static_cast<int>(n), &plan.pins[n]->talk});
  }
  // A known general_guide.site replaces the section's own talk. With an unknown site the section's
  // talk is kept, and an empty talk adds nothing.
  const Talk* general = &m.generalGuide;
  if (!m.generalGuideSite.empty())
    if (const Site* s = m.site(m.generalGuideSite)) general = &s->talk;
  if (!general->empty()) out.push_back({kGeneralGuide, general});
  // The general guide was appended last, so sorting puts it at its number and gives callers a
  // fixed order.
  std::sort(out.begin(), out.end(),
            [](const TalkRef& a, const TalkRef& b) { return a.number < b.number; });
  return out;
}

Content makeContent(const Manifest& manifest, const PinPlan& plan, const Voices& voices,
                    const fs::path& frames, Problems& problems) {
  try {
    return Builder(manifest, plan, voices, frames).run();
  } catch (const std::exception& e) {
    // Only a broken frame of the pack tool's own lands here, never the manifest.
    problems.error(0, "", e.what());
    // The empty Content is not a usable pack; callers have to look at problems before they write
    // it out.
    return {};
  }
}

// The marker for pins the server adds: the named one, or else the first in the manifest. It is
// null if the name is unknown or there are no markers, and spares are then not laid out.
const Marker* spareMarker(const Manifest& m) {
  if (!m.spareMarker.empty()) return m.marker(m.spareMarker);
  return m.markers.empty() ? nullptr : &m.markers.front();
}

std::vector<int> laidOutSpares(const Manifest& m, const PinPlan& plan) {
  // No marker means no spares, for the map, the guide tables and the province summary alike, so
  // the three agree on which numbers exist.
  if (!spareMarker(m)) return {};
  return sparePins(plan, m.sparePins);
}

std::string provinceSummary(const Manifest& m, const PinPlan& plan) {
  // The list paths are relative to the output folder. The centre is the midpoint of the bounds: 18
  // to 20 north gives 19. The spare numbers are those map() laid out, so the summary offers no pin
  // that the scene lacks.
  Json j{{"id", m.id},
         {"name", {{"th", m.name.th}, {"en", m.name.en}}},
         {"bounds",
          {{"west", m.mapArea.west},
           {"south", m.mapArea.south},
           {"east", m.mapArea.east},
           {"north", m.mapArea.north}}},
         {"centre",
          {{"latitude", (m.mapArea.south + m.mapArea.north) / 2},
           {"longitude", (m.mapArea.west + m.mapArea.east) / 2}}},
         {"pointLists",
          {{"mainpoint", "content/location/mainpoint.txt"},
           {"envipoint", "content/location/envipoint.txt"}}},
         {"sparePins", {{"mainpoint", laidOutSpares(m, plan)}}},
         {"collectionServer", m.collectionServer},
         {"attribution", m.attribution}};
  return j.dump(2, ' ', false) + "\n";
}

}  // namespace tg::pack
