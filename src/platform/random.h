#pragma once
// The launch's random numbers. Every random choice of a controller draws from here, so a run
// started with the same seed makes the same choices.

#include <cstdint>

namespace tg {

class Random {
 public:
  virtual ~Random() = default;
  // A whole number from lo to hi, both included (lo when hi < lo).
  virtual std::int32_t range(std::int32_t lo, std::int32_t hi) = 0;
  // A number in [0, 1).
  virtual float value() = 0;
};

}  // namespace tg
