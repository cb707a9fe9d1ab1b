// The timeline player's clock and its asset format.

#include <gtest/gtest.h>

#include "engine/timeline_library.h"
#include "engine/timeline_player.h"

namespace tg {
namespace {

// From 9.8, a step of 0.5 passes the end at 10: Hold stays at 10 and is not stopped, Loop carries
// the excess over to 0.3, and None returns to 0 and reports stopped. A negative step leaves the
// time at 3 and does not run backwards.
TEST(Timeline, AdvanceByWrapMode) {
  struct Case {
    double t, dt, duration;
    WrapMode mode;
    double time;
    bool stopped;
  } cases[] = {
      {0, 0.5, 10, WrapMode::Hold, 0.5, false},   {9.8, 0.5, 10, WrapMode::Hold, 10, false},
      {9.8, 0.5, 10, WrapMode::Loop, 0.3, false}, {9.8, 0.5, 10, WrapMode::None, 0, true},
      {3, -1, 10, WrapMode::Loop, 3, false},
  };
  for (const auto& c : cases) {
    const auto s = detail::advanceTimeline(c.t, c.dt, c.duration, c.mode);
    // Compared with a tolerance, because 9.8 + 0.5 - 10 is not exactly 0.3 in floating point.
    EXPECT_NEAR(s.time, c.time, 1e-9) << c.t << " + " << c.dt;
    EXPECT_EQ(s.stopped, c.stopped) << c.t << " + " << c.dt;
  }
}

TEST(Timeline, AssetFormatAndItsProblems) {
  std::string error;
  auto ok = detail::parseTimelineAsset("a",
                                       R"({"duration": 390, "wrapMode": "Loop", "tracks": [
        {"kind": "sprite", "target": "Figure", "frames": [{"time": 0, "sprite": "s0"}]},
        {"kind": "subtitle", "cues": [{"start": 1, "end": 2, "text": "hi"}]},
        {"kind": "audio", "clips": [{"time": 0.5, "clip": "c"}]}]})",
                                       "timelines/a.json", error);
  // Stops the test on a failed parse, since the lines below dereference the result.
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(ok->duration, 390);
  EXPECT_EQ(ok->wrapMode, WrapMode::Loop);
  EXPECT_EQ(ok->sprites.at(0).target, "Figure");
  EXPECT_EQ(ok->subtitles.at(0).cues.at(0).text, "hi");
  EXPECT_EQ(ok->audio.at(0).clips.at(0).clip, "c");

  // Each message is matched as a part of the error, so a case may give just the field's path and
  // the reason. Indexes in the path count from 0.
  struct Bad {
    const char* json;
    const char* message;
  } bad[] = {
      {"{", "timelines/a.json: invalid JSON"},
      {"{}", "timelines/a.json: (top): missing \"duration\""},
      {R"({"duration": "long"})", "timelines/a.json: duration: expected a number"},
      {R"({"duration": 1, "wrapMode": "Bounce"})", "wrapMode: expected one of Hold, Loop, None"},
      {R"({"duration": 1, "tracks": [{"kind": "sprite", "frames": [{"time": -1, "sprite": "x"}]}]})",
       "tracks[0].frames[0].time: expected a number of seconds, not below 0"},
      {R"({"duration": 1, "tracks": [{"kind": "subtitle", "cues": [{"start": 2, "end": 1, "text": ""}]}]})",
       "tracks[0].cues[0].end: ends before it starts"},
      {R"({"duration": 1, "tracks": [{"kind": "video"}]})",
       "tracks[0].kind: expected sprite, subtitle or audio"},
  };
  for (const auto& b : bad) {
    // Cleared so that a message left by the previous case cannot satisfy the search.
    error.clear();
    EXPECT_FALSE(detail::parseTimelineAsset("a", b.json, "timelines/a.json", error)) << b.json;
    EXPECT_NE(error.find(b.message), std::string::npos) << error;
  }
}

// The two failures differ in kind: the first name is rejected for its form, while the second is
// well formed and fails on reading, which relies on no such file being in the temporary directory.
// That error names the path relative to the library's folder, not the full one.
TEST(Timeline, LibraryRefusesNamesThatLeaveItsFolder) {
  detail::FileTimelineLibrary library(std::filesystem::temp_directory_path());
  std::string error;
  EXPECT_FALSE(library.load("../etc/passwd", error));
  EXPECT_NE(error.find("bad timeline name"), std::string::npos);
  EXPECT_FALSE(library.load("missing_one", error));
  EXPECT_EQ(error, "timelines/missing_one.json: cannot read the timeline");
}

}  // namespace
}  // namespace tg
