#pragma once

#include <cstdint>

namespace tg {

// Frame time as the backend passes it in; nothing here reads a wall clock.
class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the previous frame.
  virtual double deltaTime() const = 0;
  // The same, unaffected by any slowing or speeding of game time.
  virtual double unscaledDeltaTime() const = 0;
  // Seconds since the application started.
  virtual double sinceStart() const = 0;
  virtual std::uint64_t frameCount() const = 0;
};

}  // namespace tg
