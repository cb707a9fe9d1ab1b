#pragma once
// The live back camera as the background of a canvas: shown on a raw image that is kept
// upright, unmirrored and at the camera's width-to-height ratio while the screen turns.

#include <string>

#include "platform/device_camera.h"
#include "platform/reflect.h"
#include "platform/ui_extra.h"

namespace tg {

class DeviceCameraController : public Component {
 public:
  static constexpr std::string_view kTypeName = "DeviceCameraController";
  static void describe(TypeBuilder<DeviceCameraController>& t);

  Ref<RawImage> image;
  Ref<AspectRatioFitter> imageFitter;
  // Fixed at "BACK"; "FRONT" would show the front camera.
  std::string myCamera = "BACK";
  CameraDevice frontCameraDevice;
  CameraDevice backCameraDevice;
  CameraTextureRef frontCameraTexture;
  CameraTextureRef backCameraTexture;
  CameraTextureRef activeCameraTexture;
  Vec3 rotationVector;
  TexRect defaultRect{0, 0, 1, 1};
  TexRect fixedRect{0, 1, 1, -1};

  void onStart() override;
  void onFrame() override;
  void SetActiveCamera(CameraTextureRef cameraToUse);
};

}  // namespace tg
