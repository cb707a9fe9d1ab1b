/*
 * Checks the MyFPS component in two ways: its smoothing and rounding on a small fixture scene with
 * chosen frame lengths, and its quality button on the demo ARScene. A press steps the level,
 * stores it under QLevel, applies it and then reloads the scene, so components are looked up anew
 * after it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "camera_rig.h"
#include "platform/ui.h"
#include "shell/my_fps.h"

namespace tg::cameratest {
namespace {

// The meter writes to the Text or TextMesh on its own object; Bare has neither and must still run.
const char* kMeter = R"({"objects": [
  {"name": "Meter", "components": [{"type": "Text", "text": "..."}, {"type": "MyFPS"}]},
  {"name": "Mesh", "components": [{"type": "TextMesh"}, {"type": "MyFPS"}]},
  {"name": "Bare", "components": [{"type": "MyFPS"}]}
]})";

TEST(MyFPS, FallsFrom60TowardASteady30) {
  Rig rig(RigOptions().in(fixtureContent(kMeter)));
  auto* meter = rig.at("Meter").get<MyFPS>();
  auto* text = rig.at("Meter").get<Text>();
  rig.frames(1, 1.0 / 30);
  // Each frame closes dt / (dt + 0.5) = 1/16 of the gap: 60 - 30/16.
  EXPECT_FLOAT_EQ(meter->fps, 58.125f);
  EXPECT_EQ(text->text, "58 FPS = 3");
  EXPECT_EQ(rig.at("Mesh").get<TextMesh>()->text, "58 FPS = 3");
  float expected = 58.125f;
  // The same step as a recurrence: 15/16 of the gap is left after each frame. After 90 frames that
  // is 30 * (15/16)^90, about 0.09, hence the bound of 30.1.
  for (int i = 0; i < 89; ++i) expected = 30 + (expected - 30) * 15 / 16;
  rig.frames(89, 1.0 / 30);
  EXPECT_NEAR(meter->fps, expected, 1e-3);
  EXPECT_LT(meter->fps, 30.1f);
  EXPECT_EQ(text->text, "30 FPS = 3");
}

TEST(MyFPS, FrameOfZeroLengthKeepsTheLastValueAndHalvesGoToEven) {
  Rig rig(RigOptions().in(fixtureContent(kMeter)));
  auto* meter = rig.at("Meter").get<MyFPS>();
  auto* text = rig.at("Meter").get<Text>();
  const struct {
    float fps;
    const char* shown;
  } cases[] = {{58.5f, "58 FPS = 3"}, {59.5f, "60 FPS = 3"}, {57.49f, "57 FPS = 3"}};
  // A zero frame weighs 0 / (0 + 0.5) = 0, so the value set by hand survives and only the rounding
  // is tested.
  for (const auto& c : cases) {
    meter->fps = c.fps;
    rig.frames(1, 0.0);
    EXPECT_EQ(meter->fps, c.fps);
    EXPECT_EQ(text->text, c.shown);
  }
  EXPECT_EQ(rig.at("Bare").get<MyFPS>()->fps, 60);
}

// From the launch's level 3 (nothing stored) on through 5, back to 0 and round again; every
// press reloads the ARScene.
TEST(MyFPS, QualityButtonStepsThroughTheSixLevels) {
  Rig rig;
  rig.startIn("ARScene");
  ASSERT_EQ(rig.quality.level(), 3);
  const int levels[] = {4, 5, 0, 1, 2, 3, 4, 5};
  int press = 0;
  for (int level : levels) {
    SCOPED_TRACE(press);
    rig.press("SetQulityLevel");
    ++press;
    EXPECT_EQ(rig.prefs.getInt("QLevel"), level);
    EXPECT_EQ(rig.prefs.saves, press);
    EXPECT_EQ(rig.quality.level(), level);
    EXPECT_EQ(rig.trace.events().back(), "scene ARScene");
    const auto& events = rig.trace.events();
    // Searched from the back, since each press adds another quality event and the last event of
    // all is the reload.
    auto last = std::find_if(events.rbegin(), events.rend(),
                             [](const std::string& e) { return e.starts_with("quality "); });
    ASSERT_NE(last, events.rend());
    EXPECT_EQ(*last, "quality " + std::to_string(level));
    // The reloaded meter starts again at 60.
    rig.frames(1);
    EXPECT_NEAR(rig.first<MyFPS>()->fps, 60, 1e-4);
    EXPECT_EQ(rig.first<Text>()->text, "60 FPS = " + std::to_string(level));
  }
  EXPECT_EQ(rig.events("scene ARScene"), 9);
}

TEST(MyFPS, StoredLevelOutOfRangeStartsAgainAtZero) {
  Rig rig;
  rig.startIn("ARScene");
  // Written after the scene has loaded with level 3 in force, so reaching 0 instead of 4 shows
  // that the press reads the store.
  rig.prefs.setInt("QLevel", 9);
  rig.press("SetQulityLevel");
  EXPECT_EQ(rig.prefs.getInt("QLevel"), 0);
  EXPECT_EQ(rig.events("quality 0"), 1);
}

}  // namespace
}  // namespace tg::cameratest
