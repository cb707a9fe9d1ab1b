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
  const double n = std::sqrt(x * x + y * y + z * z + w * w);
  return Quat{static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n),
              static_cast<float>(w / n)};
}

}  // namespace tg::detail
