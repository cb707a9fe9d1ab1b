/*
 * Builds a small pack in a scratch folder, loads its manifest, checks it and plans its pins, then
 * compares the printed problems with exact texts. One test takes the small manifest unchanged and
 * expects no errors and one warning. The other goes through a table of cases, each an edit to the
 * manifest text, to the media or to both, and looks at the first error reported. Expected line
 * numbers are counted in the edited text itself, so they follow when the small manifest grows or a
 * case inserts lines.
 */
#include <functional>

#include "tests/pack/pack_fixture.h"
#include "tools/pack/checks.h"
#include "tools/pack/manifest.h"
#include "tools/pack/pin_plan.h"

namespace tg::pack::test {
namespace {

// Every problem of the pack in DIR, as check prints them.
std::vector<std::string> problemsOf(const fs::path& dir, bool warnings = false) {
  // The three steps add to this one list. Checking and pin planning run only on a manifest that
  // parsed, so after a syntax error the list holds just what loading reported.
  Problems problems;
  if (auto m = loadManifest(dir, problems); m && m->parsed) {
    checkManifest(*m, problems);
    planPins(*m, problems);
  }
  std::vector<std::string> out;
  for (const auto& p : problems.list())
    if (warnings || !p.warning) out.push_back(problems.format(p));
  return out;
}

// Counts the newlines before the first match, so a match on the first line gives 1 and an anchor
// spanning two lines gives the line it starts on. An anchor must therefore be long enough that its
// first match is the wanted one: "radius_km = 0" alone would stop at the falls' 0.05, hence the
// newline after it in that case.
int lineOf(const std::string& text, const std::string& anchor) {
  const auto at = text.find(anchor);
  if (at == std::string::npos) return -1;
  return 1 + static_cast<int>(
                 std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Six sites that want to share one stamp: more than the passport lets share one.
std::string sixSharingOneStamp() {
  // The huts lie inside the small manifest's map area and have a positive radius, so the
  // coordinate and radius errors don't come up ahead of the stamp error.
  std::string extra;
  std::string sites;
  for (int i = 0; i < 6; ++i) {
    const std::string id = "hut" + std::to_string(i);
    extra += "\n[[sites]]\nid = \"" + id +
             "\"\nname = { th = \"กระท่อม\", en = \"Hut\" }\n"
             "latitude = 13.04\nlongitude = 100.04\nradius_km = 0.01\nmarker = \"ring\"\n";
    sites += (i ? ", \"" : "\"") + id + "\"";
  }
  return extra +
         "\n[[stamps]]\nid = \"trail\"\nname = { th = \"เส้นทาง\", en = \"Trail\" }\nsites = [" +
         sites + "]\n";
}

TEST_F(PackFixture, TheSmallPackHasNoErrorsAndItsWarningsDoNotFail) {
  makePack();
  EXPECT_EQ(problemsOf(pack_), std::vector<std::string>{});
  const auto all = problemsOf(pack_, true);
  ASSERT_EQ(all.size(), 1u);
  // Both sites have a [sites.talk] header, so the anchor includes the Thai line below it to reach
  // the temple's. The falls' talk names a clip, and so gets no such warning.
  EXPECT_EQ(all[0], "province.toml:" +
                        std::to_string(lineOf(kSmallManifest, "[sites.talk]\nth = [\"นี่คือวัด\"]")) +
                        ": warning: sites.temple.talk: no recorded Thai clip: the Thai talk shows "
                        "subtitles without a voice");
}

// One broken manifest per kind of error: each is reported with its line and its path.
TEST_F(PackFixture, EachKindOfErrorNamesItsLineAndPath) {
  struct Case {
    const char* what;
    // An empty from leaves the manifest text as it is, for cases that change only the media or
    // append text.
    std::string from, to;  // replaced in the small manifest
    std::string anchor;    // the text whose line the problem names
    std::string expected;  // the problem after "province.toml:LINE: "
    // Runs on the pack folder after the usual media are written, so it can replace one of them.
    std::function<void(const fs::path&)> media = nullptr;
    std::string append = "";
  };
  const std::vector<Case> cases = {
      {"missing file", "file = \"photos/falls.jpg\"", "file = \"halls/02.jpg\"",
       "file = \"halls/02.jpg\"", "sites.falls.photos[0]: file not found: halls/02.jpg"},
      {"coordinate outside the map area", "latitude = 13.03", "latitude = 14.03",
       "latitude = 14.03",
       "sites.temple: coordinate 14.03, 100.03 is outside the map area (province.map_area)"},
      {"radius not positive", "radius_km = 0.02", "radius_km = 0", "radius_km = 0\n",
       "sites.temple.radius_km: the radius must be a positive number of kilometres, not 0"},
      {"text missing in one language", "name = { th = \"วัดทดสอบ\", en = \"Test Temple\" }",
       "name = { th = \"วัดทดสอบ\" }", "name = { th = \"วัดทดสอบ\" }",
       "sites.temple.name.en: text missing in English"},
      {"stamp naming an unknown site", "sites = [\"temple\"]", "sites = [\"tempel\"]",
       "sites = [\"tempel\"]", "stamps.temple.sites[0]: unknown site \"tempel\""},
      {"panorama not 2:1", "", "", "file = \"panoramas/falls.jpg\"",
       "panoramas.pano_falls: panoramas/falls.jpg: a panorama must be twice as wide as high (2:1), "
       "this one is 1000x600",
       [](const fs::path& dir) {
         writeJpegWithOrientation(dir / "panoramas" / "falls.jpg", 1000, 600, 1);
       }},
      {"clip over the size limit", "", "", "clip_th = ",
       "sites.falls.talk.clip_th: voices/falls_th.wav: 17 MiB; a clip may be at most 16 MiB "
       "(shorten it, or save it in mono or at a lower rate)",
       [](const fs::path& dir) { writeWav(dir / "voices" / "falls_th.wav", 1, 17u << 20); }},
      {"duplicate ids", "id = \"temple\"\nname", "id = \"falls\"\nname",
       "id = \"falls\"\nname = { th = \"วัด", "sites[1].id: duplicate id \"falls\""},
      {"pins that cannot fit", "", "", "[[stamps]]\nid = \"trail\"",
       "stamps.trail: 6 sites share this stamp, but the passport lets at most 5 pins share one "
       "(pins 3, 7, 8, 9 and "
       "10 show the stamp of slot 3)",
       nullptr, sixSharingOneStamp()},
      {"map data of no known kind", "map_area", "map_source = \"map/area.txt\"\nmap_area",
       "map_source = ",
       "province.map_source: map/area.txt: not map data (an OpenStreetMap "
       "extract, .osm or .osm.pbf, or .geojson)",
       [](const fs::path& dir) {
         // An ofstream doesn't create folders, and makePack makes none called map; without this
         // the file would silently not be written.
         fs::create_directories(dir / "map");
         std::ofstream(dir / "map" / "area.txt") << "roads";
       }},
      {"spare pins not a whole number", "[server]\n", "[server]\nspare_pins = 2.5\n", "spare_pins",
       "server.spare_pins: expected a whole number from 0 to 200, not 2.5"},
      {"a number with a comma", "longitude = 100.03", "longitude = 100,03", "longitude = 100,03",
       ""},
      // The TOML reader would reach undefined behaviour on it rather than report it.
      {"a character outside a quoted text", "latitude = 13.03", "latitude = 13.03 \xef\xb8\x8f",
       "latitude = 13.03 ",
       "unexpected character U+FE0F outside a quoted text (texts go in double quotes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = kSmallManifest;
    if (!c.from.empty()) {
      // Stops the test if the small manifest no longer contains the text to replace; replace would
      // otherwise throw on npos.
      ASSERT_NE(text.find(c.from), std::string::npos);
      text.replace(text.find(c.from), c.from.size(), c.to);
    }
    text += c.append;
    // Gives each case a new scratch folder, so media changed by one case can't affect the next.
    // pack_ changes here too.
    TearDown();
    SetUp();
    makePack(text);
    if (c.media) c.media(pack_);
    // Warnings are left out, so the temple's missing clip can't take the first place in the list.
    const auto problems = problemsOf(pack_);
    ASSERT_FALSE(problems.empty());
    const std::string where = "province.toml:" + std::to_string(lineOf(text, c.anchor)) + ": ";
    if (c.expected.empty()) {
      // The parser's own message, at the line, with the hint about numbers.
      EXPECT_EQ(problems[0].rfind(where, 0), 0u) << problems[0];
      EXPECT_NE(problems[0].find("a number is written with a point"), std::string::npos)
          << problems[0];
    } else {
      // Only the first problem is compared, since one edit can cause more: renaming the temple to
      // falls also leaves its stamp naming a site that is gone.
      EXPECT_EQ(problems[0], where + c.expected);
    }
  }
}

}  // namespace
}  // namespace tg::pack::test
