#pragma once
// The launch's generator: a Mersenne twister whose numbers are fixed by the standard, mapped
// to ranges by our own arithmetic, so a seed gives the same choices with every standard
// library.

#include <random>

#include "platform/random.h"

namespace tg::detail {

class SeededRandom final : public Random {
 public:
  static constexpr std::uint32_t kDefaultSeed = 1;

  explicit SeededRandom(std::uint32_t seed = kDefaultSeed) : engine_(seed) {}
  void reseed(std::uint32_t seed) { engine_.seed(seed); }

  std::int32_t range(std::int32_t lo, std::int32_t hi) override {
    if (hi <= lo) return lo;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    // Scaling a 32-bit draw by the span keeps every value within a part in 2^32 of even.
    const std::uint64_t pick = (static_cast<std::uint64_t>(engine_()) * span) >> 32;
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(pick));
  }
  float value() override { return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f); }

 private:
  std::mt19937 engine_;
};

}  // namespace tg::detail
