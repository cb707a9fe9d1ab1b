#include "render/on_demand_files.h"

#include <gtest/gtest.h>

namespace tg::render {
namespace {

// A file whose fetches keep failing waits 2, 4, 8, 16, 32 s, then a minute at most, between
// tries; one that arrives starts afresh.
TEST(FetchBackoff, WaitsLongerAfterEachFailureUpToAMinute) {
  FetchBackoff backoff;
  std::string why;
  double now = 100;
  for (double wait : {2.0, 4.0, 8.0, 16.0, 32.0, 60.0, 60.0}) {
    SCOPED_TRACE(wait);
    EXPECT_FALSE(backoff.waiting("a", now, why));
    backoff.failed("a", now, "HTTP 503");
    EXPECT_TRUE(backoff.waiting("a", now + wait - 0.01, why));
    EXPECT_EQ(why, "HTTP 503");
    EXPECT_FALSE(backoff.waiting("b", now, why));
    now += wait;
  }
  backoff.failed("a", now, "no answer from the server");
  backoff.arrived("a");
  EXPECT_FALSE(backoff.waiting("a", now, why));
  backoff.failed("a", now, "no answer from the server");
  EXPECT_FALSE(backoff.waiting("a", now + 2, why));
}

}  // namespace
}  // namespace tg::render
