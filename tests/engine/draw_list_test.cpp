// The draw list a frame hands to drawing: what is in it, in which order, and how it is clipped.

#include "engine/draw_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine_fixture.h"

namespace tg::enginetest {
namespace {

// On a 1080x1920 canvas (one unit a pixel): a header over a 400x400 view of 1000 units of
// content, a second view whose content fits, a bar of no view, a text field, and a camera.
constexpr const char* kDrawScene = R"({"objects": [
  {"name": "Camera", "components": [{"type": "Camera"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Header", "rect": {"pos": [0, 300], "size": [400, 100]},
     "components": [{"type": "Image", "sprite": "header"}]},
    {"name": "View", "rect": {"pos": [0, 0], "size": [400, 400]},
     "components": [{"type": "Image", "sprite": "view"},
                    {"type": "ScrollView", "content": "Canvas/View/Content",
                     "verticalScrollbar": "Canvas/View/Bar"}],
     "children": [
       {"name": "Content", "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
                                    "pivot": [0.5, 1], "size": [400, 1000]},
        "children": [{"name": "Page", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                              "offsetMin": [0, 0], "offsetMax": [0, 0]},
                      "components": [{"type": "Image", "sprite": "page"}]}]},
       {"name": "Bar", "rect": {"anchorMin": [1, 0], "anchorMax": [1, 1],
                                "offsetMin": [-20, 0], "offsetMax": [0, 0]},
        "components": [{"type": "Image", "sprite": "bar"}, {"type": "ScrollBar", "value": 1}]}]},
    {"name": "Small", "rect": {"pos": [0, -400], "size": [400, 300]},
     "components": [{"type": "ScrollView", "content": "Canvas/Small/Content",
                     "verticalScrollbar": "Canvas/Small/Bar"}],
     "children": [
       {"name": "Content", "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
                                    "pivot": [0.5, 1], "size": [400, 200]}},
       {"name": "Bar", "rect": {"anchorMin": [1, 0], "anchorMax": [1, 1]},
        "components": [{"type": "Image", "sprite": "fitting bar"},
                       {"type": "ScrollBar", "value": 1}]}]},
    {"name": "Loose", "rect": {"pos": [-500, 0], "size": [20, 400]},
     "components": [{"type": "Image", "sprite": "loose bar"}, {"type": "ScrollBar"}]},
    {"name": "Field", "rect": {"pos": [0, -800], "size": [600, 100]},
     "components": [{"type": "Image", "sprite": "field"},
                    {"type": "InputField", "textComponent": "Canvas/Field/Shown"}],
     "children": [{"name": "Shown", "components": [{"type": "Text"}]}]}]}]})";

class DrawListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.writeScene(0, kDrawScene);
    ASSERT_TRUE(rig.launch());
    rig.frames(1);
  }
  const std::vector<detail::DrawCommand>& commands() { return rig.engine->drawList().commands(); }
  const detail::DrawCommand* picture(std::string_view sprite) {
    for (const auto& c : commands())
      if (c.kind == detail::DrawCommand::Kind::Rect && c.sprite == sprite) return &c;
    return nullptr;
  }
  static void expectRect(const detail::ScreenRect& r, float x0, float y0, float x1, float y1) {
    EXPECT_FLOAT_EQ(r.min.x, x0);
    EXPECT_FLOAT_EQ(r.min.y, y0);
    EXPECT_FLOAT_EQ(r.max.x, x1);
    EXPECT_FLOAT_EQ(r.max.y, y1);
  }
  Rig rig;
};

TEST_F(DrawListTest, ScrolledContentIsClippedToItsViewAndNothingElseIs) {
  // Value 0 is the bottom end of the content. The frame after it lets the new position reach the
  // page's rectangle.
  rig.get<ScrollBar>("Canvas/View/Bar").setValue(0);
  rig.frames(1);
  // Scrolled to the bottom, the page reaches far above the view, over the header's place.
  const auto* page = picture("page");
  ASSERT_NE(page, nullptr);
  // Screen y grows upwards. The view is centred on (540, 960), so it spans 760 to 1160; with the
  // bottom edges aligned, the 1000-unit page spans 760 to 1760 and covers the header at 1210 to
  // 1310. The rectangle itself stays uncut, and only the clip ends at 1160.
  expectRect(page->rect, 340, 760, 740, 1760);
  expectRect(page->clip, 340, 760, 740, 1160);
  // The bar is a child of the view but not of its content, so like the view's own image it keeps
  // the full-screen clip.
  for (const char* outside : {"header", "view", "bar", "field"}) {
    SCOPED_TRACE(outside);
    const auto* c = picture(outside);
    ASSERT_NE(c, nullptr);
    expectRect(c->clip, 0, 0, 1080, 1920);
  }
  // The header comes first, so only the clip keeps the page off it.
  const auto header = std::find_if(commands().begin(), commands().end(),
                                   [](const auto& c) { return c.sprite == "header"; });
  // Both sides are positions in the same list, one counted from an iterator and one from a
  // pointer. Later commands are drawn over earlier ones.
  EXPECT_LT(header - commands().begin(), page - commands().data());
}

