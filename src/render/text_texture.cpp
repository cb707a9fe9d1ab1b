/*
 * Turns surfaces into GL textures: rgbaWithin converts and shrinks, uploadRgba sends the pixels,
 * and drawTextTexture runs both on a text the font set has drawn. Surfaces are freed by hand.
 * rgbaWithin may return its argument or a new surface and leaves the argument alive, so a caller
 * compares the two pointers before freeing.
 */
#include "render/text_texture.h"

#include <algorithm>

namespace tg::render {

SDL_Surface* rgbaWithin(SDL_Surface* surface, int maxSize) {
  // A picture decoded to RGBA32 already goes up as it is.
  SDL_Surface* rgba = surface->format->format == SDL_PIXELFORMAT_RGBA32
                          ? surface
                          : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  if (rgba == nullptr) return nullptr;
  const int longest = std::max(rgba->w, rgba->h);
  if (maxSize <= 0 || longest <= maxSize) return rgba;
  // One factor serves both sides: 4096 x 1024 with maxSize 2048 gives k = 0.5 and 2048 x 512. The
  // minimum of 1 keeps a very thin picture from losing a side.
  const double k = static_cast<double>(maxSize) / longest;
  const int w = std::max(1, static_cast<int>(rgba->w * k));
  const int h = std::max(1, static_cast<int>(rgba->h * k));
  SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (small && SDL_SoftStretchLinear(rgba, nullptr, small, nullptr) == 0) {
    if (rgba != surface) SDL_FreeSurface(rgba);
    return small;
  }
  // Could not be shrunk: it goes up as it is.
  if (small) SDL_FreeSurface(small);
  return rgba;
}

SizedTexture uploadRgba(const SDL_Surface& rgba) {
  SizedTexture t{newTexture(), {}};
  t.shown = {t.gl.id(), rgba.w, rgba.h};
  glBindTexture(GL_TEXTURE_2D, t.gl);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // GL counts the row length in pixels, hence the division by four bytes. It is set back to 0
  // below because it would otherwise apply to later uploads too.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba.pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba.w, rgba.h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  ++counters().uploads;
  return t;
}

SizedTexture drawTextTexture(FontSet& fonts, std::string_view text, const TextLook& look,
                             int maxSize, const std::function<void()>& filter) {
  const auto byte = [](float f) {
    return static_cast<Uint8>(std::clamp(f, 0.0f, 1.0f) * 255 + 0.5f);
  };
  const SDL_Color colour{byte(look.colour.r), byte(look.colour.g), byte(look.colour.b), 255};
  SDL_Surface* drawn = fonts.render(text, look.pixelSize, colour, look.maxWidth, look.align);
  if (drawn == nullptr) return {};
  SDL_Surface* rgba = rgbaWithin(drawn, maxSize);
  SizedTexture t;
  if (rgba != nullptr) {
    t = uploadRgba(*rgba);
    if (filter) filter();
    if (rgba != drawn) SDL_FreeSurface(rgba);
  }
  SDL_FreeSurface(drawn);
  return t;
}

}  // namespace tg::render
