/*
 * Checks how the information popup builds its text pages, slideshow and 360 buttons from an entry,
 * and how it takes them down again. A test describes entries with the helpers below, gives
 * PopupRig the entries, the picture sizes and a language, calls open and reads the panel's lists,
 * running sums and scroll bars. The sums carry the layout: a page or picture is placed from the
 * sum so far plus its gap, so a new build continues where the last one stopped until DestroyImage
 * resets them. Slideshow arrows and destroyed objects are checked after a further frame.
 */
#include "content/info_panel_manager.h"

#include <gtest/gtest.h>

#include "popup_scene.h"

namespace tg::contenttest {
namespace {

// Each gap is the space above its page, and both languages share the gaps. With the th pages the
// second one sits at -(100 + 1200 + 40) = -1340.
EntryContent twoPages() {
  EntryContent e;
  e.th = {"th_a", "th_b"};
  e.en = {"en_a", "en_b"};
  e.gapsY = {100, 40};
  return e;
}

const std::map<std::string, Vec2> kPageSprites = {
    {"th_a", {1000, 1200}}, {"th_b", {1000, 800}}, {"en_a", {1000, 900}}, {"en_b", {1000, 300}}};

// The first picture has no gap before it and the others have 20. slideSprites needs at least the
// same n, or some of the pictures are missing from the catalogue.
EntryContent withSlides(int n) {
  EntryContent e = twoPages();
  for (int i = 0; i < n; ++i) {
    e.slides.push_back("photo_" + std::to_string(i));
    e.gapsX.push_back(i == 0 ? 0 : 20);
  }
  return e;
}

std::map<std::string, Vec2> slideSprites(int n) {
  auto s = kPageSprites;
  for (int i = 0; i < n; ++i) s["photo_" + std::to_string(i)] = {640, 480};
  return s;
}

// [SECTION] Text pages

TEST(InfoPanelPages, StackUnderTheTopInTheStoredLanguageAtTheirNativeSize) {
  struct Case {
    const char* language;
    std::vector<std::string> sprites;
    float secondY;
    float sum;
  };
  // secondY is minus the first gap, the first height and the second gap; sum adds the second
  // height. For EN that is 100 + 900 + 40 = 1040 and 1040 + 300 = 1340. The lower-case th matches
  // no language and falls back just as a missing one does.
  const Case cases[] = {
      // Heights 1200 and 800 with gaps 100 and 40.
      {"TH", {"th_a", "th_b"}, -1340, 2140},
      {"EN", {"en_a", "en_b"}, -1040, 1340},
      // No language: the template's picture at its own native size (400).
      {nullptr, {"blank_page", "blank_page"}, -540, 940},
      {"th", {"blank_page", "blank_page"}, -540, 940},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language ? c.language : "no language");
    PopupRig r({twoPages()}, kPageSprites, c.language);
    r.open();
    auto& p = r.panel();
    ASSERT_EQ(p.imageInfo.size(), 2u);
    EXPECT_EQ(p.imageInfo[0]->sprite, c.sprites[0]);
    EXPECT_EQ(p.imageInfo[1]->sprite, c.sprites[1]);
    const RectTransform* first = p.imageInfo[0].gameObject().rect();
    const RectTransform* second = p.imageInfo[1].gameObject().rect();
    EXPECT_FLOAT_EQ(first->anchoredPosition.y, -100);
    EXPECT_FLOAT_EQ(first->anchoredPosition.x, 0);
    EXPECT_FLOAT_EQ(second->anchoredPosition.y, c.secondY);
    EXPECT_FLOAT_EQ(p.sumYInfo, c.sum);
    EXPECT_FLOAT_EQ(r.rectOf(kContentInfo).size.y, c.sum + 50);
    EXPECT_EQ(p.imageInfo[0].gameObject().parent(), r.rig.at(kContentInfo));
    EXPECT_TRUE(p.imageInfo[1].gameObject().activeInHierarchy());
    // Only the last page is a link; the template stays hidden and untouched.
    EXPECT_EQ(p.imageInfo[0].gameObject().get<Button>(), nullptr);
    EXPECT_NE(p.imageInfo[1].gameObject().get<Button>(), nullptr);
    EXPECT_FALSE(p.infoIm.gameObject().activeSelf());
    EXPECT_EQ(p.infoIm->sprite, "blank_page");
    // Falling back to the template's picture is not an error, so nothing is logged. front() is
    // only evaluated when the check fails, and then there is a line to show.
    EXPECT_TRUE(r.rig.log.lines().empty()) << r.rig.log.lines().front();
  }
}

TEST(InfoPanelPages, TheLastPageOpensTheMapLinkAndOnlyAllowedLinksLeave) {
  struct Case {
    std::string link;
    bool opened;
  };
  // A refused link must leave one log line and no open-url event, an allowed one the reverse.
  const Case cases[] = {{"geo:14.0962,99.2871?z=16", true},
                        {"https://example.org/map?site=3", true},
                        {"javascript:alert(1)", false},
                        {"file:///etc/passwd", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EntryContent e = twoPages();
    e.map = c.link;
    PopupRig r({e}, kPageSprites, "TH");
    r.open();
    r.rig.click(r.panel().imageInfo[1].gameObject().path());
    EXPECT_EQ(r.rig.count("open-url " + c.link), c.opened ? 1 : 0);
    EXPECT_EQ(r.rig.logged(lineHas("link not opened")), c.opened ? 0 : 1);
  }
}

// A lone page is first and last at once, so it carries the button. The entry leaves map unset, and
// the link expected is the default one.
TEST(InfoPanelPages, ASinglePageIsTheLink) {
  EntryContent e;
  e.en = e.th = {"en_a"};
  e.gapsY = {10};
  PopupRig r({e}, kPageSprites, "EN");
  r.open();
  ASSERT_EQ(r.panel().imageInfo.size(), 1u);
  r.rig.click(r.panel().imageInfo[0].gameObject().path());
  EXPECT_EQ(r.rig.count("open-url geo:14.09,99.30"), 1);
}

// [SECTION] Slideshow

TEST(InfoPanelSlideshow, PicturesRunLeftToRightAtTheTemplateSize) {
  PopupRig r({withSlides(3)}, slideSprites(3), "EN");
  r.open();
  auto& p = r.panel();
  ASSERT_EQ(p.imageSlideShow.size(), 3u);
  // Each x is the previous right edge plus the gap: 0 + 900 + 20 = 920, then 920 + 900 + 20 =
  // 1840. The last right edge, 1840 + 900, is the sum of 2740, and the container gets exactly
  // that, without the extra 50 of the text pages.
  const float xs[] = {0, 920, 1840};
  for (std::size_t i = 0; i < 3; ++i) {
    const RectTransform* rect = p.imageSlideShow[i].gameObject().rect();
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, xs[i]);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, 0);
    // Not sized to the 640x480 picture.
    EXPECT_FLOAT_EQ(rect->size.x, 900);
    EXPECT_EQ(p.imageSlideShow[i]->sprite, "photo_" + std::to_string(i));
  }
  EXPECT_FLOAT_EQ(p.sumXImage, 2740);
  EXPECT_FLOAT_EQ(r.rectOf(kContentImage).size.x, 2740);
  EXPECT_FLOAT_EQ(r.rectOf(kContentImage).size.y, 500);
}

