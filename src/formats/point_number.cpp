#include "formats/point_number.h"

#include "platform/number_chars.h"

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace tg {

namespace {

bool space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool digit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Plain fields ("14.0911884307861") of up to 15 significant digits and a small exponent:
// the mantissa and the power of ten are exact doubles, so one division rounds correctly to a
// double. Rounding that double to a float is then exact too, unless it sits exactly halfway
// between two floats; those go to the general path. Nothing here reads past the field.
std::optional<float> fastPlain(const char* p, const char* end) {
  const bool negative = *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  int digits = 0;
  int scale = 0;
  const char* start = p;
  while (p != end && digit(*p)) {
    mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    ++p;
  }
  digits = static_cast<int>(p - start);
  if (p != end && *p == '.') {
    ++p;
    const char* fraction = p;
    while (p != end && digit(*p)) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
      ++p;
    }
    scale = static_cast<int>(p - fraction);
    digits += scale;
  }
  if (p != end || digits == 0 || digits > 15) return std::nullopt;
  if (scale > 22) return std::nullopt;
  const double d = static_cast<double>(mantissa) / kPow10[scale];
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  // A double halfway between two floats has the 29 bits below the float's last bit 100...0.
  if ((bits & ((std::uint64_t{1} << 29) - 1)) == (std::uint64_t{1} << 28)) return std::nullopt;
  const auto f = static_cast<float>(d);
  return negative ? -f : f;
}

// For a number too large or too small for a float: whether its magnitude is at least 1.
bool atLeastOne(std::string_view f) {
  // Position of the first non-zero digit relative to the decimal point, plus the exponent.
  long magnitude = 0;
  bool seen = false;
  bool point = false;
  std::size_t i = 0;
  for (; i < f.size() && (digit(f[i]) || f[i] == '.'); ++i) {
    if (f[i] == '.') {
      point = true;
    } else if (!seen && f[i] != '0') {
      seen = true;
      if (point) magnitude = -1;
    } else if (seen && !point) {
      ++magnitude;
    } else if (!seen && point) {
      --magnitude;
    }
  }
  if (!seen) return false;
  long exponent = 0;
  if (i < f.size() && (f[i] == 'e' || f[i] == 'E')) {
    ++i;
    const bool minus = i < f.size() && f[i] == '-';
    if (i < f.size() && (f[i] == '-' || f[i] == '+')) ++i;
    for (; i < f.size() && digit(f[i]); ++i) {
      if (exponent < 100'000'000) exponent = exponent * 10 + (f[i] - '0');
    }
    if (minus) exponent = -exponent;
  }
  return magnitude + exponent >= 0;
}

}  // namespace

std::optional<float> parsePointNumber(std::string_view f) {
  if (!f.empty() && (digit(f.front()) || f.front() == '-')) {
    if (auto v = fastPlain(f.data(), f.data() + f.size())) return v;
  }
  while (!f.empty() && space(f.front())) f.remove_prefix(1);
  while (!f.empty() && space(f.back())) f.remove_suffix(1);
  bool negative = false;
  if (!f.empty() && (f.front() == '+' || f.front() == '-')) {
    negative = f.front() == '-';
    f.remove_prefix(1);
  }
  // Digits or a point must follow: no second sign, no "inf" or "nan", no hexadecimal.
  if (f.empty() || !(digit(f.front()) || f.front() == '.')) return std::nullopt;
  float v = 0;
  const auto [end, ec] = tg::fromChars(f.data(), f.data() + f.size(), v);
  if (end != f.data() + f.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    v = atLeastOne(f) ? FLT_MAX : 0.0f;
  } else if (ec != std::errc{}) {
    return std::nullopt;
  } else if (v > FLT_MAX) {
    // Rounding beyond the largest float gives infinity; the nearest float is the largest one.
    v = FLT_MAX;
  }
  return negative ? -v : v;
}

}  // namespace tg
