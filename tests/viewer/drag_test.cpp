/*
 * Drives the viewer with synthetic pointer and key events and checks the camera's rotation and the
 * angle fields of CameraTouchRotate. Events wait in the input queue until a frame runs, which is
 * why pushes and frames() alternate. Touch drags build up xAngle and yAngle, mouse drags yaw and
 * pitch. The arithmetic tests use plainDrive() to fix speeds and signs, while the demo test runs
 * on the scene's own values.
 */
#include <gtest/gtest.h>

#include "viewer_rig.h"

namespace tg::viewertest {
namespace {

constexpr const char* kCamera = "CameraTouchRotate";

TEST(CameraTouchRotate, TouchDragTurns180PerWidthAnd90PerHeightWithoutClamping) {
  struct Case {
    const char* name;
    std::vector<std::pair<Vec2, Vec2>> drags;  // fractions of the screen
    float xAngle;
    float yAngle;
  };
  // The angles are the summed drag fractions times 180 across and -90 up. The last case travels 1
  // + 1 + 0.2 heights, so 2.2 * -90 = -198, where a clamp at straight up would stop at -90.
  const Case cases[] = {
      {"left edge to right edge", {{{0, 0.5f}, {1, 0.5f}}}, 180, 0},
      {"bottom edge to top edge tilts up", {{{0.5f, 0}, {0.5f, 1}}}, 0, -90},
      {"right to left", {{{0.75f, 0.5f}, {0.25f, 0.5f}}}, -90, 0},
      {"a second drag continues from the first",
       {{{0.2f, 0.5f}, {0.45f, 0.5f}}, {{0.45f, 0.5f}, {0.7f, 0.5f}}},
       90,
       0},
      {"two upward drags tilt past straight up",
       {{{0.5f, 0}, {0.5f, 1}}, {{0.5f, 0}, {0.5f, 1}}, {{0.5f, 0.1f}, {0.5f, 0.3f}}},
       0,
       -198},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(plainDrive());
    rig.frames(2);
    const Vec2 size{rig.width(), rig.height()};
    for (const auto& [from, to] : c.drags) rig.drag(from * size, to * size);
    auto& drag = rig.first<CameraTouchRotate>();
    EXPECT_NEAR(drag.xAngle, c.xAngle, 1e-3);
    EXPECT_NEAR(drag.yAngle, c.yAngle, 1e-3);
    EXPECT_EQ(drag.yaw, 0);
    EXPECT_TRUE(Turned(rig.at(kCamera).worldRotation(), Quat::euler(c.yAngle, c.xAngle, 0)));
  }
}

TEST(CameraTouchRotate, ADragWhosePressAndMovesComeInOneSlowFrameTurnsFromThePress) {
  Rig rig(plainDrive());
  rig.frames(2);
  using T = detail::InputEvent::Type;
  const float w = rig.width(), h = rig.height();
  rig.push(T::PointerDown, {w / 4, h / 2});
  // Both moves reach the component in the same frame as the press. From w/4 to 3w/4 is half the
  // width, hence 90 degrees; measuring from the first move instead would give 45.
  for (float x : {w / 2, w * 3 / 4}) rig.push(T::PointerMove, {x, h / 2});
  rig.frames(1);
  rig.push(T::PointerUp, {w * 3 / 4, h / 2});
  rig.frames(1);
  EXPECT_NEAR(rig.first<CameraTouchRotate>().xAngle, 90, 1e-3);
}

TEST(CameraTouchRotate, PressThatBeginsOnAControlNeverTurnsTheView) {
  Rig rig(plainDrive());
  rig.frames(2);
  using T = detail::InputEvent::Type;
  const Vec2 middle{rig.width() / 2, rig.height() / 2};
  rig.push(T::PointerDown, rig.centreOf("CanvasUI/ButtonVR"));
  rig.frames(1);
  auto& drag = rig.first<CameraTouchRotate>();
  EXPECT_TRUE(drag.isDisableRotate);
  // These moves belong to the press that began on the button, though the pointer has left it: the
  // block has to last until the release, not just while the pointer is over the control.
  for (float dx : {100.0f, 300.0f, 500.0f}) {
    rig.push(T::PointerMove, middle + Vec2{dx, 0});
    rig.frames(1);
  }
  EXPECT_EQ(drag.xAngle, 0);
  EXPECT_TRUE(Turned(rig.at(kCamera).worldRotation(), Quat::identity()));
  rig.push(T::PointerUp, middle);
  rig.frames(1);
  EXPECT_FALSE(drag.isDisableRotate);
  EXPECT_EQ(rig.manager().modeCamera, DemoSceneManager::ModeCamera::rotate);

  // A new press away from the button turns the view again, a quarter of the width giving 45
  // degrees.
  rig.drag(middle, middle + Vec2{rig.width() / 4, 0});
  EXPECT_NEAR(drag.xAngle, 45, 1e-3);
}

TEST(CameraTouchRotate, FingerHeldStillLeavesTheView) {
  Rig rig(plainDrive());
  rig.frames(2);
  using T = detail::InputEvent::Type;
  rig.push(T::PointerDown, {400, 500});
  rig.frames(1);
  rig.push(T::PointerMove, {880, 500});
  rig.frames(1);
  const Quat turned = rig.at(kCamera).worldRotation();
  // Replaces the rotation from outside while the finger is still down. If the component rewrote
  // its 45 degrees in frames without movement, these 10 would be lost.
  rig.at(kCamera).setWorldRotation(Quat::euler(0, 10, 0));
  rig.frames(3);
  EXPECT_TRUE(Turned(rig.at(kCamera).worldRotation(), Quat::euler(0, 10, 0)));
  EXPECT_TRUE(Turned(turned, Quat::euler(0, 45, 0)));
}

TEST(CameraTouchRotate, MouseAndTouchKeepSeparateAnglesAndResetClearsBoth) {
  RigOptions desktop;
  desktop.platform = PlatformKind::Desktop;
  Rig rig(plainDrive(desktop));
  rig.frames(2);
  // 200 pixels right and 50 up: "Mouse X" 20 and "Mouse Y" 5 at 2 degrees per unit.
  rig.drag({800, 500}, {1000, 550}, 5);
  auto& drag = rig.first<CameraTouchRotate>();
  EXPECT_NEAR(drag.yaw, 40, 1e-3);
  EXPECT_NEAR(drag.pitch, -10, 1e-3);
  EXPECT_EQ(drag.xAngle, 0);
  EXPECT_FALSE(drag.isBeginTouch);
  EXPECT_TRUE(Turned(rig.at(kCamera).worldRotation(), Quat::euler(-10, 40, 0)));

  // The mouse drag left xAngle at 0, so a touch angle is planted to give the reset something to
  // clear.
  drag.xAngle = 30;
  drag.ResetPostion();
  EXPECT_EQ(drag.yaw, 0);
  EXPECT_EQ(drag.pitch, 0);
  EXPECT_EQ(drag.xAngle, 0);
  EXPECT_TRUE(Turned(rig.at(kCamera).worldRotation(), Quat::identity()));
  // 100 pixels are 10 units at 2 degrees each: the result is 20 only if yaw restarts from 0 and
  // not from the earlier 40.
  rig.drag({800, 500}, {900, 500}, 2);
  EXPECT_NEAR(drag.yaw, 20, 1e-3);
}

// In the demo viewer the picture follows the pointer, as in every panorama viewer a visitor
// knows: a drag to the right turns the view left, one upwards tilts it down. The turn keys turn
// it the way they point whatever the drag's sign.
TEST(CameraTouchRotate, DemoDragMovesThePictureWithThePointerAndTheArrowKeysTurnTheView) {
  struct Case {
    const char* name;
    PlatformKind platform;
    Vec2 from, to;        // fractions of the screen
    float heading, tilt;  // the view's, right and up positive
  };
  // Touch turns by the same amounts as under plainDrive(), with the sign reversed: half a width is
  // 90 degrees, half a height 45. The mouse covers 0.1 of a 1920 pixel width, so 192 pixels or
  // 19.2 units, at 2 degrees each 38.4.
  const Case cases[] = {
      {"a finger to the right", PlatformKind::Mobile, {0.25f, 0.5f}, {0.75f, 0.5f}, -90, 0},
      {"a finger upwards", PlatformKind::Mobile, {0.5f, 0.25f}, {0.5f, 0.75f}, 0, -45},
      {"the mouse to the right", PlatformKind::Desktop, {0.4f, 0.5f}, {0.5f, 0.5f}, -38.4f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RigOptions o;
    o.platform = c.platform;
    Rig rig(o);
    rig.frames(2);
    const Vec2 size{rig.width(), rig.height()};
    rig.drag(c.from * size, c.to * size);
    // E(x, y, 0) with x tilting down and y turning right.
    EXPECT_TRUE(Turned(rig.at(kCamera).worldRotation(), Quat::euler(-c.tilt, c.heading, 0)));
  }

  RigOptions desktop;
  desktop.platform = PlatformKind::Desktop;
  Rig rig(desktop);
  rig.frames(2);
  using K = detail::InputEvent::Key;
  // Each key goes down and up within one frame and must still count as a 5 degree step: two to the
  // right make 10, one up makes a pitch of -5.
  for (K key : {K::TurnRight, K::TurnRight, K::TurnUp}) {
    rig.engine().input().push(detail::InputEvent::keyEvent(key, true));
    rig.engine().input().push(detail::InputEvent::keyEvent(key, false));
    rig.frames(1);
  }
  EXPECT_TRUE(Turned(rig.at(kCamera).worldRotation(), Quat::euler(-5, 10, 0)));
}

}  // namespace
}  // namespace tg::viewertest
