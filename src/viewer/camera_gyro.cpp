/*
 * Turns the object by how far the phone has turned since the scene started: onStart stores an
 * offset, and onFrame applies it to each new attitude.
 */
#include "viewer/camera_gyro.h"

#include "platform/gyroscope.h"
#include "platform/rotation.h"

namespace tg {

Quat CameraGyro::attitude() const {
  const auto* gyro = context().services.find<Gyroscope>();
  return gyro ? gyro->attitude() : Quat::identity();
}

void CameraGyro::onCreate() {
  auto* gyro = context().services.find<Gyroscope>();
  if (gyro && gyro->supported()) gyro->setEnabled(true);
}

void CameraGyro::onStart() {
  // Chosen so that offset times the converted attitude gives back the starting rotation as long as
  // the phone has not moved.
  offset = gameObject().worldRotation() * inverse(GyroToScene(attitude()));
}

void CameraGyro::onFrame() {
  gameObject().setWorldRotation(offset * GyroToScene(attitude()));
}

}  // namespace tg
