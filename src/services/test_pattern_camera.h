#pragma once
// The built-in test-pattern camera: colour bars sliding one step per frame and a clock of the
// frame time, drawn only when someone reads the pixels (headless runs never pay for them).

#include <cstdint>
#include <string>
#include <vector>

#include "services/camera_service.h"

namespace tg::detail {

class TestPatternTexture final : public PolledCameraTexture {
 public:
  TestPatternTexture(std::string name, const TestPatternSpec& spec, Log& log, Trace& trace,
                     const Clock& clock);
  ~TestPatternTexture() override;

  const std::string& deviceName() const override { return name_; }
  void start() override;
  void stop() override;
  bool running() const override { return running_; }
  int width() const override { return frames_ ? spec_.width : 16; }
  int height() const override { return frames_ ? spec_.height : 16; }
  int rotationDegrees() const override { return spec_.rotation; }
  bool mirroredVertically() const override { return spec_.mirrored; }
  Filtering filtering() const override { return filtering_; }
  void setFiltering(Filtering f) override { filtering_ = f; }
  std::uint64_t frameNumber() const override { return frames_; }
  std::span<const std::uint8_t> pixels() override;
  void poll() override;

 private:
  void draw();
  std::string name_;
  TestPatternSpec spec_;
  Log& log_;
  Trace& trace_;
  const Clock& clock_;
  bool running_ = false;
  Filtering filtering_ = Filtering::Bilinear;
  std::uint64_t frames_ = 0;
  std::uint64_t drawn_ = 0;
  double frameTime_ = 0;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace tg::detail
