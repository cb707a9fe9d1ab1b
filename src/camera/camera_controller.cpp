/*
 * At start, opens the default camera at the screen's size and hands its texture to the tagged
 * object's material before starting it. A missing camera service and a camera that does not open
 * end the same way, with one log line and nothing started.
 */
#include "camera/camera_controller.h"

#include "camera/camera_log.h"
#include "platform/log.h"
#include "platform/scenes.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/ui_extra.h"

namespace tg {

void CameraController::describe(TypeBuilder<CameraController>& t) {
  t.field("plane", &CameraController::plane);
}

void CameraController::onStart() {
  context().log.write("Script has been started");
  plane = context().scenes.findWithTag("Player");
  Cameras* cameras = context().services.find<Cameras>();
  mCamera =
      cameras ? cameras->openDefault(context().screen.width(), context().screen.height()) : nullptr;
  if (!mCamera) {
    context().log.write(camera::kNoDevices);
    return;
  }
  // Without a tagged surface the camera still runs; there is just nothing that shows it.
  if (auto* material = plane ? plane.get<SurfaceMaterial>() : nullptr)
    material->setMainTexture(mCamera);
  mCamera->start();
}

}  // namespace tg
