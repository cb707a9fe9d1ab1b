/*
 * Checks the entry's side of the popup: what ButtonRouteInfo hands to the panel, and how the popup
 * comes up. SetInfo copies the arrays that fit the stored language into the panel but builds
 * nothing. The two opening routines show the popup, hand over the data and have it built at the
 * end of the frame. The tap also plays a sound, raises the blocker and slides the popup in, while
 * the restore path leaves all three alone.
 */
#include "content/button_route_info.h"

#include <gtest/gtest.h>

#include <cmath>

#include "popup_scene.h"

namespace tg::contenttest {
namespace {

// Uses an index of 5 and a map of its own in place of the defaults, so that values seen in the
// panel must have come from this entry. The arrays match in length, so each item can be built.
EntryContent entry() {
  EntryContent e;
  e.indexInfo = 5;
  e.th = {"th_a", "th_b", "th_c"};
  e.en = {"en_a", "en_b", "en_c"};
  e.gapsY = {10, 10, 10};
  e.slides = {"s0", "s1"};
  e.gapsX = {0, 20};
  e.faces = {"f0"};
  e.names = {"pano_x"};
  e.map = "geo:14.1,99.3";
  return e;
}
const std::map<std::string, Vec2> kSprites = {
    {"th_a", {1000, 500}}, {"th_b", {1000, 500}}, {"th_c", {1000, 500}}, {"en_a", {1000, 500}},
    {"en_b", {1000, 500}}, {"en_c", {1000, 500}}, {"s0", {900, 500}},    {"s1", {900, 500}},
    {"f0", {300, 150}},    {"s0_en", {900, 500}}, {"s1_en", {900, 500}}, {"f0_en", {300, 150}}};

TEST(RouteInfoHandOver, OnlyTheStoredLanguagesPagesAreHandedOver) {
  struct Case {
    const char* language;
    std::vector<std::string> th;
    std::vector<std::string> en;
  };
  // The language that is not used keeps its length but holds empty names, so page counts and
  // indexes stay the same while no picture of it is referred to. Without a language both sets are
  // blank, and three pages are still built.
  const Case cases[] = {{"TH", {"th_a", "th_b", "th_c"}, {"", "", ""}},
                        {"EN", {"", "", ""}, {"en_a", "en_b", "en_c"}},
                        {nullptr, {"", "", ""}, {"", "", ""}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language ? c.language : "no language");
    PopupRig r({entry()}, kSprites, c.language);
    auto& p = r.panel();
    // A leftover count from an earlier visit; the hand-over has to set it back to 0.
    p.sumClickImage = 3;
    r.entry().SetInfo();
    EXPECT_EQ(p.spriteInfoTH, c.th);
    EXPECT_EQ(p.spriteInfoEN, c.en);
    EXPECT_EQ(p.spriteImage, (std::vector<std::string>{"s0", "s1"}));
    EXPECT_EQ(p.spriteButton, (std::vector<std::string>{"f0"}));
    EXPECT_EQ(p.positionYInfoPopup, (std::vector<float>{10, 10, 10}));
    EXPECT_EQ(p.positionXImage, (std::vector<float>{0, 20}));
    EXPECT_EQ(p.nameImage360, (std::vector<std::string>{"pano_x"}));
    EXPECT_EQ(p.pathMap, "geo:14.1,99.3");
    EXPECT_EQ(p.indexInfo, 5);
    EXPECT_EQ(p.sumClickImage, 0);
    // The page count is the Thai count whatever the language.
    r.rig.frames(1);
    EXPECT_EQ(p.imageInfo.size(), 0u) << "built only by the button's own routine";
    // The same data now leads to pages, which shows that the build belongs to the opening routine
    // and not to SetInfo.
    r.entry().OnButtonInfoWithoutAnimation();
    r.rig.frames(1);
    EXPECT_EQ(p.imageInfo.size(), 3u);
  }
}

// Pictures with captions in them come in both languages; Thai is the one set, English the other
// when the entry has one (a short English set is not used).
TEST(RouteInfoHandOver, CaptionedPicturesFollowTheLanguage) {
  struct Case {
    const char* language;
    std::vector<std::string> facesEN, slides, faces;
  };
  // Slides and faces are decided separately. In the last row the entry has English slides but no
  // English face, so the slides are English while the button falls back to the Thai "f0".
  const Case cases[] = {{"TH", {"f0_en"}, {"s0", "s1"}, {"f0"}},
                        {"EN", {"f0_en"}, {"s0_en", "s1_en"}, {"f0_en"}},
                        {"EN", {}, {"s0_en", "s1_en"}, {"f0"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.facesEN.size()));
    EntryContent e = entry();
    e.slidesEN = {"s0_en", "s1_en"};
    e.facesEN = c.facesEN;
    PopupRig r({e}, kSprites, c.language);
    r.entry().SetInfo();
    EXPECT_EQ(r.panel().spriteImage, c.slides);
    EXPECT_EQ(r.panel().spriteButton, c.faces);
  }
}

// The slide takes twelve frames. The blocker stays up until the popup has arrived, and the pages
// are built before it starts to move, so they are already there while it comes in.
TEST(RouteInfoOpening, TheTapSlidesThePopupUpOnWholeUnitsBehindTheBlocker) {
  PopupRig r({entry()}, kSprites, "EN");
  auto& p = r.panel();
  r.rig.click(entryPath(0));
  EXPECT_EQ(r.rig.count("sound click"), 1);
  EXPECT_TRUE(r.rig.at(kPopup).activeSelf());
  EXPECT_TRUE(r.rig.at(kBlockImage).activeSelf());
  const RectTransform& rect = r.rectOf(kPopup);
  // Both offsets are moved by the same amount, which shifts the popup down without changing its
  // size.
  EXPECT_FLOAT_EQ(rect.lowerLeftOffset().y, -2781);
  EXPECT_FLOAT_EQ(rect.upperRightOffset().y, -2781);
  // Handed over in the tap's frame and built at its end.
  EXPECT_EQ(p.indexInfo, 5);
  EXPECT_EQ(p.imageInfo.size(), 3u);
  EXPECT_EQ(p.imageSlideShow.size(), 2u);
  EXPECT_TRUE(r.rig.at(button360Path(0)).activeSelf());
  float previous = -2781;
  // In these eleven frames the popup has to rise each time and still be below its place. An even
  // slide would cover 2781 / 12 = 231.75 units a frame, so whole positions do not come about by
  // themselves.
  for (int f = 0; f < 11; ++f) {
    r.rig.frames(1);
    const float y = rect.lowerLeftOffset().y;
    EXPECT_EQ(y, std::trunc(y)) << "frame " << f;
    EXPECT_EQ(rect.upperRightOffset().y, y);
    EXPECT_GT(y, previous);
    EXPECT_LT(y, 0);
    EXPECT_TRUE(r.rig.at(kBlockImage).activeSelf());
    previous = y;
  }
  // The twelfth frame lands exactly on 0 and lowers the blocker in the same frame. The popup
  // itself stays active.
  r.rig.frames(1);
  EXPECT_EQ(rect.lowerLeftOffset().y, 0);
  EXPECT_EQ(rect.upperRightOffset().y, 0);
  EXPECT_EQ(rect.lowerLeftOffset().x, 0);
  EXPECT_FALSE(r.rig.at(kBlockImage).activeSelf());
  EXPECT_TRUE(r.rig.at(kPopup).activeSelf());
}

// The blocker is raised by hand and the popup placed below the screen, so that a slide or a reset
// would change something the test can see.
TEST(RouteInfoOpening, TheRestorePathLeavesOffsetsBlockerAndSoundAlone) {
  PopupRig r({entry()}, kSprites, "TH");
  RectTransform& rect = r.rectOf(kPopup);
  // Where the slide-out of an earlier visit would have left it.
  rect.setLowerLeftOffset({0, -2781});
  rect.setUpperRightOffset({0, -2781});
  r.rig.at(kBlockImage).setActive(true);
  r.entry().OnButtonInfoWithoutAnimation();
  EXPECT_TRUE(r.rig.at(kPopup).activeSelf());
  EXPECT_EQ(r.panel().indexInfo, 5);
  // Twelve frames are as long as the slide of a tap takes, enough for one started by mistake to
  // finish.
  r.rig.frames(12);
  EXPECT_EQ(r.rig.count("sound click"), 0);
  EXPECT_TRUE(r.rig.at(kBlockImage).activeSelf());
  EXPECT_EQ(rect.lowerLeftOffset().y, -2781);
  EXPECT_EQ(rect.upperRightOffset().y, -2781);
  EXPECT_EQ(r.panel().imageInfo.size(), 3u);
}

}  // namespace
}  // namespace tg::contenttest
