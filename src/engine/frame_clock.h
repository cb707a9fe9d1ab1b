#pragma once

#include "platform/clock.h"

namespace tg::detail {

// Time as the backend passes it in, one step per frame.
class FrameClock final : public Clock {
 public:
  void advance(double dt) {
    dt_ = dt;
    since_ += dt;
    ++frames_;
  }
  double deltaTime() const override { return dt_; }
  double unscaledDeltaTime() const override { return dt_; }
  double sinceStart() const override { return since_; }
  std::uint64_t frameCount() const override { return frames_; }

 private:
  double dt_ = 0;
  double since_ = 0;
  std::uint64_t frames_ = 0;
};

}  // namespace tg::detail
