#pragma once
// The viewer's gyroscope drive: while gyroMode is on, the object it sits on follows the phone's
// attitude, turned into scene axes and corrected in heading once, the first time it runs.

#include "platform/reflect.h"
#include "platform/ui.h"

namespace tg {

class CameraRotate : public Component {
 public:
  static constexpr std::string_view kTypeName = "CameraRotate";
  static void describe(TypeBuilder<CameraRotate>& t);

  bool gyroMode = false;
  bool calibra = true;
  float initialYAngle = 0;
  float calibrationYAngle = 0;
  float appliedGyroYAngle = 0;
  Ref<Button> SwithModeButton;

  void onStart() override;
  void onFrame() override;
  void SwithCameraRotateMode();
  void CalibrateYAngle();
  void ApplyGyroRotation();
  void ApplyCalibration();
};

}  // namespace tg
