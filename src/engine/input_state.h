#pragma once
// The input queue fed by a backend (window or script) and the per-frame state read by
// controllers. Both backends go through push(), so a script drives exactly what a hand does.

#include <vector>

#include "platform/input.h"

namespace tg::detail {

struct InputEvent {
  enum class Type { PointerDown, PointerMove, PointerUp, Back, Key, Wheel, Pinch };
  Type type = Type::PointerDown;
  Vec2 position;
  // A finger on a touch screen rather than the mouse.
  bool touch = false;
  // Key events: which key and whether it went down (else up).
  enum class Key { None, Left, Right, Up, Down };
  Key key = Key::None;
  bool down = false;
  // Wheel: notches (away from the user positive); Pinch: the fingers' distance now over before.
  float amount = 0;
};

class InputState final : public Input {
 public:
  InputState() { queue_.reserve(16); }
  void push(const InputEvent& e) { queue_.push_back(e); }
  bool hasQueued() const { return !queue_.empty(); }

  // Moves the queued events into this frame's state, handing each to the pointer path.
  template <class F>
  void deliver(F&& onEvent) {
    beginFrame();
    for (const InputEvent& e : queue_) {
      apply(e);
      onEvent(e);
    }
    queue_.clear();
  }

  bool backKeyReleased() const override { return back_; }
  int touchCount() const override { return touchActive_ ? 1 : 0; }
  Touch touch(int index) const override { return index == 0 ? touch_ : Touch{}; }
  bool mouseButtonHeld() const override { return mouseHeld_; }
  bool mouseButtonPressed() const override { return mousePressed_; }
  bool mouseButtonReleased() const override { return mouseReleased_; }
  Vec2 pointerPosition() const override { return pointer_; }
  float axis(std::string_view name) const override;
  float scrollWheel() const override { return wheel_; }
  float pinchScale() const override { return pinch_; }

 private:
  void beginFrame();
  void apply(const InputEvent& e);

  std::vector<InputEvent> queue_;
  bool back_ = false;
  bool touchActive_ = false;
  bool touchHeld_ = false;
  Touch touch_;
  bool mouseHeld_ = false;
  bool mousePressed_ = false;
  bool mouseReleased_ = false;
  Vec2 pointer_;
  Vec2 mouseMoved_;
  float wheel_ = 0;
  float pinch_ = 1;
  // The movement keys held (A/D, W/S in the window): "Horizontal" and "Vertical".
  bool left_ = false, right_ = false, up_ = false, down_ = false;
};

}  // namespace tg::detail
