#pragma once
// Texts the camera controllers write to the platform log.

#include <charconv>
#include <string>
#include <string_view>

#include "platform/number_chars.h"

namespace tg::camera {

inline constexpr std::string_view kNoDevices = "No devices cameras found";

// A 32-bit value in the platform's default number form: up to 7 significant digits, "." as
// the decimal point, no trailing zeros.
inline std::string numberText(float v) {
  char buf[32];
  auto [end, ec] = toChars(buf, buf + sizeof buf, v, 7);
  return ec == std::errc{} ? std::string(buf, end) : std::string("0");
}

}  // namespace tg::camera
