#pragma once
// The browser's cameras (getUserMedia), for the web build: a phone's back and front camera,
// asked for by the way they face, each texture a video stream copied out a frame at a time
// when its pixels are read. The browser asks the visitor at the first start; a refusal or a
// missing camera is logged and the texture stays stopped.

#include <cstdint>
#include <string>
#include <vector>

#include "services/camera_service.h"

namespace tg::detail {

class BrowserCameraTexture final : public DeviceCameraTexture {
 public:
  BrowserCameraTexture(std::string name, bool back, int requestedWidth, int requestedHeight,
                       Log& log, Trace& trace);
  ~BrowserCameraTexture() override;

  void start() override;
  void stop() override;
  int rotationDegrees() const override { return 0; }  // the browser turns the video upright
  bool mirroredVertically() const override { return false; }
  std::span<const std::uint8_t> pixels() override;
  void poll() override;

 private:
  bool back_;
  int requestedWidth_, requestedHeight_;
  Log& log_;
  Trace& trace_;
  int stream_ = 0;  // the page's handle of the stream, 0 when none
  std::uint64_t copied_ = 0;
  std::vector<std::uint8_t> rgba_;
};

// Lists "Back camera" and "Front camera" when the runtime has getUserMedia (a page, not node).
void addBrowserCameras(CameraService& cameras, Log& log, Trace& trace);

}  // namespace tg::detail
