#include "shell/scene_exit.h"

#include <gtest/gtest.h>

#include "shell_rig.h"

namespace tg::shelltest {
namespace {

// A scene whose only way out is a SceneExit aimed at scene 2 (not the usual 1, so that the
// target is seen to come from the field).
TEST(SceneExit, BackButtonAndBackKeyLoadTheTargetInPortrait) {
  struct Case {
    const char* name;
    bool key;
  };
  const Case cases[] = {{"back key", true}, {"back button", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig({}, TG_TEST_FIXTURE_DIR);
    rig.startIn(3);
    rig.frames(1);
    ASSERT_EQ(rig.scene(), 3);
    rig.screen().setOrientation(Orientation::LandscapeLeft);
    rig.frames(3);
    EXPECT_EQ(rig.scene(), 3);
    if (c.key) {
      rig.backKey();
    } else {
      rig.click("MainCanvas/ButtonBack");
    }
    EXPECT_EQ(rig.screen().orientation(), Orientation::Portrait);
    EXPECT_EQ(rig.scene(), 2);
  }
}

}  // namespace
}  // namespace tg::shelltest
