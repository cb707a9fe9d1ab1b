// Our exact conversions must agree with the standard library's, character for character and
// bit for bit, wherever the native library has the floating-point forms to compare with.

#include "platform/number_chars.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

// Runs the tg::exact conversions and the standard library's on the same input and demands the same
// outcome, so few expected values are written by hand. Reading goes through expectSameParse, which
// compares the error code, the stopping point, the value and its sign. Writing goes through
// ourText and nativeText, whose strings are compared. Both directions take a list of edge cases
// first and then random values from fixed seeds, so a failure can be repeated.
template <class T>
void expectSameParse(const std::string& text) {
  // The start value only fills the variables: values are compared below only when both calls
  // succeed, so what a failed parse leaves in them goes unchecked.
  T ours = T(-7), theirs = T(-7);
  const char* first = text.data();
  const char* last = first + text.size();
  const auto a = tg::exact::fromChars(first, last, ours);
  const auto b = std::from_chars(first, last, theirs);
  EXPECT_EQ(a.ec, b.ec) << text;
  // Checked on failure as well. For "12.5 km" both must stop at offset 4, and for "1e+" at offset
  // 1, since an exponent without digits is not part of the number.
  EXPECT_EQ(a.ptr - first, b.ptr - first) << text;
  if (a.ec == std::errc{} && b.ec == std::errc{}) {
    // NaN is unequal to itself, so the comparison in the other branch would fail even for two
    // matching NaNs.
    if (std::isnan(theirs)) {
      EXPECT_TRUE(std::isnan(ours)) << text;
      EXPECT_EQ(std::signbit(ours), std::signbit(theirs)) << text;
    } else {
      EXPECT_EQ(ours, theirs) << text;
      // -0.0 == 0.0 holds, so only the sign bit shows whether "-0" kept its sign.
      EXPECT_EQ(std::signbit(ours), std::signbit(theirs)) << text;
    }
  }
}

std::string nativeText(double v, int precision) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
  return std::string(buf, r.ptr);
}

std::string ourText(double v, int precision) {
  char buf[64];
  auto r = tg::exact::toChars(buf, buf + sizeof buf, v, precision);
  EXPECT_EQ(r.ec, std::errc{});
  return std::string(buf, r.ptr);
}

TEST(NumberChars, ReadsEdgeFormsAsTheStandardLibrary) {
  const char* cases[] = {
      "",
      "-",
      ".",
      "-.",
      "+1",
      " 1",
      "1e",
      "1e+",
      "1e-x",
      "1.5E3",
      ".5",
      "5.",
      "-0",
      "0.000",
      "00012.50",
      "0x1p3",
      "inf",
      "-Infinity",
      "infinit",
      "NaN",
      "-nan",
      "nan(abc_1)",
      "nan(",
      "nan(a b)",
      "1e400",
      "-1e400",
      "1e-400",
      "1e999999999999999999",
      "1e-999999999999999999",
      "4.9e-324",
      "2.4703282292062327e-324",
      "2.4703282292062328e-324",
      "2.2250738585072011e-308",
      "2.2250738585072014e-308",
      "1.7976931348623157e308",
      "1.7976931348623158e308",
      "1.7976931348623159e308",
      "9007199254740993",
      "9007199254740992.5",
      "0.1",
      "3.4028235e38",
      "3.4028236e38",
      "1.4e-45",
      "7.0064923216240854e-46",
      "7.0064923216240862e-46",
      "1.17549435e-38",
      "123456789012345678901234567890e-20",
      "0.000000000000000000000000000000000000000000000000001234567890123456789",
      "2.50000000000000000000000000000000000000000000000000000000000000000000000000000001",
      "99.6/2",
      "12.5 km"};
  for (const char* text : cases) {
    // The same text tests different limits in the two types: 3.4028236e38 is an ordinary double
    // but lies beyond the largest float.
    expectSameParse<double>(text);
    expectSameParse<float>(text);
  }
}

TEST(NumberChars, ReadsRandomNumbersAsTheStandardLibrary) {
  std::mt19937_64 random(17);
  std::uniform_int_distribution<int> length(1, 40), exponent(-340, 320), precision(1, 17);
  for (int i = 0; i < 3000; ++i) {
    // Random digits at any scale, including the halfway cases that long strings reach.
    std::string text = random() % 2 ? "-" : "";
    const int n = length(random);
    for (int d = 0; d < n; ++d) text.push_back(static_cast<char>('0' + random() % 10));
    // The point goes in 0 to n - 1 characters before the end, so at least one digit stays ahead of
    // it, with or without a minus sign. A single digit gets no point.
    if (n > 1 && random() % 2)
      text.insert(text.size() - static_cast<std::size_t>(random() % n), ".");
    text += "e" + std::to_string(exponent(random));
    expectSameParse<double>(text);
    expectSameParse<float>(text);
    // Any double printed at any precision, read back.
    const double v = std::bit_cast<double>(random());
    if (std::isfinite(v)) {
      expectSameParse<double>(nativeText(v, precision(random)));
      expectSameParse<float>(nativeText(v, precision(random)));
    }
  }
}

TEST(NumberChars, WritesAsTheStandardLibrary) {
  const double cases[] = {0.0,
                          -0.0,
                          1.0,
                          -2.5,
                          0.1,
                          1e-5,
                          1.5e-4,
                          123456.0,
                          1234567.0,
                          1e15,
                          1e16,
                          9.5,
                          0.5,
                          2.5,
                          99.95,
                          999999.5,
                          5e-324,
                          2.2250738585072014e-308,
                          1.7976931348623157e308,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          static_cast<double>(3.14159274f),
                          static_cast<double>(0.1f)};
  for (double v : cases) {
    // Precision counts significant digits, with 0 treated as 1. At 20 digits, more than the 17
    // that identify a double, the exact binary value shows: 0.1 no longer prints as 0.1.
    for (int p : {0, 1, 2, 6, 7, 15, 17, 20}) {
      EXPECT_EQ(ourText(v, p), nativeText(v, p)) << v << " " << p;
    }
  }
  EXPECT_EQ(ourText(std::nan(""), 7), "nan");
  std::mt19937_64 random(5);
  for (int i = 0; i < 3000; ++i) {
    const double v = std::bit_cast<double>(random());
    if (!std::isfinite(v)) continue;
    for (int p : {7, 15, static_cast<int>(random() % 18) + 1}) {
      EXPECT_EQ(ourText(v, p), nativeText(v, p)) << p;
    }
    const double f =
        static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    if (std::isfinite(f)) {
      EXPECT_EQ(ourText(f, 7), nativeText(f, 7));
    }
  }
}

TEST(NumberChars, ReportsATooSmallBuffer) {
  char buf[4];
  // At six significant digits the text is "3.14159", seven characters for a buffer of four. As
  // with std::to_chars, a failed call must point at the end of the buffer.
  const auto r = tg::exact::toChars(buf, buf + sizeof buf, 3.14159, 6);
  EXPECT_EQ(r.ec, std::errc::value_too_large);
  EXPECT_EQ(r.ptr, buf + sizeof buf);
}

}  // namespace
