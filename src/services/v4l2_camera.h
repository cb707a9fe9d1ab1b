#pragma once
// Capture from V4L2 devices. A capture thread converts each YUYV frame to RGBA and leaves it in
// a mutex-guarded slot; the main thread takes the newest one in poll(), so controllers and the
// renderer only ever see whole frames. A device that vanishes while streaming is logged and the
// texture reads as stopped.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "services/camera_service.h"

namespace tg {

// YUYV (4:2:2, BT.601 studio range) rows to RGBA rows; width is even.
void convertYuyvToRgba(const std::uint8_t* yuyv, std::size_t yuyvStride, std::uint8_t* rgba,
                       int width, int height);

struct V4l2DeviceInfo {
  std::filesystem::path path;
  std::string card;
};
// Devices among dir/video* that capture video by streaming, in the order of their numbers.
std::vector<V4l2DeviceInfo> listV4l2Devices(const std::filesystem::path& dir = "/dev");

namespace detail {

class V4l2Texture final : public DeviceCameraTexture {
 public:
  V4l2Texture(std::string name, std::filesystem::path path, int requestedWidth, int requestedHeight,
              Log& log, Trace& trace)
      : DeviceCameraTexture(std::move(name)),
        path_(std::move(path)),
        requestedWidth_(requestedWidth),
        requestedHeight_(requestedHeight),
        log_(log),
        trace_(trace) {}
  ~V4l2Texture() override;

  void start() override;
  void stop() override;
  int rotationDegrees() const override { return 0; }
  bool mirroredVertically() const override { return false; }
  std::span<const std::uint8_t> pixels() override;
  void poll() override;

 private:
  struct Mapping {
    void* start = nullptr;
    std::size_t length = 0;
  };
  bool fail(const char* what, int error);
  void capture();
  void release();

  std::filesystem::path path_;
  int requestedWidth_;
  int requestedHeight_;
  Log& log_;
  Trace& trace_;
  int fd_ = -1;
  std::size_t stride_ = 0;
  std::vector<Mapping> buffers_;
  // front_ belongs to the main thread, back_ to the capture thread, slot_ to the mutex.
  std::vector<std::uint8_t> front_;
  std::vector<std::uint8_t> back_;
  std::vector<std::uint8_t> slot_;
  bool slotFresh_ = false;
  int lostError_ = 0;
  std::mutex mutex_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace detail
}  // namespace tg
