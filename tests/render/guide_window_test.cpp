// The virtual guide in the window: the drawn character moves (the mouth follows the voice, the
// eyes blink), the subtitle bar stands only behind a subtitle, and a Thai talk plays no voice.

#include <epoxy/gl.h>

#include <algorithm>
#include <set>
#include <vector>

#include "app/guide_voice_notice.h"
#include "location/timeline_control.h"
#include "platform/scenes.h"
#include "tests/render/window_rig.h"

namespace tg::rendertest {
namespace {

// Window pixels (lower-left origin) of the guide scene at half the script screen: the mouth
// of the character, the eyes, and the lower left corner of the subtitle bar, clear of its text
// (a subtitle of two lines or one the bar's width leaves it bare).
constexpr int kMouth[2] = {270, 616};
constexpr int kEyes[2] = {256, 664};
constexpr int kBarEnd[2] = {28, 172};

class GuideWindow : public WindowRig {
 protected:
  void visit(const char* language, int pin) {
    openWindow();
    if (!window_) return;
    launchMenu(language);
    session_->store().setString("Pin" + std::to_string(pin), std::to_string(pin));
    session_->store().setString("VGuide", "Close");
    session_->engine().context().scenes.load(3);
    frames(2);
    ASSERT_EQ(session_->engine().context().scenes.currentIndex(), 3);
  }
  // Skips to the last half second of the talk, however long it is, and frames until it has
  // ended and the idle section plays.
  void untilTheTalkEnds() {
    TimelineControl* control = nullptr;
    for (Component* c : session_->engine().world().components())
      if (auto* t = dynamic_cast<TimelineControl*>(c)) control = t;
    ASSERT_TRUE(control && control->tavoModel.get());
    control->tavoModel.get()->setTime(std::max(0.0, control->timeEndState - 0.5));
    for (int i = 0; i < 60 * 10 && !control->isEndState; ++i) framesUndrawn(1);
    ASSERT_TRUE(control->isEndState);
    frames(10);
  }
  // The portrait window's pixels (kWindowW x kWindowH), rows bottom first.
  std::vector<std::uint8_t> drawn() { return drawnPixelsOf(kWindowW, kWindowH); }
  // The square of half-side r around a point, as one text of its pixels.
  static std::string patch(const std::vector<std::uint8_t>& px, const int at[2], int r) {
    std::string s;
    for (int y = at[1] - r; y <= at[1] + r; ++y)
      for (int x = at[0] - r; x <= at[0] + r; ++x)
        s.append(reinterpret_cast<const char*>(px.data()) + (y * kWindowW + x) * 4, 3);
    return s;
  }
  // Share of pixels darker than any part of the backdrop: the bar dims what lies beneath.
  static float darkShare(const std::vector<std::uint8_t>& px, const int at[2], int r) {
    int dark = 0, all = 0;
    for (int y = at[1] - r; y <= at[1] + r; ++y)
      for (int x = at[0] - r; x <= at[0] + r; ++x, ++all) {
        const std::uint8_t* p = px.data() + (y * kWindowW + x) * 4;
        dark += (p[0] + p[1] + p[2]) < 3 * 90;
      }
    return static_cast<float>(dark) / static_cast<float>(all);
  }
};

TEST_F(GuideWindow, MouthFollowsTheEnglishVoiceAndTheBarOnlyBacksASubtitle) {
  visit("EN", 3);
  if (!window_) return;
  frames(70);  // the talk starts after 1 s
  std::set<std::string> mouths, eyes;
  float barWhileTalking = 1;
  // Mouth keys are at least 1/15 s apart: every fourth frame sees each. Only the frames looked
  // at are drawn.
  for (int i = 0; i < 60; ++i) {
    framesUndrawn(4);
    const auto px = drawn();
    mouths.insert(patch(px, kMouth, 14));
    eyes.insert(patch(px, kEyes, 30));
    barWhileTalking = std::min(barWhileTalking, darkShare(px, kBarEnd, 5));
  }
  EXPECT_GE(mouths.size(), 4u) << "the mouth keeps one shape while the voice plays";
  EXPECT_GE(eyes.size(), 2u) << "no blink in 4 s";
  EXPECT_GT(barWhileTalking, 0.9f);
  EXPECT_EQ(count(trace_.events(), "sound voice_guide_3_en"), 1);

  untilTheTalkEnds();
  EXPECT_EQ(darkShare(drawn(), kBarEnd, 5), 0.0f) << "an empty subtitle bar stays";
  std::set<std::string> idle;
  for (int i = 0; i < 30; ++i) {
    framesUndrawn(8);
    idle.insert(patch(drawn(), kEyes, 120));
  }
  EXPECT_GE(idle.size(), 2u) << "the idle character stands still";
}

TEST_F(GuideWindow, ThaiTalksWithSubtitlesAndNoVoice) {
  visit("TH", 3);
  if (!window_) return;
  framesUndrawn(60 * 3);
  EXPECT_EQ(count(trace_.events(), "sound voice_guide_"), 0);
  EXPECT_EQ(count(log_.lines(), app::kNoThaiVoice), 2) << "one line per launch";
  std::set<std::string> mouths;
  for (int i = 0; i < 30; ++i) {
    framesUndrawn(4);
    mouths.insert(patch(drawn(), kMouth, 14));
  }
  EXPECT_GE(mouths.size(), 3u);
  EXPECT_GT(darkShare(drawn(), kBarEnd, 5), 0.9f);
}

}  // namespace
}  // namespace tg::rendertest
