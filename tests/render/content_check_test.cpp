// The content checker on the demo province and on a copy spoiled in known ways.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct CheckRun {
  int status;
  std::string out;
};

CheckRun check(const fs::path& content, const fs::path& work) {
  const std::string command = "'" TG_TOURGUIDE "' --check-content --content '" + content.string() +
                              "' --assets '" TG_ASSETS_DIR "' >'" + (work / "out.txt").string() +
                              "' 2>&1";
  const int raw = std::system(command.c_str());
  std::ifstream in(work / "out.txt");
  std::stringstream s;
  s << in.rdbuf();
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, s.str()};
}

TEST(ContentCheck, TheDemoProvinceHasNoProblems) {
  const auto work = fs::temp_directory_path() / ("tg-check-" + std::to_string(::getpid()));
  fs::create_directories(work);
  const CheckRun r = check(TG_CONTENT_DIR, work);
  EXPECT_EQ(r.status, 0) << r.out;
  fs::remove_all(work);
}

TEST(ContentCheck, ReportsEveryProblemOnItsOwnLine) {
  const auto work = fs::temp_directory_path() / ("tg-check-bad-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy(TG_CONTENT_DIR, work / "content", fs::copy_options::recursive);
  const auto startFile = work / "content" / "scenes" / "start.json";
  nlohmann::json start;
  std::ifstream(startFile) >> start;
  auto& canvas = start["objects"][0];
  auto& manager = canvas["components"][1];
  manager["pageTutorials"][1] = "TutorialCanvas/Pages/NoSuchPage";
  manager["noSuchField"] = 3;
  manager["indexPage"] = "first";
  auto& page = canvas["children"][0]["children"][0];
  page["components"][0]["sprite"] = "no_such_picture";
  page["children"][0]["components"][0]["text"] = "ภูพนาวัน \U0001F600";
  std::ofstream(startFile) << start.dump(1);

  const CheckRun r = check(work / "content", work);
  EXPECT_EQ(r.status, 1);
  for (const char* part : {"NoSuchPage", "noSuchField", "indexPage", "no_such_picture", "U+1F600"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << " not reported in:\n" << r.out;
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
  int pins = -1;
  bool renamed = false;
  std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& o) {
    if (!o.contains("components")) o["components"] = nlohmann::json::array();
    for (auto& c : o["components"]) {
      if (c["type"] == "PassportManager") {
        pins = c["numPin"].get<int>();
        c["numPin"] = pins + 1;
      }
      if (c["type"] == "ButtonRouteInfo" && !renamed && !c["nameIamge360"].empty()) {
        c["nameIamge360"][0] = "pano_nowhere";
        renamed = true;
      }
    }
    if (o.contains("children"))
      for (auto& k : o["children"]) walk(k);
  };
  for (auto& o : menu["objects"]) walk(o);
  ASSERT_TRUE(renamed);
  ASSERT_GT(pins, 0);
  std::ofstream(menuFile) << menu.dump(1);
  const auto thaiFile = work / "content" / "timelines" / "guide_0_th.json";
  nlohmann::json thai;
  std::ifstream(thaiFile) >> thai;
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
  for (const std::string& part :
       {std::string("pano_nowhere is not in the viewer's texture list"),
        std::string("pano_nowhere has no picture"),
        std::string("missing voice voice_guide_silent_en"),
        std::string("guide_0_th plays voice_guide_0_th, but the content has no recorded clip"),
        slots, std::string("content: 5 problems")})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << " not reported in:\n" << r.out;
  fs::remove_all(work);
}

}  // namespace
