/*
 * Makes camera frames without a device. poll() just counts a frame and notes the clock's time;
 * pixels() calls draw() when the count has moved since the last drawing, so repeated reads of one
 * frame do not draw again. start() and stop() switch the counting and write trace records.
 */
#include "services/test_pattern_camera.h"

#include <algorithm>
#include <cmath>

namespace tg::detail {

namespace {

// 3x5 glyphs, one row per 3 bits (top row first): digits, then ':' and '.'.
constexpr std::uint16_t kGlyphs[12][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7},
                                          {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
                                          {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7},
                                          {7, 5, 7, 1, 7}, {0, 2, 0, 2, 0}, {0, 0, 0, 0, 2}};

constexpr std::uint8_t kBars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235},
                                      {16, 235, 16},   {235, 16, 235}, {235, 16, 16},
                                      {16, 16, 235},   {16, 16, 16}};

}  // namespace

TestPatternTexture::TestPatternTexture(std::string name, const TestPatternSpec& spec, Log& log,
                                       Trace& trace, const Clock& clock)
    : DeviceCameraTexture(std::move(name)), spec_(spec), log_(log), trace_(trace), clock_(clock) {
  width_ = spec.width;
  height_ = spec.height;
}

// A texture dropped with its scene stops capturing like one stopped by hand.
TestPatternTexture::~TestPatternTexture() {
  stop();
}

void TestPatternTexture::start() {
  if (running_) return;
  if (spec_.broken) {
    log_.write("Error: camera " + name_ + " could not be started");
    return;
  }
  running_ = true;
  trace_.record("camera-start " + name_);
}

void TestPatternTexture::stop() {
  if (!running_) return;
  running_ = false;
  trace_.record("camera-stop " + name_);
}

void TestPatternTexture::poll() {
  if (!running_) return;
  ++frames_;
  frameTime_ = clock_.sinceStart();
}

std::span<const std::uint8_t> TestPatternTexture::pixels() {
  if (!frames_) return {};
  if (drawn_ != frames_) draw();
  return rgba_;
}

void TestPatternTexture::draw() {
  const int w = std::max(spec_.width, 1);
  const int h = std::max(spec_.height, 1);
  rgba_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  const int barWidth = std::max(w / 8, 1);
  // The pattern moves left by 4 pixels a frame: at width 640 the bars are 80 wide, and frame 10
  // starts 40 pixels into the first bar.
  const int shift = static_cast<int>((frames_ * 4) % static_cast<std::uint64_t>(w));
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = rgba_.data() + static_cast<std::size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      // The last % 8 handles widths not divisible by 8: at width 642 columns 640 and 641 of the
      // unshifted pattern give 8, which wraps to the first bar.
      const auto* c = kBars[((x + shift) % w / barWidth) % 8];
      row[x * 4 + 0] = c[0];
      row[x * 4 + 1] = c[1];
      row[x * 4 + 2] = c[2];
      row[x * 4 + 3] = 255;
    }
  }
  // The clock, "MM:SS.T" of the frame time, white on black in the middle.
  const auto tenths = static_cast<long>(std::floor(frameTime_ * 10));
  // For 75.34 s tenths is 753, giving 0, 1, ':', 1, 5, '.', 3, shown as 01:15.3; the minutes wrap
  // after 99. 10 and 11 index the two signs in kGlyphs.
  const int glyphs[7] = {
      static_cast<int>(tenths / 6000 % 10), static_cast<int>(tenths / 600 % 10), 10,
      static_cast<int>(tenths / 100 % 6),   static_cast<int>(tenths / 10 % 10),  11,
      static_cast<int>(tenths % 10)};
  // A character takes 4 cells, the fourth blank: height 480 gives cells of 12 pixels and a text of
  // 336 by 60.
  const int cell = std::max(h / 40, 1);
  const int textW = 7 * 4 * cell;
  const int textH = 5 * cell;
  const int x0 = (w - textW) / 2;
  const int y0 = (h - textH) / 2;
  for (int y = std::max(y0 - cell, 0); y < std::min(y0 + textH + cell, h); ++y)
    for (int x = std::max(x0 - cell, 0); x < std::min(x0 + textW + cell, w); ++x) {
      std::uint8_t* p = rgba_.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      const int gx = (x - x0) / cell;
      const int gy = (y - y0) / cell;
      bool on = false;
      // Division truncates toward zero, so pixels just left of or above the text also get gx or gy
      // 0; comparing x and y keeps them black. Bit 2 of a glyph row is its left column.
      if (x >= x0 && y >= y0 && gx < 28 && gy < 5 && gx % 4 < 3)
        on = (kGlyphs[glyphs[gx / 4]][gy] >> (2 - gx % 4)) & 1;
      p[0] = p[1] = p[2] = on ? 255 : 0;
    }
  drawn_ = frames_;
}

}  // namespace tg::detail
