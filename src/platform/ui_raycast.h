#pragma once
// The user-interface raycast: whether a screen point is over a control that takes the pointer.
// Found through context().services.find<UiRaycast>().

#include "platform/game_object.h"
#include "platform/math.h"
#include "platform/services.h"

namespace tg {

class UiRaycast {
 public:
  virtual ~UiRaycast() = default;
  // p in pixels, origin lower-left, y up.
  virtual bool overUi(Vec2 p) const = 0;
  // The topmost element under p that takes the pointer; empty over none.
  virtual GameObject objectAt(Vec2 p) const = 0;
};

}  // namespace tg
