/*
 * Opens the last and the first listed camera at start, makes one of them the active texture and
 * corrects each frame how it is shown. While activeCameraTexture is null, onFrame sets the
 * fitter's mode and does no more. SetActiveCamera swaps the texture on the raw image and its
 * material together, so the two show the same camera.
 */
#include "camera/device_camera_controller.h"

#include "camera/camera_log.h"
#include "platform/log.h"
#include "platform/screen.h"
#include "platform/services.h"

namespace tg {

void DeviceCameraController::describe(TypeBuilder<DeviceCameraController>& t) {
  t.field("image", &DeviceCameraController::image)
      .field("imageFitter", &DeviceCameraController::imageFitter)
      .field("rotationVector", &DeviceCameraController::rotationVector);
}

void DeviceCameraController::onStart() {
  Cameras* cameras = context().services.find<Cameras>();
  const auto devices = cameras ? cameras->devices() : std::vector<CameraDevice>{};
  if (devices.empty()) {
    context().log.write(camera::kNoDevices);
    return;
  }
  // With a single device, back() and front() are the same entry, and both textures are opened
  // under one name.
  frontCameraDevice = devices.back();
  backCameraDevice = devices.front();
  frontCameraTexture = cameras->open(frontCameraDevice.name);
  backCameraTexture = cameras->open(backCameraDevice.name);
  if (!frontCameraTexture || !backCameraTexture) {
    // A device that left the list between listing and opening.
    context().log.write(camera::kNoDevices);
    // Both are dropped, so a camera that did open is not kept alone and activeCameraTexture stays
    // null.
    frontCameraTexture = backCameraTexture = nullptr;
    return;
  }
  frontCameraTexture->setFiltering(Filtering::Trilinear);
  backCameraTexture->setFiltering(Filtering::Trilinear);
  backCameraTexture->start();
  SetActiveCamera(myCamera == "FRONT" ? frontCameraTexture : backCameraTexture);
}

// The old camera is stopped before the new one starts; a null argument leaves the image without a
// texture.
void DeviceCameraController::SetActiveCamera(CameraTextureRef cameraToUse) {
  if (activeCameraTexture) activeCameraTexture->stop();
  activeCameraTexture = std::move(cameraToUse);
  if (RawImage* raw = image.get()) {
    raw->texture = activeCameraTexture;
    if (auto* material = raw->gameObject().get<SurfaceMaterial>())
      material->setMainTexture(activeCameraTexture);
  }
  if (activeCameraTexture) activeCameraTexture->start();
}

void DeviceCameraController::onFrame() {
  if (auto* fitter = gameObject().get<AspectRatioFitter>()) {
    const Orientation o = context().screen.orientation();
    if (o == Orientation::LandscapeLeft)
      fitter->mode = FitMode::WidthControlsHeight;
    else if (o == Orientation::Portrait)
      fitter->mode = FitMode::HeightControlsWidth;
  }
  // Nothing is shown when no camera was found, so there is nothing to fix.
  if (!activeCameraTexture) return;
  // A width under 100 is taken as a size not yet known, so rotation, ratio and mirroring wait for
  // a later frame.
  if (activeCameraTexture->width() < 100) {
    context().log.write("Still waiting another frame for correct info...");
    return;
  }
  // The picture is turned against the camera's own rotation: 90 degrees reported gives z = -90.
  rotationVector.z = static_cast<float>(-activeCameraTexture->rotationDegrees());
  if (RawImage* raw = image.get())
    raw->gameObject().setLocalRotation(
        Quat::euler(rotationVector.x, rotationVector.y, rotationVector.z));
  if (AspectRatioFitter* fitter = imageFitter.get(); fitter && activeCameraTexture->height() > 0)
    fitter->ratio = static_cast<float>(activeCameraTexture->width()) /
                    static_cast<float>(activeCameraTexture->height());
  // fixedRect starts at y = 1 with height -1, which flips the picture and so undoes the mirroring.
  if (RawImage* raw = image.get())
    raw->texRect = activeCameraTexture->mirroredVertically() ? fixedRect : defaultRect;
}

}  // namespace tg
