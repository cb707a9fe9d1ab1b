#pragma once
// The input queue fed by a backend (window or script) and the per-frame state read by
// controllers. Both backends go through push(), so a script drives exactly what a hand does.

#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"

namespace tg::detail {

struct InputEvent {
  // Back is a phone's back key. Key is a key of a keyboard, Text the text it typed (through
  // the system's input method). Turn turns the simulated phone by position.x degrees to the
  // right and position.y degrees up (a right-button drag in the window). Wheel turns the mouse
  // wheel over position; Pinch moves two fingers apart or together.
  enum class Type { PointerDown, PointerMove, PointerUp, Back, Key, Text, Turn, Wheel, Pinch };
  Type type = Type::PointerDown;
  Vec2 position;
  // A finger on a touch screen rather than the mouse.
  bool touch = false;
  // Key events: which key and whether it went down (else up). Left, Right, Up and Down are
  // the movement keys (A, D, W, S by position); the Turn keys are the arrows.
  enum class Key {
    None,
    Left,
    Right,
    Up,
    Down,
    TurnLeft,
    TurnRight,
    TurnUp,
    TurnDown,
    Escape,
    Backspace,
    Enter
  };
  Key key = Key::None;
  bool down = false;
  std::string text = {};

  static InputEvent keyEvent(Key key, bool down) {
    InputEvent e{Type::Key, {}, false};
    e.key = key;
    e.down = down;
    return e;
  }
  static InputEvent textEvent(std::string typed) {
    InputEvent e{Type::Text, {}, false};
    e.text = std::move(typed);
    return e;
  }
  // Wheel: notches (away from the user positive); Pinch: the fingers' distance now over before.
  float amount = 0;
  // When it happened, in seconds on the backend's input clock (the window system's event
  // times, the browser's); below 0: not stamped, the frame that delivers it stands in (the
  // runner's virtual time).
  double time = -1;
};

class InputState final : public Input {
 public:
  InputState() { queue_.reserve(16); }
  void push(const InputEvent& e) { queue_.push_back(e); }
  bool hasQueued() const { return !queue_.empty(); }

  // Moves the queued events into this frame's state, handing each to the pointer path; `now`
  // is the frame's time, which events without a time of their own take.
  template <class F>
  void deliver(double now, F&& onEvent) {
    beginFrame();
    for (InputEvent& e : queue_) {
      if (e.time < 0) e.time = now;
      apply(e);
      onEvent(std::as_const(e));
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
  bool pointerDragged() const override { return dragged_; }
  bool pressOnInterface() const override { return pressOnInterface_; }
  double pressDuration() const override { return pressDuration_; }
  Vec2 pressPosition() const override { return pressedAt_; }
  // The pointer path's verdict on the press just delivered: it landed on a control.
  void setPressOnInterface(bool on) { pressOnInterface_ = on; }
  float axis(std::string_view name) const override;
  float scrollWheel() const override { return wheel_; }
  float pinchScale() const override { return pinch_; }

  // The back key counts as released this frame (a key that the runtime read as the back key).
  void pressBack() { back_ = true; }
  // The turn keys turned the simulated phone by these degrees this frame ("Turn X", "Turn Y").
  void addKeyTurn(float yaw, float pitch) { keyTurn_ = keyTurn_ + Vec2{yaw, pitch}; }
  // While typing into a field the movement keys type letters and walk nobody.
  void setTyping(bool typing);
  bool typing() const { return typing_; }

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
  Vec2 keyTurn_;
  float wheel_ = 0;
  float pinch_ = 1;
  // The movement keys held (A/D, W/S in the window): "Horizontal" and "Vertical".
  bool left_ = false, right_ = false, up_ = false, down_ = false;
  bool typing_ = false;
  // Where the pointer was pressed, and whether it has since moved beyond the slop.
  Vec2 pressedAt_;
  bool dragged_ = false;
  bool pressOnInterface_ = false;
  double pressedTime_ = 0;
  double pressDuration_ = 0;
};

}  // namespace tg::detail
