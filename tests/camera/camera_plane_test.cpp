/*
 * Runs two camera components, TestCamera and CameraController, in small JSON scenes and checks
 * where the picture lands, what is logged and what happens without a camera. Each test builds a
 * Rig with chosen cameras, advances it by whole frames and then reads the components, since their
 * work is done as frames pass. The scene strings refer to objects by name, so a renamed object
 * must be changed in the references and in the lookups too.
 */
#include <gtest/gtest.h>

#include "camera/camera_controller.h"
#include "camera/test_camera.h"
#include "camera_rig.h"

namespace tg::cameratest {
namespace {

// A test view over a plane whose depth scale is negative, a marker and a gyroscope camera; the
// raw image below the view is switched on by the cases that want it.
const char* kTestView = R"({"objects": [
  {"name": "Gyro", "rotation": [0, 0, 0]},
  {"name": "Plane", "scale": [2, 3, -1], "components": [{"type": "MeshRenderer"}, {"type": "SurfaceMaterial"}]},
  {"name": "Marker"},
  {"name": "Label", "components": [{"type": "Text"}]},
  {"name": "View", "components": [{"type": "TestCamera", "myPlane": "Plane", "pointPosition": "Marker", "gyroCamera": "Gyro",
                                   "switchLabel": "Label", "stopText": "Stop", "startText": "Start"}],
   "children": [{"name": "Picture", "active": false, "components": [{"type": "RawImage"}]}]}
]})";

TEST(TestCamera, ShowsTheFirstCameraOnThePlaneOrOnARawImageBelowIt) {
  for (bool withRawImage : {false, true}) {
    SCOPED_TRACE(withRawImage ? "raw image" : "plane");
    Rig rig(RigOptions().withCameras({cam(), cam(640, 480)}).in(fixtureContent(kTestView)));
    // Set before the first frame, so the raw image is already in its final state when the view
    // chooses where to draw.
    rig.at("View/Picture").setActive(withRawImage);
    rig.frames(1);
    auto* view = rig.first<TestCamera>();
    ASSERT_TRUE(view && view->backCameraTexture);
    EXPECT_EQ(view->backCameraDevice.name, "Test pattern 1");
    EXPECT_TRUE(view->backCameraTexture->running());
    // The depth scale of -1 in the scene has become 1; the other two are untouched.
    EXPECT_EQ(rig.at("Plane").transform().localScale, (Vec3{2, 3, 1}));
    EXPECT_EQ(rig.events("orientation portrait"), 1);
    const auto planeTexture = rig.at("Plane").get<SurfaceMaterial>()->mainTexture();
    const auto rawTexture = rig.first<RawImage>()->texture;
    // The picture goes to exactly one target, and the other keeps no texture.
    EXPECT_EQ(planeTexture, withRawImage ? nullptr : view->backCameraTexture);
    EXPECT_EQ(rawTexture, withRawImage ? view->backCameraTexture : nullptr);
  }
}

TEST(TestCamera, TurnsTheMarkerToTheGyroHeadingAfterOneSecond) {
  Rig rig(RigOptions().in(fixtureContent(kTestView)));
  rig.at("Gyro").setWorldRotation({0.1f, 0.7f, 0.1f, 0.7f});
  // The marker must not have moved after 59 frames. Three more take the total to 62, a little past
  // one second at 60 frames a second, which leaves room for rounding in the summed time.
  rig.frames(59);
  EXPECT_EQ(rig.at("Marker").worldRotation(), Quat{});
  rig.frames(3);
  const Quat q = rig.at("Marker").worldRotation();
  // (0, 0.7, 0, 0.7) normalised: a quarter turn about the vertical axis.
  EXPECT_NEAR(q.x, 0, 1e-6);
  // Only y and w of the gyroscope's rotation are kept. The length of (0.7, 0.7) is about 0.98995,
  // and 0.7 / 0.98995 is 0.7071068.
  EXPECT_NEAR(q.y, 0.7071068, 1e-6);
  EXPECT_NEAR(q.z, 0, 1e-6);
  EXPECT_NEAR(q.w, 0.7071068, 1e-6);
  // This line logs y and w as read, before normalising; the next one logs the marker's resulting
  // y.
  EXPECT_EQ(rig.logged(lineIs("gyroCamera.transform.rotation.y: 0.7 : 0.7")), 1);
  EXPECT_EQ(rig.logged(lineIs("transform.rotation.y: 0.7071068")), 1);
  rig.frames(120);
  // Still one after 120 more frames: the turn happens once and does not repeat every second.
  EXPECT_EQ(rig.logged(lineIs("transform.rotation.y: 0.7071068")), 1);
}

