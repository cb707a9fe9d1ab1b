// The content checker on the demo province and on a copy spoiled in known ways.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "sound_files.h"

namespace {

namespace fs = std::filesystem;

// The checker's exit status, or -1 if it did not exit normally, with its standard output and error
// in one text.
struct CheckRun {
  int status;
  std::string out;
};

// Runs the real program through the shell and reads back what it printed. The work folder must
// exist beforehand, because the shell creates out.txt in it.
CheckRun check(const fs::path& content, const fs::path& work) {
  const std::string command = "'" TG_TOURGUIDE "' --check-content --content '" + content.string() +
                              "' --assets '" TG_ASSETS_DIR "' >'" + (work / "out.txt").string() +
                              "' 2>&1";
  // The result of system is a wait status, not an exit code. A checker that dies from a signal
  // yields -1 here, or a shell status above 128, so it cannot pass for the 0 or 1 the tests
  // expect.
  const int raw = std::system(command.c_str());
  std::ifstream in(work / "out.txt");
  std::stringstream s;
  s << in.rdbuf();
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, s.str()};
}

TEST(ContentCheck, TheDemoProvinceHasNoProblems) {
  // The process id keeps test processes that run at the same time out of each other's folders.
  const auto work = fs::temp_directory_path() / ("tg-check-" + std::to_string(::getpid()));
  fs::create_directories(work);
  const CheckRun r = check(TG_CONTENT_DIR, work);
  EXPECT_EQ(r.status, 0) << r.out;
  fs::remove_all(work);
}

