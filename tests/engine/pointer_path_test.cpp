// Rectangle layout on a scaled canvas, and which button a press and release reach.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"

namespace tg::enginetest {
namespace {

// Drives the engine through a Rig that launches a scene written as JSON, then compares the outcome
// with values worked out by hand. The first test asks the layout for an element's screen rectangle
// and hit-tests points in and around it. The other two push pointer events into the engine's
// input, run frames so that they are taken, and read the calls noted by the probe "H", to which
// the buttons are bound. Each table row builds its own Rig, so a row starts with a freshly
// launched scene. Points are in pixels, with y growing upwards.
constexpr const char* kStretched =
    R"({"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0]})";

// Anchors, offsets and sizes are in canvas units, and one scale turns them all into pixels. The
// reference is 1080x1920, so a 540x960 screen has the scale 0.5 and the centred item's x range
// 160..920 becomes 80..460.
TEST(PointerPath, RectanglesFollowTheirAnchorsOnAScaledCanvas) {
  struct Case {
    const char* name;
    // The upright size whatever the orientation: a landscape row swaps the two, so 1080x1920 is
    // laid out as 1920x1080.
    int portraitWidth, portraitHeight;
    Orientation orientation;
    // Further fields for the Canvas component, pasted right behind its type, so a non-empty text
    // has to begin with a comma.
    const char* canvas;
    const char* panel;
    const char* item;
    Vec2 min, max;
  };
  // Without anchors the position counts from the parent's middle. On 1080x1920 the item's centre
  // is (540, 960 + 250), so it spans 540 plus or minus 380 across and 1210 plus or minus 90
  // upwards.
  const char* centred = R"({"pos": [0, 250], "size": [760, 180]})";
  // Stretched to all four sides, the offsets move the corners: the lower left by (20, 30), the
  // upper right by (-40, -50). At scale 0.5 on 540x960 that gives (10, 15) and (540 - 20, 960 -
  // 25).
  const char* inset =
      R"({"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [20, 30], "offsetMax": [-40, -50]})";
  // In landscape the scale is 1080 / 1920 = 0.5625, so 760 units are 427.5 pixels around x 960:
  // 746.25..1173.75. In the last row the height alone would give 1100 / 1920, at which the
  // reference is about 619 pixels wide on a 400-pixel screen; the width's 400 / 1080 = 10 / 27 is
  // used instead, and the item's 800..1040 units become 8000 / 27..10400 / 27.
  const Case cases[] = {
      {"centred at the reference size",
       1080,
       1920,
       Orientation::Portrait,
       "",
       kStretched,
       centred,
       {160, 1120},
       {920, 1300}},
      {"centred on a half-size screen",
       540,
       960,
       Orientation::Portrait,
       "",
       kStretched,
       centred,
       {80, 560},
       {460, 650}},
      {"stretched with corner offsets",
       540,
       960,
       Orientation::Portrait,
       "",
       kStretched,
       inset,
       {10, 15},
       {520, 935}},
      {"pinned to the top-left corner",
       1080,
       1920,
       Orientation::Portrait,
       "",
       kStretched,
       R"({"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "pos": [10, -10],
           "size": [100, 50]})",
       {10, 1860},
       {110, 1910}},
      {"in the corner of an inset panel",
       1080,
       1920,
       Orientation::Portrait,
       "",
       R"({"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [100, 200],
           "offsetMax": [-100, -200]})",
       R"({"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "size": [50, 50]})",
       {930, 1670},
       {980, 1720}},
      {"scaled by width only",
       720,
       1280,
       Orientation::Portrait,
       R"(, "match": 0)",
       kStretched,
       centred,
       {320.0f / 3, 2240.0f / 3},
       {1840.0f / 3, 2600.0f / 3}},
      {"landscape scaled by height",
       1080,
       1920,
       Orientation::LandscapeLeft,
       R"(, "match": 1)",
       kStretched,
       R"({"size": [760, 180]})",
       {746.25f, 489.375f},
       {1173.75f, 590.625f}},
      // A portrait reference on a landscape screen fits its height, whatever the match: the
      // whole reference shows, centred, and the extra width widens the canvas.
      {"landscape fits the reference's height",
       540,
       960,
       Orientation::LandscapeRight,
       "",
       kStretched,
       R"({"size": [760, 180]})",
       {373.125f, 244.6875f},
       {586.875f, 295.3125f}},
      {"landscape, stretched to the whole screen",
       540,
       960,
       Orientation::LandscapeLeft,
       R"(, "match": 0)",
       kStretched,
       inset,
       {5.625f, 8.4375f},
       {948.75f, 525.9375f}},
      {"a narrow screen fits the reference's width",
       400,
       1100,
       Orientation::Portrait,
       R"(, "match": 1)",
       kStretched,
       R"({"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "pos": [380, -50],
           "size": [240, 100]})",
       {8000.0f / 27, 1100 - 1500.0f / 27},
       {10400.0f / 27, 1100 - 500.0f / 27}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.portraitWidth, c.portraitHeight);
    // Only the item has an Image. The canvas and the panel have nothing to hit, so a point just
    // beside the item must meet no object at all.
    rig.writeScene(0, std::string(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas")") +
                          c.canvas + R"(}], "children": [
        {"name": "Panel", "rect": )" +
                          c.panel +
                          R"(, "children": [
          {"name": "Item", "rect": )" +
                          c.item +
                          R"(, "components": [{"type": "Image"}]}]}]}
    ]})");
    ASSERT_TRUE(rig.launch());
    // Turned after the launch, with no frame run before the rectangle is read, so the layout has
    // to answer for the orientation of this moment.
    rig.screen.setOrientation(c.orientation);
    const GameObject item = rig.at("Canvas/Panel/Item");
    const auto r = rig.engine->layout().screenRect(item);
    EXPECT_TRUE(r);
    // An empty result must not be dereferenced; skipping the row still lets the later ones run.
    if (!r) continue;
    EXPECT_NEAR(r->min.x, c.min.x, 0.01);
    EXPECT_NEAR(r->min.y, c.min.y, 0.01);
    EXPECT_NEAR(r->max.x, c.max.x, 0.01);
    EXPECT_NEAR(r->max.y, c.max.y, 0.01);
    // The pointer meets the element where it is laid out, and only there.
    const Vec2 centre{(c.min.x + c.max.x) / 2, (c.min.y + c.max.y) / 2};
    EXPECT_EQ(rig.engine->layout().hitTest(centre), item);
    // Two pixels past the right edge, and below the lower edge in the next check, is far more than
    // the 0.01 allowed for rounding above.
    EXPECT_FALSE(rig.engine->layout().hitTest({c.max.x + 2, centre.y}).valid());
    EXPECT_FALSE(rig.engine->layout().hitTest({centre.x, c.min.y - 2}).valid());
  }
}