TEST(InfoPanelSlideshow, FourPicturesStepToTheEndAndBack) {
  PopupRig r({withSlides(4)}, slideSprites(4), "EN");
  r.open();
  auto& p = r.panel();
  auto& bar = r.rig.get<ScrollBar>(kBarImage);
  r.rig.frames(1);
  EXPECT_FALSE(r.rig.at(kPre).activeSelf());
  EXPECT_TRUE(r.rig.at(kNext).activeSelf());

  struct Step {
    bool next;
    int click;
    float value;
    bool pre;
    bool nextShown;
  };
  // Four pictures leave three steps of 1/3 across the bar's range of 0 to 1. The previous arrow is
  // hidden at 0 and the next arrow at 1, so the sequence only clicks arrows that are shown.
  const Step steps[] = {
      {true, 1, 1.0f / 3, true, true},  {true, 2, 2.0f / 3, true, true},
      {true, 3, 1, true, false},        {false, 2, 2.0f / 3, true, true},
      {false, 1, 1.0f / 3, true, true}, {false, 0, 0, false, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << (s.next ? "next to " : "previous to ") << s.click);
    r.rig.click(s.next ? kNext : kPre);
    EXPECT_EQ(p.sumClickImage, s.click);
    EXPECT_NEAR(bar.value(), s.value, 1e-5);
    r.rig.frames(1);
    EXPECT_EQ(r.rig.at(kPre).activeSelf(), s.pre);
    EXPECT_EQ(r.rig.at(kNext).activeSelf(), s.nextShown);
  }
}

