#pragma once
// Thai and English text: the font, line breaks at word boundaries (Thai has no spaces between
// words, so breaks come from a dictionary) and wrapping inside a width. Shared by the window
// and by the asset generator, so pictures and screens break lines alike.

#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tg::render {

// Work the renderer does that a steady frame must not repeat; benchmarks read these.
struct RenderCounters {
  std::uint64_t shaping = 0;  // text measured or rasterised
  std::uint64_t uploads = 0;  // pixels sent to the GPU
  std::uint64_t frames = 0;   // frames drawn
};
RenderCounters& counters();

// The Thai-capable font: the given file when set, else what fontconfig picks for Thai, else
// the Debian paths of Loma and Laksaman. Empty when none exists.
std::filesystem::path findThaiFont(const std::filesystem::path& setting);

std::u32string decodeUtf8(std::string_view text);
bool isThai(char32_t c);

// Byte offsets (inside text, after 0) where a line may end; always includes text.size().
std::vector<std::size_t> breakOpportunities(std::string_view text);

// Lines no wider than maxWidth by measure(); a '\n' always breaks. A word wider than the
// line stays whole on its own line rather than being cut mid-syllable.
std::vector<std::string> wrapLines(std::string_view text, float maxWidth,
                                   const std::function<float(std::string_view)>& measure);

enum class Align { Left, Center, Right };
Align alignFrom(std::string_view name);

// One font file opened at every pixel size asked for, its script set for each line.
class FontSet {
 public:
  explicit FontSet(std::filesystem::path file) : file_(std::move(file)) {}
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // Null when the file does not open.
  TTF_Font* at(int pixelSize);
  const std::filesystem::path& file() const { return file_; }
  // Width of one line in pixels (shapes it).
  int measure(int pixelSize, std::string_view line);
  // The text wrapped within maxWidth and drawn in colour into a new RGBA surface (null for
  // empty text or no font).
  SDL_Surface* render(std::string_view text, int pixelSize, SDL_Color colour, int maxWidth,
                      Align align);
  // Code points the font has no glyph for (newlines and spaces aside).
  std::vector<char32_t> missingGlyphs(std::string_view text);

 private:
  TTF_Font* forLine(int pixelSize, std::string_view line);
  std::filesystem::path file_;
  std::map<int, TTF_Font*> fonts_;
};

}  // namespace tg::render
