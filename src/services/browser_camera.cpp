/*
 * Provides camera textures fed by the browser's video streams. The JavaScript helpers keep one
 * record per stream in Module.tgCams, and the C++ side holds only its integer id. start() returns
 * before the browser has answered; poll() later notices a failure or a new frame and raises the
 * frame count, and pixels() copies only when that count has moved since its last copy.
 */
#include "services/browser_camera.h"

#include <emscripten.h>

#include <memory>

// Each stream plays into a video element of its own that is never shown; a frame is copied out
// through a 2D canvas only when the app reads the pixels.
// clang-format off
EM_JS(int, tg_cam_available, (), {
  return typeof navigator !== "undefined" && navigator.mediaDevices &&
         typeof navigator.mediaDevices.getUserMedia === "function" ? 1 : 0;
});

// Ids start at 1, which leaves 0 free to mean no stream. The constraints are "ideal" wishes: the
// browser picks the closest match, so a machine with one camera can still open it for either
// facing.
EM_JS(int, tg_cam_open, (int back, int width, int height), {
  const cams = Module.tgCams || (Module.tgCams = {next: 1});
  const id = cams.next++;
  const cam = cams[id] = {state: "starting", error: "", video: null, stream: null, canvas: null,
                          shownTime: -1};
  const video = {facingMode: {ideal: back ? "environment" : "user"}};
  if (width > 0) video.width = {ideal: width};
  if (height > 0) video.height = {ideal: height};
  navigator.mediaDevices.getUserMedia({video: video, audio: false}).then(function(stream) {
    // The stream may arrive after tg_cam_close. The record has left the table by then, but this
    // closure still holds it, and its "closed" state says to stop the tracks; otherwise the camera
    // would stay on.
    if (cam.state !== "starting") {
      stream.getTracks().forEach(function(t) { t.stop(); });
      return;
    }
    const v = document.createElement("video");
    // Browsers let muted, inline video start without a tap, and phones do not switch it to full
    // screen.
    v.muted = true;
    v.playsInline = true;
    v.srcObject = stream;
    cam.video = v;
    cam.stream = stream;
    cam.state = "running";
    v.play().catch(function(e) { cam.state = "failed"; cam.error = String(e); });
  }, function(e) {
    cam.state = "failed";
    cam.error = (e && e.name ? e.name + ": " : "") + (e && e.message ? e.message : String(e));
  });
  return id;
});

EM_JS(void, tg_cam_close, (int id), {
  const cam = Module.tgCams && Module.tgCams[id];
  if (!cam) return;
  cam.state = "closed";
  if (cam.stream) cam.stream.getTracks().forEach(function(t) { t.stop(); });
  if (cam.video) cam.video.srcObject = null;
  delete Module.tgCams[id];
});

// 1 with the size in size[0..1] when the video shows a frame not seen before, 0 when not,
// -1 when the stream failed (its reason copied into error).
EM_JS(int, tg_cam_poll, (int id, int* size, char* error, int errorCapacity), {
  const cam = Module.tgCams && Module.tgCams[id];
  if (!cam) return 0;
  if (cam.state === "failed") {
    // The message is cut to the caller's buffer and always ends in a zero byte.
    stringToUTF8(cam.error, error, errorCapacity);
    return -1;
  }
  const v = cam.video;
  if (!v || v.readyState < 2 || !v.videoWidth || v.currentTime === cam.shownTime) return 0;
  cam.shownTime = v.currentTime;
  HEAP32[(size >> 2) + 0] = v.videoWidth;
  HEAP32[(size >> 2) + 1] = v.videoHeight;
  return 1;
});

// Copies what the video shows at this moment, scaled to the given size, as RGBA rows from the top.
// dst must hold width * height * 4 bytes.
EM_JS(int, tg_cam_copy, (int id, unsigned char* dst, int width, int height), {
  const cam = Module.tgCams && Module.tgCams[id];
  if (!cam || !cam.video) return 0;
  if (!cam.canvas) {
    cam.canvas = document.createElement("canvas");
    // The hint asks the browser to keep the canvas where reading back is cheap.
    cam.context = cam.canvas.getContext("2d", {willReadFrequently: true});
  }
  if (cam.canvas.width !== width || cam.canvas.height !== height) {
    // Setting a canvas's size clears it even when the value is the same, so it is done only on a
    // change.
    cam.canvas.width = width;
    cam.canvas.height = height;
  }
  cam.context.drawImage(cam.video, 0, 0, width, height);
  HEAPU8.set(cam.context.getImageData(0, 0, width, height).data, dst);
  return 1;
});
// clang-format on

namespace tg::detail {

BrowserCameraTexture::BrowserCameraTexture(std::string name, bool back, int requestedWidth,
                                           int requestedHeight, Log& log, Trace& trace)
    : DeviceCameraTexture(std::move(name)),
      back_(back),
      requestedWidth_(requestedWidth),
      requestedHeight_(requestedHeight),
      log_(log),
      trace_(trace) {}

// A texture dropped with its scene stops capturing like one stopped by hand.
BrowserCameraTexture::~BrowserCameraTexture() {
  stop();
}

void BrowserCameraTexture::start() {
  if (running_) return;
  stream_ = tg_cam_open(back_ ? 1 : 0, requestedWidth_, requestedHeight_);
  // Running means asked for, not yet delivering: it is set while the permission prompt may still
  // be open, and makes a second start() do nothing.
  running_ = true;
  trace_.record("camera-start " + name_);
}

// Both steps are guarded, so the destructor after a stop() or a failed poll() neither closes nor
// records anything twice.
void BrowserCameraTexture::stop() {
  if (stream_) tg_cam_close(stream_);
  stream_ = 0;
  if (!running_) return;
  running_ = false;
  trace_.record("camera-stop " + name_);
}

void BrowserCameraTexture::poll() {
  if (!stream_) return;
  int size[2] = {0, 0};
  char error[256] = {};
  const int state = tg_cam_poll(stream_, size, error, sizeof error);
  if (state < 0) {
    log_.write("Error: camera " + name_ + " could not be started: " + error);
    // The failed stream is dropped at once, so the error is logged a single time and a later
    // start() can ask again.
    tg_cam_close(stream_);
    stream_ = 0;
    running_ = false;
    trace_.record("camera-stop " + name_);
    return;
  }
  if (state == 0 || size[0] <= 0 || size[1] <= 0) return;
  width_ = size[0];
  height_ = size[1];
  ++frames_;
}

std::span<const std::uint8_t> BrowserCameraTexture::pixels() {
  // Empty until a first frame was counted, and whenever no stream is open.
  if (!frames_ || !stream_) return {};
  if (copied_ != frames_) {
    // A 640 by 480 frame takes 640 * 480 * 4 = 1,228,800 bytes. Resizing can move the buffer, so a
    // span from an earlier call may no longer be valid.
    rgba_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
    // A failed copy leaves copied_ behind, so the next call tries again.
    if (tg_cam_copy(stream_, rgba_.data(), width_, height_)) copied_ = frames_;
  }
  return rgba_;
}

void addBrowserCameras(CameraService& cameras, Log& log, Trace& trace) {
  if (!tg_cam_available()) return;
  // By convention the back camera first, the front camera last.
  for (const bool back : {true, false}) {
    const std::string name = back ? "Back camera" : "Front camera";
    // The factory keeps references to log and trace, so both must outlive its registration and the
    // textures it makes.
    cameras.addDevice(name, [name, back, &log, &trace](int w, int h) {
      return std::make_shared<BrowserCameraTexture>(name, back, w, h, log, trace);
    });
  }
}

}  // namespace tg::detail
