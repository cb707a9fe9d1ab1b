#pragma once
// Input as seen by controllers during a frame. Everything "this frame" refers to the events
// delivered in the input phase of the current frame.

#include <string_view>

#include "platform/math.h"

namespace tg {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// How far, in screen pixels, a press may move and still be a click or a tap rather than a drag.
inline constexpr float kDragSlop = 12;

struct Touch {
  Vec2 position;  // pixels, origin at the lower-left corner, y up
  TouchPhase phase = TouchPhase::Began;
  // When the touch began and when its latest event came, in seconds on the input events' own
  // clock (the window system's or the browser's event times, the runner's virtual time), so a
  // touch lasts as long as the finger stayed down however slowly the frames that saw it ran.
  double startTime = 0;
  double time = 0;
};

class Input {
 public:
  virtual ~Input() = default;
  virtual bool backKeyReleased() const = 0;
  virtual int touchCount() const = 0;
  virtual Touch touch(int index) const = 0;
  virtual bool mouseButtonHeld() const = 0;
  virtual bool mouseButtonPressed() const = 0;
  virtual bool mouseButtonReleased() const = 0;
  virtual Vec2 pointerPosition() const = 0;
  // "Mouse X" and "Mouse Y": mouse movement in this frame, a tenth of a pixel per unit (y up);
  // "Horizontal" and "Vertical": -1, 0 or 1 from the movement keys held (D/A east-west, W/S
  // north-south on a keyboard); "Turn X" and "Turn Y": degrees the turn keys (the arrows)
  // turned this frame, right and up positive; 0 for other names.
  virtual float axis(std::string_view name) const {
    (void)name;
    return 0;
  }
  // The pointer held or released now moved further than kDragSlop from where it was pressed:
  // the press is a drag (a pan, a scroll), not a click.
  virtual bool pointerDragged() const { return false; }
  // The press held or released now began over a shown control of a screen canvas (a button,
  // an input field, a panel): that press is the interface's alone, the 3D view under it takes
  // no tap or pan from it. Decided when the press came, as the screen then stood.
  virtual bool pressOnInterface() const { return false; }
  // Where the press held or released now began (pixels, as positions): a drag whose press and
  // first moves come in one frame still starts there.
  virtual Vec2 pressPosition() const { return pointerPosition(); }
  // How long the press released this frame lasted, by its events' own times (seconds, as the
  // touches' times); 0 in a frame without a release.
  virtual double pressDuration() const { return 0; }
  // Mouse wheel notches turned this frame, away from the user positive.
  virtual float scrollWheel() const { return 0; }
  // How much a two-finger pinch spread this frame: the fingers' distance now over before
  // (1: no pinch).
  virtual float pinchScale() const { return 1; }
};

}  // namespace tg
