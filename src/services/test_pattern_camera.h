#pragma once
// The built-in test-pattern camera: colour bars sliding one step per frame and a clock of the
// frame time, drawn only when someone reads the pixels (headless runs never pay for them).

#include <cstdint>
#include <string>
#include <vector>

#include "services/camera_service.h"

namespace tg::detail {

class TestPatternTexture final : public DeviceCameraTexture {
 public:
  TestPatternTexture(std::string name, const TestPatternSpec& spec, Log& log, Trace& trace,
                     const Clock& clock);
  ~TestPatternTexture() override;

  void start() override;
  void stop() override;
  int rotationDegrees() const override { return spec_.rotation; }
  bool mirroredVertically() const override { return spec_.mirrored; }
  std::span<const std::uint8_t> pixels() override;
  void poll() override;

 private:
  void draw();
  TestPatternSpec spec_;
  Log& log_;
  Trace& trace_;
  const Clock& clock_;
  std::uint64_t drawn_ = 0;
  double frameTime_ = 0;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace tg::detail