TEST(InfoPanelSlideshow, ADragToTheEndIsTheBaseOfTheNextStep) {
  PopupRig r({withSlides(4)}, slideSprites(4), "EN");
  r.open();
  auto& p = r.panel();
  auto& bar = r.rig.get<ScrollBar>(kBarImage);
  bar.setValue(1);
  // The frame lets the panel take the bar's new value over into valueScrollImage, which the next
  // step starts from.
  r.rig.frames(1);
  EXPECT_FLOAT_EQ(p.valueScrollImage, 1);
  // Called directly, as the next arrow is hidden at the end. The value is held at 1 instead of
  // going to 4/3, while the click count still goes up from 0 to 1.
  p.NextImage();
  EXPECT_FLOAT_EQ(bar.value(), 1);
  EXPECT_EQ(p.sumClickImage, 1);
  // Dragged back half way: the previous button steps down from there.
  bar.setValue(0.5f);
  // No pointer was pressed, so the bar is not snapped and the step starts from 0.5: 0.5 - 1/3 is
  // about 0.167.
  r.rig.frames(1);
  p.PrevImage();
  EXPECT_NEAR(bar.value(), 0.5f - 1.0f / 3, 1e-6);
  EXPECT_EQ(p.sumClickImage, 0);
}

TEST(InfoPanelSlideshow, ADragReleasedBetweenPicturesSnapsToTheNearest) {
  struct Case {
    float draggedTo;
    float snapped;
    std::int32_t click;
  };
  // Four pictures: a step of 1/3.
  const Case cases[] = {{0.45f, 1.0f / 3, 1}, {0.55f, 2.0f / 3, 2}, {0.9f, 1, 3}, {0.1f, 0, 0}};
  // The drag divided by the step is expected to round to a whole picture: 0.45 * 3 = 1.35 gives 1,
  // 0.55 * 3 = 1.65 gives 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draggedTo);
    PopupRig r({withSlides(4)}, slideSprites(4), "EN");
    r.open();
    auto& p = r.panel();
    auto& bar = r.rig.get<ScrollBar>(kBarImage);
    using T = detail::InputEvent::Type;
    // Down, drag and up each get their own frame: the panel has to see the pointer held while the
    // bar moves and then released, as only the release snaps.
    r.rig.engine->input().push({T::PointerDown, {540, 540}, true});
    r.rig.frames(1);
    bar.setValue(c.draggedTo);
    r.rig.frames(1);
    // Still held: where the finger leaves it.
    EXPECT_FLOAT_EQ(bar.value(), c.draggedTo);
    r.rig.engine->input().push({T::PointerUp, {540, 540}, true});
    r.rig.frames(1);
    EXPECT_NEAR(bar.value(), c.snapped, 1e-6);
    EXPECT_EQ(p.sumClickImage, c.click);
    EXPECT_NEAR(p.valueScrollImage, c.snapped, 1e-6);
  }
}

TEST(InfoPanelSlideshow, WithFewerThanTwoPicturesNothingSteps) {
  for (int n : {0, 1}) {
    SCOPED_TRACE(n);
    PopupRig r({withSlides(n)}, slideSprites(n), "EN");
    r.open();
    auto& p = r.panel();
    auto& bar = r.rig.get<ScrollBar>(kBarImage);
    // A step of 1 / (n - 1) would divide by zero for one picture and be negative for none, so the
    // step has to be 0 here.
    EXPECT_FLOAT_EQ(p.slideStep(), 0);
    r.rig.frames(1);
    EXPECT_FALSE(r.rig.at(kPre).activeSelf());
    EXPECT_FALSE(r.rig.at(kNext).activeSelf());
    // Called directly because both arrows are hidden; a step that is not finite could turn the
    // values into NaN.
    for (int i = 0; i < 3; ++i) p.NextImage();
    r.rig.frames(1);
    EXPECT_FLOAT_EQ(bar.value(), 0);
    EXPECT_FALSE(std::isnan(p.valueScrollImage));
    EXPECT_FALSE(r.rig.at(kPre).activeSelf());
    EXPECT_FALSE(r.rig.at(kNext).activeSelf());
    EXPECT_EQ(p.imageSlideShow.size(), static_cast<std::size_t>(n));
  }
}

// [SECTION] 360 buttons

