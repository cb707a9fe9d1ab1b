#pragma once
// The six graphics quality levels of the window, in one table, and the Quality service that
// applies them to the renderer.

#include <array>
#include <string_view>

#include "platform/log.h"
#include "platform/quality.h"

namespace tg::render {

class Renderer;

enum class TextureFilter { Nearest, Bilinear, Trilinear };

struct QualitySettings {
  std::string_view name;
  // Samples per pixel of the offscreen target (0: no multisampling).
  int samples = 0;
  // The drawing's size as a fraction of the window's, scaled up when shown.
  float resolutionScale = 1;
  // Longest side of a picture on the graphics card; larger ones are shrunk when uploaded.
  int maxTextureSize = 4096;
  TextureFilter filter = TextureFilter::Bilinear;
  friend bool operator==(const QualitySettings&, const QualitySettings&) = default;
};

// Level 0 draws fastest, level 5 looks best.
const std::array<QualitySettings, Quality::kLevels>& qualityLevels();
const QualitySettings& qualityLevel(int level);  // clamped to 0..5

// Quality levels that change the window's drawing; every change is still recorded as the
// platform event "quality N", as headless.
class WindowQuality final : public Quality {
 public:
  // The level a launch starts at, the same as headless.
  static constexpr int kStartLevel = 3;
  explicit WindowQuality(Renderer& renderer);
  void bind(Trace* trace) { trace_ = trace; }
  int level() const override { return level_; }
  void setLevel(int level) override;
  // Back to the starting level without recording it (a new launch).
  void restart();

 private:
  Renderer& renderer_;
  Trace* trace_ = nullptr;
  int level_ = kStartLevel;
};

}  // namespace tg::render