// Handlers live on the canvas probe; every element sits at a fixed spot on a canvas at its
// reference size, so canvas units are pixels.
constexpr const char* kButtons = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "Probe", "id": "H"}],
   "children": [
    {"name": "Pick", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                              "pos": [100, 100], "size": [200, 100]},
     "components": [{"type": "Image"}, {"type": "Button", "onClick":
       {"target": "Canvas", "component": "Probe", "handler": "pick", "arg": 7}}]},
    {"name": "Say", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                             "pos": [400, 100], "size": [200, 100]},
     "components": [{"type": "Image"}, {"type": "Button", "onClick":
       {"target": "Canvas", "component": "Probe", "handler": "say", "arg": "สวัสดี"}}]},
    {"name": "Covered", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                 "pos": [100, 400], "size": [200, 100]},
     "components": [{"type": "Image"}, {"type": "Button", "onClick":
       {"target": "Canvas", "component": "Probe", "handler": "pick", "arg": 3}}]},
    {"name": "Overlay", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                 "pos": [50, 350], "size": [300, 200]},
     "components": [{"type": "Image", "color": [0, 0, 0, 0.5]}]},
    {"name": "Locked", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                "pos": [400, 400], "size": [200, 100]},
     "components": [{"type": "Image"}, {"type": "Button", "interactable": false, "onClick":
       {"target": "Canvas", "component": "Probe", "handler": "pick", "arg": 5}}]},
    {"name": "Beneath", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                 "pos": [100, 700], "size": [200, 100]},
     "components": [{"type": "Image"}, {"type": "Button", "onClick":
       {"target": "Canvas", "component": "Probe", "handler": "pick", "arg": 9}}]},
    {"name": "Lid", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                             "pos": [100, 700], "size": [200, 100]},
     "components": [{"type": "Image"}, {"type": "Button", "interactable": false, "onClick":
       {"target": "Canvas", "component": "Probe", "handler": "pick", "arg": 1}}]},
    {"name": "Clear", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                               "pos": [400, 700], "size": [200, 100]},
     "components": [{"type": "Image"}, {"type": "Button", "onClick":
       {"target": "Canvas", "component": "Probe", "handler": "toggle", "arg": true}}]},
    {"name": "Glass", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                               "pos": [400, 700], "size": [200, 100]},
     "components": [{"type": "Image", "raycastTarget": false}]},
    {"name": "Frame", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                               "pos": [700, 100], "size": [300, 300]},
     "components": [{"type": "Image"}, {"type": "Button", "onClick":
       {"target": "Canvas", "component": "Probe", "handler": "pick", "arg": 11}}],
     "children": [
      {"name": "Badge", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                 "pos": [50, 50], "size": [100, 100]},
       "components": [{"type": "Image"}, {"type": "Button", "interactable": false}]}]}
  ]}
]})";

