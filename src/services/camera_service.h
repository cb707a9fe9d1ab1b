#pragma once
// The device cameras of a launch: the machine's V4L2 capture devices and, when asked for,
// built-in test-pattern devices, behind the platform's camera interface. Textures are polled on
// the main thread once per frame, which is where a captured frame becomes visible.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/device_camera.h"
#include "platform/log.h"
#include "platform/services.h"

namespace tg {

// A built-in device that draws a moving colour pattern with a clock in it; the rotation and
// mirroring it reports are configurable so every camera path can be run without a camera.
struct TestPatternSpec {
  int width = 1280;
  int height = 720;
  int rotation = 0;
  bool mirrored = false;
  // Fails every start, as a camera held by another program does.
  bool broken = false;
};

// "test[:WxH][:rotN][:mirrored][:broken]"; none on a malformed text (problem says why).
std::optional<TestPatternSpec> parseTestPatternSpec(std::string_view text, std::string& problem);

namespace detail {
// What the service needs of every texture it hands out.
class PolledCameraTexture : public CameraTexture {
 public:
  // Main thread, once per frame: takes the newest captured frame.
  virtual void poll() = 0;
};

// A capture device's texture: its name, whether it streams, the size of the frames captured
// so far (16x16 before the first) and their count. The device classes fill these in.
class DeviceCameraTexture : public PolledCameraTexture {
 public:
  explicit DeviceCameraTexture(std::string name) : name_(std::move(name)) {}
  const std::string& deviceName() const override { return name_; }
  bool running() const override { return running_; }
  int width() const override { return frames_ ? width_ : 16; }
  int height() const override { return frames_ ? height_ : 16; }
  Filtering filtering() const override { return filtering_; }
  void setFiltering(Filtering f) override { filtering_ = f; }
  std::uint64_t frameNumber() const override { return frames_; }

 protected:
  std::string name_;
  bool running_ = false;
  int width_ = 0;
  int height_ = 0;
  std::uint64_t frames_ = 0;
  Filtering filtering_ = Filtering::Bilinear;
};
}  // namespace detail

class CameraService final : public Cameras, public FrameService {
 public:
  CameraService(Log& log, Trace& trace, const Clock& clock);
  ~CameraService() override;
  CameraService(const CameraService&) = delete;
  CameraService& operator=(const CameraService&) = delete;

  // Listed as "Test pattern N" in the order added.
  void addTestPattern(const TestPatternSpec& spec);
  // The V4L2 capture devices among dir/video*, by their card names.
  void addV4l2Devices(const std::filesystem::path& dir = "/dev");
  // A device of another kind (the browser's cameras): make opens a stopped texture on it at the
  // requested size (0 for the device's default).
  using TextureMaker =
      std::function<std::shared_ptr<detail::PolledCameraTexture>(int width, int height)>;
  void addDevice(std::string name, TextureMaker make);

  std::vector<CameraDevice> devices() const override;
  CameraTextureRef open(std::string_view deviceName, int requestedWidth = 0,
                        int requestedHeight = 0) override;
  CameraTextureRef openDefault(int requestedWidth = 0, int requestedHeight = 0) override;

  void poll() override;
  // Whether some texture opened on the device is capturing now.
  bool capturing(std::string_view deviceName) const;

 private:
  struct Entry {
    CameraDevice device;
    std::optional<TestPatternSpec> pattern;
    std::filesystem::path path;
    TextureMaker make;
  };
  Log& log_;
  Trace& trace_;
  const Clock& clock_;
  std::vector<Entry> entries_;
  // Textures stay alive only as long as their holders keep them.
  std::vector<std::weak_ptr<detail::PolledCameraTexture>> live_;
};

}  // namespace tg
