#pragma once
// Rotation conventions of the system. A rotation is a unit quaternion (x, y, z, w); a * b applies
// b first, then a. Scene axes: x right, y up, z forward. Euler angles (x, y, z) in degrees stand
// for E(x, y, z) = Ry(y) * Rx(x) * Rz(z): about z first, then x, then y, all about fixed axes.

#include <algorithm>
#include <cmath>

#include "platform/math.h"

namespace tg {

namespace rotation_detail {
constexpr double kPi = 3.14159265358979323846;
inline double degrees(double radians) {
  return radians * 180.0 / kPi;
}
// Degrees folded into [0, 360); values that round up to 360 read as 0.
inline float wrap360(double deg) {
  double d = std::fmod(deg, 360.0);
  if (d < 0) d += 360.0;
  const float f = static_cast<float>(d);
  return f >= 360.0f ? 0.0f : f;
}
}  // namespace rotation_detail

// Fixed rotations used by the camera drives.
namespace rotations {
// Rz(180)
inline constexpr Quat kTurnZ180{0, 0, 1, 0};
// E(90, 180, 0)
inline constexpr Quat kEuler90_180_0{0, 0.70710678f, -0.70710678f, 0};
// E(90, 90, 0)
inline constexpr Quat kEuler90_90_0{0.5f, 0.5f, -0.5f, 0.5f};
}  // namespace rotations

inline Quat fromEuler(Vec3 e) {
  return Quat::euler(e.x, e.y, e.z);
}

inline float dot(Quat a, Quat b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// The rotation that undoes q (for a unit quaternion, its conjugate).
inline Quat inverse(Quat q) {
  const float n = dot(q, q);
  if (n <= 0) return Quat::identity();
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

// Euler angles (x, y, z) of q in the convention above, each in [0, 360). The tilt x lies in
// [0, 90] or [270, 360); at straight up or down the z angle is folded into y.
inline Vec3 eulerAngles(Quat q) {
  using namespace rotation_detail;
  const double n =
      std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
  if (n <= 0) return {};
  const double x = q.x / n, y = q.y / n, z = q.z / n, w = q.w / n;
  // Rows of the rotation matrix that the decomposition needs.
  const double m10 = 2 * (x * y + w * z), m11 = 1 - 2 * (x * x + z * z);
  const double m02 = 2 * (x * z + w * y), m12 = 2 * (y * z - w * x), m22 = 1 - 2 * (x * x + y * y);
  const double m00 = 1 - 2 * (y * y + z * z), m20 = 2 * (x * z - w * y);
  // Forward f = M * (0, 0, 1) = (cos x sin y, -sin x, cos x cos y).
  const double sx = std::clamp(-m12, -1.0, 1.0);
  const double ax = std::asin(sx);
  double ay = 0, az = 0;
  if (std::fabs(sx) < 0.9999999) {
    ay = std::atan2(m02, m22);
    // Right r = M * (1, 0, 0) has r.y = sin z cos x; up u = M * (0, 1, 0) has u.y = cos z cos x.
    az = std::atan2(m10, m11);
  } else {
    // Gimbal lock: take z as 0 and read y from the right vector (cos y, 0, -sin y).
    ay = std::atan2(-m20, m00);
  }
  return {wrap360(degrees(ax)), wrap360(degrees(ay)), wrap360(degrees(az))};
}

// The heading of a rotation: its y Euler angle, in [0, 360).
inline float heading(Quat q) {
  return eulerAngles(q).y;
}

// The rotation whose forward axis points along dir, with no roll; identity for a zero vector.
inline Quat lookRotation(Vec3 dir) {
  using namespace rotation_detail;
  const double len =
      std::sqrt(double(dir.x) * dir.x + double(dir.y) * dir.y + double(dir.z) * dir.z);
  if (len <= 0) return Quat::identity();
  const double tilt = degrees(std::asin(std::clamp(-dir.y / len, -1.0, 1.0)));
  const double turn = degrees(std::atan2(dir.x, dir.z));
  return Quat::euler(static_cast<float>(tilt), static_cast<float>(turn), 0);
}

// Same rotation within eps per component (q and -q are the same rotation).
inline bool sameRotation(Quat a, Quat b, float eps) {
  auto close = [eps](Quat p, Quat r) {
    return std::fabs(p.x - r.x) <= eps && std::fabs(p.y - r.y) <= eps &&
           std::fabs(p.z - r.z) <= eps && std::fabs(p.w - r.w) <= eps;
  };
  return close(a, b) || close(a, Quat{-b.x, -b.y, -b.z, -b.w});
}

}  // namespace tg
