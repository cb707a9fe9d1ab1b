/*
 * Checks how the content and assets directories are found from an executable's path, using
 * throwaway directory trees, and that the running program can name its own file. Each case builds
 * its tree under root_, asks findInstallDirs and compares the answers relative to root_, with an
 * empty string for a directory that was not found.
 */
#include "app/install_dirs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

namespace tg::app {
namespace {

namespace fs = std::filesystem;

class InstallDirsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the pattern must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/tg-install-XXXXXX";
    const char* made = mkdtemp(pattern);
    // Stops before root_ is built from a null pointer.
    ASSERT_NE(made, nullptr);
    root_ = made;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload reports failure without throwing, and a directory that is already
    // gone is no error.
    fs::remove_all(root_, ec);
  }
  // Creates a directory, or a file when the path names scenes.json.
  void make(const std::string& rel) {
    const fs::path p = root_ / rel;
    if (p.filename() == "scenes.json") {
      fs::create_directories(p.parent_path());
      std::ofstream(p) << "{}";
    } else {
      fs::create_directories(p);
    }
  }
  std::string relative(const fs::path& p) const {
    // An empty path means not found and must stay empty.
    return p.empty() ? "" : p.lexically_relative(root_).string();
  }
  fs::path root_;
};

TEST_F(InstallDirsTest, InstalledTreeFirstThenBuildTreeEachDirectoryOnItsOwn) {
  struct Case {
    const char* what;
    const char* exe;
    std::vector<std::string> made;
    const char* content;
    const char* assets;
  };
  const std::vector<Case> cases = {
      {"installed tree",
       "bin/tourguide",
       {"share/tourguide/province/content/scenes/scenes.json", "share/tourguide/province/assets"},
       "share/tourguide/province/content",
       "share/tourguide/province/assets"},
      {"build tree",
       "app/tourguide",
       {"province/content/scenes/scenes.json", "province/assets"},
       "province/content",
       "province/assets"},
      {"both: the installed files win",
       "bin/tourguide",
       {"share/tourguide/province/content/scenes/scenes.json", "share/tourguide/province/assets",
        "province/content/scenes/scenes.json", "province/assets"},
       "share/tourguide/province/content",
       "share/tourguide/province/assets"},
      {"a content folder without a scene list is not content",
       "bin/tourguide",
       {"share/tourguide/province/content", "share/tourguide/province/assets",
        "province/content/scenes/scenes.json"},
       "province/content",
       "share/tourguide/province/assets"},
      {"nothing beside the executable",
       "bin/tourguide",
       {"bin", "elsewhere/content/scenes/scenes.json"},
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's tree by hand, since the fixture does so only once per test; root_
    // keeps its name and is created again below.
    TearDown();
    fs::create_directories(root_);
    for (const auto& m : c.made) make(m);
    // The executable itself is never created: only its path matters to the search.
    const InstallDirs found = findInstallDirs(root_ / c.exe);
    EXPECT_EQ(relative(found.content), c.content);
    EXPECT_EQ(relative(found.assets), c.assets);
  }
}

TEST_F(InstallDirsTest, TheRunningExecutableIsThisTestProgram) {
  // The argument differs from the expected name, so the checks pass only if the path comes from
  // the system. Renaming the test program breaks the last one.
  const fs::path exe = runningExecutable("ignored");
  EXPECT_TRUE(exe.is_absolute());
  EXPECT_EQ(exe.filename(), "tg_app_tests");
}

}  // namespace
}  // namespace tg::app
