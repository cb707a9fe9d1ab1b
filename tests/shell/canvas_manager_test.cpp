/*
 * Runs the real menu scene in a Rig, frame by frame, and checks what CanvasManager does to it. A
 * test usually seeds stored values, arrives at the menu, runs frames and then compares which
 * objects are shown. Sounds, headset switches and orientation changes are read from an event log:
 * mark() notes a position and count() counts the matching events after it. Order matters, because
 * the start callback runs in the first frame after the arrival, so whatever it should find must be
 * in place before then.
 */
#include "shell/canvas_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/button_route_info.h"
#include "shell_rig.h"

namespace tg::shelltest {
namespace {

constexpr const char* kRoute = "MainCanvas/PopupRoute";
constexpr const char* kLanguage = "MainCanvas/PopupChangeLanguage";
constexpr const char* kPassport = "MainCanvas/PopupPassport";
constexpr const char* kNature = "MainCanvas/PopupNature";
constexpr const char* kDino = "MainCanvas/PopupDino";
constexpr const char* kSanctity = "MainCanvas/PopupSanctity";
constexpr const char* kInfo = "MainCanvas/PopupInfo";
constexpr const char* kBlockObj = "MainCanvas/BlockObj";
constexpr const char* kBlockImage = "MainCanvas/BlockImage";
const char* const kTopics[] = {kNature, kDino, kSanctity};
// Every layer the home button test puts up. The information popup is among them because no level
// may hide it.
const char* const kLayers[] = {kRoute, kLanguage, kPassport, kNature, kDino, kSanctity, kInfo};

// The main menu past its cover, with a language chosen so that no popup is open.
void openMenu(Rig& rig) {
  rig.seed("language", std::string("EN"));
  rig.arriveAtMenu();
  rig.frames(7);
  ASSERT_FALSE(rig.shown(kBlockObj));
  ASSERT_FALSE(rig.shown(kLanguage));
}

// The popup must have a Scrollbar child carrying the component, since the pointer is dereferenced
// at once.
ScrollBar& barOf(Rig& rig, const char* popup) {
  return *rig.at(std::string(popup) + "/Scrollbar").get<ScrollBar>();
}

// [SECTION] Scene start and creation

TEST(CanvasManagerStart, StoredLanguageDecidesThePopupAndTheTextSets) {
  enum class Sets { Thai, English, Unchanged };
  struct Case {
    const char* name;
    // No value means the key does not exist, which is the one case that opens the language popup.
    // Stored empty text or a number keeps it closed and changes no text set.
    std::optional<Rig::Value> stored;
    bool popupShown;
    Sets sets;
  };
  const Case cases[] = {
      {"absent", std::nullopt, true, Sets::Unchanged},
      {"TH", std::string("TH"), false, Sets::Thai},
      {"EN", std::string("EN"), false, Sets::English},
      {"lower-case th", std::string("th"), false, Sets::Unchanged},
      {"empty text", std::string(), false, Sets::Unchanged},
      {"a number", 1, false, Sets::Unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    if (c.stored) rig.seed("language", *c.stored);
    rig.arriveAtMenu();
    auto& menu = rig.first<CanvasManager>();
    ASSERT_EQ(menu.infoTH.size(), menu.infoEN.size());
    ASSERT_FALSE(menu.infoTH.empty());
    // A mixed state before the start callback, so that "changed nothing" differs from both
    // languages.
    const std::size_t n = menu.infoTH.size();
    // Even entries start with English on and odd ones with Thai on, so either language would have
    // to change something in every set of two or more.
    for (std::size_t i = 0; i < n; ++i) {
      menu.infoTH[i].gameObject().setActive(i % 2 == 1);
      menu.infoEN[i].gameObject().setActive(i % 2 == 0);
    }
    rig.frames(1);
    EXPECT_EQ(rig.shown(kLanguage), c.popupShown);
    for (std::size_t i = 0; i < n; ++i) {
      const bool th = menu.infoTH[i].gameObject().activeSelf();
      const bool en = menu.infoEN[i].gameObject().activeSelf();
      switch (c.sets) {
        case Sets::Thai:
          EXPECT_TRUE(th && !en) << "entry " << i;
          break;
        case Sets::English:
          EXPECT_TRUE(!th && en) << "entry " << i;
          break;
        case Sets::Unchanged:
          EXPECT_EQ(th, i % 2 == 1) << "entry " << i;
          EXPECT_EQ(en, i % 2 == 0) << "entry " << i;
          break;
      }
    }
  }
}

TEST(CanvasManagerStart, StoredIndexInfoReopensTheFirstMatchingEntryWithoutSoundOrSlide) {
  struct Case {
    const char* name;
    std::int32_t indexInfo;
    const char* page;  // null: nothing reopens and the key stays
    // False overrides the scene's own flag; a matching entry must then stay closed.
    bool mainScene = true;
    std::function<void(Rig&)> tweak = {};
  };
  const Case cases[] = {
      {"nature entry", 0, kNature},
      {"dinosaur entry", 4, kDino},
      {"sanctity entry", 8, kSanctity},
      {"no such entry", 9, nullptr},
      {"not the main scene", 4, nullptr, false},
      // Two entries with the same index: the first in the hierarchy wins, the later one is
      // not opened over it.
      {"duplicate index", 4, kDino, true,
       [](Rig& rig) {
         rig.at("MainCanvas/PopupSanctity/Content/Entry0").get<ButtonRouteInfo>()->indexInfo = 4;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<app::FieldSetting> overrides;
    if (!c.mainScene) overrides.push_back({"1", "CanvasManager", "isMainScene", "false"});
    Rig rig(overrides);
    rig.arriveAtMenu();
    // Stored after the arrival but before the first frame, which is still in time for the start
    // callback.
    rig.seed("IndexInfo", c.indexInfo);
    if (c.tweak) c.tweak(rig);
    const auto from = rig.mark();
    rig.frames(1);
    for (const char* topic : kTopics)
      EXPECT_EQ(rig.on(topic), c.page != nullptr && std::string(topic) == c.page) << topic;
    EXPECT_EQ(rig.on(kRoute), c.page != nullptr);
    EXPECT_EQ(rig.on(kInfo), c.page != nullptr);
    // Reopening uses up the key, so the page does not come back at a later visit. When nothing
    // matches, the key is left alone.
    EXPECT_EQ(rig.prefs().hasKey("IndexInfo"), c.page == nullptr);
    EXPECT_EQ(rig.count("sound click", from), 0);
    EXPECT_FALSE(rig.shown(kBlockImage));
    // Already at its final place after a single frame; a slide would still be on its way from far
    // below.
    EXPECT_EQ(rig.at(kInfo).rect()->lowerLeftOffset().y, 0);
  }
}

// The cover lifts five frame ends after the headset switch, which comes one frame after the
// device load; only the main menu turns the screen back to portrait.
TEST(CanvasManagerStart, HeadsetSwitchesAFrameAfterTheLoadAndTheCoverLiftsFiveFrameEndsLater) {
  struct Case {
    const char* name;
    bool mainMenu;
    const char* deviceEvent;
    const char* switchEvent;
    bool portrait;
  };
  const Case cases[] = {
      {"main menu", true, "headset-device \"\"", "headset off", true},
      {"head-mounted scene", false, "headset-device \"cardboard\"", "headset on", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<app::FieldSetting> overrides;
    if (!c.mainMenu) overrides.push_back({"1", "CanvasManager", "isMainMenu", "false"});
    Rig rig(overrides);
    rig.seed("language", std::string("TH"));
    rig.arriveAtMenu();
    const auto from = rig.mark();
    // Frame 1 loads the device and sets the frame rate, and frame 2 switches the headset. The ends
    // of frames 2 to 6 are the five that are waited for, so the cover is still up after frame 5
    // and down after frame 6.
    for (int frame = 1; frame <= 7; ++frame) {
      SCOPED_TRACE("menu frame " + std::to_string(frame));
      const auto before = rig.mark();
      rig.frames(1);
      // Counting from a mark taken in each round pins every event to its exact frame and also
      // catches a repeat in a later one.
      EXPECT_EQ(rig.count("frame-rate 60", before), frame == 1 ? 1 : 0);
      EXPECT_EQ(rig.count(c.deviceEvent, before), frame == 1 ? 1 : 0);
      EXPECT_EQ(rig.count(c.switchEvent, before), frame == 2 ? 1 : 0);
      EXPECT_EQ(rig.count("orientation portrait", before), c.portrait && frame == 2 ? 1 : 0);
      EXPECT_EQ(rig.on(kBlockObj), frame < 6);
    }
    EXPECT_EQ(rig.app().targetFrameRate(), 60);
    EXPECT_EQ(rig.headset().enabled(), !c.mainMenu);
    if (!c.portrait) {
      EXPECT_EQ(rig.count("orientation portrait", from), 0);
    }
  }
}

TEST(CanvasManagerStart, SwitchingTheHeadsetOffOutsideTheMainMenuLeavesTheCover) {
  Rig rig({{"1", "CanvasManager", "isMainMenu", "false"}});
  rig.arriveAtMenu();
  // Lets the scene's own start sequence finish first, so that its lifting of the cover cannot be
  // mistaken for an effect of the call below.
  rig.frames(8);
  auto& canvas = rig.first<CanvasManager>();
  rig.show(kBlockObj);
  const auto from = rig.mark();
  canvas.start(canvas.LoadDevice("", false));
  // More frames than a cover needs to lift, so one that is still up has really been left alone.
  rig.frames(10);
  EXPECT_EQ(rig.count("headset off", from), 1);
  EXPECT_FALSE(rig.headset().enabled());
  EXPECT_TRUE(rig.on(kBlockObj));
  EXPECT_EQ(rig.count("orientation portrait", from), 0);
}

// [SECTION] Buttons

TEST(CanvasManagerButtons, EachButtonClicksAndOpensItsTarget) {
  struct Case {
    const char* name;
    std::function<void(CanvasManager&)> press;
    const char* opens;
    // 1 is the menu itself, so popups stay in the scene while the map and the viewer move on to
    // others.
    int sceneAfter;
    bool landscape = false;
    const char* scrolledPopup = nullptr;
  };
  const Case cases[] = {
      {"map", [](CanvasManager& m) { m.OnButtonStartAR(); }, kBlockObj, 2},
      {"360 viewer", [](CanvasManager& m) { m.OnButtonStartVR(); }, kBlockObj, 4, true},
      {"routes", [](CanvasManager& m) { m.OnButtonRoute(); }, kRoute, 1},
      {"language", [](CanvasManager& m) { m.OnButtonChangeLanguage(); }, kLanguage, 1},
      {"passport", [](CanvasManager& m) { m.OnButtonPassport(); }, kPassport, 1, false, kPassport},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    openMenu(rig);
    if (c.scrolledPopup) {
      // A hidden scroll bar still counts.
      rig.show(std::string(c.scrolledPopup) + "/Scrollbar", false);
      // Scrolled away from the top, so that the value 1 checked later can only come from the
      // button.
      barOf(rig, c.scrolledPopup).setValue(0);
    }
    const auto from = rig.mark();
    c.press(rig.first<CanvasManager>());
    EXPECT_EQ(rig.count("sound click", from), 1);
    // Checked before any frame runs: the target and the orientation change within the press
    // itself. The new scene takes one more frame.
    EXPECT_TRUE(rig.shown(c.opens));
    EXPECT_EQ(rig.screen().orientation(),
              c.landscape ? Orientation::LandscapeLeft : Orientation::Portrait);
    if (c.scrolledPopup) {
      EXPECT_EQ(barOf(rig, c.scrolledPopup).value(), 1);
    }
    rig.frames(1);
    EXPECT_EQ(rig.scene(), c.sceneAfter);
  }
}

TEST(CanvasManagerButtons, RouteTopicShowsOnePageScrolledToTheTop) {
  struct Case {
    std::int32_t index;
    const char* page;
  };
  // Only 0 and 1 select their own page; any other index, even 5 or -1, ends up at the sanctity
  // page.
  const Case cases[] = {{0, kNature}, {1, kDino}, {2, kSanctity}, {5, kSanctity}, {-1, kSanctity}};
  for (const Case& c : cases) {
    SCOPED_TRACE("topic " + std::to_string(c.index));
    Rig rig;
    openMenu(rig);
    // All three pages start shown and scrolled away from the top. The test can then see that the
    // other two are hidden and that their scroll bars are left at 0.
    for (const char* topic : kTopics) {
      rig.show(topic);
      rig.show(std::string(topic) + "/Scrollbar", false);
      barOf(rig, topic).setValue(0);
    }
    const auto from = rig.mark();
    rig.first<CanvasManager>().OnButtonRouteTopic(c.index);
    EXPECT_EQ(rig.count("sound click", from), 1);
    for (const char* topic : kTopics) {
      const bool chosen = std::string(topic) == c.page;
      EXPECT_EQ(rig.on(topic), chosen) << topic;
      EXPECT_EQ(barOf(rig, topic).value(), chosen ? 1 : 0) << topic;
    }
  }
}

TEST(CanvasManagerButtons, HomeHidesTheLayersOfItsLevel) {
  struct Case {
    std::int32_t layer;
    std::set<std::string> hidden;
  };
  // Level 0 clears all popups but the information popup, level 1 only the topic pages. Other
  // levels hide nothing, yet still click.
  const Case cases[] = {
      {0, {kRoute, kLanguage, kPassport, kNature, kDino, kSanctity}},
      {1, {kNature, kDino, kSanctity}},
      {3, {}},
      {-1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("layer " + std::to_string(c.layer));
    Rig rig;
    openMenu(rig);
    for (const char* layer : kLayers) rig.show(layer);
    const auto from = rig.mark();
    rig.first<CanvasManager>().OnButtonHome(c.layer);
    // Long enough for a slide, had one wrongly started, to end and hide the information popup.
    rig.frames(20);
    EXPECT_EQ(rig.count("sound click", from), 1);
    for (const char* layer : kLayers) EXPECT_EQ(rig.on(layer), !c.hidden.count(layer)) << layer;
    EXPECT_EQ(rig.at(kInfo).rect()->lowerLeftOffset().y, 0);
  }
}

TEST(CanvasManagerButtons, ChangeLanguageAppStoresSavesAndSwitchesTheSets) {
  struct Case {
    std::int32_t index;
    const char* stored;
  };
  // Index 0 is English: the popup lists it first.
  const Case cases[] = {{0, "EN"}, {1, "TH"}, {2, "TH"}, {-1, "TH"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("index " + std::to_string(c.index));
    Rig rig;
    rig.arriveAtMenu();
    rig.frames(7);
    // No language was seeded, so the popup opened by itself. Choosing one has to close it.
    ASSERT_TRUE(rig.shown(kLanguage));
    auto& menu = rig.first<CanvasManager>();
    const auto from = rig.mark();
    menu.ChangeLanguageApp(c.index);
    EXPECT_EQ(rig.count("sound click", from), 1);
    EXPECT_EQ(rig.savedText("language"), c.stored);
    const bool thai = std::string(c.stored) == "TH";
    for (const auto& image : menu.infoTH) EXPECT_EQ(image.gameObject().activeSelf(), thai);
    for (const auto& image : menu.infoEN) EXPECT_EQ(image.gameObject().activeSelf(), !thai);
    EXPECT_FALSE(rig.shown(kLanguage));
  }
}

// [SECTION] The information popup's slide

// The popup moves on whole canvas units each frame, ends exactly on its target and keeps the
// main canvas's blocker up until then. Nonzero horizontal offsets must survive.
TEST(PopupSlide, MovesFrameByFrameOnWholeUnitsBehindTheBlocker) {
  struct Case {
    const char* name;
    const char* showFirst;
    const char* button;
    // Distances below the resting place: 0 is fully open and 2781 is out of view. The offsets hold
    // the negated value, so 2781 is expected as y = -2781.
    int start;
    int target;
    bool shownAtEnd;
  };
  const Case cases[] = {
      {"information button opens", kNature, "MainCanvas/PopupNature/Content/Entry0", 2781, 0, true},
      {"close button", kInfo, "MainCanvas/PopupInfo/ButtonClose", 0, 2781, false},
  };
  // 0.2 * 60 = 12 steps. It has to match the slide's length in the scene and the frame rate the
  // menu sets.
  constexpr int kFrames = 12;  // 0.2 s at 60 frames a second
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    openMenu(rig);
    rig.show(c.showFirst);
    RectTransform& rect = *rig.at(kInfo).rect();
    rect.setLowerLeftOffset({12, 0});
    rect.setUpperRightOffset({-34, 0});
    // The lower and the upper offset must carry the same y, as the popup would change its height
    // otherwise.
    auto expectY = [&](float y) {
      EXPECT_EQ(rect.lowerLeftOffset().y, y);
      EXPECT_EQ(rect.upperRightOffset().y, y);
      EXPECT_EQ(rect.lowerLeftOffset().x, 12);
      EXPECT_EQ(rect.upperRightOffset().x, -34);
    };
    rig.click(c.button);
    // Step 0 is checked right after the click with no frame run: the popup must already stand at
    // its start, shown and behind the blocker. Steps 1 to 11 take one frame each.
    for (int k = 0; k < kFrames; ++k) {
      SCOPED_TRACE("frame " + std::to_string(k));
      if (k > 0) rig.frames(1);
      // start + (target - start) * k / 12, truncated toward zero.
      const int n = (c.start * kFrames + (c.target - c.start) * k) / kFrames;
      // At k = 1, opening gives (33372 - 2781) / 12 = 2549.25, cut to 2549, so y is -2549. Closing
      // gives 2781 / 12 = 231.75, cut to 231, so y is -231.
      expectY(-static_cast<float>(n));
      EXPECT_TRUE(rig.shown(kBlockImage));
      EXPECT_TRUE(rig.shown(kInfo));
    }
    rig.frames(1);
    // The twelfth frame lands exactly on the target, with no rounding left over, and takes the
    // blocker down in the same frame. For a target of 0 the negation gives -0.0, which compares
    // equal to 0.
    expectY(-static_cast<float>(c.target));
    EXPECT_FALSE(rig.shown(kBlockImage));
    EXPECT_EQ(rig.shown(kInfo), c.shownAtEnd);
    // Further frames must not move the popup, which shows that the slide has ended and not just
    // passed its target.
    rig.frames(5);
    expectY(-static_cast<float>(c.target));
  }
}

}  // namespace
}  // namespace tg::shelltest
