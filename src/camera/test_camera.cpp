/*
 * Opens the first camera the device reports and paints its picture onto a raw image below the view
 * or, when none is shown, onto the plane's material. The start-up code and the button handler
 * share one texture reference: the first starts it, the second stops or restarts it and then shows
 * its state. A separate routine turns the marker once, whatever became of the camera.
 */
#include "camera/test_camera.h"

#include <cmath>

#include "camera/camera_log.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "platform/ui_extra.h"

namespace tg {

void TestCamera::describe(TypeBuilder<TestCamera>& t) {
  t.field("myPlane", &TestCamera::myPlane)
      .field("pointPosition", &TestCamera::pointPosition)
      .field("gyroCamera", &TestCamera::gyroCamera)
      .field("switchLabel", &TestCamera::switchLabel)
      .field("stopText", &TestCamera::stopText)
      .field("startText", &TestCamera::startText)
      .handler("OnButtonBackToMap", &TestCamera::OnButtonBackToMap);
}

void TestCamera::onStart() {
  context().screen.setOrientation(Orientation::Portrait);
  // Started before the cameras are looked up, so the marker is turned even when the missing-camera
  // return below is taken.
  start(DelayRotate());
  Cameras* cameras = context().services.find<Cameras>();
  // A missing camera service gives an empty list and ends in the same log line as a device without
  // cameras.
  const auto devices = cameras ? cameras->devices() : std::vector<CameraDevice>{};
  if (!devices.empty()) {
    backCameraDevice = devices.front();
    backCameraTexture = cameras->open(backCameraDevice.name);
  }
  const Vec3 s = myPlane.transform().localScale;
  myPlane.setLocalScale({s.x, s.y, std::fabs(s.z)});
  if (!backCameraTexture) {
    context().log.write(camera::kNoDevices);
    return;
  }
  backCameraTexture->start();
  // getFirstInChildren without inactive objects only finds shown elements.
  if (auto* raw = gameObject().getFirstInChildren<RawImage>(false)) {
    raw->texture = backCameraTexture;
  } else if (auto* material = myPlane ? myPlane.get<SurfaceMaterial>() : nullptr) {
    material->setTexture(SurfaceMaterial::kMainTexture, backCameraTexture);
  }
}

Routine TestCamera::DelayRotate() {
  co_await seconds(1);
  // A rotation of (0.5, 0.5, 0.5, 0.5) leaves y = w = 0.5, which normalises to about 0.707 each: a
  // quarter turn about the vertical axis.
  const Quat g = gyroCamera.worldRotation();
  // Only the turn about the vertical axis is kept; normalising makes it a proper rotation.
  pointPosition.setWorldRotation(Quat{0, g.y, 0, g.w}.normalized());
  context().log.write("gyroCamera.transform.rotation.y: " + camera::numberText(g.y) + " : " +
                      camera::numberText(g.w));
  context().log.write("transform.rotation.y: " +
                      camera::numberText(pointPosition.worldRotation().y));
}

void TestCamera::OnButtonBackToMap() {
  if (!backCameraTexture) return;
  if (backCameraTexture->running())
    backCameraTexture->stop();
  else
    backCameraTexture->start();
  // The texture is asked again after the call, so label and brightness follow what it reports, not
  // what was requested.
  showRunning(backCameraTexture->running());
}

void TestCamera::showRunning(bool running) {
  if (Text* label = switchLabel ? switchLabel.get<Text>() : nullptr)
    label->text = running ? stopText : startText;
  if (auto* mesh = myPlane ? myPlane.get<MeshRenderer>() : nullptr)
    mesh->color = running ? Color{1, 1, 1, 1} : Color{0.4f, 0.4f, 0.4f, 1};
  if (auto* raw = gameObject().getFirstInChildren<RawImage>(false))
    raw->color = running ? Color{1, 1, 1, 1} : Color{0.4f, 0.4f, 0.4f, 1};
}

}  // namespace tg
