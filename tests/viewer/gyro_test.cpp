/*
 * Checks how a phone attitude becomes a camera rotation in three components: the viewer's own
 * gyroscope drive, one that adds attitude changes to a starting rotation, and one that puts its
 * object under a turned parent. The tests set the attitude on the simulated gyroscope, run frames
 * and compare world rotations with a quaternion product. In such a product the rightmost factor is
 * applied first, so the order of the factors matters.
 */
#include <gtest/gtest.h>

#include "engine/headless_backend.h"
#include "engine/simulated_gyroscope.h"
#include "platform/scenes.h"
#include "viewer/camera_gyro.h"
#include "viewer/gyro_control.h"
#include "viewer_rig.h"

namespace tg::viewertest {
namespace {

const Quat kAttitudes[] = {
    Quat::identity(),
    Quat::euler(0, 90, 0),
    Quat::euler(30, -40, 10),
    Quat{0.1f, 0.7f, 0.1f, 0.7f}.normalized(),
};

// The viewer in gyroscope mode once its drive is on.
void gyroMode(Rig& rig) {
  rig.manager().SwitchMode("gyro");
  // The drive comes on in the routines of the 61st frame and turns the camera from the next.
  rig.frames(62);
  // ASSERT_TRUE returns from this helper alone; after a failure the calling test still goes on.
  ASSERT_TRUE(rig.first<CameraRotate>().gyroMode);
}

TEST(CameraRotate, FollowsTheAttitudeTurnedIntoSceneAxes) {
  for (const Quat a : kAttitudes) {
    SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z << " " << a.w);
    Rig rig;
    rig.gyro().setAttitude(a);
    gyroMode(rig);
    // With no heading correction, the rotation below depends on the attitude alone.
    EXPECT_EQ(rig.first<CameraRotate>().calibrationYAngle, 0);
    EXPECT_TRUE(Turned(rig.at("CameraVR").worldRotation(),
                       rotations::kEuler90_180_0 * a * rotations::kTurnZ180));
  }
}

TEST(CameraRotate, IdentityAttitudeLooksStraightDown) {
  Rig rig;
  rig.gyro().setAttitude(Quat::identity());
  gyroMode(rig);
  // Worked through the product for identity: the half turn about z keeps forward, the 90 about x
  // sends it down, and the 180 about y leaves down alone while undoing the flip of the right
  // vector. What remains is a plain 90 degree tilt.
  EXPECT_TRUE(Turned(rig.at("CameraVR").worldRotation(), Quat::euler(90, 0, 0)));
}

TEST(CameraRotate, TheSimulatedPhoneStartsLevelSoGyroModeLooksAtTheHorizon) {
  Rig rig;
  gyroMode(rig);
  // No attitude is set here, so this pins the simulated phone's own starting pose.
  EXPECT_TRUE(Turned(rig.at("CameraVR").worldRotation(), Quat::identity()));
}

TEST(SimulatedPhone, TurnsHeadingAndTiltWithoutRollingTheHorizon) {
  struct Case {
    float yaw, pitch;
    Quat view;
  } cases[] = {
      {90, 0, Quat::euler(0, 90, 0)},
      {-30, 0, Quat::euler(0, -30, 0)},
      // Looking up is a negative tilt about the camera's own x axis.
      {0, 10, Quat::euler(-10, 0, 0)},
      {45, 20, Quat::euler(-20, 45, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch);
    detail::MemoryTrace trace;
    detail::SimulatedGyroscope phone(trace, true);
    phone.setEnabled(true);
    // Heading and tilt arrive as separate turns and must combine without roll: 45 then 20 gives
    // euler(-20, 45, 0).
    phone.turn(c.yaw, 0);
    phone.turn(0, c.pitch);
    const Quat view = detail::SimulatedGyroscope::viewOf(phone.attitude());
    EXPECT_TRUE(Turned(view, c.view));
    // The right vector stays level: no roll.
    EXPECT_NEAR(view.rotate({1, 0, 0}).y, 0, 1e-5);
  }
}

TEST(CameraRotate, DriveOffLeavesTheRotationAlone) {
  Rig rig;
  rig.frames(2);
  auto& drive = rig.first<CameraRotate>();
  ASSERT_FALSE(drive.gyroMode);
  // onFrame is called directly, so nothing else that runs in a frame can move the camera between
  // the two readings.
  drive.onFrame();
  const Quat before = rig.at("CameraVR").worldRotation();
  rig.gyro().setAttitude(Quat::euler(10, 20, 30));
  drive.onFrame();
  EXPECT_EQ(rig.at("CameraVR").worldRotation(), before);
}

TEST(CameraRotate, CalibrationMakesTheHeadingTheStartingOne) {
  Rig rig;
  rig.gyro().setAttitude(Quat::euler(20, 70, 0));
  gyroMode(rig);
  auto& drive = rig.first<CameraRotate>();
  // A target of 30 differs from the heading the attitude gives, so the check passes only if the
  // calibration took effect.
  drive.initialYAngle = 30;
  drive.CalibrateYAngle();
  rig.frames(2);
  EXPECT_NEAR(heading(rig.at("CameraVR").worldRotation()), 30, 1e-3);
  // Switching the drive off and on again keeps the correction.
  const float correction = drive.calibrationYAngle;
  drive.gyroMode = false;
  rig.frames(1);
  drive.gyroMode = true;
  rig.frames(1);
  EXPECT_EQ(drive.calibrationYAngle, correction);
}

TEST(CameraRotate, SwitchButtonTurnsBlueThenWhite) {
  Rig rig;
  rig.frames(2);
  auto& drive = rig.first<CameraRotate>();
  // The test supplies the button reference itself; the colour is then read from the Image on the
  // same object.
  drive.SwithModeButton = Ref<Button>(rig.at("CanvasUI/ButtonVR").get<Button>());
  auto* image = rig.at("CanvasUI/ButtonVR").get<Image>();
  drive.SwithCameraRotateMode();
  EXPECT_TRUE(drive.gyroMode);
  EXPECT_EQ(image->color, (Color{0, 0, 1, 1}));
  drive.SwithCameraRotateMode();
  EXPECT_FALSE(drive.gyroMode);
  EXPECT_EQ(image->color, (Color{1, 1, 1, 1}));
}

// Adds a component to an object made at run time. The cast is unchecked and relies on the rig's
// engine being a Scenes.
template <class T>
T* attach(Rig& rig, GameObject o) {
  return static_cast<Scenes&>(rig.engine()).addComponent<T>(o);
}

TEST(CameraGyro, KeepsTheSceneRotationAndAddsTheChangeOfAttitude) {
  Rig rig;
  const Quat a0 = Quat::euler(10, 50, 0);
  rig.gyro().setAttitude(a0);
  GameObject probe = rig.engine().create("Probe", {});
  const Quat r0 = Quat::euler(0, 120, 5);
  probe.setWorldRotation(r0);
  auto* drive = attach<CameraGyro>(rig, probe);
  ASSERT_NE(drive, nullptr);
  // The first frame takes a0 as the reference, so the object keeps r0. The attitude therefore has
  // to be set before this frame.
  rig.frames(1);
  EXPECT_TRUE(Turned(probe.worldRotation(), r0));
  for (const Quat a : kAttitudes) {
    rig.gyro().setAttitude(a);
    rig.frames(1);
    // The inverse cancels the reference attitude: for a equal to a0 the product is r0 again, and
    // otherwise just the change since then is added.
    const Quat want = r0 * inverse(CameraGyro::GyroToScene(a0)) * CameraGyro::GyroToScene(a);
    EXPECT_TRUE(Turned(probe.worldRotation(), want));
  }
}

TEST(GyroControl, WrapsTheObjectInATurnedParent) {
  for (bool gyroscope : {true, false}) {
    SCOPED_TRACE(gyroscope ? "with a gyroscope" : "without one");
    RigOptions o;
    o.gyroscope = gyroscope;
    Rig rig(o);
    const Quat a = Quat::euler(15, 25, 35);
    rig.gyro().setAttitude(a);
    GameObject probe = rig.engine().create("Probe", {});
    probe.setWorldPosition({1, 2, 3});
    attach<GyroControl>(rig, probe);
    rig.frames(2);
    // The parent is looked up after the frames because the component creates it; it takes over the
    // object's position, so the object itself stays in place.
    const GameObject parent = probe.parent();
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent.name(), "Camera Con");
    EXPECT_EQ(parent.worldPosition(), (Vec3{1, 2, 3}));
    EXPECT_NEAR(probe.worldPosition().y, 2, 1e-5);
    if (gyroscope) {
      EXPECT_TRUE(
          Turned(probe.worldRotation(), rotations::kEuler90_90_0 * a * rotations::kTurnZ180));
    } else {
      // Without a gyroscope the attitude set above must have no effect on either object.
      EXPECT_TRUE(Turned(parent.worldRotation(), Quat::identity()));
      EXPECT_TRUE(Turned(probe.worldRotation(), Quat::identity()));
    }
  }
}

}  // namespace
}  // namespace tg::viewertest
