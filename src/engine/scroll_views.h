#pragma once
// Scroll views: their content follows the scroll bars every frame, and a drag on a view or on
// a scroll bar moves them, as does the mouse wheel over a view. A drag that goes further than
// a small threshold is no click.

#include <cstdint>
#include <vector>

#include "engine/ui_layout.h"
#include "engine/world.h"
#include "platform/input.h"

namespace tg::detail {

class ScrollViews {
 public:
  ScrollViews(const World& world, const UiLayout& layout) : world_(world), layout_(layout) {}

  // Places every shown view's content from its scroll values.
  void layout();
  // Pointer events; move() returns true once the press has become a drag.
  void press(Vec2 p);
  bool move(Vec2 p);
  void release() { drag_ = {}; }
  // The mouse wheel at p turns by notches (positive: away from the user, towards the top or
  // the start of the view under the pointer).
  void wheel(Vec2 p, float notches);
  // Whether the bar belongs to a shown view whose content is larger than the view along the
  // bar's direction, as of the last layout(); a bar with nothing to scroll is not drawn.
  bool scrolls(const ScrollBar& bar) const;

  // Pixels a press may travel before it is a drag rather than a click.
  static constexpr float kDragThreshold = kDragSlop;
  // Pixels one wheel notch moves the content.
  static constexpr float kWheelStep = 120;

 private:
  struct Drag {
    Ref<ScrollView> view;
    Ref<ScrollBar> bar;
    Vec2 start;
    float startX = 0;
    float startY = 0;
    bool dragging = false;
  };
  void refresh();
  // How far the content can move, in pixels, along x and y.
  Vec2 range(const ScrollView& v) const;
  static float get(const ScrollView& v, bool vertical);
  static void set(ScrollView& v, bool vertical, float value);

  const World& world_;
  const UiLayout& layout_;
  std::vector<ScrollView*> views_;
  std::vector<const ScrollBar*> scrolling_;
  std::uint64_t version_ = ~std::uint64_t{0};
  Drag drag_;
};

}  // namespace tg::detail
