#pragma once
// Drawing primitives on RGBA pictures and the pictures of each catalogue kind.

#include <SDL2/SDL.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "render/text_layout.h"

namespace tg::assets {

struct Rgb {
  float r = 1, g = 1, b = 1;
};
Rgb mix(Rgb a, Rgb b, float t);
// Lighter towards white (t > 0) or darker towards black (t < 0).
Rgb shade(Rgb c, float t);

class Picture {
 public:
  Picture(int w, int h);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  int width() const { return w_; }
  int height() const { return h_; }
  SDL_Surface* surface() const { return s_; }
  void set(int x, int y, Rgb c, float alpha = 1);
  // An opaque pixel, written without blending (for pictures drawn pixel by pixel).
  void put(int x, int y, Rgb c);
  void fill(Rgb c);
  void rect(float x0, float y0, float x1, float y1, Rgb c, float alpha = 1);
  void roundRect(float x0, float y0, float x1, float y1, float radius, Rgb c, float alpha = 1);
  void circle(float cx, float cy, float r, Rgb c, float alpha = 1);
  void ring(float cx, float cy, float r, float thickness, Rgb c, float alpha = 1);
  void triangle(float ax, float ay, float bx, float by, float cx, float cy, Rgb c, float alpha = 1);
  // A convex four-cornered shape, corners in order.
  void quad(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy, Rgb c,
            float alpha = 1);
  // Another picture laid over this one at (x, y).
  void blit(const Picture& from, int x, int y);
  void verticalGradient(float y0, float y1, Rgb top, Rgb bottom);
  // Text wrapped within width, centred on (cx, top + lines).
  int text(render::FontSet& fonts, const std::string& t, int px, Rgb c, int cx, int top, int width,
           render::Align align = render::Align::Center);

 private:
  // Fills the triangle; with openAB the pixels on the edge a-b are left out.
  void fillTriangle(float ax, float ay, float bx, float by, float cx, float cy, Rgb c, float alpha,
                    bool openAB);
  int w_, h_;
  SDL_Surface* s_;
};

// Draws one catalogue entry; a picture whose scene was drawn beforehand (sceneKey) gets it as
// `scene` and only has its text added.
void draw(Picture& p, const std::string& name, const nlohmann::json& entry, render::FontSet& fonts,
          const Picture* scene = nullptr);
// The scene beneath an entry's text, which needs no font and so may be drawn on any thread:
// entries with the same key share one drawing (a photo in its Thai and English captions). An
// empty key when the entry has no scene.
std::string sceneKey(const std::string& name, const nlohmann::json& entry);
void drawSceneOf(Picture& p, const std::string& name, const nlohmann::json& entry);
void drawPanorama(Picture& p, const std::string& name, const nlohmann::json& entry,
                  render::FontSet& fonts);

}  // namespace tg::assets