// A click needs the press and the release on the same button, and that button must hold the
// topmost element that takes the pointer there. Later siblings lie over earlier ones and children
// over their parents. A non-interactable button still takes the pointer, so neither a button
// beneath it nor the one it is nested in gets the click.
TEST(PointerPath, PressAndReleaseClickTheTopmostInteractableButton) {
  // Frame spans 700..1000 by 100..400, and Badge, placed 50 from its corner, 750..850 by 150..250;
  // framed is in the first only, badge in both. The point covered lies in Covered and Overlay, and
  // beneath in Beneath and Lid, whose rectangles are equal. At nowhere there is neither button nor
  // image.
  const Vec2 pick{200, 150}, say{500, 150}, covered{200, 450}, locked{500, 450}, beneath{200, 750},
      clear{500, 750}, framed{950, 350}, badge{800, 200}, nowhere{800, 1500};
  enum class Do { Press, Release, NextFrame };
  // One move of the script; the point means nothing for NextFrame.
  struct Step {
    Do what;
    Vec2 at;
  };
  const Step nextFrame{Do::NextFrame, {}};
  auto press = [](Vec2 p) { return Step{Do::Press, p}; };
  auto release = [](Vec2 p) { return Step{Do::Release, p}; };
  struct Case {
    const char* name;
    // Path of an object to switch off before the first frame, or an empty text for none.
    const char* hidden;
    std::vector<Step> steps;
    // Handler calls with the frame they are noted in, where 1 is the first frame after the launch.
    std::vector<Event> clicks;
  };
  // A press and a release queued together are both taken in frame 1, so the click is noted there.
  // With NextFrame between them the release waits for frame 2, and so does the click.
  const Case cases[] = {
      {"button with a number", "", {press(pick), release(pick)}, {{1, "pick 7"}}},
      {"button with a text", "", {press(say), release(say)}, {{1, "say สวัสดี"}}},
      {"released a frame later", "", {press(pick), nextFrame, release(pick)}, {{2, "pick 7"}}},
      {"pressed on one button, released on another", "", {press(pick), release(say)}, {}},
      {"the same a frame apart", "", {press(pick), nextFrame, release(say)}, {}},
      {"pressed on nothing", "", {press(nowhere), release(pick)}, {}},
      {"later sibling on top blocks", "", {press(covered), release(covered)}, {}},
      {"hidden overlay lets through",
       "Canvas/Overlay",
       {press(covered), release(covered)},
       {{1, "pick 3"}}},
      {"image that takes no pointer lets through",
       "",
       {press(clear), release(clear)},
       {{1, "toggle on"}}},
      {"non-interactable button", "", {press(locked), release(locked)}, {}},
      {"non-interactable button on top swallows", "", {press(beneath), release(beneath)}, {}},
      {"button around a nested one", "", {press(framed), release(framed)}, {{1, "pick 11"}}},
      {"non-interactable button inside an interactable one",
       "",
       {press(badge), release(badge)},
       {}},
      {"hidden non-interactable button lets through",
       "Canvas/Lid",
       {press(beneath), release(beneath)},
       {{1, "pick 9"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.writeScene(0, kButtons);
    ASSERT_TRUE(rig.launch());
    // The first character of an empty text is its terminator, which counts as false, so no path is
    // looked up.
    if (*c.hidden) rig.at(c.hidden).setActive(false);
    for (const Step& s : c.steps) {
      using T = detail::InputEvent::Type;
      if (s.what == Do::NextFrame) {
        rig.frames(1);
      } else {
        // This only queues the event. Steps with no NextFrame between them reach the engine in the
        // same frame, in the order pushed.
        rig.engine->input().push({s.what == Do::Press ? T::PointerDown : T::PointerUp, s.at});
      }
    }
    // The first of these frames takes whatever is still queued; the second gives a late or
    // repeated click the chance to show.
    rig.frames(2);
    // The probe also notes its own creation, start and frame callbacks. Once these four texts are
    // dropped, the handler calls remain.
    std::vector<Event> clicks;
    for (const Event& e : Rig::notesOf("H"))
      if (e.what != "create" && e.what != "start" && e.what != "frame" && e.what != "after")
        clicks.push_back(e);
    EXPECT_EQ(clicks, c.clicks);
  }
}

// The first button opens a page whose own button lies over it; another button stands apart.
constexpr const char* kPages = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "Probe", "id": "H"}],
   "children": [
    {"name": "Open", "rect": {"pos": [0, 0], "size": [400, 200]},
     "components": [{"type": "Image"}, {"type": "Button", "onClick":
       {"target": "Canvas", "component": "Probe", "handler": "pick", "arg": 1}}]},
    {"name": "Apart", "rect": {"pos": [0, -400], "size": [400, 200]},
     "components": [{"type": "Image"}, {"type": "Button", "onClick":
       {"target": "Canvas", "component": "Probe", "handler": "pick", "arg": 3}}]},
    {"name": "Page", "active": false, "rect": {"pos": [0, 0], "size": [600, 300]},
     "components": [{"type": "Image"}, {"type": "Button", "onClick":
       {"target": "Canvas", "component": "Probe", "handler": "pick", "arg": 2}}]}
  ]}
]})";

