#pragma once
// What the content provides, known without decoding anything.

#include <optional>
#include <string_view>

#include "platform/math.h"

namespace tg {

class Assets {
 public:
  virtual ~Assets() = default;
  // A picture's native size in pixels; none for an unknown name.
  virtual std::optional<Vec2> spriteSize(std::string_view sprite) const = 0;
};

}  // namespace tg
