// The guide scene: which guide plays for the stored keys and language, when it plays, the jump
// after the talk and the idle section that repeats.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "guide_rig.h"
#include "location/timeline_control.h"

namespace tg {
namespace {

using guidetest::GuideRig;
using guidetest::json;
using guidetest::node;
using testsupport::lineHas;

// Checks which guide the scene's controller picks, when it starts it and how it moves through it.
// Each test turns a GuideSetup into the JSON of scene 3, stores preference keys, and only then
// loads the scene, since the choice is already visible after the load's single frame. The tests
// then read the controller, its player, the preferences and the log. Seventeen entries are the
// fewest that reach index 16, the general guide; Thai names and end times share one count, while
// the English lists can be shortened separately.
struct GuideSetup {
  int entries = 17;
  int entriesEN = 17;
  int endsEN = 17;
  float sceneEnd = 5;
  std::string pin3 = "pin";
};

// Entry 3 is pin 3's guide, entry 16 the general guide; the others are the scene's own.
json guideScene(const GuideSetup& s = {}) {
  // With the default setup and "th", index 3 gives "pin_th" and index 16 "general_th"; a list of 5
  // still holds the pin's guide but not the general one.
  auto names = [&](int n, const std::string& lang) {
    json a = json::array();
    for (int i = 0; i < n; ++i)
      a.push_back(i == 3 ? s.pin3 + "_" + lang : i == 16 ? "general_" + lang : "scene_own");
    return a;
  };
  // End times differ by index and by language, so a test can see which entry was used: index 3
  // ends at 3.5 in Thai and 4.5 in English.
  auto ends = [](int n, float base) {
    json a = json::array();
    for (int i = 0; i < n; ++i) a.push_back(base + static_cast<float>(i));
    return a;
  };
  json control = {{"type", "TimelineControl"},
                  {"timelinesTH", names(s.entries, "th")},
                  {"timelinesEN", names(s.entriesEN, "en")},
                  {"timeEndTimeline", ends(s.entries, 0.5f)},
                  {"timeEndTimelineEN", ends(s.endsEN, 1.5f)},
                  {"tavoModel", "Guide"},
                  {"timeEndState", s.sceneEnd},
                  {"timeIdleState", 10},
                  {"timeLoopState", 20}};
  // The player must not start by itself, because the timing test expects the controller to start
  // it.
  json guide = node(
      "Guide",
      json::array({{{"type", "TimelinePlayer"}, {"asset", "scene_own"}, {"playOnAwake", false}}}));
  return {{"objects", json::array({node("GuideControl", json::array({control})), guide})}};
}

// An empty pin3 leaves the key unwritten, which is a different case from storing the text "null".
struct Keys {
  std::optional<std::string> pin3;
  std::string vguide;
  std::string language;
};
struct ChoiceCase {
  const char* what;
  Keys keys;
  const char* asset;
  float timeEndState;
  const char* pin3After;
  bool popupStored;
};

// The general guide wins over a waiting pin, yet the pin is still used up. Language codes match by
// case: "th" counts as no language, so the scene's own timeline and its end time of 5 stay in
// place.
TEST(GuideChoice, FollowsThePinKeysTheGuideFlagAndTheLanguage) {
  const ChoiceCase cases[] = {
      {"waiting pin, English", {"3", "Close", "EN"}, "pin_en", 1.5f + 3, "null", false},
      {"waiting pin, Thai", {"3", "Close", "TH"}, "pin_th", 0.5f + 3, "null", false},
      {"general guide, Thai", {std::nullopt, "Open", "TH"}, "general_th", 0.5f + 16, nullptr, true},
      {"general guide, English", {"null", "Open", "EN"}, "general_en", 1.5f + 16, "null", true},
      {"a played pin", {"null", "Close", "EN"}, "scene_own", 5, "null", false},
      {"no language", {"3", "Close", "th"}, "scene_own", 5, "null", false},
      {"no language, general guide", {std::nullopt, "Open", ""}, "scene_own", 5, nullptr, true},
      {"the general guide overrides a waiting pin",
       {"3", "Open", "EN"},
       "general_en",
       1.5f + 16,
       "null",
       true},
  };
  for (const ChoiceCase& c : cases) {
    GuideRig rig(guidetest::mapScene(), guideScene());
    if (c.keys.pin3) rig.prefs.setString("Pin3", *c.keys.pin3);
    rig.prefs.setString("VGuide", c.keys.vguide);
    rig.prefs.setString("language", c.keys.language);
    rig.prefs.save();
    rig.load(3);
    auto* control = rig.first<TimelineControl>();
    ASSERT_TRUE(control) << c.what;
    EXPECT_EQ(control->tavoModel->asset, c.asset) << c.what;
    EXPECT_FLOAT_EQ(control->timeEndState, c.timeEndState) << c.what;
    // The text "null" is a stored value; a null pointer here means the key must not have been
    // created.
    if (c.pin3After)
      EXPECT_EQ(rig.prefs.getString("Pin3"), c.pin3After) << c.what;
    else
      EXPECT_FALSE(rig.prefs.hasKey("Pin3")) << c.what;
    EXPECT_EQ(rig.logged(lineHas("Pin: 3")) > 0, c.keys.pin3 == "3") << c.what;
    EXPECT_EQ(rig.prefs.saved.count("PopupVGuide") == 1, c.popupStored) << c.what;
  }
}

// The general guide needs index 16 in both the names and the end times of the chosen language.
// With 17 names but 10 English end times it falls back to the scene's own timeline, while Thai,
// whose lists are whole, is unaffected.
TEST(GuideChoice, ShortListsPlayTheScenesOwnTimelineAndSaySo) {
  struct Case {
    const char* what;
    GuideSetup setup;
    Keys keys;
    const char* asset;
  };
  const Case cases[] = {
      {"no entry 16", {5, 5, 5}, {std::nullopt, "Open", "EN"}, "scene_own"},
      {"English names shorter", {17, 10, 17}, {std::nullopt, "Open", "EN"}, "scene_own"},
      {"English end times shorter", {17, 17, 10}, {std::nullopt, "Open", "EN"}, "scene_own"},
      {"Thai is whole", {17, 10, 10}, {std::nullopt, "Open", "TH"}, "general_th"},
      {"a pin inside the short lists", {17, 5, 5}, {"3", "Close", "EN"}, "pin_en"},
  };
  for (const Case& c : cases) {
    GuideRig rig(guidetest::mapScene(), guideScene(c.setup));
    if (c.keys.pin3) rig.prefs.setString("Pin3", *c.keys.pin3);
    rig.prefs.setString("VGuide", c.keys.vguide);
    rig.prefs.setString("language", c.keys.language);
    rig.load(3);
    auto* control = rig.first<TimelineControl>();
    EXPECT_EQ(control->tavoModel->asset, c.asset) << c.what;
    // The fallback is logged exactly once, and a guide that was found logs nothing.
    EXPECT_EQ(rig.logged(lineHas("no general guide")), std::string(c.asset) == "scene_own" ? 1 : 0)
        << c.what;
  }
}

// Frames last 0.01 s, so the two waits of 0.95 s and 0.1 s fall on either side of the one second
// start delay.
TEST(GuideTimeline, PlaysAfterOneSecondJumpsOnceAndRepeatsTheIdleSection) {
  GuideRig rig(guidetest::mapScene(), guideScene());
  rig.load(3);
  auto* control = rig.first<TimelineControl>();
  TimelinePlayer& player = *control->tavoModel;
  rig.seconds(0.95);
  EXPECT_EQ(player.state(), PlayState::Paused);
  EXPECT_EQ(player.time(), 0);
  rig.seconds(0.1);
  EXPECT_EQ(player.state(), PlayState::Playing);
  EXPECT_EQ(rig.traced("sound scene_own"), 1);

  // The talk ends at 5 s (6 s into the scene): from then on the time stays in 10..20.
  rig.seconds(4.5);
  // About 5.55 s into the scene the talk has played for only some 4.55 s, short of its end at 5.
  EXPECT_FALSE(control->isEndState);
  int loops = 0;
  double last = player.time();
  for (int i = 0; i < 6000; ++i) {
    rig.frames(1);
    // The jump from 5 to 10 moves forward and is not counted; only a fall back from beyond 15 is a
    // finished round. The 6000 frames cover 60 s, less about half a second before the jump, which
    // leaves room for five full rounds.
    if (control->isEndState && player.time() < last && last > 15) ++loops;
    last = player.time();
    if (control->isEndState) {
      ASSERT_GE(player.time(), 10 - 1e-9);
      // The time may pass 20 by one frame before it is sent back.
      ASSERT_LE(player.time(), 20 + GuideRig::kDt);
    }
  }
  EXPECT_TRUE(control->isEndState);
  EXPECT_FALSE(control->isLoop) << "cleared in the frame of the jump";
  EXPECT_GE(loops, 5) << "60 s of 10 s rounds";
  EXPECT_EQ(player.state(), PlayState::Playing);
}

TEST(GuideTimeline, BackButtonClosesTheGuide) {
  GuideRig rig(guidetest::mapScene(), guideScene());
  rig.prefs.setString("VGuide", "Open");
  rig.load(3);
  rig.first<TimelineControl>()->OnButtonBack();
  EXPECT_EQ(rig.prefs.saved.at("VGuide"), (std::variant<std::string, std::int32_t>("Close")));
  EXPECT_EQ(rig.engine->currentIndex(), 3) << "the way out is the scene's";
}

TEST(GuideTimeline, BrokenGuideIsAClearErrorAndTheSceneRunsOn) {
  GuideSetup setup;
  // Entry 3 becomes "broken_th", a timeline the rig writes with text as its duration.
  setup.pin3 = "broken";
  GuideRig rig(guidetest::mapScene(), guideScene(setup));
  rig.prefs.setString("Pin3", "3");
  rig.prefs.setString("language", "TH");
  rig.load(3);
  EXPECT_GT(rig.logged(lineHas("Error: Guide: TimelinePlayer.asset: timelines/broken_th.json")), 0)
      << (rig.log.lines().empty() ? "" : rig.log.lines().back());
  // Three seconds carry the scene well past the moment the player would start.
  rig.seconds(3);
  // The pin is used up even though its guide could not be read.
  EXPECT_EQ(rig.prefs.getString("Pin3"), "null");
}

}  // namespace
}  // namespace tg
