#pragma once
// Decimal text of floating-point numbers, "." whatever the locale. The standard library's
// conversions are used where it has them; where it lacks the floating-point forms (libc++ 13,
// the web build's), our own exact conversions stand in, with the same results.

#include <charconv>
#include <system_error>

namespace tg {

namespace exact {
// The general form with `precision` significant digits, trailing zeros dropped, as
// std::to_chars(first, last, v, std::chars_format::general, precision) writes it.
std::to_chars_result toChars(char* first, char* last, double v, int precision);
// The nearest value (ties to even) of the general form, as std::from_chars reads it.
std::from_chars_result fromChars(const char* first, const char* last, double& v);
std::from_chars_result fromChars(const char* first, const char* last, float& v);
}  // namespace exact

#if defined(__cpp_lib_to_chars)
inline std::to_chars_result toChars(char* first, char* last, double v, int precision) {
  return std::to_chars(first, last, v, std::chars_format::general, precision);
}
inline std::from_chars_result fromChars(const char* first, const char* last, double& v) {
  return std::from_chars(first, last, v);
}
inline std::from_chars_result fromChars(const char* first, const char* last, float& v) {
  return std::from_chars(first, last, v);
}
#else
inline std::to_chars_result toChars(char* first, char* last, double v, int precision) {
  return exact::toChars(first, last, v, precision);
}
inline std::from_chars_result fromChars(const char* first, const char* last, double& v) {
  return exact::fromChars(first, last, v);
}
inline std::from_chars_result fromChars(const char* first, const char* last, float& v) {
  return exact::fromChars(first, last, v);
}
#endif

}  // namespace tg
