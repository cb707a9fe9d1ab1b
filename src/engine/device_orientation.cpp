#include "engine/device_orientation.h"

#include <cmath>

namespace tg::detail {

std::optional<Quat> attitudeFromDeviceOrientation(DeviceOrientation o) {
  if (!std::isfinite(o.beta) || !std::isfinite(o.gamma)) return std::nullopt;
  const double alpha = std::isfinite(o.alpha) ? o.alpha : 0.0;
  // Half angles in radians; the product is worked out in double so that angles near the
  // poles keep their precision before the result is narrowed.
  constexpr double kHalf = 3.14159265358979323846 / 360.0;
  const double cz = std::cos(alpha * kHalf), sz = std::sin(alpha * kHalf);
  const double cx = std::cos(o.beta * kHalf), sx = std::sin(o.beta * kHalf);
  const double cy = std::cos(o.gamma * kHalf), sy = std::sin(o.gamma * kHalf);
  const double x = sx * cy * cz - cx * sy * sz;
  const double y = cx * sy * cz + sx * cy * sz;
  const double z = cx * cy * sz + sx * sy * cz;
  const double w = cx * cy * cz - sx * sy * sz;
  // The screen's frame is the device's turned about its z axis by the screen's angle.
  const double screen = std::isfinite(o.screenAngle) ? o.screenAngle : 0.0;
  const double cs = std::cos(-screen * kHalf), ss = std::sin(-screen * kHalf);
  const double sx2 = x * cs + y * ss;
  const double sy2 = y * cs - x * ss;
  const double sz2 = z * cs + w * ss;
  const double sw2 = w * cs - z * ss;
  const double n = std::sqrt(sx2 * sx2 + sy2 * sy2 + sz2 * sz2 + sw2 * sw2);
  return Quat{static_cast<float>(sx2 / n), static_cast<float>(sy2 / n), static_cast<float>(sz2 / n),
              static_cast<float>(sw2 / n)};
}

}  // namespace tg::detail
