/*
 * Pins the conventions that the viewer's rotation code builds on: the order of Euler turns, the
 * order of factors in a product, the range of a heading and the direction of forward. Rotations
 * are compared as a whole with Turned, since different angles can describe the same one.
 */
#include "platform/rotation.h"

#include <gtest/gtest.h>

#include "viewer_rig.h"

namespace tg::viewertest {
namespace {

TEST(Rotation, FixedQuaternionsFollowTheEulerConvention) {
  struct Case {
    Vec3 euler;
    Quat want;
  };
  // The rows with literal components check the conversion against plain numbers, independently of
  // the named constants.
  const Case cases[] = {
      {{0, 0, 180}, rotations::kTurnZ180},      {{90, 180, 0}, rotations::kEuler90_180_0},
      {{90, 90, 0}, rotations::kEuler90_90_0},  {{90, 180, 0}, {0, 0.7071f, -0.7071f, 0}},
      {{90, 90, 0}, {0.5f, 0.5f, -0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.euler.x << " " << c.euler.y << " " << c.euler.z);
    EXPECT_TRUE(Turned(fromEuler(c.euler), c.want));
  }
}

TEST(Rotation, ProductAppliesTheRightFactorFirst) {
  // Rx(90) turns forward to down; Ry(90) then turns down into down, forward into right.
  const Quat rx = Quat::euler(90, 0, 0);
  const Quat ry = Quat::euler(0, 90, 0);
  const Vec3 v = (ry * rx).rotate({0, 0, 1});
  EXPECT_NEAR(v.y, -1, 1e-5);
  // In this order Ry acts first and sends forward to the right, along the axis of Rx, which then
  // leaves it alone.
  const Vec3 u = (rx * ry).rotate({0, 0, 1});
  EXPECT_NEAR(u.x, 1, 1e-5);
  // E(x, y, z) turns about z, then x, then y.
  const Quat e = Quat::euler(30, 40, 50);
  EXPECT_TRUE(Turned(e, Quat::euler(0, 40, 0) * Quat::euler(30, 0, 0) * Quat::euler(0, 0, 50)));
}

TEST(Rotation, HeadingIsTheYAngleInZeroTo360) {
  struct Case {
    Vec3 euler;
    float heading;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0},       {{0, 90, 0}, 90},         {{0, -10, 0}, 350},
      {{0, 360, 0}, 0},     {{0, 359.5f, 0}, 359.5f}, {{0, -0.001f, 0}, 359.999f},
      {{20, 200, 0}, 200},  {{-30, 45, 15}, 45},      {{90, 180, 0}, 180},
      {{0, 180, 180}, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.euler.x << " " << c.euler.y << " " << c.euler.z);
    const float h = heading(fromEuler(c.euler));
    EXPECT_GE(h, 0);
    EXPECT_LT(h, 360);
    // The tolerance does not wrap around, so an angle of 360 has to come out as 0 and not just
    // below 360.
    EXPECT_NEAR(h, c.heading, 2e-3);
  }
}

TEST(Rotation, EulerAnglesRebuildTheRotation) {
  // At a tilt of 90 or -90 the y and z turns share an axis, so the angles are not unique and only
  // the rebuilt rotation can be compared.
  const Vec3 cases[] = {{10, 20, 30}, {-45, 170, -60}, {80, -120, 5},
                        {90, 30, 40}, {-90, 10, 0},    {0, 0, 180}};
  for (const Vec3 e : cases) {
    SCOPED_TRACE(testing::Message() << e.x << " " << e.y << " " << e.z);
    const Quat q = fromEuler(e);
    EXPECT_TRUE(Turned(fromEuler(eulerAngles(q)), q));
  }
}

TEST(Rotation, InverseAndLookRotation) {
  const Quat q = Quat::euler(25, -70, 12);
  EXPECT_TRUE(Turned(inverse(q) * q, Quat::identity()));
  const Vec3 dir{1, -1, 2};
  const Vec3 f = lookRotation(dir).rotate({0, 0, 1});
  // The length of (1, -1, 2) is the root of 6; lookRotation is given the direction unnormalized.
  const float n = std::sqrt(6.0f);
  EXPECT_NEAR(f.x, 1 / n, 1e-5);
  EXPECT_NEAR(f.y, -1 / n, 1e-5);
  EXPECT_NEAR(f.z, 2 / n, 1e-5);
}

}  // namespace
}  // namespace tg::viewertest