TEST(InfoPanelButtons360, ShowTheFirstOnesWithFaceNameAndEntry) {
  const std::vector<std::string> faces = {"f0", "f1", "f2", "f3", "f4"};
  const std::vector<std::string> names = {"pano_a", "pano_b", "pano_c", "pano_d", "pano_e"};
  // There are three buttons, so with five faces only the first three are used and the rest are
  // dropped without a log line.
  for (std::size_t n : {0u, 2u, 3u, 5u}) {
    SCOPED_TRACE(n);
    EntryContent e = twoPages();
    e.indexInfo = 42;
    e.faces.assign(faces.begin(), faces.begin() + static_cast<long>(n));
    e.names.assign(names.begin(), names.begin() + static_cast<long>(n));
    auto sprites = kPageSprites;
    for (const auto& f : faces) sprites[f] = {300, 150};
    PopupRig r({e}, sprites, "TH");
    // A button shown by an earlier popup is hidden when this one has fewer.
    r.rig.at(button360Path(2)).setActive(true);
    r.open();
    for (int k = 0; k < 3; ++k) {
      const GameObject b = r.rig.at(button360Path(k));
      const bool shown = static_cast<std::size_t>(k) < n;
      EXPECT_EQ(b.activeSelf(), shown) << k;
      if (!shown) continue;
      EXPECT_EQ(b.get<Image>()->sprite, faces[static_cast<std::size_t>(k)]);
      EXPECT_EQ(b.get<ButtonImageControl>()->nameImage, names[static_cast<std::size_t>(k)]);
      EXPECT_EQ(b.get<ButtonImageControl>()->indexInfo, 42);
    }
    EXPECT_TRUE(r.rig.log.lines().empty());
  }
}

// [SECTION] Closing and building again

EntryContent fullEntry(int indexInfo, const std::string& pano) {
  // The caller's index and panorama name tell the entries apart once two of them have been built.
  EntryContent e = withSlides(3);
  e.indexInfo = indexInfo;
  e.faces = {"f0"};
  e.names = {pano};
  return e;
}

TEST(InfoPanelClose, DestroyImageEmptiesEverythingItBuilt) {
  auto sprites = slideSprites(3);
  sprites["f0"] = {300, 150};
  PopupRig r({fullEntry(1, "pano_a")}, sprites, "TH");
  r.open();
  auto& p = r.panel();
  auto& barImage = r.rig.get<ScrollBar>(kBarImage);
  auto& barInfo = r.rig.get<ScrollBar>(kBarInfo);
  // Both bars are moved off their starting places so that the reset to 0, the left end, and to 1,
  // the top, can be seen.
  barImage.setValue(0.5f);
  barInfo.setValue(0.2f);
  // Handles are copied first, because DestroyImage empties the lists they come from.
  const std::vector<GameObject> built = {p.imageInfo[0].gameObject(), p.imageInfo[1].gameObject(),
                                         p.imageSlideShow[2].gameObject()};
  p.DestroyImage();
  r.rig.frames(1);
  for (const GameObject& o : built) EXPECT_FALSE(o.valid());
  // Only the templates are left in the containers.
  EXPECT_EQ(r.rig.at(kContentInfo).childCount(), 1u);
  EXPECT_EQ(r.rig.at(kContentImage).childCount(), 1u);
  EXPECT_FLOAT_EQ(barImage.value(), 0);
  EXPECT_FLOAT_EQ(barInfo.value(), 1);
  EXPECT_TRUE(p.imageInfo.empty());
  EXPECT_TRUE(p.imageSlideShow.empty());
  EXPECT_TRUE(p.nameImage360.empty());
  EXPECT_EQ(p.sumYInfo, 0);
  EXPECT_EQ(p.sumXImage, 0);
  EXPECT_EQ(p.valueScrollImage, 0);
  // Slots may remain in these arrays, but none may still name a picture.
  for (const auto& s : p.spriteInfoTH) EXPECT_TRUE(s.empty());
  for (const auto& s : p.spriteImage) EXPECT_TRUE(s.empty());
  for (const auto& s : p.spriteButton) EXPECT_TRUE(s.empty());

  // The next opening starts from the top again.
  r.open();
  // Had the sum survived, the first page would be at -(2140 + 100) = -2240 instead of -100.
  ASSERT_EQ(p.imageInfo.size(), 2u);
  EXPECT_FLOAT_EQ(p.imageInfo[0].gameObject().rect()->anchoredPosition.y, -100);
  EXPECT_FLOAT_EQ(p.sumYInfo, 2140);
}

