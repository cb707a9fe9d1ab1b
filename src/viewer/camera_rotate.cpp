/*
 * Rebuilds the object's rotation from the gyroscope on each frame while gyroMode is on.
 * ApplyGyroRotation overwrites the rotation with the attitude turned into scene axes and records
 * its heading; ApplyCalibration then turns that result about the vertical axis, so the two must
 * run in this order. With gyroMode off the rotation is left alone.
 */
#include "viewer/camera_rotate.h"

#include "platform/gyroscope.h"
#include "platform/rotation.h"

namespace tg {

void CameraRotate::describe(TypeBuilder<CameraRotate>& t) {
  t.field("gyroMode", &CameraRotate::gyroMode)
      .field("calibra", &CameraRotate::calibra)
      .field("initialYAngle", &CameraRotate::initialYAngle)
      .field("calibrationYAngle", &CameraRotate::calibrationYAngle)
      .field("appliedGyroYAngle", &CameraRotate::appliedGyroYAngle)
      .field("SwithModeButton", &CameraRotate::SwithModeButton)
      .handler("SwithCameraRotateMode", &CameraRotate::SwithCameraRotateMode)
      .handler("CalibrateYAngle", &CameraRotate::CalibrateYAngle);
}

void CameraRotate::onStart() {
  initialYAngle = heading(gameObject().worldRotation());
  if (auto* gyro = context().services.find<Gyroscope>()) gyro->setEnabled(true);
}

void CameraRotate::onFrame() {
  if (!gyroMode) return;
  if (calibra) {
    calibra = false;
    calibrationYAngle = appliedGyroYAngle - initialYAngle;
  }
  ApplyGyroRotation();
  ApplyCalibration();
}

void CameraRotate::SwithCameraRotateMode() {
  gyroMode = !gyroMode;
  if (!SwithModeButton) return;
  if (auto* image = SwithModeButton.gameObject().get<Image>())
    image->color = gyroMode ? Color{0, 0, 1, 1} : Color{1, 1, 1, 1};
}

void CameraRotate::CalibrateYAngle() {
  // A recorded heading of 100 and a starting heading of 30 give 70; ApplyCalibration turns back by
  // 70, so the same attitude then faces 30 again.
  calibrationYAngle = appliedGyroYAngle - initialYAngle;
}

void CameraRotate::ApplyGyroRotation() {
  const auto* gyro = context().services.find<Gyroscope>();
  const Quat attitude = gyro ? gyro->attitude() : Quat::identity();
  const GameObject self = gameObject();
  self.setWorldRotation(attitude);
  // Multiplying on the right turns about the object's own axes, while the next step multiplies on
  // the left and turns about the scene's axes. Swapping the sides gives another rotation.
  self.setWorldRotation(self.worldRotation() * rotations::kTurnZ180);
  self.setWorldRotation(rotations::kEuler90_180_0 * self.worldRotation());
  // Taken before ApplyCalibration runs, so the recorded heading does not contain the correction
  // that is computed from it.
  appliedGyroYAngle = heading(self.worldRotation());
}

void CameraRotate::ApplyCalibration() {
  const GameObject self = gameObject();
  self.setWorldRotation(Quat::axisAngle({0, 1, 0}, -calibrationYAngle) * self.worldRotation());
}

}  // namespace tg
