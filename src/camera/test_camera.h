#pragma once
// A test view of the first camera on a plane (or on a raw image below the view), with a marker
// turned to the heading of a gyroscope-driven camera one second after the start.

#include "platform/device_camera.h"
#include "platform/reflect.h"

namespace tg {

class TestCamera : public Component {
 public:
  static constexpr std::string_view kTypeName = "TestCamera";
  static void describe(TypeBuilder<TestCamera>& t);

  CameraTextureRef backCameraTexture;
  CameraDevice backCameraDevice;
  GameObject myPlane;
  GameObject pointPosition;
  GameObject gyroCamera;

  void onStart() override;
  Routine DelayRotate();
  void OnButtonBackToMap();
};

}  // namespace tg
