/*
 * Checks how a position from the browser becomes a fix, and how a browser error changes the state
 * of the location service. Everything the two functions need, the time and the fallback accuracy
 * included, is passed in, so the tests share no state and can run in any order.
 */
#include "services/browser_position.h"

#include <gtest/gtest.h>

namespace tg {
namespace {

// Passed in as the accuracy to use when the browser gives none that is usable.
constexpr double kUnknown = 10'000;

TEST(BrowserPosition, BecomesAFixWithItsAccuracyKept) {
  const auto fix = fixFromBrowserPosition({14.090878, 99.304575, 212.5, 8.25}, 3.5, kUnknown);
  ASSERT_TRUE(fix);
  EXPECT_EQ(fix->latitude, 14.090878);
  EXPECT_EQ(fix->longitude, 99.304575);
  EXPECT_EQ(fix->altitude, 212.5);
  EXPECT_EQ(fix->horizontalAccuracy, 8.25);
  EXPECT_EQ(fix->timestamp, 3.5);
}

TEST(BrowserPosition, MissingValuesAndBadCoordinates) {
  // Bad coordinates reject the whole position, while a missing altitude becomes 0 and a missing or
  // negative accuracy becomes kUnknown. The limits are inclusive, and an accuracy of 0 is kept.
  const struct {
    const char* what;
    BrowserPosition p;
    bool fix;
    double altitude, accuracy;
  } cases[] = {
      {"no altitude", {14, 99, NAN, 5}, true, 0, 5},
      {"no accuracy", {14, 99, 10, NAN}, true, 10, kUnknown},
      {"negative accuracy", {14, 99, 10, -1}, true, 10, kUnknown},
      {"on the pole and the date line", {-90, 180, NAN, 0}, true, 0, 0},
      {"latitude not a number", {NAN, 99, 0, 5}, false, 0, 0},
      {"longitude infinite", {14, INFINITY, 0, 5}, false, 0, 0},
      {"latitude beyond a pole", {90.5, 99, 0, 5}, false, 0, 0},
      {"longitude beyond the date line", {14, -180.5, 0, 5}, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fix = fixFromBrowserPosition(c.p, 1, kUnknown);
    ASSERT_EQ(fix.has_value(), c.fix);
    // A rejected position has no values to compare.
    if (!fix) continue;
    EXPECT_EQ(fix->altitude, c.altitude);
    EXPECT_EQ(fix->horizontalAccuracy, c.accuracy);
  }
}

TEST(BrowserPosition, OnlyARefusedPermissionFailsTheService) {
  using S = LocationStatus;
  // In the Geolocation standard 1 is a denied permission, 2 an unavailable position and 3 a
  // timeout; the last two can pass, so the state stays.
  const struct {
    int code;
    S before, after;
  } cases[] = {
      {1, S::Initializing, S::Failed},       {1, S::Running, S::Failed},
      {2, S::Initializing, S::Initializing}, {2, S::Running, S::Running},
      {3, S::Initializing, S::Initializing}, {0, S::Running, S::Running},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(statusAfterBrowserError(c.code, c.before), c.after);
  }
}

}  // namespace
}  // namespace tg
