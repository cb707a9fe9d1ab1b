#include "engine/input_state.h"

#include <algorithm>
#include <cmath>

namespace tg::detail {

void InputState::beginFrame() {
  back_ = false;
  mousePressed_ = false;
  mouseReleased_ = false;
  mouseMoved_ = {};
  pressDuration_ = 0;
  keyTurn_ = {};
  wheel_ = 0;
  pinch_ = 1;
  // A finger lifted last frame is gone; one still down stands still until it moves.
  touchActive_ = touchHeld_;
  if (touchHeld_) touch_.phase = TouchPhase::Stationary;
}

void InputState::apply(const InputEvent& e) {
  using T = InputEvent::Type;
  if (e.type == T::Back) {
    back_ = true;
    return;
  }
  if (e.type == T::Text || e.type == T::Turn) return;
  if (e.type == T::Wheel) {
    // The wheel turns under the mouse where it is; it presses nothing.
    wheel_ += e.amount;
    pointer_ = e.position;
    return;
  }
  if (e.type == T::Pinch) {
    if (e.amount > 0) pinch_ *= e.amount;
    return;
  }
  if (e.type == T::Key) {
    if (typing_) return;
    using K = InputEvent::Key;
    bool* held = e.key == K::Left    ? &left_
                 : e.key == K::Right ? &right_
                 : e.key == K::Up    ? &up_
                 : e.key == K::Down  ? &down_
                                     : nullptr;
    if (held) *held = e.down;
    return;
  }
  if (!e.touch && e.type == T::PointerMove) mouseMoved_ = mouseMoved_ + (e.position - pointer_);
  pointer_ = e.position;
  if (e.type == T::PointerDown) {
    pressedAt_ = e.position;
    pressedTime_ = e.time;
    dragged_ = false;
  } else if (const Vec2 d = e.position - pressedAt_; std::hypot(d.x, d.y) > kDragSlop) {
    dragged_ = dragged_ || mouseHeld_ || touchHeld_ || e.type == T::PointerUp;
  }
  if (e.type == T::PointerUp && (mouseHeld_ || touchHeld_))
    pressDuration_ = std::max(e.time - pressedTime_, 0.0);
  if (e.touch) {
    touch_.position = e.position;
    touch_.time = e.time;
    touchActive_ = true;
    switch (e.type) {
      case T::PointerDown:
        touch_.phase = TouchPhase::Began;
        touch_.startTime = e.time;
        touchHeld_ = true;
        break;
      case T::PointerMove:
        if (touch_.phase != TouchPhase::Began) touch_.phase = TouchPhase::Moved;
        break;
      case T::PointerUp:
        touch_.phase = TouchPhase::Ended;
        touchHeld_ = false;
        break;
      default:
        break;
    }
    return;
  }
  switch (e.type) {
    case T::PointerDown:
      mouseHeld_ = true;
      mousePressed_ = true;
      break;
    case T::PointerUp:
      mouseHeld_ = false;
      mouseReleased_ = true;
      break;
    default:
      break;
  }
}

void InputState::setTyping(bool typing) {
  typing_ = typing;
  if (typing) left_ = right_ = up_ = down_ = false;
}

float InputState::axis(std::string_view name) const {
  // A tenth of a pixel per unit keeps the drag speeds of the scenes (degrees per unit) gentle.
  if (name == "Mouse X") return mouseMoved_.x * 0.1f;
  if (name == "Mouse Y") return mouseMoved_.y * 0.1f;
  // Held keys give -1, 0 or 1; both of a pair held cancel out.
  if (name == "Horizontal") return (right_ ? 1.0f : 0.0f) - (left_ ? 1.0f : 0.0f);
  if (name == "Vertical") return (up_ ? 1.0f : 0.0f) - (down_ ? 1.0f : 0.0f);
  if (name == "Turn X") return keyTurn_.x;
  if (name == "Turn Y") return keyTurn_.y;
  return 0;
}

}  // namespace tg::detail
