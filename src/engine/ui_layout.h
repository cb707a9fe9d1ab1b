#pragma once
// Rectangle layout of user-interface trees and the pointer path: a press and release at a
// screen point reach the topmost shown element under it, so an overlay blocks what is beneath.

#include <optional>

#include "engine/world.h"
#include "platform/screen.h"
#include "platform/ui.h"

namespace tg::detail {

struct ScreenRect {
  Vec2 min;
  Vec2 max;
  bool contains(Vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
  Vec2 centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
  Vec2 size() const { return max - min; }
};

class UiLayout {
 public:
  UiLayout(const World& world, const Screen& screen) : world_(world), screen_(screen) {}

  // Canvas units to pixels for a canvas at the current screen size.
  float scale(const Canvas& canvas) const;
  // Pixels per canvas unit for an object on a canvas (1 outside any canvas).
  float pixelsPerUnit(GameObject object) const;
  // The object's rectangle in pixels (origin lower-left, y up); none outside a canvas.
  std::optional<ScreenRect> screenRect(GameObject object) const;
  // The topmost shown element that takes the pointer at p.
  GameObject hitTest(Vec2 p) const;
  // The button that element belongs to; null when it belongs to none or it is not
  // interactable (the press is then swallowed).
  Button* buttonAt(Vec2 p) const;
  const Screen& screen() const { return screen_; }

 private:
  const World& world_;
  const Screen& screen_;
};

// The object's canvas, if it carries one.
const Canvas* canvasOf(const Node* n);
// Whether the object has an element that takes the pointer (an image, or a text that asks to).
bool takesPointer(const Node* n);

// Rectangle of a child inside its parent's rectangle (canvas units).
ScreenRect layoutChild(const ScreenRect& parent, const RectTransform& rect);
// The same for a child object, with its aspect-ratio fitter; a child without a rectangle
// fills its parent.
ScreenRect childRect(const ScreenRect& parent, const Node* child);
// The content of the scroll view on n: drawn and hit only inside n's rectangle. Empty when n
// carries no view.
GameObject clippedContent(const Node* n);

}  // namespace tg::detail
