/*
 * Turns UTF-8 text, Thai included, into one surface of wrapped and aligned lines, and finds the
 * font file to draw it with. Text is decoded to find where it may break, wrapped by measuring ever
 * longer candidates, then drawn line by line onto a shared surface. Fonts come from one file, are
 * opened once per pixel size and are kept. Each open font also holds a script setting that changes
 * from line to line, so the script must be set just before a line is measured or drawn.
 */
#include "render/text_layout.h"

#include <thai/thbrk.h>
#include <thai/thwbrk.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

namespace tg::render {

RenderCounters& counters() {
  static RenderCounters c;
  return c;
}

// A setting that names no regular file ends the search with an empty path; the system's fonts are
// then not tried.
std::filesystem::path findThaiFont(const std::filesystem::path& setting) {
  std::error_code ec;
  if (!setting.empty()) return std::filesystem::is_regular_file(setting, ec) ? setting : "";
  // A fixed command line: nothing from outside reaches the shell.
  if (FILE* p = popen("fc-match -f '%{file}' ':lang=th' 2>/dev/null", "r")) {
    char buf[1024];
    std::string out;
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    // The format prints no newline, so the output is the path itself. Without fc-match the output
    // is empty, has no extension, and the search moves on to the known paths.
    const std::filesystem::path found = out;
    const auto ext = found.extension().string();
    if ((ext == ".ttf" || ext == ".otf") && std::filesystem::is_regular_file(found, ec))
      return found;
  }
  for (const char* known :
       {"/usr/share/fonts/truetype/tlwg/Loma.ttf", "/usr/share/fonts/truetype/tlwg/Laksaman.ttf",
        "/usr/share/fonts/opentype/tlwg/Loma.otf", "/usr/share/fonts/opentype/tlwg/Laksaman.otf"})
    if (std::filesystem::is_regular_file(known, ec)) return known;
  return {};
}

namespace {

// Code points and the byte offset each starts at; a bad byte reads as U+FFFD.
std::u32string decode(std::string_view s, std::vector<std::size_t>* starts) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The sequence length comes from the lead byte's high bits, 0 for a byte that cannot start
    // one. E0 B8 81 has length 3 and builds 0, then 0x38, then 0x0E01.
    const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1f) : n == 3 ? (b & 0x0f) : (b & 0x07);
    bool ok = n > 0 && i + n <= s.size();
    for (int k = 1; ok && k < n; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + k]);
      ok = (cb >> 6) == 2;
      c = (c << 6) | (cb & 0x3f);
    }
    if (starts) starts->push_back(i);
    out.push_back(ok ? c : 0xFFFD);
    // After a bad sequence only one byte is skipped, so a good character right behind it is kept.
    // A cut-off E0 B8 gives two U+FFFD, each with its own offset.
    i += ok ? n : 1;
  }
  return out;
}

}  // namespace

std::u32string decodeUtf8(std::string_view s) {
  return decode(s, nullptr);
}

bool isThai(char32_t c) {
  return c >= 0x0E00 && c <= 0x0E7F;
}

