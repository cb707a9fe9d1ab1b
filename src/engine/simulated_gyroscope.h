#pragma once
// A gyroscope for machines without a sensor: the attitude is whatever the backend sets (the
// runner's attitude command, the window's arrow keys). Switched off, the device has none.

#include "platform/gyroscope.h"
#include "platform/log.h"

namespace tg::detail {

class SimulatedGyroscope final : public Gyroscope {
 public:
  SimulatedGyroscope(Trace& trace, bool supported) : trace_(trace), supported_(supported) {}
  bool supported() const override { return supported_; }
  void setEnabled(bool enabled) override;
  bool enabled() const override { return enabled_; }
  // The identity unless there is a sensor and it is switched on, as on a phone.
  Quat attitude() const override;

  // Normalised; a zero quaternion reads as the identity.
  void setAttitude(Quat q) { attitude_ = q.normalized(); }
  void setSupported(bool supported) { supported_ = supported; }

 private:
  Trace& trace_;
  bool supported_;
  bool enabled_ = false;
  Quat attitude_;
};

}  // namespace tg::detail
