#pragma once
// A browser's device orientation (the alpha, beta and gamma angles of a `deviceorientation`
// event) as the attitude a phone's gyroscope reports: the rotation from the device's frame
// (x to the right of the screen, y to its top, z out of it) to the earth's (x east, y north,
// z up), the frame the simulated gyroscope and the camera drives read.

#include <optional>

#include "platform/math.h"

namespace tg::detail {

// Degrees as the event gives them; NaN stands for an angle the browser left null.
struct DeviceOrientation {
  double alpha = 0;  // about z, [0, 360)
  double beta = 0;   // about the turned x, [-180, 180)
  double gamma = 0;  // about the twice-turned y, [-90, 90)
  // How far the screen's picture is turned from the device's natural (portrait) upright,
  // counter-clockwise: the page's screen.orientation.angle (90 in landscape-primary).
  double screenAngle = 0;
};

// The attitude of the screen as the visitor sees it: Rz(alpha) * Rx(beta) * Ry(gamma) *
// Rz(-screenAngle), normalised, so that a phone held sideways at the horizon in landscape
// reads as one held upright in portrait (the camera drives know only the screen's frame).
// Without beta or gamma there is no reading (desktop browsers send one such event); without
// alpha (no compass) the heading counts from 0.
std::optional<Quat> attitudeFromDeviceOrientation(DeviceOrientation o);

}  // namespace tg::detail
