#include "engine/device_orientation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/headless_backend.h"
#include "engine/simulated_gyroscope.h"

namespace tg::detail {
namespace {

// q and -q are the same rotation.
testing::AssertionResult SameRotation(Quat a, Quat b) {
  const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  if (d > 1 - 1e-5f) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "(" << a.x << " " << a.y << " " << a.z << " " << a.w << ") vs (" << b.x << " " << b.y
         << " " << b.z << " " << b.w << ")";
}

Quat attitude(double alpha, double beta, double gamma) {
  const auto q = attitudeFromDeviceOrientation({alpha, beta, gamma});
  EXPECT_TRUE(q.has_value());
  return q.value_or(Quat{});
}

// A browser's angles and the simulated phone's turns are one frame: turning right by yaw is
// alpha going down by yaw, looking up by pitch is beta going up from an upright phone.
TEST(DeviceOrientation, MatchesTheSimulatedPhoneTurnedTheSameWay) {
  const struct {
    float yaw, pitch;
  } turns[] = {{0, 0}, {90, 0}, {-30, 0}, {0, 20}, {0, -45}, {135, -30}, {-170, 60}};
  for (const auto& t : turns) {
    SCOPED_TRACE(testing::Message() << "yaw " << t.yaw << " pitch " << t.pitch);
    MemoryTrace trace;
    SimulatedGyroscope phone(trace, true);
    phone.setEnabled(true);
    phone.turn(t.yaw, t.pitch);
    EXPECT_TRUE(SameRotation(attitude(-t.yaw, 90 + t.pitch, 0), phone.attitude()));
  }
}

TEST(DeviceOrientation, PosesGiveTheViewsOfTheViewerCamera) {
  const struct {
    const char* pose;
    double alpha, beta, gamma;
    Quat view;
  } cases[] = {
      {"upright, facing north", 0, 90, 0, Quat::identity()},
      {"flat on its back", 0, 0, 0, Quat::euler(90, 0, 0)},
      {"flat on its face", 0, 180, 0, Quat::euler(-90, 0, 0)},
      {"upright, turned left a quarter", 90, 90, 0, Quat::euler(0, -90, 0)},
      // Upright, gamma turns about the same vertical as alpha.
      {"upright, gamma 30", 0, 90, 30, Quat::euler(0, -30, 0)},
      {"held up at a tilt", 0, 120, 0, Quat::euler(-30, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pose);
    EXPECT_TRUE(
        SameRotation(SimulatedGyroscope::viewOf(attitude(c.alpha, c.beta, c.gamma)), c.view));
  }
}

// A phone held at the horizon facing north shows the level view whichever way its screen is
// turned: the readings are those of the device (its natural portrait frame), the view follows
// the screen.
TEST(DeviceOrientation, TheScreensTurnIsTakenOutOfTheDevicesReading) {
  const struct {
    const char* pose;
    double alpha, beta, gamma, screenAngle;
    Quat view;
  } cases[] = {
      {"portrait", 0, 90, 0, 0, Quat::identity()},
      {"landscape-primary, on its right side", 90, 0, -90, 90, Quat::identity()},
      {"landscape-secondary, on its left side", 270, 0, 90, 270, Quat::identity()},
      {"portrait upside down", 180, -90, 0, 180, Quat::identity()},
      {"landscape-primary, facing east", 0, 0, -90, 90, Quat::euler(0, 90, 0)},
      {"landscape-primary, looking up a little", 90, 0, -110, 90, Quat::euler(-20, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pose);
    const auto q = attitudeFromDeviceOrientation({c.alpha, c.beta, c.gamma, c.screenAngle});
    ASSERT_TRUE(q.has_value());
    EXPECT_TRUE(SameRotation(SimulatedGyroscope::viewOf(*q), c.view));
  }
}

TEST(DeviceOrientation, NullAnglesGiveNoReadingOrAZeroHeading) {
  EXPECT_FALSE(attitudeFromDeviceOrientation({0, NAN, 0}));
  EXPECT_FALSE(attitudeFromDeviceOrientation({0, 90, NAN}));
  EXPECT_FALSE(attitudeFromDeviceOrientation({NAN, NAN, NAN}));
  // Without a compass the heading counts from where the phone started.
  EXPECT_TRUE(SameRotation(attitude(NAN, 90, 0), attitude(0, 90, 0)));
}

}  // namespace
}  // namespace tg::detail
