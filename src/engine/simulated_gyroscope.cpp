#include "engine/simulated_gyroscope.h"

namespace tg::detail {

void SimulatedGyroscope::setEnabled(bool enabled) {
  if (enabled == enabled_ || !supported_) return;
  enabled_ = enabled;
  trace_.record(enabled ? "gyroscope on" : "gyroscope off");
}

Quat SimulatedGyroscope::attitude() const {
  return supported_ && enabled_ ? attitude_ : Quat::identity();
}

}  // namespace tg::detail