TEST(ContentCheck, ReportsEveryProblemOnItsOwnLine) {
  const auto work = fs::temp_directory_path() / ("tg-check-bad-" + std::to_string(::getpid()));
  // A folder left by an earlier process with the same id would make the copy below throw, since it
  // does not overwrite existing files.
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy(TG_CONTENT_DIR, work / "content", fs::copy_options::recursive);
  const auto startFile = work / "content" / "scenes" / "start.json";
  nlohmann::json start;
  // The stream is a temporary, closed at the end of the statement, so the same file can be
  // rewritten further down.
  std::ifstream(startFile) >> start;
  // These indices follow the layout of the demo's start scene: the canvas comes first and its
  // second component is the manager. Reordering that scene means adjusting them.
  auto& canvas = start["objects"][0];
  auto& manager = canvas["components"][1];
  manager["pageTutorials"][1] = "TutorialCanvas/Pages/NoSuchPage";
  // Assigning to an absent key creates it, which gives the component a field unknown to the
  // checker.
  manager["noSuchField"] = 3;
  manager["indexPage"] = "first";
  auto& page = canvas["children"][0]["children"][0];
  page["components"][0]["sprite"] = "no_such_picture";
  // The report is expected to name the emoji by its code point, U+1F600, rather than print the
  // character.
  page["children"][0]["components"][0]["text"] = "ภูพนาวัน \U0001F600";
  // Closing the temporary stream flushes the file before the checker starts.
  std::ofstream(startFile) << start.dump(1);
  const auto listFile = work / "content" / "scenes" / "scenes.json";
  nlohmann::json list;
  std::ifstream(listFile) >> list;
  // The new name still contains "Guide", so a lookup by part of a name would miss this fault.
  list["build"][3]["name"] = "VirtualGuide";
  std::ofstream(listFile) << list.dump(1);

  const CheckRun r = check(work / "content", work);
  // Exactly 1 is required: any other nonzero status would mean that the run failed for a different
  // reason.
  EXPECT_EQ(r.status, 1);
  for (const char* part : {"NoSuchPage", "noSuchField", "indexPage", "no_such_picture", "U+1F600",
                           "no scene named Guide"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << " not reported in:\n" << r.out;
  fs::remove_all(work);
}

// Numbers the map's sums cannot take (a zoom of 3e38 ends in a conversion of infinity) are each
// reported with the field's range, as at load.
TEST(ContentCheck, MapNumbersOutsideTheirRangesAreReported) {
  const auto work = fs::temp_directory_path() / ("tg-check-map-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy(TG_CONTENT_DIR, work / "content", fs::copy_options::recursive);
  const auto mapFile = work / "content" / "scenes" / "map.json";
  nlohmann::json map;
  std::ifstream(mapFile) >> map;
  struct Case {
    const char* type;
    const char* field;
    nlohmann::json value;
    const char* reported;
  };
  // 3e38 still fits a float and is caught by the field's own range, while -1e308 fits only a
  // double and gets the plain "out of range" message. MapNavigation carries two bad fields, so
  // checking must go on after the first.
  const Case cases[] = {
      {"MapNavigation", "zoom", 3e38, "MapNavigation.zoom: expected a number from 0 to 22"},
      {"MapNavigation", "minZoom", -1e30, "MapNavigation.minZoom: expected a number from 0 to 22"},
      {"Camera", "fieldOfView", -1e308, "Camera.fieldOfView: number out of range"},
      {"LocationManager", "worldScale", 3e38,
       "LocationManager.worldScale: expected a number from 0.001 to 1000"},
      {"LocationManager", "zoomLevel", 100,
       "LocationManager.zoomLevel: expected a number from 0 to 22"},
  };
  // Every component of the scene, wherever it stands.
  std::function<void(nlohmann::json&)> spoil = [&](nlohmann::json& o) {
    // Tested first because indexing a mutable JSON object with a missing key would insert a null.
    if (o.contains("components"))
      for (auto& c : o["components"])
        for (const Case& k : cases)
          if (c["type"] == k.type) c[k.field] = k.value;
    if (o.contains("children"))
      for (auto& child : o["children"]) spoil(child);
  };
  for (auto& o : map["objects"]) spoil(o);
  std::ofstream(mapFile) << map.dump(1);

  const CheckRun r = check(work / "content", work);
  EXPECT_EQ(r.status, 1) << r.out;
  for (const Case& k : cases)
    EXPECT_NE(r.out.find(k.reported), std::string::npos) << k.reported << " not in:\n" << r.out;
  fs::remove_all(work);
}

// Across scenes: a 360 button naming a panorama nobody has, an English guide whose voice is
// missing, a Thai guide with a synthetic voice, a passport slot past the feed's pins. Nothing
// else is wrong with the copy.
TEST(ContentCheck, ReportsWhatOneSceneNamesAndNoOtherHas) {
  const auto work = fs::temp_directory_path() / ("tg-check-cross-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy(TG_CONTENT_DIR, work / "content", fs::copy_options::recursive);
  // Whatever the province: its first 360 button, one slot past its pins, and guide 0.
  const auto menuFile = work / "content" / "scenes" / "main_menu.json";
  nlohmann::json menu;
  std::ifstream(menuFile) >> menu;
  // Stays -1 if no PassportManager is found, which the assertion after the walk turns into a
  // failure.
  int pins = -1;
  bool renamed = false;
  std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& o) {
    // Gives the loop below an array to go through; the empty one stays in the written file.
    if (!o.contains("components")) o["components"] = nlohmann::json::array();
    for (auto& c : o["components"]) {
      if (c["type"] == "PassportManager") {
        pins = c["numPin"].get<int>();
        // A count of n covers pins 0 to n-1, so one more asks for slot n. With 12 pins the report
        // reads "slots up to 12" against "pins 0 to 11".
        c["numPin"] = pins + 1;
      }
      // Only the first button with a nonempty list is changed, because the total at the end counts
      // on a single bad name.
      if (c["type"] == "ButtonRouteInfo" && !renamed && !c["nameIamge360"].empty()) {
        c["nameIamge360"][0] = "pano_nowhere";
        renamed = true;
      }
    }
    if (o.contains("children"))
      for (auto& k : o["children"]) walk(k);
  };
  for (auto& o : menu["objects"]) walk(o);
  // Without a renamed button or a pin count the expected reports could not appear, so the test
  // stops before it writes anything back.
  ASSERT_TRUE(renamed);
  ASSERT_GT(pins, 0);
  std::ofstream(menuFile) << menu.dump(1);
  const auto thaiFile = work / "content" / "timelines" / "guide_0_th.json";
  nlohmann::json thai;
  std::ifstream(thaiFile) >> thai;
  // The extra braces around the clip make "clips" an array of one object; with one pair fewer it
  // would become the object itself.
  thai["tracks"].push_back(
      {{"kind", "audio"}, {"clips", {{{"time", 0}, {"clip", "voice_guide_0_th"}}}}});
  std::ofstream(thaiFile) << thai.dump(1);
  const auto guideFile = work / "content" / "timelines" / "guide_0_en.json";
  nlohmann::json guide;
  std::ifstream(guideFile) >> guide;
  for (auto& track : guide["tracks"])
    if (track["kind"] == "audio") track["clips"][0]["clip"] = "voice_guide_silent_en";
  std::ofstream(guideFile) << guide.dump(1);

  const CheckRun r = check(work / "content", work);
  EXPECT_EQ(r.status, 1);
  const std::string slots = "numPin: slots up to " + std::to_string(pins) +
                            ", but the feed delivers pins 0 to " + std::to_string(pins - 1);
  // The unknown panorama gives two reports, and the missing voice, the Thai clip and the slot one
  // each. The total of 5 therefore shows that nothing else was reported.
  for (const std::string& part :
       {std::string("pano_nowhere is not in the viewer's texture list"),
        std::string("pano_nowhere has no picture"),
        std::string("missing voice voice_guide_silent_en"),
        std::string("guide_0_th plays voice_guide_0_th, but the content has no recorded clip"),
        slots, std::string("content: 5 problems")})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << " not reported in:\n" << r.out;
  fs::remove_all(work);
}

// The content's point list, scene list or a voice clip spoiled one way at a time: each is a
// problem with its file (and record), never a crash, and the checker exits 1.
TEST(ContentCheck, ReportsABrokenPointListSceneListOrClip) {
  struct Case {
    const char* what;
    // Receives the content folder of a fresh copy and damages it in place.
    std::function<void(const fs::path& content)> spoil;
    std::vector<std::string> reported;
  };
  const auto replaceList = [](const fs::path& content, const std::string& text) {
    std::ofstream(content / "location" / "mainpoint.txt", std::ios::trunc) << text;
  };
  const std::vector<Case> cases = {
      {"a directory",
       [](const fs::path& c) {
         // The file has to go first, as a directory cannot be created under a name in use.
         fs::remove(c / "location" / "mainpoint.txt");
         fs::create_directory(c / "location" / "mainpoint.txt");
       },
       {"location/mainpoint.txt is a directory"}},
      {"a device",
       [](const fs::path& c) {
         // Reading /dev/zero has no end, so the checker must judge the file by its kind before
         // reading it.
         fs::remove(c / "location" / "mainpoint.txt");
         fs::create_symlink("/dev/zero", c / "location" / "mainpoint.txt");
       },
       {"location/mainpoint.txt is not a regular file"}},
      {"larger than the web client keeps",
       [](const fs::path& c) {
         // The text is a valid start and the file is then stretched to 64 MiB plus one byte,
         // 67108865, the smallest size over the limit.
         std::ofstream(c / "location" / "mainpoint.txt", std::ios::trunc) << "14;99";
         fs::resize_file(c / "location" / "mainpoint.txt", (64u << 20) + 1);
       },
       {"location/mainpoint.txt is 67108865 bytes, over the limit of 67108864 bytes"}},
      {"empty",
       [&](const fs::path& c) { replaceList(c, ""); },
       {"location/mainpoint.txt: list origin: latitude \"\" is not a number",
        "location/mainpoint.txt holds no pin", "but the feed delivers no pin"}},
      {"a longitude with a comma",
       [&](const fs::path& c) {
         // After the origin's two fields, each record has four: name, latitude, longitude and
         // radius. Record 0 (Gate) is sound and record 1 has the comma, so a single pin is left
         // and the feed delivers "pins 0 to 0".
         replaceList(c, "14.09;99.30;Gate;14.091;99.305;0.05;Wat_Khao_Noi;14.1;99,3031;0.05");
       },
       {R"(location/mainpoint.txt: record 1 (Wat_Khao_Noi): longitude "99,3031" is not a number)",
        "but the feed delivers pins 0 to 0"}},
      {"an environment object with a bad latitude",
       [](const fs::path& c) {
         // This list has no origin in front: its first field is already the name of record 0.
         std::ofstream(c / "location" / "envipoint.txt", std::ios::trunc) << "tree01;14,1;99.3";
       },
       {R"(location/envipoint.txt: record 0 (tree01): latitude "14,1" is not a number)"}},
      {"a recorded clip over the size limit",
       [](const fs::path& c) {
         fs::create_directories(c / "voices");
         const auto clip = c / "voices" / "voice_guide_0_en.wav";
         // The header announces 260 MiB less its own 44 bytes, which matches the length set below,
         // so size is the clip's only fault.
         std::ofstream(clip, std::ios::binary)
             << tg::testsupport::wavHeader({.dataBytes = (260u << 20) - 44});
         fs::resize_file(clip, 260u << 20);  // sparse past the header
       },
       {"voice_guide_0_en.wav, which is 260 MiB, over the limit of 16 MiB"}},
      {"no scene 0",
       [](const fs::path& c) {
         // The list remains valid JSON with a named scene; only the build order, where scene 0 is
         // looked up, is empty.
         std::ofstream(c / "scenes" / "scenes.json", std::ios::trunc)
             << R"({"build": [], "named": {"ARScene": "ar.json"}})";
       },
       {"the scene list has no scene 0"}},
  };
  const auto work = fs::temp_directory_path() / ("tg-check-lists-" + std::to_string(::getpid()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a new copy, so no damage carries over to the next. Removing the tree
    // deletes the device link itself, not its target.
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(TG_CONTENT_DIR, work / "content", fs::copy_options::recursive);
    c.spoil(work / "content");
    const CheckRun r = check(work / "content", work);
    // A status of 1 also proves that the checker finished by itself instead of crashing on the
    // damaged file.
    EXPECT_EQ(r.status, 1) << r.out;
    for (const auto& part : c.reported)
      EXPECT_NE(r.out.find(part), std::string::npos) << part << " not reported in:\n" << r.out;
  }
  fs::remove_all(work);
}

}  // namespace