// The button stops the camera, leaving the scene and the last picture (dimmed), and a second
// press starts it again; its label says what the next press does.
TEST(TestCamera, BackButtonStopsTheCameraAndAnotherPressStartsItAgain) {
  Rig rig(RigOptions().in(fixtureContent(kTestView)));
  rig.frames(2);
  auto* view = rig.first<TestCamera>();
  ASSERT_TRUE(view && view->backCameraTexture);
  const auto* mesh = rig.at("Plane").get<MeshRenderer>();
  ASSERT_NE(mesh, nullptr);
  // The camera starts out running, so three presses stop, start and stop it, which is why two stop
  // events are expected below.
  for (bool running : {false, true, false}) {
    SCOPED_TRACE(running);
    // Called through its registered name, so the test also fails if the handler's registration is
    // lost.
    view->type().handler("OnButtonBackToMap")->call(*view, {});
    rig.frames(1);
    EXPECT_EQ(view->backCameraTexture->running(), running);
    EXPECT_EQ(rig.at("Label").get<Text>()->text, running ? "Stop" : "Start");
    EXPECT_EQ(mesh->color.r, running ? 1.0f : 0.4f);
  }
  EXPECT_EQ(rig.events("camera-stop Test pattern 1"), 2);
  // The scene index is unchanged: despite the handler's name, no other scene is loaded.
  EXPECT_EQ(rig.engine->currentIndex(), 0);
}

TEST(TestCamera, WithoutACameraTheRestStillRuns) {
  Rig rig(RigOptions().withCameras({}).in(fixtureContent(kTestView)));
  rig.at("Gyro").setWorldRotation({0, 1, 0, 0});
  rig.frames(62);
  auto* view = rig.first<TestCamera>();
  // Pressing the button with no camera must do no harm, and the message below must still have been
  // logged just once.
  view->OnButtonBackToMap();
  EXPECT_EQ(rig.logged(lineIs("No devices cameras found")), 1);
  EXPECT_EQ(rig.at("Plane").transform().localScale, (Vec3{2, 3, 1}));
  // The heading (0, 1, 0, 0) is a half turn about the vertical axis, logged as y 1 and w 0.
  EXPECT_EQ(rig.logged(lineIs("gyroCamera.transform.rotation.y: 1 : 0")), 1);
}

// The controller's plane field names "Other", while "Surface" carries the Player tag. The two
// differ so that the test can tell which one wins.
const char* kPlaneView = R"({"objects": [
  {"name": "Other", "components": [{"type": "SurfaceMaterial"}]},
  {"name": "Surface", "tag": "Player", "components": [{"type": "SurfaceMaterial"}]},
  {"name": "Controller", "components": [{"type": "CameraController", "plane": "Other"}]}
]})";

TEST(CameraController, PaintsTheDefaultCameraOnThePlayerSurface) {
  Rig rig(RigOptions().withCameras({cam(), cam(640, 480)}).in(fixtureContent(kPlaneView)));
  rig.frames(2);
  auto* c = rig.first<CameraController>();
  ASSERT_TRUE(c && c->mCamera);
  EXPECT_EQ(rig.logged(lineIs("Script has been started")), 1);
  // The tagged object has replaced the plane set in the scene.
  EXPECT_EQ(c->plane, rig.at("Surface"));
  EXPECT_EQ(c->mCamera->deviceName(), "Test pattern 1");
  EXPECT_TRUE(c->mCamera->running());
  EXPECT_EQ(rig.at("Surface").get<SurfaceMaterial>()->mainTexture(), c->mCamera);
  EXPECT_EQ(rig.at("Other").get<SurfaceMaterial>()->mainTexture(), nullptr);
}

// Covers each absence alone: without a Player object the plane stays unset but the camera still
// runs, and without a camera the surface gets no texture.
TEST(CameraController, NoPlayerOrNoCameraDoesNotFail) {
  const char* untagged = R"({"objects": [
    {"name": "Controller", "components": [{"type": "CameraController"}]}]})";
  {
    Rig rig(RigOptions().in(fixtureContent(untagged)));
    rig.frames(2);
    EXPECT_FALSE(rig.first<CameraController>()->plane);
    EXPECT_TRUE(rig.first<CameraController>()->mCamera->running());
  }
  {
    Rig rig(RigOptions().withCameras({}).in(fixtureContent(kPlaneView)));
    rig.frames(2);
    EXPECT_EQ(rig.logged(lineIs("No devices cameras found")), 1);
    EXPECT_EQ(rig.at("Surface").get<SurfaceMaterial>()->mainTexture(), nullptr);
  }
}

}  // namespace
}  // namespace tg::cameratest
