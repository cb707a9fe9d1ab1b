#pragma once
// Turns the camera it sits on with a finger drag (dragDegreesH per screen width, dragDegreesV
// per screen height) or, without touches, a held mouse button or the turn keys. A press that
// begins on a control never turns the view. Mouse and touch keep separate angles.

#include "platform/reflect.h"

namespace tg {

class CameraTouchRotate : public Component {
 public:
  static constexpr std::string_view kTypeName = "CameraTouchRotate";
  static void describe(TypeBuilder<CameraTouchRotate>& t);

  float speedH = 2;
  float speedV = 2;
  // Degrees a drag across the whole screen turns (heading) and tilts the view. A scene that
  // wants the picture to follow the finger gives them the opposite signs.
  float dragDegreesH = 180;
  float dragDegreesV = -90;
  float yaw = 0;
  float pitch = 0;
  Vec3 firstpoint;
  Vec3 secondpoint;
  float xAngle = 0;
  float yAngle = 0;
  float xAngTemp = 0;
  float yAngTemp = 0;
  bool isBeginTouch = false;
  bool isDisableRotate = false;

  void onFrame() override;
  bool IsPointerOverUIObject() const;
  void ResetPostion();

 private:
  void beginTouch(Vec2 at);
};

}  // namespace tg
