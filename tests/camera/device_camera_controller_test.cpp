/*
 * Runs the camera controller inside the demo ARScene on headless services, with test pattern
 * cameras as its devices. A test builds a Rig with the cameras it needs, loads the scene with
 * startIn, steps frames or turns the screen, then reads the result from the scene's RawImage and
 * AspectRatioFitter. startIn already runs one frame after loading, so the log counts below include
 * it. Components are looked up after startIn, because loading replaces the scene they belong to.
 */
#include "camera/device_camera_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "camera_rig.h"
#include "platform/ui.h"

namespace tg::cameratest {
namespace {

constexpr const char* kWaiting = "Still waiting another frame for correct info...";

// Compares component by component, so q and -q count as different although they are the same
// rotation; the sign has to match Quat::euler too.
void expectQuat(Quat got, Quat want) {
  EXPECT_NEAR(got.x, want.x, 1e-5);
  EXPECT_NEAR(got.y, want.y, 1e-5);
  EXPECT_NEAR(got.z, want.z, 1e-5);
  EXPECT_NEAR(got.w, want.w, 1e-5);
}

// The demo ARScene shows the back camera on its background element.
TEST(DeviceCameraController, ShowsTheCameraUprightUnmirroredAtItsRatio) {
  // z is the camera's rotation negated, to turn the picture back upright. ratio is width over
  // height before any rotation, so 640x480 gives 4/3 even at 270 degrees and 100x400 gives 0.25. A
  // mirrored camera starts the rectangle at 1 with an extent of -1, which flips the picture on
  // that axis.
  struct Case {
    TestPatternSpec camera;
    float z;
    float ratio;
    TexRect rect;
  } cases[] = {
      {cam(1280, 720, 0), 0, 1.7777778f, {0, 0, 1, 1}},
      {cam(1280, 720, 90), -90, 1.7777778f, {0, 0, 1, 1}},
      {cam(640, 480, 270, true), -270, 4.0f / 3.0f, {0, 1, 1, -1}},
      {cam(100, 400, 180, true), -180, 0.25f, {0, 1, 1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.camera.width) + "x" + std::to_string(c.camera.height) + " rot" +
                 std::to_string(c.camera.rotation));
    Rig rig(RigOptions().withCameras({c.camera}));
    rig.startIn("ARScene");
    rig.frames(2);
    auto* raw = rig.first<RawImage>();
    auto* fitter = rig.first<AspectRatioFitter>();
    ASSERT_TRUE(raw && fitter);
    ASSERT_TRUE(raw->texture);
    EXPECT_EQ(raw->texture->width(), c.camera.width);
    expectQuat(raw->gameObject().transform().localRotation, Quat::euler(0, 0, c.z));
    EXPECT_FLOAT_EQ(fitter->ratio, c.ratio);
    EXPECT_EQ(raw->texRect, c.rect);
    // Only the first frame, before the camera delivered anything, had to wait.
    EXPECT_EQ(rig.logged(lineIs(kWaiting)), 1);
    EXPECT_EQ(rig.events("camera-start Test pattern 1"), 1);
  }
}

TEST(DeviceCameraController, WaitsWhileTheTextureIsNarrowerThan100Pixels) {
  // The two widths sit on either side of the limit. The height of 50 is below 100 in both runs, so
  // only the width can decide.
  for (int width : {99, 100}) {
    SCOPED_TRACE(width);
    Rig rig(RigOptions().withCameras({cam(width, 50, 90, true)}));
    rig.startIn("ARScene");
    rig.frames(3);
    auto* raw = rig.first<RawImage>();
    auto* fitter = rig.first<AspectRatioFitter>();
    ASSERT_TRUE(raw && fitter);
    if (width == 99) {
      // One line per frame: the frame inside startIn and the three after it.
      EXPECT_EQ(rig.logged(lineIs(kWaiting)), 4);
      expectQuat(raw->gameObject().transform().localRotation, Quat{});
      EXPECT_FLOAT_EQ(fitter->ratio, 1.7777778f);  // as the scene set it
      EXPECT_EQ(raw->texRect, (TexRect{0, 0, 1, 1}));
      // The mode still follows the screen.
      EXPECT_EQ(fitter->mode, FitMode::HeightControlsWidth);
    } else {
      EXPECT_EQ(rig.logged(lineIs(kWaiting)), 1);
      expectQuat(raw->gameObject().transform().localRotation, Quat::euler(0, 0, -90));
      EXPECT_FLOAT_EQ(fitter->ratio, 2.0f);
      EXPECT_EQ(raw->texRect, (TexRect{0, 1, 1, -1}));
    }
  }
}

TEST(DeviceCameraController, FitterModeFollowsPortraitAndLandscapeLeftOnly) {
  Rig rig;
  rig.startIn("ARScene");
  auto* fitter = rig.first<AspectRatioFitter>();
  ASSERT_TRUE(fitter);
  // The steps share one rig, so each starts from the mode the step before it left. LandscapeRight
  // and PortraitUpsideDown are expected to show the mode already in force.
  const struct {
    Orientation turn;
    FitMode mode;
  } steps[] = {{Orientation::LandscapeLeft, FitMode::WidthControlsHeight},
               {Orientation::LandscapeRight, FitMode::WidthControlsHeight},
               {Orientation::Portrait, FitMode::HeightControlsWidth},
               {Orientation::PortraitUpsideDown, FitMode::HeightControlsWidth},
               {Orientation::LandscapeLeft, FitMode::WidthControlsHeight}};
  for (const auto& s : steps) {
    rig.screen.setOrientation(s.turn);
    rig.frames(1);
    EXPECT_EQ(fitter->mode, s.mode) << orientationName(s.turn);
  }
}

TEST(DeviceCameraController, FitterSizesTheBackgroundAboutItsPivot) {
  Rig rig;
  rig.startIn("ARScene");
  rig.frames(2);
  auto* fitter = rig.first<AspectRatioFitter>();
  ASSERT_TRUE(fitter);
  // Portrait 1080x1920: the height spans the screen and the width follows at 16:9.
  auto r = rig.engine->layout().screenRect(fitter->gameObject());
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->size().y, 1920, 0.5);
  // About 3413 wide on a 1080 screen, so the picture overhangs the sides; the centre at 540 shows
  // that it does so equally.
  EXPECT_NEAR(r->size().x, 1920 * 16.0 / 9.0, 0.5);
  EXPECT_NEAR(r->centre().x, 540, 0.5);
  rig.screen.setOrientation(Orientation::LandscapeLeft);
  rig.frames(1);
  r = rig.engine->layout().screenRect(fitter->gameObject());
  ASSERT_TRUE(r);
  // Now the width spans the screen and the height follows: 1920 * 9 / 16 = 1080.
  EXPECT_NEAR(r->size().x, 1920, 0.5);
  EXPECT_NEAR(r->size().y, 1080, 0.5);
}

TEST(DeviceCameraController, FrontIsTheLastDeviceAndBackTheFirst) {
  {
    Rig rig(RigOptions().withCameras({cam(), cam(640, 480)}));
    rig.startIn("ARScene");
    rig.frames(1);
    auto* c = rig.first<DeviceCameraController>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->backCameraDevice.name, "Test pattern 1");
    EXPECT_EQ(c->frontCameraDevice.name, "Test pattern 2");
    EXPECT_EQ(c->activeCameraTexture, c->backCameraTexture);
    EXPECT_EQ(c->backCameraTexture->filtering(), Filtering::Trilinear);
    EXPECT_EQ(c->frontCameraTexture->filtering(), Filtering::Trilinear);
    EXPECT_TRUE(c->backCameraTexture->running());
    EXPECT_FALSE(c->frontCameraTexture->running());
  }
  {
    // With a single camera the first and the last device are the same, so both roles get its name.
    Rig rig;
    rig.startIn("ARScene");
    auto* c = rig.first<DeviceCameraController>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->backCameraDevice.name, c->frontCameraDevice.name);
    EXPECT_EQ(c->frontCameraTexture->deviceName(), c->backCameraTexture->deviceName());
  }
}

// Without a camera, or with one that will not start, the rest of the scene goes on.
TEST(DeviceCameraController, NoCameraOrABrokenOneLeavesTheSceneWorking) {
  struct Case {
    std::vector<TestPatternSpec> cameras;
    const char* line;
  } cases[] = {
      {{}, "No devices cameras found"},
      {{cam(1280, 720, 0, false, true)}, "Error: camera Test pattern 1 could not be started"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Rig rig(RigOptions().withCameras(c.cameras));
    rig.startIn("ARScene");
    rig.screen.setOrientation(Orientation::LandscapeLeft);
    rig.frames(3);
    // Each attempt to start is logged.
    EXPECT_GE(rig.logged(lineIs(c.line)), 1);
    EXPECT_EQ(rig.first<AspectRatioFitter>()->mode, FitMode::WidthControlsHeight);
    rig.press("SetQulityLevel");
    EXPECT_EQ(rig.events("quality 4"), 1);
    // One load from startIn and one from the press, which reloads the scene after stepping the
    // quality from 3 to 4.
    EXPECT_EQ(rig.events("scene ARScene"), 2);
  }
}

}  // namespace
}  // namespace tg::cameratest
