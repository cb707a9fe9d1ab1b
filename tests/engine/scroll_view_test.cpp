// Scroll views: content placed from the scroll values, drags that scroll instead of clicking.

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace tg::enginetest {
namespace {

// A 400x400 viewport in the middle of a 1080x1920 canvas over 1000 units of content, a button
// at the top of the content and a vertical scroll bar on the right.
constexpr const char* kScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "View", "rect": {"pos": [0, 0], "size": [400, 400]},
     "components": [{"type": "Image"},
                    {"type": "ScrollView", "content": "Canvas/View/Content",
                     "verticalScrollbar": "Canvas/View/Bar"}],
     "children": [
       {"name": "Content", "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
                                    "pivot": [0.5, 1], "size": [400, 1000]},
        "children": [
          {"name": "Item", "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
                                    "pivot": [0.5, 1], "size": [400, 200]},
           "components": [{"type": "Image"}, {"type": "Probe", "id": "item"},
                          {"type": "Button", "onClick": {"target": "Canvas/View/Content/Item",
                                                         "component": "Probe", "handler": "ping"}}]}]},
       {"name": "Bar", "rect": {"anchorMin": [1, 0], "anchorMax": [1, 1],
                                "offsetMin": [-20, 0], "offsetMax": [0, 0]},
        "components": [{"type": "Image"}, {"type": "ScrollBar", "value": 1}]}]}]}]})";

class ScrollViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.writeScene(0, kScene);
    ASSERT_TRUE(rig.launch());
    rig.frames(1);
  }
  float contentY() { return rig.at("Canvas/View/Content").rect()->anchoredPosition.y; }
  ScrollBar& bar() { return rig.get<ScrollBar>("Canvas/View/Bar"); }
  void push(detail::InputEvent::Type type, Vec2 p) { rig.engine->input().push({type, p, true}); }
  static std::size_t clicks() {
    std::size_t n = 0;
    for (const Event& e : Rig::notesOf("item")) n += e.what == "ping";
    return n;
  }

  Rig rig;
};

TEST_F(ScrollViewTest, ContentFollowsTheScrollValue) {
  struct Case {
    float value;
    float y;
  };
  for (const Case c : {Case{1, 0}, Case{0, 600}, Case{0.5f, 300}, Case{0.25f, 450}}) {
    bar().setValue(c.value);
    rig.frames(1);
    EXPECT_FLOAT_EQ(contentY(), c.y) << "value " << c.value;
  }
}

TEST_F(ScrollViewTest, DragScrollsAndSwallowsTheClickButAShortWobbleStillClicks) {
  using T = detail::InputEvent::Type;
  // The screen is at the reference size, so one pixel is one canvas unit.
  const Vec2 onItem{540, 1150};
  push(T::PointerDown, onItem);
  push(T::PointerMove, {540, 1153});
  push(T::PointerUp, {540, 1153});
  rig.frames(1);
  EXPECT_EQ(clicks(), 1u) << "a 3-pixel wobble is still a click";

  push(T::PointerDown, onItem);
  push(T::PointerMove, {540, 1450});
  push(T::PointerUp, {540, 1450});
  rig.frames(1);
  EXPECT_EQ(clicks(), 1u) << "a drag is no click";
  // Lifting the content by 300 of its 600 units of travel.
  EXPECT_NEAR(bar().value(), 0.5f, 1e-5f);
  EXPECT_NEAR(contentY(), 300, 1e-3f);
}

TEST_F(ScrollViewTest, DraggingTheBarSetsTheValueFromThePointer) {
  using T = detail::InputEvent::Type;
  // The bar spans y 760..1160 on the screen; a quarter of the way up is 860.
  push(T::PointerDown, {738, 1100});
  push(T::PointerMove, {738, 860});
  rig.frames(1);
  EXPECT_NEAR(bar().value(), 0.25f, 1e-5f);
  EXPECT_NEAR(contentY(), 450, 1e-3f);
}

TEST_F(ScrollViewTest, ContentScrolledOutOfTheViewTakesNoPointer) {
  using T = detail::InputEvent::Type;
  // Half way down, the item lies above the view (y 1260..1460): drawn nowhere, hit nowhere.
  bar().setValue(0.5f);
  rig.frames(1);
  push(T::PointerDown, {540, 1350});
  push(T::PointerUp, {540, 1350});
  rig.frames(1);
  EXPECT_EQ(clicks(), 0u);
  bar().setValue(1);
  rig.frames(1);
  push(T::PointerDown, {540, 1100});
  push(T::PointerUp, {540, 1100});
  rig.frames(1);
  EXPECT_EQ(clicks(), 1u);
}

TEST_F(ScrollViewTest, TheWheelScrollsTheViewUnderThePointer) {
  using T = detail::InputEvent::Type;
  auto wheel = [this](Vec2 p, float notches) {
    detail::InputEvent e{T::Wheel, p, false};
    e.amount = notches;
    rig.engine->input().push(e);
    rig.frames(1);
  };
  // One notch towards the user moves 120 of the 600 units of travel down the content.
  wheel({540, 960}, -1);
  EXPECT_NEAR(bar().value(), 0.8f, 1e-5f);
  EXPECT_NEAR(contentY(), 120, 1e-3f);
  // Away from the view nothing scrolls; past the top it stops there.
  wheel({540, 300}, -1);
  EXPECT_NEAR(bar().value(), 0.8f, 1e-5f);
  wheel({540, 960}, 5);
  EXPECT_FLOAT_EQ(bar().value(), 1);
  EXPECT_EQ(clicks(), 0u) << "a wheel turn is no press";
}

}  // namespace
}  // namespace tg::enginetest
