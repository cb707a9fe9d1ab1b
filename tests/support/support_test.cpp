/*
 * Tries out the shared test helpers through their visible effects: a log guard that turns
 * undeclared error lines into test failures, an in-memory preferences store whose saves can be
 * made to fail, and a temporary content folder. Failures that a guard is meant to report are
 * caught with gtest's non-fatal failure macro, so the report has to happen while that macro's
 * statement is running.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "content_dir.h"
#include "log_guard.h"
#include "memory_prefs.h"

namespace tg::testsupport {
namespace {

TEST(LogGuard, FailsOnlyOnErrorLinesNobodyExpected) {
  struct Case {
    const char* line;
    bool declared;
    bool fails;
  };
  const Case cases[] = {
      {"Error: scene 3 has no file", false, true},
      {"Error: scene 3 has no file", true, false},
      {"Missing picture: a.png", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Log and guard both end with the lambda, so a report made by the guard's destructor still
    // falls inside the macro below.
    auto run = [&] {
      detail::MemoryLog log;
      LogGuard guard(log);
      if (c.declared) guard.expect("has no file");
      log.write(c.line);
    };
    if (c.fails) {
      EXPECT_NONFATAL_FAILURE(run(), c.line);
    } else {
      run();
    }
  }
}

TEST(LogGuard, ALineTheTestReadIsExpected) {
  detail::MemoryLog log;
  LogGuard guard(log, LogGuard::Watch::EveryLine);
  log.write("Retry: http://127.0.0.1:1/x");
  EXPECT_EQ(guard.count([](std::string_view l) { return l.starts_with("Retry: "); }), 1);
  // take() still returns the counted line, so counting marks a line as expected without removing
  // it.
  EXPECT_EQ(guard.take().size(), 1u);
  log.write("Error: later");
  EXPECT_NONFATAL_FAILURE(guard.check(), "Error: later");
}

TEST(MemoryPrefs, SavedHoldsWhatTheLastGoodSaveMadeDurable) {
  MemoryPrefs prefs;
  prefs.setInt("Tutorial", 1);
  prefs.save();
  prefs.setString("language", "TH");
  // A failed save still counts in `saves` and the new value stays readable, but `saved` keeps the
  // earlier state.
  prefs.failSave = true;
  prefs.save();
  EXPECT_EQ(prefs.getString("language"), "TH");
  EXPECT_EQ(prefs.saved, (MemoryPrefs::Values{{"Tutorial", 1}}));
  EXPECT_EQ(prefs.saves, 2);
  prefs.failSave = false;
  prefs.save();
  EXPECT_EQ(prefs.saved.at("language"), MemoryPrefs::Value(std::string("TH")));
}

TEST(ContentDir, WritesTheSceneListAndGoesAtTheEnd) {
  std::filesystem::path where;
  {
    // The inner scope destroys the folder, while `where` keeps its path for the last check.
    ContentDir dir;
    where = dir.path;
    dir.sceneList({{"Start", "start.json"}, {"Map", "map.json"}}, R"({"ARScene": "ar.json"})");
    dir.scene("start.json", R"({"objects": []})");
    std::ifstream in(where / "scenes/scenes.json");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, R"({"build": [{"name": "Start", "file": "start.json"}, )"
                    R"({"name": "Map", "file": "map.json"}], "named": {"ARScene": "ar.json"}})");
    EXPECT_TRUE(std::filesystem::exists(where / "scenes/start.json"));
  }
  EXPECT_FALSE(std::filesystem::exists(where));
}

}  // namespace
}  // namespace tg::testsupport
