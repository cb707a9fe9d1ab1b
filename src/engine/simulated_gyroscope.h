#pragma once
// A gyroscope for machines without a sensor: the attitude is whatever the backend sets (the
// runner's attitude command) or turns (the window's arrow keys and right-drag, through the
// input state). Switched off, the device has none.

#include "platform/gyroscope.h"
#include "platform/log.h"

namespace tg::detail {

class SimulatedGyroscope final : public Gyroscope {
 public:
  SimulatedGyroscope(Trace& trace, bool supported)
      : trace_(trace), supported_(supported), attitude_(levelAttitude()) {}
  bool supported() const override { return supported_; }
  void setEnabled(bool enabled) override;
  bool enabled() const override { return enabled_; }
  // The identity unless there is a sensor and it is switched on, as on a phone.
  Quat attitude() const override;

  // Normalised; a zero quaternion reads as the identity.
  void setAttitude(Quat q) { attitude_ = q.normalized(); }
  void setSupported(bool supported) { supported_ = supported; }

  // Turns the simulated phone so the view the camera drives turns right by yaw degrees about
  // the vertical and up by pitch degrees, never rolling the horizon.
  void turn(float yawDegrees, float pitchDegrees);

  // The attitude of a phone held upright, looking at the horizon at heading 0: the one a
  // launch starts with, so switching to gyro mode keeps the view level.
  static Quat levelAttitude();
  // The camera rotation an attitude gives (the viewer drive's fixed conversion): the identity
  // for the level attitude. And back.
  static Quat viewOf(Quat attitude);
  static Quat attitudeFor(Quat view);

 private:
  Trace& trace_;
  bool supported_;
  bool enabled_ = false;
  Quat attitude_;
};

}  // namespace tg::detail
