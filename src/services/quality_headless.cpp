/*
 * Clamps a requested level to 0..kLevels - 1 and records the clamped value.
 */
#include "services/quality_headless.h"

#include <algorithm>
#include <string>

namespace tg {

void HeadlessQuality::setLevel(int level) {
  level_ = std::clamp(level, 0, kLevels - 1);
  trace_.record("quality " + std::to_string(level_));
}

}  // namespace tg
