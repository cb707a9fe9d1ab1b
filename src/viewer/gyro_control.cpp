/*
 * Puts the object under a new parent with a fixed turn and writes the attitude into its local
 * rotation on each frame. Without a supported gyroscope the parent is still made, but nothing
 * turns.
 */
#include "viewer/gyro_control.h"

#include "platform/rotation.h"
#include "platform/scenes.h"

namespace tg {

void GyroControl::onStart() {
  const GameObject self = gameObject();
  cameraCon = context().scenes.create("Camera Con", {});
  cameraCon.setWorldPosition(self.worldPosition());
  self.setParent(cameraCon, true);
  // Must follow the creation of the parent, which EnableGyro turns.
  gyroEnable = EnableGyro();
}

bool GyroControl::EnableGyro() {
  auto* found = context().services.find<Gyroscope>();
  if (found == nullptr || !found->supported()) return false;
  gyro = found;
  gyro->setEnabled(true);
  cameraCon.setWorldRotation(rotations::kEuler90_90_0);
  rot = rotations::kTurnZ180;
  return true;
}

void GyroControl::onFrame() {
  if (!gyroEnable || gyro == nullptr) return;
  gameObject().setLocalRotation(gyro->attitude() * rot);
}

}  // namespace tg