TEST(InfoPanelClose, BuildingTwiceWithoutDestroyAppendsAndKeepsTheEarlierNamesFirst) {
  auto sprites = slideSprites(3);
  sprites["f0"] = {300, 150};
  PopupRig r({fullEntry(1, "pano_first"), fullEntry(2, "pano_second")}, sprites, "TH");
  r.open(0);
  r.open(1);
  auto& p = r.panel();
  ASSERT_EQ(p.imageInfo.size(), 4u);
  ASSERT_EQ(p.imageSlideShow.size(), 6u);
  // The second set goes on below and beside the first.
  EXPECT_FLOAT_EQ(p.imageInfo[2].gameObject().rect()->anchoredPosition.y, -(2140 + 100));
  EXPECT_FLOAT_EQ(p.sumYInfo, 4280);
  // The second set starts with its own gap of 0, so it touches the first set at 2740.
  EXPECT_FLOAT_EQ(p.imageSlideShow[3].gameObject().rect()->anchoredPosition.x, 2740);
  EXPECT_FLOAT_EQ(p.sumXImage, 5480);
  EXPECT_EQ(p.nameImage360, (std::vector<std::string>{"pano_first", "pano_second"}));
  // The name comes from the front of the list kept across both builds, the index from the entry
  // opened last.
  const auto* launcher = r.rig.at(button360Path(0)).get<ButtonImageControl>();
  EXPECT_EQ(launcher->nameImage, "pano_first");
  EXPECT_EQ(launcher->indexInfo, 2);
  // Both sets have a link page: the last page of each build.
  EXPECT_NE(p.imageInfo[1].gameObject().get<Button>(), nullptr);
  EXPECT_NE(p.imageInfo[3].gameObject().get<Button>(), nullptr);
}

// [SECTION] Content that does not add up

TEST(InfoPanelBadContent, ShortArraysBuildWhatTheyHoldAndNameTheArrayOnce) {
  struct Case {
    const char* name;
    EntryContent entry;
    const char* array;
    std::size_t pages, pictures, buttons;
  };
  // Each entry makes one array shorter than its partner and leaves the rest matching, so exactly
  // one log line is due. The shorter array sets the count: three pages against two gaps build two
  // pages, and three faces against one name show one button.
  EntryContent fewGaps = withSlides(2);
  fewGaps.th = {"th_a", "th_b", "th_a"};
  fewGaps.en = {"en_a", "en_b", "en_a"};
  EntryContent fewEnglish = withSlides(2);
  fewEnglish.en = {"en_a"};
  EntryContent fewPositions = withSlides(3);
  fewPositions.gapsX = {0};
  EntryContent fewNames = withSlides(2);
  fewNames.faces = {"f0", "f0", "f0"};
  fewNames.names = {"pano_a"};
  const Case cases[] = {
      {"gaps", fewGaps, "positionYInfoPopup", 2, 2, 0},
      {"English pages", fewEnglish, "spriteInfoEN", 1, 2, 0},
      {"slideshow gaps", fewPositions, "positionXImage", 2, 1, 0},
      {"panorama names", fewNames, "nameImage360", 2, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sprites = slideSprites(3);
    sprites["f0"] = {300, 150};
    PopupRig r({c.entry}, sprites, "EN");
    r.open();
    auto& p = r.panel();
    EXPECT_EQ(p.imageInfo.size(), c.pages);
    EXPECT_EQ(p.imageSlideShow.size(), c.pictures);
    std::size_t shown = 0;
    for (int k = 0; k < 3; ++k) shown += r.rig.at(button360Path(k)).activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, c.buttons);
    EXPECT_EQ(r.rig.log.lines().size(), 1u);
    EXPECT_EQ(r.rig.logged(lineHasAll({"information popup 7", c.array})), 1);
  }
}

TEST(InfoPanelBadContent, AMissingPictureKeepsItsSlotAndIsLoggedOncePerEntryAndIndex) {
  EntryContent e = withSlides(2);
  // no_such_page is in the entry but not among the sprites. The page still takes its slot, so the
  // panel's indexes stay in step with the entry's.
  e.en = {"en_a", "no_such_page"};
  e.slides = {"photo_0", ""};
  PopupRig r({e}, slideSprites(2), "EN");
  for (int opening = 0; opening < 2; ++opening) {
    r.open();
    auto& p = r.panel();
    ASSERT_EQ(p.imageInfo.size(), 2u);
    // Drawn as the placeholder, at the template's size.
    EXPECT_EQ(p.imageInfo[1]->sprite, "no_such_page");
    EXPECT_FLOAT_EQ(p.imageInfo[1].gameObject().rect()->size.y, 400);
    EXPECT_EQ(p.imageSlideShow.size(), 2u);
    p.DestroyImage();
    r.rig.frames(1);
  }
  // Two lines for two openings, one for each missing picture. Opening again after DestroyImage
  // must not log them a second time, which would make four.
  EXPECT_EQ(r.rig.log.lines().size(), 2u);
  EXPECT_EQ(r.rig.logged(lineHasAll({"information popup 7", "spriteInfoEN[1]", "no_such_page"})),
            1);
  EXPECT_EQ(r.rig.logged(lineHasAll({"information popup 7", "spriteImage[1]"})), 1);
}

}  // namespace
}  // namespace tg::contenttest
