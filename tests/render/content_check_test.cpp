// The content checker on the demo province and on a copy spoiled in known ways.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

}  // namespace