// A quick second press near the first is dropped if another button has come to lie there since.
// Page is 600x300 around the same centre as the 400x200 Open, so once shown it covers all of Open
// and would take that press.
TEST(PointerPath, TheSecondPressOfADoubleClickReachesOnlyTheButtonTheFirstClicked) {
  // Open spans 340..740 by 860..1060 and Apart 340..740 by 460..660. Page reaches down to 810, so
  // Apart stays free when it shows.
  const Vec2 open{545, 960}, apart{540, 560};
  struct Case {
    const char* name;
    bool opens;   // the first click brings the page up over the button
    int wait;     // frames between the two clicks
    Vec2 second;  // where the second click lands
    // Calls expected from both clicks together, in order.
    std::vector<std::string> clicks;
  };
  // Five frames count as quick, 31 no longer do. The first row's second point is 5 pixels off in
  // each direction and still counts as the same place. In the last row the wait is the shortest,
  // but Apart is 400 pixels below, so the press stands on its own.
  const Case cases[] = {
      {"a double click does not press the page's button", true, 5, {540, 965}, {"pick 1"}},
      {"a double click on a button that stays clicks it twice",
       false,
       5,
       open,
       {"pick 1", "pick 1"}},
      {"half a second later the page's button takes the press",
       true,
       31,
       open,
       {"pick 1", "pick 2"}},
      {"a quick press elsewhere is a click of its own", true, 1, apart, {"pick 1", "pick 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.writeScene(0, kPages);
    ASSERT_TRUE(rig.launch());
    // Lets the scene start before the first press arrives.
    rig.frames(1);
    using T = detail::InputEvent::Type;
    // Press and release each get a frame of their own, so the wait of a row counts from the frame
    // that took the first release.
    auto click = [&](Vec2 p) {
      rig.engine->input().push({T::PointerDown, p});
      rig.frames(1);
      rig.engine->input().push({T::PointerUp, p});
      rig.frames(1);
    };
    click(open);
    // The test shows the page itself, after the first click is complete and before the second
    // press, so the button under the pointer changes between the two.
    if (c.opens) rig.at("Canvas/Page").setActive(true);
    rig.frames(c.wait);
    // Asked before the second press is pushed. The answer is yes just where that press is to be
    // dropped, which are the rows with a single click. For a quick second click on a button that
    // stays it is no, as that press counts.
    EXPECT_EQ(rig.engine->pressIsSecondOfADoubleClick(c.second), c.clicks.size() == 1);
    click(c.second);
    // Only the texts are kept, since the frame numbers shift with each row's wait.
    std::vector<std::string> clicks;
    for (const Event& e : Rig::notesOf("H"))
      if (e.what.starts_with("pick")) clicks.push_back(e.what);
    EXPECT_EQ(clicks, c.clicks);
  }
}

}  // namespace
}  // namespace tg::enginetest
