// Staff mode on the demo province: the menu's hidden switch (a press held on the title), the
// map's staff tools shown only in staff mode, and --staff.

#include "shell/staff_mode.h"

#include <gtest/gtest.h>

#include "shell_rig.h"

namespace tg::shelltest {
namespace {

constexpr const char* kSwitch = "MainCanvas/Base/StaffSwitch";
constexpr const char* kNotice = "MainCanvas/Base/StaffNotice";

// A finger down at `from` and up at `to`, its events `seconds` apart by their own times, seen
// by frames that run far quicker.
void press(Rig& rig, Vec2 from, Vec2 to, double seconds) {
  using T = detail::InputEvent::Type;
  detail::InputEvent down{T::PointerDown, from, true};
  down.time = 100;
  detail::InputEvent up{T::PointerUp, to, true};
  up.time = 100 + seconds;
  rig.engine().input().push(down);
  rig.frames(2);
  rig.engine().input().push(up);
  rig.frames(1);
}

TEST(StaffSwitch, APressHeldOnTheTitleForFiveSecondsTurnsStaffModeOverAndSaysSo) {
  struct Case {
    const char* what;
    double seconds;
    Vec2 moved;
    bool onTitle;
    bool turned;
  };
  const Case cases[] = {
      {"held 5 s", 5.0, {}, true, true},
      {"held 4.9 s", 4.9, {}, true, false},
      {"held 5 s, dragged away", 5.0, {0, -200}, true, false},
      {"held 5 s elsewhere on the menu", 5.0, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.seed("language", std::string("EN"));
    rig.arriveAtMenu();
    rig.frames(7);
    const auto title = rig.engine().layout().screenRect(rig.at(kSwitch));
    ASSERT_TRUE(title);
    const Vec2 at = c.onTitle ? title->centre() : Vec2{title->centre().x, 40};
    press(rig, at, at + c.moved, c.seconds);
    EXPECT_EQ(rig.savedInt("StaffMode"), c.turned ? std::optional(1) : std::nullopt);
    EXPECT_EQ(rig.shown(kNotice), c.turned);
    if (!c.turned) continue;
    EXPECT_EQ(rig.at(kNotice).get<Text>()->text, "Staff mode on");
    rig.seconds(3.1);
    EXPECT_FALSE(rig.shown(kNotice)) << "the notice goes after a few seconds";
    press(rig, at, at, c.seconds);
    EXPECT_EQ(rig.savedInt("StaffMode"), 0) << "a second hold turns it off";
    EXPECT_EQ(rig.at(kNotice).get<Text>()->text, "Staff mode off");
  }
}

TEST(StaffTools, TheMapShowsItsStaffToolsOnlyInStaffMode) {
  for (const std::optional<std::int32_t> stored :
       {std::optional<std::int32_t>(), std::optional(0), std::optional(1)}) {
    SCOPED_TRACE(stored ? *stored : -1);
    Rig rig;
    rig.seed("language", std::string("EN"));
    if (stored) rig.seed("StaffMode", *stored);
    rig.arriveAtMenu();
    rig.engine().load(2);
    rig.frames(2);
    const bool staff = stored == 1;
    for (const char* tool :
         {"MainCanvas/ReadOut", "MainCanvas/ButtonSave", "MainCanvas/SurveyStatus"})
      EXPECT_EQ(rig.shown(tool), staff) << tool;
    EXPECT_FALSE(rig.shown("MainCanvas/PanelConfirm")) << "the panel opens only from Save";
    for (const char* everyone : {"MainCanvas/ButtonBack", "MainCanvas/ButtonCentre"})
      EXPECT_TRUE(rig.shown(everyone)) << everyone;
  }
}

TEST(StaffOption, TurnsStaffModeOnAndStoresIt) {
  testsupport::SessionRig rig("tg-staff");
  app::SessionConfig config;
  config.contentDir = TG_TEST_CONTENT_DIR;
  config.staff = true;
  ASSERT_TRUE(rig.launch(config)) << rig.launchError();
  EXPECT_EQ(rig.session->store().getInt("StaffMode"), 1);
  // A later launch without the option keeps it: the stored key is staff mode.
  config.staff = false;
  ASSERT_TRUE(rig.launch(config)) << rig.launchError();
  EXPECT_EQ(rig.session->store().getInt("StaffMode"), 1);
}

}  // namespace
}  // namespace tg::shelltest