namespace {

struct BreakerDeleter {
  void operator()(ThBrk* b) const { th_brk_delete(b); }
};

ThBrk* breaker() {
  // The dictionary is loaded once; a missing one leaves only the breaks at spaces.
  static std::unique_ptr<ThBrk, BreakerDeleter> b(th_brk_new(nullptr));
  return b.get();
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

}  // namespace

// Returns byte offsets, ascending and without duplicates, ending with the text's size; empty text
// gives just 0.
std::vector<std::size_t> breakOpportunities(std::string_view text) {
  std::vector<std::size_t> offsets;
  const std::u32string chars = decode(text, &offsets);
  offsets.push_back(text.size());
  std::set<std::size_t> out;
  for (std::size_t i = 0; i + 1 < chars.size(); ++i)
    if (chars[i] == ' ' || chars[i] == '\t' || chars[i] == '\n') out.insert(offsets[i + 1]);
  if (ThBrk* brk = breaker(); brk && !chars.empty()) {
    const std::wstring wide(chars.begin(), chars.end());
    std::vector<int> pos(chars.size() + 1);
    // The positions found count characters, while callers cut bytes: after two Thai letters of
    // three bytes each, position 2 becomes offset 6.
    const int n = th_brk_wc_find_breaks(brk, wide.c_str(), pos.data(), pos.size());
    for (int k = 0; k < n; ++k)
      if (pos[k] > 0 && static_cast<std::size_t>(pos[k]) < chars.size())
        out.insert(offsets[pos[k]]);
  }
  out.insert(text.size());
  return {out.begin(), out.end()};
}

// Every newline starts another line, so "a\n" gives "a" and an empty line, and empty text gives
// one empty line.
std::vector<std::string> wrapLines(std::string_view text, float maxWidth,
                                   const std::function<float(std::string_view)>& measure) {
  std::vector<std::string> lines;
  std::size_t paraStart = 0;
  while (paraStart <= text.size()) {
    std::size_t paraEnd = text.find('\n', paraStart);
    if (paraEnd == std::string_view::npos) paraEnd = text.size();
    const std::string_view para = text.substr(paraStart, paraEnd - paraStart);
    std::size_t lineStart = 0;
    std::size_t lastFit = 0;
    for (std::size_t b : breakOpportunities(para)) {
      const std::string_view candidate = trimRight(para.substr(lineStart, b - lineStart));
      // A line is cut at the last break that fitted. When there is none, a single piece wider than
      // maxWidth stays whole and overflows, which also keeps the loop from emitting empty lines.
      if (lastFit > lineStart && measure(candidate) > maxWidth) {
        lines.emplace_back(trimRight(para.substr(lineStart, lastFit - lineStart)));
        lineStart = lastFit;
        while (lineStart < para.size() && para[lineStart] == ' ') ++lineStart;
      }
      lastFit = b;
    }
    lines.emplace_back(trimLeft(trimRight(para.substr(std::min(lineStart, para.size())))));
    if (paraEnd == text.size()) break;
    paraStart = paraEnd + 1;
  }
  return lines;
}

Align alignFrom(std::string_view name) {
  if (name.find("left") != std::string_view::npos || name.find("Left") != std::string_view::npos)
    return Align::Left;
  if (name.find("right") != std::string_view::npos || name.find("Right") != std::string_view::npos)
    return Align::Right;
  return Align::Center;
}

FontSet::~FontSet() {
  for (auto& [size, font] : fonts_)
    if (font) TTF_CloseFont(font);
}

TTF_Font* FontSet::at(int pixelSize) {
  // Clamping comes before the lookup, so sizes 0 and 1 share one font.
  pixelSize = std::clamp(pixelSize, 1, 1000);
  auto it = fonts_.find(pixelSize);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = file_.empty() ? nullptr : TTF_OpenFont(file_.c_str(), pixelSize);
  if (f) TTF_SetFontDirection(f, TTF_DIRECTION_LTR);
  // A failed open is stored as null too, so it is not tried again for this size.
  fonts_[pixelSize] = f;
  return f;
}

TTF_Font* FontSet::forLine(int pixelSize, std::string_view line) {
  TTF_Font* f = at(pixelSize);
  if (!f) return nullptr;
  // Shaping with the Thai script stacks tone marks above vowels instead of on them.
  const std::u32string chars = decodeUtf8(line);
  const bool thai = std::any_of(chars.begin(), chars.end(), isThai);
  TTF_SetFontScriptName(f, thai ? "Thai" : "Latn");
  return f;
}

int FontSet::measure(int pixelSize, std::string_view line) {
  TTF_Font* f = forLine(pixelSize, line);
  if (!f || line.empty()) return 0;
  ++counters().shaping;
  const std::string s(line);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

// The caller owns the returned surface. It is null for empty text, without a font, or when it
// cannot be created.
SDL_Surface* FontSet::render(std::string_view text, int pixelSize, SDL_Color colour, int maxWidth,
                             Align align) {
  TTF_Font* f = at(pixelSize);
  if (!f || text.empty()) return nullptr;
  const auto lines = wrapLines(text, static_cast<float>(maxWidth), [&](std::string_view l) {
    return static_cast<float>(measure(pixelSize, l));
  });
  const int lineHeight = TTF_FontLineSkip(f);
  std::vector<SDL_Surface*> drawn;
  // The surface is as wide as its widest line, not maxWidth; starting at 1 keeps text made only of
  // newlines from asking for zero width.
  int width = 1;
  for (const auto& l : lines) {
    SDL_Surface* s = nullptr;
    if (!l.empty()) {
      ++counters().shaping;
      s = TTF_RenderUTF8_Blended(forLine(pixelSize, l), l.c_str(), colour);
    }
    if (s) width = std::max(width, s->w);
    drawn.push_back(s);
  }
  const int height =
      std::max(1, lineHeight * static_cast<int>(lines.size() - 1) + TTF_FontHeight(f));
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  // Clear pixels carry the text colour because blending mixes it in: a half-covered edge of white
  // text would turn grey over clear black, but stays white here.
  if (out) SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, colour.r, colour.g, colour.b, 0));
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    SDL_Surface* s = drawn[i];
    if (!s) continue;
    if (out) {
      SDL_Rect at{0, static_cast<int>(i) * lineHeight, s->w, s->h};
      // In a surface 200 wide, a line of 120 starts at 40 when centred and at 80 when
      // right-aligned.
      if (align == Align::Center) at.x = (width - s->w) / 2;
      if (align == Align::Right) at.x = width - s->w;
      SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
      SDL_BlitSurface(s, nullptr, out, &at);
    }
    // Line surfaces are freed even when the output could not be created.
    SDL_FreeSurface(s);
  }
  return out;
}

std::vector<char32_t> FontSet::missingGlyphs(std::string_view text) {
  std::vector<char32_t> out;
  TTF_Font* f = at(24);
  for (char32_t c : decodeUtf8(text)) {
    if (c == '\n' || c == '\t' || c == ' ') continue;
    // Without a font every character counts as missing; each is listed once, in order of first
    // appearance.
    if ((!f || !TTF_GlyphIsProvided32(f, c)) && std::find(out.begin(), out.end(), c) == out.end())
      out.push_back(c);
  }
  return out;
}

}  // namespace tg::render
