#pragma once
// The phone's turns in a browser: each frame the newest `deviceorientation` reading, with the
// screen's turn (screen.orientation.angle) taken out, becomes the attitude of the runtime's
// gyroscope, which the camera drives read from the next frame. The
// gyroscope counts as present from the first reading on (a desktop browser sends none, or one
// without angles). Only the web build has it; under node no reading ever comes.

#include "engine/simulated_gyroscope.h"
#include "platform/services.h"

namespace tg {

class BrowserOrientation final : public FrameService {
 public:
  explicit BrowserOrientation(detail::SimulatedGyroscope& gyro);
  ~BrowserOrientation() override;
  BrowserOrientation(const BrowserOrientation&) = delete;
  BrowserOrientation& operator=(const BrowserOrientation&) = delete;

  void poll() override;

 private:
  detail::SimulatedGyroscope& gyro_;
  bool listening_ = false;
};

}  // namespace tg
