/*
 * Turns scroll values between 0 and 1 into content positions, and wheel and pointer input back
 * into such values. wheel() and move() change only the values; the content itself follows at the
 * next layout(). press() climbs from the object under the pointer to find the view or bar that
 * later move() calls drive. Where a view has a scroll bar, the bar's value counts, otherwise the
 * view's own position.
 */
#include "engine/scroll_views.h"

#include <algorithm>
#include <cmath>

namespace tg::detail {

void ScrollViews::refresh() {
  // The component scan with its casts runs again only after the world's component version has
  // changed.
  if (version_ == world_.componentsVersion()) return;
  version_ = world_.componentsVersion();
  views_.clear();
  for (Component* c : world_.components())
    if (auto* v = dynamic_cast<ScrollView*>(c)) views_.push_back(v);
}

float ScrollViews::get(const ScrollView& v, bool vertical) {
  if (vertical) return v.verticalScrollbar ? v.verticalScrollbar->value() : v.verticalPosition;
  return v.horizontalScrollbar ? v.horizontalScrollbar->value() : v.horizontalPosition;
}

// Writes the view's own position along with the bar, and stops at 0 or 1 when input goes past an
// end.
void ScrollViews::set(ScrollView& v, bool vertical, float value) {
  value = std::clamp(value, 0.0f, 1.0f);
  if (vertical) {
    if (v.verticalScrollbar) v.verticalScrollbar->setValue(value);
    v.verticalPosition = value;
  } else {
    if (v.horizontalScrollbar) v.horizontalScrollbar->setValue(value);
    v.horizontalPosition = value;
  }
}

Vec2 ScrollViews::range(const ScrollView& v) const {
  const auto viewport = layout_.screenRect(v.gameObject());
  const auto content = layout_.screenRect(v.content);
  // A zero range makes callers treat the axis as having nothing to scroll.
  if (!viewport || !content) return {};
  return {std::max(0.0f, content->size().x - viewport->size().x),
          std::max(0.0f, content->size().y - viewport->size().y)};
}

void ScrollViews::layout() {
  refresh();
  scrolling_.clear();
  for (ScrollView* v : views_) {
    if (!v->gameObject().activeInHierarchy()) continue;
    RectTransform* content = v->content.rect();
    if (!content) continue;
    const Vec2 r = range(*v);
    // Half a pixel of range is rounding, not something to scroll to.
    if (v->vertical && r.y > 0.5f && v->verticalScrollbar)
      scrolling_.push_back(v->verticalScrollbar.get());
    if (v->horizontal && r.x > 0.5f && v->horizontalScrollbar)
      scrolling_.push_back(v->horizontalScrollbar.get());
    // The range is in pixels; positions are in canvas units.
    const float ppu = layout_.pixelsPerUnit(v->content);
    const float unit = ppu > 0 ? 1 / ppu : 1.0f;
    // With a range of 400 px and 2 pixels per unit, a value of 1 gives y = 0 (the top), and 0.25
    // gives 0.75 * 400 / 2 = 150 units.
    if (v->vertical) content->anchoredPosition.y = (1 - get(*v, true)) * r.y * unit;
    if (v->horizontal) content->anchoredPosition.x = -get(*v, false) * r.x * unit;
  }
}

bool ScrollViews::scrolls(const ScrollBar& bar) const {
  return std::find(scrolling_.begin(), scrolling_.end(), &bar) != scrolling_.end();
}

void ScrollViews::wheel(Vec2 p, float notches) {
  refresh();
  for (const Node* n = world_.nodeOf(layout_.hitTest(p)); n; n = n->parent) {
    for (Component* c : n->components) {
      auto* view = dynamic_cast<ScrollView*>(c);
      if (!view) continue;
      const Vec2 r = range(*view);
      // Vertical views count 1 at the top; horizontal ones 0 at the start.
      if (view->vertical && r.y > 0) {
        set(*view, true, get(*view, true) + notches * kWheelStep / r.y);
      } else if (view->horizontal && r.x > 0) {
        set(*view, false, get(*view, false) - notches * kWheelStep / r.x);
      }
      // The first view met on the way up ends the search even if it cannot scroll, so a view
      // around it stays still.
      return;
    }
  }
}

void ScrollViews::press(Vec2 p) {
  drag_ = {};
  refresh();
  // The topmost view or bar under the pointer takes the drag.
  const Node* hit = world_.nodeOf(layout_.hitTest(p));
  for (const Node* n = hit; n; n = n->parent) {
    for (Component* c : n->components) {
      if (auto* bar = dynamic_cast<ScrollBar*>(c)) {
        drag_.bar = Ref<ScrollBar>(bar);
        drag_.start = p;
        return;
      }
      if (auto* view = dynamic_cast<ScrollView*>(c)) {
        drag_.view = Ref<ScrollView>(view);
        drag_.start = p;
        // move() works from these values and the whole distance since the press, so rounding does
        // not build up over many small moves.
        drag_.startX = get(*view, false);
        drag_.startY = get(*view, true);
        return;
      }
    }
  }
}

bool ScrollViews::move(Vec2 p) {
  if (ScrollBar* bar = drag_.bar.get()) {
    if (auto r = layout_.screenRect(bar->gameObject())) {
      const Vec2 size = r->size();
      // The value is the pointer's place along the bar: 30 px from the min edge of a 120 px bar
      // gives 0.25. A bar without size gives 0 instead of a division by zero.
      const float f = bar->vertical ? (size.y > 0 ? (p.y - r->min.y) / size.y : 0)
                                    : (size.x > 0 ? (p.x - r->min.x) / size.x : 0);
      bar->setValue(f);
    }
    // A bar has no threshold; its first move already counts as a drag.
    drag_.dragging = true;
    return true;
  }
  ScrollView* view = drag_.view.get();
  if (!view) return false;
  const Vec2 d = p - drag_.start;
  // Once past the threshold the press stays a drag, even if the pointer returns to its start.
  if (!drag_.dragging && std::hypot(d.x, d.y) < kDragThreshold) return false;
  drag_.dragging = true;
  // Dividing by the range keeps the content under the pointer: 100 px over a range of 400 px
  // changes the value by 0.25.
  const Vec2 r = range(*view);
  // Moving the finger up lifts the content and shows what lies below: towards 0.
  if (view->vertical && r.y > 0) set(*view, true, drag_.startY - d.y / r.y);
  if (view->horizontal && r.x > 0) set(*view, false, drag_.startX - d.x / r.x);
  return true;
}

}  // namespace tg::detail
