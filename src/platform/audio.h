/*
 * Lets callers play a clip by name; nothing is returned.
 */
#pragma once

#include <string_view>

namespace tg {

class Audio {
 public:
  virtual ~Audio() = default;
  virtual void play(std::string_view clip) = 0;
};

}  // namespace tg
