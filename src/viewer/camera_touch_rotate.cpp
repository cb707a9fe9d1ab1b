/*
 * Turns the view through two input paths that onFrame picks between. A finger drag computes its
 * angles afresh from the point and angles saved at the press, while mouse and keys add steps to
 * yaw and pitch. Both paths write the whole world rotation, so the one used last decides the view.
 * A press on a control sets a lock that holds until release.
 */
#include "viewer/camera_touch_rotate.h"

#include "platform/input.h"
#include "platform/rotation.h"
#include "platform/screen.h"
#include "platform/ui_raycast.h"

namespace tg {

void CameraTouchRotate::describe(TypeBuilder<CameraTouchRotate>& t) {
  t.field("speedH", &CameraTouchRotate::speedH)
      .field("speedV", &CameraTouchRotate::speedV)
      .field("dragDegreesH", &CameraTouchRotate::dragDegreesH)
      .field("dragDegreesV", &CameraTouchRotate::dragDegreesV)
      .field("yaw", &CameraTouchRotate::yaw)
      .field("pitch", &CameraTouchRotate::pitch)
      .field("firstpoint", &CameraTouchRotate::firstpoint)
      .field("secondpoint", &CameraTouchRotate::secondpoint)
      .field("xAngle", &CameraTouchRotate::xAngle)
      .field("yAngle", &CameraTouchRotate::yAngle)
      .field("xAngTemp", &CameraTouchRotate::xAngTemp)
      .field("yAngTemp", &CameraTouchRotate::yAngTemp)
      .field("isBeginTouch", &CameraTouchRotate::isBeginTouch)
      .field("isDisableRotate", &CameraTouchRotate::isDisableRotate)
      .handler("ResetPostion", &CameraTouchRotate::ResetPostion);
}

bool CameraTouchRotate::IsPointerOverUIObject() const {
  const Input& input = context().input;
  const Vec2 at = input.touchCount() > 0 ? input.touch(0).position : input.pointerPosition();
  const auto* raycast = context().services.find<UiRaycast>();
  // Without a raycast service nothing counts as a control, so drags still turn the view.
  return raycast != nullptr && raycast->overUi(at);
}

void CameraTouchRotate::beginTouch(Vec2 at) {
  firstpoint = {at.x, at.y, 0};
  xAngTemp = xAngle;
  yAngTemp = yAngle;
  isBeginTouch = true;
}

void CameraTouchRotate::onFrame() {
  const Input& input = context().input;
  const bool touching = input.touchCount() > 0;
  const TouchPhase phase = touching ? input.touch(0).phase : TouchPhase::Canceled;
  const bool pressed = input.mouseButtonPressed() || (touching && phase == TouchPhase::Began);
  const bool released = input.mouseButtonReleased() ||
                        (touching && (phase == TouchPhase::Ended || phase == TouchPhase::Canceled));

  if (pressed && IsPointerOverUIObject()) {
    isDisableRotate = true;
    return;
  }
  if (released) {
    // A release lifts the lock but does not return; an ended touch away from the controls is
    // stopped by the phase check below.
    isDisableRotate = false;
  } else if (isDisableRotate) {
    return;
  }

  if (touching && !IsPointerOverUIObject()) {
    const Touch touch = input.touch(0);
    // From where the finger came down: on a slow frame it may have moved on in the same frame.
    if (touch.phase == TouchPhase::Began) beginTouch(input.pressPosition());
    // A resting or ended finger leaves the rotation alone and does not fall through to the mouse
    // path.
    if (touch.phase != TouchPhase::Moved && touch.phase != TouchPhase::Began) return;
    if (!isBeginTouch) beginTouch(input.pressPosition());
    secondpoint = {touch.position.x, touch.position.y, 0};
    const auto& screen = context().screen;
    // With the default 180 degrees, a 270-pixel move on a screen 1080 pixels wide adds 270 * 180 /
    // 1080 = 45 degrees to the heading held at the press.
    xAngle = xAngTemp +
             (secondpoint.x - firstpoint.x) * dragDegreesH / static_cast<float>(screen.width());
    yAngle = yAngTemp +
             (secondpoint.y - firstpoint.y) * dragDegreesV / static_cast<float>(screen.height());
    gameObject().setWorldRotation(Quat::euler(yAngle, xAngle, 0));
    return;
  }

  // The turn keys turn the view as a mouse drag does, right turning it right and up tilting
  // it up whatever the drag's sign.
  const float keyYaw = input.axis("Turn X");
  const float keyPitch = input.axis("Turn Y");
  const bool dragging = input.mouseButtonHeld() && !IsPointerOverUIObject();
  // An idle frame must stop here: going on would write yaw and pitch over the view a finger drag
  // left.
  if (!dragging && keyYaw == 0 && keyPitch == 0) return;
  if (dragging) {
    yaw += speedH * input.axis("Mouse X");
    pitch -= speedV * input.axis("Mouse Y");
  }
  yaw += keyYaw;
  pitch -= keyPitch;
  gameObject().setWorldRotation(Quat::euler(pitch, yaw, 0));
}

void CameraTouchRotate::ResetPostion() {
  // Both sets of angles go to zero together, so the next drag, by finger or mouse, starts from the
  // reset view.
  yaw = pitch = xAngle = yAngle = xAngTemp = yAngTemp = 0;
  firstpoint = secondpoint = {};
  gameObject().setWorldRotation(Quat::identity());
}

}  // namespace tg
