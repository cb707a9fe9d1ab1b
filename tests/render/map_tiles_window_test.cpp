// The offline pack in the window: the map shows its tiles (not a plain ground), and the street
// names follow the language.

#include <SDL2/SDL_image.h>

#include <cmath>
#include <map>

#include "tests/render/window_rig.h"

namespace tg::rendertest {
namespace {

class MapTilesWindow : public WindowRig {
 protected:
  // The map in the language, over the pack, with the visitor at the square; its picture.
  SDL_Surface* mapIn(const char* language) {
    mapPackDir_ = TG_MAP_PACK_DIR;
    launchMenu(language);
    session_->engine().context().scenes.load(2);
    frames(5);
    LocationFix fix;
    fix.latitude = 14.090878;
    fix.longitude = 99.304575;
    fix.horizontalAccuracy = 5;
    session_->gps().feed(fix);
    // Long enough for every tile in view to be uploaded at one a frame.
    frames(150);
    const auto file = dataDir_ / (std::string("map-") + language + ".png");
    std::string error;
    EXPECT_TRUE(window_->screenshot(file, error)) << error;
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return rgba;
  }
  static std::uint32_t at(SDL_Surface* s, int x, int y) {
    const auto* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return p[0] << 16 | p[1] << 8 | p[2];
  }
};

TEST_F(MapTilesWindow, TheMapShowsTilesAndTheirLabelsFollowTheLanguage) {
  openWindow();
  if (!window_) return;
  SDL_Surface* en = mapIn("EN");
  SDL_Surface* th = mapIn("TH");
  ASSERT_TRUE(en && th);
  ASSERT_EQ(en->w, th->w);
  // The map between the read-out and the buttons.
  const int y0 = en->h / 8, y1 = en->h * 3 / 4;
  std::map<std::uint32_t, int> colours;
  int samples = 0, ground = 0, differ = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < en->w; ++x) {
      const std::uint32_t c = at(en, x, y);
      ++samples;
      ++colours[c >> 4 & 0x0f0f0f];
      // The plain ground's colour (0.82, 0.88, 0.78) is what a map without tiles shows.
      const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
      ground += std::abs(r - 209) < 4 && std::abs(g - 224) < 4 && std::abs(b - 199) < 4;
      differ += c != at(th, x, y);
    }
  int largest = 0;
  for (const auto& [c, n] : colours) largest = std::max(largest, n);
  EXPECT_GE(colours.size(), 12u) << "the map is nearly one colour";
  EXPECT_LT(largest, samples * 9 / 10);
  EXPECT_LT(ground, samples / 20) << "the plain ground shows instead of tiles";
  // Thai and English names differ in a part of the map, and only there.
  EXPECT_GT(differ, samples / 500);
  EXPECT_LT(differ, samples / 4);
  SDL_FreeSurface(en);
  SDL_FreeSurface(th);
}

}  // namespace
}  // namespace tg::rendertest
