#pragma once
// A test view of the first camera on a plane (or on a raw image below the view), with a marker
// turned to the heading of a gyroscope-driven camera one second after the start.

#include <string>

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
  // The start/stop button's label and its two texts; the label may be absent.
  GameObject switchLabel;
  std::string stopText;
  std::string startText;

  void onStart() override;
  Routine DelayRotate();
  // Stops a capturing camera (its last picture stays, dimmed) or starts a stopped one again;
  // the label says what the next press does.
  void OnButtonBackToMap();

 private:
  // Shows whether the camera captures: the label's text and the plane's brightness.
  void showRunning(bool running);
};

}  // namespace tg
