// What a later opaque rectangle hides entirely is not drawn: the pictures and texts under it
// are neither loaded nor shaped, and the screen shows the same pixels.

#include "platform/ui.h"
#include "window_rig.h"

namespace tg::rendertest {
namespace {

struct Cover {
  const char* name;
  float alpha;
  float inset;         // canvas units left open on every side
  const char* sprite;  // a picture may hold transparent pixels
  bool badge;          // a small picture drawn over the cover: the screen is not one colour
  bool hides;
};

class CoveredDraw : public WindowRig, public ::testing::WithParamInterface<Cover> {};

TEST_P(CoveredDraw, HiddenCommandsAreSkippedWithTheSamePixels) {
  const Cover& c = GetParam();
  openWindow();
  launchMenu("EN");
  detail::Engine& engine = session_->engine();
  const GameObject canvas = engine.findWithTag("MainCanvas");
  const GameObject cover = engine.create("Cover", canvas);
  engine.world().nodeOf(cover)->rect.emplace();
  cover.rect()->anchorMin = {0, 0};
  cover.rect()->anchorMax = {1, 1};
  cover.rect()->size = {-2 * c.inset, -2 * c.inset};
  auto* image = dynamic_cast<Image*>(engine.addComponent(cover, "Image"));
  ASSERT_TRUE(image);
  image->color = {0.2f, 0.4f, 0.6f, c.alpha};
  image->sprite = c.sprite;
  if (c.badge) {
    const GameObject badge = engine.create("Badge", canvas);
    engine.world().nodeOf(badge)->rect.emplace();
    auto* picture = dynamic_cast<Image*>(engine.addComponent(badge, "Image"));
    ASSERT_TRUE(picture);
    picture->sprite = "button";
    picture->color = {1, 1, 1, 1};
  }
  frames(3);
  int w = 0, h = 0;
  const auto before = drawnPixels(w, h);

  // A label under the cover changes: shaping and uploading it is wasted work when hidden.
  const render::RenderCounters counted = render::counters();
  for (Component* k : engine.world().components())
    if (auto* t = dynamic_cast<Text*>(k); t && t->text == "Routes") t->text = "Routes and trails";
  frames(1);
  EXPECT_EQ(render::counters().shaping == counted.shaping, c.hides);
  EXPECT_EQ(render::counters().uploads == counted.uploads, c.hides);
  if (!c.hides) return;
  EXPECT_EQ(drawnPixels(w, h), before);
  // The cover paints every pixel outside the badge in its colour.
  EXPECT_EQ(before[0], 51);
  EXPECT_EQ(before[(static_cast<std::size_t>(h / 4) * w + w / 2) * 4 + 2], 153);
}

INSTANTIATE_TEST_SUITE_P(Covers, CoveredDraw,
                         ::testing::Values(Cover{"Opaque", 1, 0, "", false, true},
                                           Cover{"OpaqueUnderABadge", 1, 0, "", true, true},
                                           Cover{"Translucent", 0.99f, 0, "", false, false},
                                           Cover{"Inset", 1, 10, "", false, false},
                                           Cover{"Picture", 1, 0, "button", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tg::rendertest
