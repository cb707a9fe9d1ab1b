#include "shell/tutorial_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "shell_rig.h"

namespace tg::shelltest {
namespace {

const char* const kPages[] = {"TutorialCanvas/Pages/Page1", "TutorialCanvas/Pages/Page2",
                              "TutorialCanvas/Pages/Page3"};
constexpr const char* kBlack = "TutorialCanvas/BlackImage";
constexpr const char* kNext = "TutorialCanvas/ButtonNext";
constexpr const char* kSkip = "TutorialCanvas/ButtonSkip";

// The state seen while the frame is drawn, after its input and before its end.
struct Drawn {
  bool seen = false;
  int scene = -1;
  bool black = false;
  bool tutorialSaved = false;
  bool indexInfo = true;
  bool popupGuide = true;
};

void watchDrawing(Rig& rig, Drawn& drawn) {
  rig.engine().onRender = [&rig, &drawn] {
    drawn.seen = true;
    drawn.scene = rig.scene();
    drawn.black = rig.scene() == 0 && rig.shown(kBlack);
    drawn.tutorialSaved = rig.savedInt("Tutorial") == 1;
    drawn.indexInfo = rig.prefs().hasKey("IndexInfo");
    drawn.popupGuide = rig.prefs().hasKey("PopupVGuide");
  };
}

TEST(TutorialManager, FirstLaunchTurnsPortraitUncoversTheFirstPageAndWaits) {
  Rig rig;
  rig.seed("IndexInfo", 4);
  rig.screen().setOrientation(Orientation::LandscapeLeft);
  rig.frames(1);
  EXPECT_EQ(rig.screen().orientation(), Orientation::Portrait);
  EXPECT_FALSE(rig.shown(kBlack));
  EXPECT_TRUE(rig.shown(kPages[0]));
  EXPECT_FALSE(rig.shown(kPages[1]));
  EXPECT_FALSE(rig.shown(kPages[2]));
  rig.frames(120);
  EXPECT_EQ(rig.scene(), 0);
  EXPECT_FALSE(rig.prefs().hasKey("Tutorial"));
  // Without the tutorial key the start scene leaves the other keys alone.
  EXPECT_TRUE(rig.prefs().hasKey("IndexInfo"));
}

TEST(TutorialManager, NextShowsOnlyTheNextPage) {
  Rig rig;
  rig.frames(1);
  // Every page shown: Next must hide all of them, not just the one it leaves.
  for (const char* page : kPages) rig.show(page);
  auto& tutorial = rig.first<TutorialManager>();
  for (int want = 1; want <= 2; ++want) {
    rig.click(kNext);
    EXPECT_EQ(tutorial.indexPage, want);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rig.on(kPages[i]), i == want) << "page " << i;
    EXPECT_EQ(rig.scene(), 0);
    EXPECT_FALSE(rig.prefs().hasKey("Tutorial"));
  }
}

// Every way out of the tutorial: the key is stored and saved and the cover shown in the frame
// of the press; the menu is loaded at the end of that frame.
TEST(TutorialManager, LeavingStoresTheKeyCoversAndLoadsTheMenuAtTheEndOfTheFrame) {
  struct Case {
    const char* name;
    bool noPages;
    int nextsBefore;
    const char* leaveWith;
  };
  const Case cases[] = {
      {"skip on the first page", false, 0, kSkip},
      {"skip on the last page", false, 2, kSkip},
      {"next on the last page", false, 2, kNext},
      {"next with no pages", true, 0, kNext},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<app::FieldSetting> overrides;
    if (c.noPages) overrides.push_back({"0", "TutorialManager", "pageTutorials", "[]"});
    Rig rig(overrides);
    rig.frames(1);
    for (int i = 0; i < c.nextsBefore; ++i) rig.click(kNext);
    ASSERT_EQ(rig.scene(), 0);
    EXPECT_FALSE(rig.shown(kBlack));
    EXPECT_FALSE(rig.prefs().hasKey("Tutorial"));

    Drawn drawn;
    watchDrawing(rig, drawn);
    rig.click(c.leaveWith);
    ASSERT_TRUE(drawn.seen);
    EXPECT_EQ(drawn.scene, 0);
    EXPECT_TRUE(drawn.black);
    EXPECT_TRUE(drawn.tutorialSaved);
    EXPECT_EQ(rig.scene(), 1);
  }
}

TEST(TutorialManager, SecondLaunchDropsTheHandOverKeysAndLoadsTheMenuAtTheEndOfTheFirstFrame) {
  Rig rig;
  rig.seed("Tutorial", 1);
  rig.seed("IndexInfo", 4);
  rig.seed("PopupVGuide", 1);
  rig.seed("language", std::string("TH"));
  Drawn drawn;
  watchDrawing(rig, drawn);
  rig.frames(1);
  ASSERT_TRUE(drawn.seen);
  EXPECT_EQ(drawn.scene, 0);
  EXPECT_TRUE(drawn.black);
  EXPECT_FALSE(drawn.indexInfo);
  EXPECT_FALSE(drawn.popupGuide);
  EXPECT_EQ(rig.scene(), 1);
  // The deletions were saved with the key, so a crash now does not bring them back.
  EXPECT_FALSE(rig.savedHas("IndexInfo"));
  EXPECT_FALSE(rig.savedHas("PopupVGuide"));
  EXPECT_EQ(rig.savedInt("Tutorial"), 1);
  EXPECT_EQ(rig.prefs().getString("language"), "TH");
  // The menu therefore opens plain.
  rig.engine().onRender = nullptr;
  rig.frames(1);
  EXPECT_FALSE(rig.on("MainCanvas/PopupDino"));
  EXPECT_FALSE(rig.on("MainCanvas/PopupInfo"));
}

}  // namespace
}  // namespace tg::shelltest