TEST_F(DrawListTest, BarsShowOnlyWhereTheirViewHasSomethingToScroll) {
  // 1000 units of content in a 400-unit view leave 600 to scroll.
  EXPECT_NE(picture("bar"), nullptr);
  EXPECT_EQ(picture("fitting bar"), nullptr) << "200 units of content in a 300-unit view";
  EXPECT_EQ(picture("loose bar"), nullptr) << "a bar of no view scrolls nothing";
  // Content grown past the view: its bar shows from the next frame on.
  rig.at("Canvas/Small/Content").rect()->size = {400, 500};
  rig.frames(1);
  EXPECT_NE(picture("fitting bar"), nullptr);
}

TEST_F(DrawListTest, AVerticalBarsHandleStandsWhereItsValuePutsTheView) {
  // The view's bar spans y 760 to 1160; its handle is a quarter of that. 1 is the top of the
  // content, so the handle is at the top of the track too, and moves down as the text does.
  const struct {
    float value, bottom, top;
  } cases[] = {{1, 1060, 1160}, {0, 760, 860}, {0.5f, 910, 1010}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    rig.get<ScrollBar>("Canvas/View/Bar").setValue(c.value);
    rig.frames(1);
    const auto handle = std::find_if(commands().begin(), commands().end(), [](const auto& d) {
      return d.kind == detail::DrawCommand::Kind::Rect && d.sprite.empty() && !d.live &&
             d.colour != detail::kFocusColour;
    });
    ASSERT_NE(handle, commands().end());
    expectRect(handle->rect, 720, c.bottom, 740, c.top);
  }
}

TEST_F(DrawListTest, ThreeDPassesComeFirstThenTheCanvasInSceneOrder) {
  ASSERT_FALSE(commands().empty());
  EXPECT_EQ(commands().front().kind, detail::DrawCommand::Kind::Pass3D);
  EXPECT_EQ(commands().front().camera, &rig.get<Camera>("Camera"));
  // The commands lie in one vector, so a lower address means an earlier place in the drawing
  // order. A parent's image comes before its children's, and siblings follow the order of the
  // scene file.
  EXPECT_LT(picture("header"), picture("view"));
  EXPECT_LT(picture("view"), picture("page"));
  EXPECT_LT(picture("page"), picture("field"));
}

TEST_F(DrawListTest, TheFocusedFieldHasAFrameAndItsTextACaret) {
  auto caret = [this] {
    for (const auto& c : commands())
      if (c.kind == detail::DrawCommand::Kind::Text && c.caret) return true;
    return false;
  };
  // Counts the plain rectangles in the focus colour. The test for an empty sprite keeps pictures
  // out of the count, whatever their tint.
  auto framed = [this] {
    return std::count_if(commands().begin(), commands().end(), [](const auto& c) {
      return c.kind == detail::DrawCommand::Kind::Rect && c.sprite.empty() &&
             c.colour == detail::kFocusColour;
    });
  };
  EXPECT_FALSE(caret());
  EXPECT_EQ(framed(), 0);
  // No frame runs between the change of focus and the checks, so caret and frame must follow from
  // the focus at the moment the list is asked for. The caret sits on the text of the child Shown,
  // which the field names as its textComponent.
  rig.engine->setFocus(&rig.get<InputField>("Canvas/Field"));
  EXPECT_TRUE(caret());
  EXPECT_EQ(framed(), 4);
  rig.engine->setFocus(nullptr);
  EXPECT_FALSE(caret());
}

TEST_F(DrawListTest, ASpinnerTurnsWhileAServiceHasWorkInFlight) {
  // Stands in for a service with work under way: poll does nothing, and busy reports a flag that
  // the test can flip.
  struct Download final : FrameService {
    void poll() override {}
    bool busy() const override { return waiting; }
    bool waiting = true;
  } download;
  rig.engine->addFrameService(download);
  auto spinners = [this] {
    return std::count_if(commands().begin(), commands().end(), [](const auto& c) {
      return c.kind == detail::DrawCommand::Kind::Spinner;
    });
  };
  EXPECT_EQ(spinners(), 1);
  // The engine refers to this very object, so the flipped flag is seen when the list is next asked
  // for, again without a frame.
  download.waiting = false;
  EXPECT_EQ(spinners(), 0);
}

}  // namespace
}  // namespace tg::enginetest
