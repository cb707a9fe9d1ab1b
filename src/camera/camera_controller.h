#pragma once
// The default camera painted onto the material of the image tagged "Player".

#include "platform/device_camera.h"
#include "platform/reflect.h"

namespace tg {

class CameraController : public Component {
 public:
  static constexpr std::string_view kTypeName = "CameraController";
  static void describe(TypeBuilder<CameraController>& t);

  CameraTextureRef mCamera;
  // Replaced at start by the object tagged "Player", whatever the scene set.
  GameObject plane;

  void onStart() override;
};

}  // namespace tg
