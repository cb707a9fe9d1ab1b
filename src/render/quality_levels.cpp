/*
 * Holds the table of drawing qualities and hands the row of the current level to the renderer at
 * the start, on a restart and on a change. Levels outside the table are clamped to its ends, so 9
 * gives "highest" and -1 gives "lowest".
 */
#include "render/quality_levels.h"

#include <algorithm>
#include <string>

#include "render/renderer.h"

namespace tg::render {

const std::array<QualitySettings, Quality::kLevels>& qualityLevels() {
  // Each step up buys one thing a phone pays for: pixels, samples, texture memory, filtering.
  static const std::array<QualitySettings, Quality::kLevels> levels{{
      {"lowest", 0, 0.5f, 512, TextureFilter::Nearest},
      {"low", 0, 0.75f, 1024, TextureFilter::Bilinear},
      {"medium", 0, 1.0f, 2048, TextureFilter::Bilinear},
      {"high", 2, 1.0f, 2048, TextureFilter::Trilinear},
      {"higher", 4, 1.0f, 4096, TextureFilter::Trilinear},
      {"highest", 8, 1.0f, 8192, TextureFilter::Trilinear},
  }};
  return levels;
}

const QualitySettings& qualityLevel(int level) {
  return qualityLevels()[static_cast<std::size_t>(std::clamp(level, 0, Quality::kLevels - 1))];
}

WindowQuality::WindowQuality(Renderer& renderer) : renderer_(renderer) {
  renderer_.setQuality(qualityLevel(level_));
}

void WindowQuality::restart() {
  level_ = kStartLevel;
  renderer_.setQuality(qualityLevel(level_));
}

void WindowQuality::setLevel(int level) {
  level_ = std::clamp(level, 0, kLevels - 1);
  renderer_.setQuality(qualityLevel(level_));
  // Recorded after clamping: setLevel(9) writes "quality 5". Without a bound trace the level still
  // changes.
  if (trace_) trace_->record("quality " + std::to_string(level_));
}

}  // namespace tg::render
