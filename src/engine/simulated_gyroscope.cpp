#include "engine/simulated_gyroscope.h"

#include "platform/rotation.h"

namespace tg::detail {

void SimulatedGyroscope::setEnabled(bool enabled) {
  if (enabled == enabled_ || !supported_) return;
  enabled_ = enabled;
  trace_.record(enabled ? "gyroscope on" : "gyroscope off");
}

Quat SimulatedGyroscope::attitude() const {
  return supported_ && enabled_ ? attitude_ : Quat::identity();
}

// The sensor's reference frame has z up; the view is E(90, 180, 0) * A * Rz(180).
Quat SimulatedGyroscope::viewOf(Quat a) {
  return (rotations::kEuler90_180_0 * a * rotations::kTurnZ180).normalized();
}

Quat SimulatedGyroscope::attitudeFor(Quat view) {
  return (inverse(rotations::kEuler90_180_0) * view * inverse(rotations::kTurnZ180)).normalized();
}

Quat SimulatedGyroscope::levelAttitude() {
  return attitudeFor(Quat::identity());
}

void SimulatedGyroscope::turn(float yawDegrees, float pitchDegrees) {
  if (!supported_) return;
  // A turn to the right about the scene's vertical is a turn about the sensor's z axis the
  // other way; looking up is a tilt about the phone's own x axis.
  Quat a = Quat::axisAngle({0, 0, 1}, -yawDegrees) * attitude_;
  a = a * Quat::axisAngle({1, 0, 0}, pitchDegrees);
  attitude_ = a.normalized();
}

}  // namespace tg::detail
