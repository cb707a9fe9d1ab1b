/*
 * Paints the picture that a JSON entry declares: draw chooses a branch by the entry's kind and
 * builds it from the shapes of Picture. The shapes blend pixel by pixel through Picture::set,
 * which also clips them, while put and the opaque pixels of blit write straight to the surface.
 * Colours are floats from 0 to 1, y runs downwards, and shapes are tested at pixel centres, hence
 * the many + 0.5f. What looks random comes from a hash of a name or seed, so the same declaration
 * repeats the same picture. A caller can paint a photo's or entry's scene once with drawSceneOf,
 * use sceneKey to tell which entries share it, and hand it to draw.
 */
#include "drawing.h"

#include <SDL2/SDL_image.h>

#include "character.h"
#include "scenes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tg::assets {

namespace {

constexpr float kPi = 3.14159265358979f;

float clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

// FNV-1a over the bytes. Unlike std::hash, its result is the same with any standard library, which
// the repeatable pictures rely on. Reading the bytes as unsigned char keeps those above 127, as in
// Thai names, from being sign-extended.
std::uint32_t hashOf(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

Rgb colourAt(const nlohmann::json& e, std::size_t i, Rgb fallback) {
  const auto cs = e.value("colours", nlohmann::json::array());
  // A missing, short or non-array colour gives the fallback. Components after the third are
  // ignored.
  if (i < cs.size() && cs[i].is_array() && cs[i].size() >= 3)
    return {cs[i][0].get<float>(), cs[i][1].get<float>(), cs[i][2].get<float>()};
  return fallback;
}

// Lines of one language, else of the other.
std::vector<std::string> linesOf(const nlohmann::json& e) {
  std::vector<std::string> out;
  const auto lines = e.value("lines", nlohmann::json::object());
  // Thai goes first, and English is read only if Thai gave no string: {"th": [], "en": ["Cave"]}
  // yields "Cave". The two are never mixed.
  for (const char* lang : {"th", "en"}) {
    if (!lines.contains(lang) || !lines[lang].is_array()) continue;
    for (const auto& l : lines[lang])
      if (l.is_string()) out.push_back(l.get<std::string>());
    if (!out.empty()) break;
  }
  return out;
}

// A small deterministic noise in [0, 1).
float noise(int x, int y, std::uint32_t seed) {
  // The casts to unsigned make the products wrap in a defined way, for negative coordinates too.
  std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 374761393u) ^
                    (static_cast<std::uint32_t>(y) * 668265263u);
  h = (h ^ (h >> 13)) * 1274126177u;
  // Keeps 16 bits, so the largest result is 65535 / 65536, just under 1.
  return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65536.0f;
}

// A picture's name without its language ("photo_3_1_th" -> "photo_3_1").
std::string baseName(const std::string& name) {
  // At most one suffix is taken off, and a name that is nothing but the suffix stays whole, so the
  // result is not empty unless the name was.
  for (const char* suffix : {"_th", "_en"})
    if (name.size() > 3 && name.compare(name.size() - 3, 3, suffix) == 0)
      return name.substr(0, name.size() - 3);
  return name;
}

// Rises from 0 at e0 to 1 at e1 with a level start and end: a quarter of the way gives 0.156, half
// gives 0.5. The two limits must differ, since their distance is the divisor.
float smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

const Rgb kInk{0.15f, 0.14f, 0.13f};
const Rgb kPaper{0.99f, 0.98f, 0.96f};

}  // namespace

// t is not clamped here; a value outside 0 to 1 runs past the two colours, and set clamps the
// channels when it writes.
Rgb mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// t above 0 goes towards white and below 0 towards black. With -0.35 a channel keeps 65 percent,
// so 0.8 becomes 0.52.
Rgb shade(Rgb c, float t) {
  return t >= 0 ? mix(c, {1, 1, 1}, t) : mix(c, {0, 0, 0}, -t);
}

// RGBA32 has the bytes in memory in the order R, G, B, A on any machine, which the p[0] to p[3]
// accesses below depend on. The picture starts fully transparent, so corners that a shape leaves
// out stay clear.
Picture::Picture(int w, int h)
    : w_(w), h_(h), s_(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32)) {
  SDL_FillRect(s_, nullptr, 0);
}

Picture::~Picture() {
  SDL_FreeSurface(s_);
}

// Lays a colour over the pixel with alpha kept apart from colour (not premultiplied), so the mixed
// colour is divided by the resulting alpha. White at 0.5 on a clear pixel stays white with alpha
// 128; on opaque black it gives grey 128 with alpha 255.
void Picture::set(int x, int y, Rgb c, float alpha) {
  // Shapes may reach past the picture, since pixels outside are dropped here.
  if (x < 0 || y < 0 || x >= w_ || y >= h_ || alpha <= 0) return;
  auto* p = static_cast<std::uint8_t*>(s_->pixels) + y * s_->pitch + x * 4;
  const float a = clamp01(alpha);
  const float da = p[3] / 255.0f;
  const float oa = a + da * (1 - a);
  auto blend = [&](std::uint8_t d, float s) {
    const float v = oa > 0 ? (s * a + (d / 255.0f) * da * (1 - a)) / oa : 0;
    return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255));
  };
  p[0] = blend(p[0], c.r);
  p[1] = blend(p[1], c.g);
  p[2] = blend(p[2], c.b);
  p[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
}

// Overwrites the pixel as opaque, with no blending and no bounds check, so x and y must lie inside
// the picture.
void Picture::put(int x, int y, Rgb c) {
  auto* p = static_cast<std::uint8_t*>(s_->pixels) + y * s_->pitch + x * 4;
  p[0] = static_cast<std::uint8_t>(std::lround(clamp01(c.r) * 255));
  p[1] = static_cast<std::uint8_t>(std::lround(clamp01(c.g) * 255));
  p[2] = static_cast<std::uint8_t>(std::lround(clamp01(c.b) * 255));
  p[3] = 255;
}

void Picture::fill(Rgb c) {
  rect(0, 0, static_cast<float>(w_), static_cast<float>(h_), c);
}

// Edges are cut to whole pixels and the far one is left out: 0 to 3.7 fills columns 0, 1 and 2.
// Two rectangles that share an edge value therefore neither overlap nor leave a gap.
void Picture::rect(float x0, float y0, float x1, float y1, Rgb c, float alpha) {
  for (int y = std::max(0, static_cast<int>(y0)); y < std::min(h_, static_cast<int>(y1)); ++y)
    for (int x = std::max(0, static_cast<int>(x0)); x < std::min(w_, static_cast<int>(x1)); ++x)
      set(x, y, c, alpha);
}

void Picture::roundRect(float x0, float y0, float x1, float y1, float r, Rgb c, float alpha) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  // Half the size of the inner box that the corners are rounded about. The radius must not exceed
  // half the shorter side, or these turn negative.
  const float hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
  for (int y = std::max(0, static_cast<int>(y0)); y < std::min(h_, static_cast<int>(y1) + 1); ++y)
    for (int x = std::max(0, static_cast<int>(x0)); x < std::min(w_, static_cast<int>(x1) + 1);
         ++x) {
      // Signed distance to the rounded outline, negative inside.
      const float qx = std::fabs(x + 0.5f - cx) - hx, qy = std::fabs(y + 0.5f - cy) - hy;
      // For a box 100 wide with r = 10, hx is 40. A pixel centre 49.5 from the middle has qx = 9.5
      // and d = -0.5, so it is full; at 50.5 d is 0.5 and it is clear. In the corner, with qx = qy
      // = 9.5, d is about 3.4.
      const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
      const float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
      set(x, y, c, alpha * clamp01(0.5f - d));
    }
}

void Picture::circle(float cx, float cy, float r, Rgb c, float alpha) {
  for (int y = std::max(0, static_cast<int>(cy - r - 1));
       y < std::min(h_, static_cast<int>(cy + r + 2)); ++y)
    for (int x = std::max(0, static_cast<int>(cx - r - 1));
         x < std::min(w_, static_cast<int>(cx + r + 2)); ++x) {
      // 0.5 - d fades the edge over one pixel: with r = 10 a centre 9.5 away is full, at 10 half
      // and at 10.5 clear. The loop bounds reach a little past r to take in that fade.
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - r;
      set(x, y, c, alpha * clamp01(0.5f - d));
    }
}

void Picture::ring(float cx, float cy, float r, float t, Rgb c, float alpha) {
  for (int y = std::max(0, static_cast<int>(cy - r - 1));
       y < std::min(h_, static_cast<int>(cy + r + 2)); ++y)
    for (int x = std::max(0, static_cast<int>(cx - r - 1));
         x < std::min(w_, static_cast<int>(cx + r + 2)); ++x) {
      // r is the outer radius and the thickness t grows inwards, so the distance is measured from
      // the middle line at r - t / 2. With r = 10 and t = 4 the ring lies between 6 and 10.
      const float d = std::fabs(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - (r - t / 2)) - t / 2;
      set(x, y, c, alpha * clamp01(0.5f - d));
    }
}

void Picture::triangle(float ax, float ay, float bx, float by, float cx, float cy, Rgb c,
                       float alpha) {
  fillTriangle(ax, ay, bx, by, cx, cy, c, alpha, false);
}

// The corners must follow one another round a convex outline, because the split runs along a-c.
void Picture::quad(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy,
                   Rgb c, float alpha) {
  fillTriangle(ax, ay, bx, by, cx, cy, c, alpha, false);
  // The second half leaves out the diagonal a-c that the first drew, so that a translucent
  // quad stays even.
  fillTriangle(ax, ay, cx, cy, dx, dy, c, alpha, true);
}

// Fills the pixels whose centres lie inside, with no smoothing. Dividing the edge values by the
// signed area makes them positive inside for either order of the corners.
void Picture::fillTriangle(float ax, float ay, float bx, float by, float cx, float cy, Rgb c,
                           float alpha, bool openAB) {
  const int x0 = std::max(0, static_cast<int>(std::min({ax, bx, cx})));
  const int x1 = std::min(w_ - 1, static_cast<int>(std::max({ax, bx, cx})));
  const int y0 = std::max(0, static_cast<int>(std::min({ay, by, cy})));
  const int y1 = std::min(h_ - 1, static_cast<int>(std::max({ay, by, cy})));
  auto edge = [](float px, float py, float qx, float qy, float x, float y) {
    return (qx - px) * (y - py) - (qy - py) * (x - px);
  };
  const float area = edge(ax, ay, bx, by, cx, cy);
  // Corners in one line enclose nothing, and the area is a divisor below.
  if (area == 0) return;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      const float w0 = edge(bx, by, cx, cy, px, py) / area;
      const float w1 = edge(cx, cy, ax, ay, px, py) / area;
      const float w2 = edge(ax, ay, bx, by, px, py) / area;
      // w2 is zero on the edge a-b, so openAB leaves out the pixels exactly on it. quad passes its
      // diagonal as that edge in the second half, after the first has drawn it.
      if (w0 >= 0 && w1 >= 0 && (openAB ? w2 > 0 : w2 >= 0)) set(x, y, c, alpha);
    }
}

void Picture::blit(const Picture& from, int x, int y) {
  for (int j = 0; j < from.h_; ++j)
    for (int i = 0; i < from.w_; ++i) {
      const auto* q =
          static_cast<const std::uint8_t*>(from.s_->pixels) + j * from.s_->pitch + i * 4;
      // An opaque pixel replaces what lies below, so it is copied instead of blended. memcpy does
      // not clip, hence the bounds test; an opaque pixel outside falls through to set, which drops
      // it.
      if (q[3] == 255 && x + i >= 0 && y + j >= 0 && x + i < w_ && y + j < h_)
        std::memcpy(static_cast<std::uint8_t*>(s_->pixels) + (y + j) * s_->pitch + (x + i) * 4, q,
                    4);
      else if (q[3])
        set(x + i, y + j, {q[0] / 255.0f, q[1] / 255.0f, q[2] / 255.0f}, q[3] / 255.0f);
    }
}

void Picture::verticalGradient(float y0, float y1, Rgb top, Rgb bottom) {
  for (int y = std::max(0, static_cast<int>(y0)); y < std::min(h_, static_cast<int>(y1)); ++y) {
    // The position is taken from y0 even when y0 lies above the picture, so a clipped gradient
    // keeps its colours. The divisor is at least 1, which covers y0 == y1.
    const Rgb c = mix(top, bottom, (y - y0) / std::max(1.0f, y1 - y0));
    for (int x = 0; x < w_; ++x) set(x, y, c);
  }
}

// Returns the height drawn, or 0 when nothing was rendered, so that callers can stack lines by
// adding it to y.
int Picture::text(render::FontSet& fonts, const std::string& t, int px, Rgb c, int cx, int top,
                  int width, render::Align align) {
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(clamp01(v) * 255)); };
  SDL_Surface* s =
      fonts.render(t, px, SDL_Color{byte(c.r), byte(c.g), byte(c.b), 255}, width, align);
  if (!s) return 0;
  SDL_Rect at{cx - s->w / 2, top, s->w, s->h};
  if (align == render::Align::Left) at.x = cx - width / 2;
  // Blend by hand: SDL's blit would replace the alpha of what lies beneath.
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      const auto* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      if (p[3])
        set(at.x + x, at.y + y, {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f}, p[3] / 255.0f);
    }
  const int h = s->h;
  SDL_FreeSurface(s);
  return h;
}

// Text set round a circle between radii r0 and r1: over the top reading left to right with
// the letters' tops outwards, or under the bottom with their tops inwards.
void arcText(Picture& p, render::FontSet& fonts, const std::string& t, Rgb c, float cx, float cy,
             float r0, float r1, bool top) {
  if (t.empty()) return;
  const float band = r1 - r0, mid = (r0 + r1) / 2;
  // The largest size whose line fits in 150 degrees of the band.
  SDL_Surface* s = nullptr;
  // Tries sizes downwards, freeing each render before the next. If nothing fits, the render at 8
  // px is used as it is; if the band is too thin to begin at 8, the loop does not run and nothing
  // is drawn. 2.6 radians are about 150 degrees, so with mid at 100 a line may be 260 px long.
  for (int px = static_cast<int>(band * 0.8f); px >= 8; px -= 1) {
    if (s) SDL_FreeSurface(s);
    s = fonts.render(t, px, SDL_Color{255, 255, 255, 255}, 100000, render::Align::Center);
    if (!s || (s->w <= mid * 2.6f && s->h <= band * 1.15f)) break;
  }
  if (!s) return;
  // The angle in radians that the line takes up on the middle radius: 260 px at radius 100 is 2.6.
  const float span = s->w / mid;
  const int x0 = std::max(0, static_cast<int>(cx - r1 - 1)),
            x1 = std::min(p.width(), static_cast<int>(cx + r1 + 2));
  const int y0 = std::max(0, static_cast<int>(cy - r1 - 1)),
            y1 = std::min(p.height(), static_cast<int>(cy + r1 + 2));
  // Centres the letters across the band: a height of 30 in a band of 40 leaves 5 on each side. A
  // line slightly taller than the band gets 0 and is squeezed to fit.
  const float inset = (band - std::min(band, static_cast<float>(s->h))) / 2;
  // Goes from each pixel of the picture back to the text, not the other way, so the stretched
  // outer side of the letters has no holes.
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const float dx = x + 0.5f - cx, dy = y + 0.5f - cy, r = std::hypot(dx, dy);
      if (r < r0 || r > r1) continue;
      const float a = std::atan2(dy, dx);  // y down: -pi/2 is the top
      float u, v;
      if (top) {
        // The angle grows clockwise, so u runs from 0 at the left end through 0.5 at the top to 1
        // at the right end. v is 0 at the outer side, where the letters have their tops.
        u = (a - (-kPi / 2 - span / 2)) / span;
        v = (r1 - inset - r) / std::max(1.0f, band - 2 * inset);
      } else {
        float b = a;
        // atan2 jumps between pi and -pi at the left. Adding a full turn moves the jump to the
        // top, so the angles run unbroken across the bottom, which is centred on pi/2.
        if (b < -kPi / 2) b += 2 * kPi;
        // Left to right under the bottom means falling angles, so u is measured down from the left
        // end. v is 0 on the inner side, which points the tops at the centre.
        u = ((kPi / 2 + span / 2) - b) / span;
        v = (r - r0 - inset) / std::max(1.0f, band - 2 * inset);
      }
      if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
      const int sx = std::min(s->w - 1, static_cast<int>(u * s->w));
      const int sy = std::min(s->h - 1, static_cast<int>(v * s->h));
      const auto* q = static_cast<const std::uint8_t*>(s->pixels) + sy * s->pitch + sx * 4;
      // The text was rendered in white just for its alpha; the colour comes from c.
      if (q[3]) p.set(x, y, c, q[3] / 255.0f);
    }
  SDL_FreeSurface(s);
}

// Gives equal text for entries that can share one scene, and empty text for kinds that have none
// to share.
std::string sceneKey(const std::string& name, const nlohmann::json& e) {
  const std::string kind = e.value("kind", "");
  if (kind != "photo" && kind != "entry") return "";
  nlohmann::json k = e;
  // The subject is only the caption, so it must not tell scenes apart. With it gone and the seed
  // taken from the base name, "photo_3_1_th" and "photo_3_1_en" get one key if their other fields
  // agree.
  k.erase("subject");
  // Must stay the same expression as in drawSceneOf; otherwise equal keys could stand for scenes
  // drawn from different seeds.
  k["seed"] = e.value("seed", baseName(name));
  return k.dump();
}

void drawSceneOf(Picture& p, const std::string& name, const nlohmann::json& e) {
  drawScene(p, e, hashOf(e.value("seed", baseName(name))));
}

// scene may be null, and then the photo and entry kinds paint their own. It is copied unscaled to
// the top left corner, so it should have the picture's size. The other kinds ignore it.
void draw(Picture& p, const std::string& name, const nlohmann::json& e, render::FontSet& fonts,
          const Picture* scene) {
  const std::string kind = e.value("kind", "panel");
  const float w = static_cast<float>(p.width()), h = static_cast<float>(p.height());
  // The shorter side is the unit for radii and line widths, so that shapes keep their form in a
  // picture of any proportions.
  const float m = std::min(w, h);
  // Taken from the full name with its language ending, unlike the seed of a photo's or entry's
  // scene, which leaves the ending out.
  const std::uint32_t seed = hashOf(name);
  const auto lines = linesOf(e);

  if (kind == "guide") {
    drawGuidePart(p, e);
  } else if (kind == "gesture") {
    drawGesture(p, e);
  } else if (kind == "fill") {
    // A flat colour, transparent as the entry says: bars and empty layers.
    p.rect(0, 0, w, h, colourAt(e, 0, {0, 0, 0}), e.value("alpha", 1.0f));
  } else if (kind == "page") {
    p.roundRect(0, 0, w, h, m * 0.04f, kPaper);
    int y = static_cast<int>(m * 0.06f);
    const int px = std::clamp(static_cast<int>(w / 22), 16, 56);
    for (const auto& l : lines) {
      const int used = p.text(fonts, l, px, kInk, p.width() / 2, y, static_cast<int>(w * 0.88f),
                              render::Align::Left);
      // Adds half a letter height between paragraphs. text reports the height after wrapping, so a
      // long line pushes the next one down; what passes the foot of the page is clipped.
      y += used + px / 2;
    }
  } else if (kind == "photo") {
    // The same photo in both languages: only its caption differs.
    if (scene)
      p.blit(*scene, 0, 0);
    else
      drawSceneOf(p, name, e);
    // The caption goes on after the scene, which is why a shared scene must come without one.
    const std::string subject = e.value("subject", name);
    p.rect(0, h * 0.84f, w, h, {0, 0, 0}, 0.45f);
    p.text(fonts, subject, std::clamp(static_cast<int>(h / 16), 12, 40), {1, 1, 1}, p.width() / 2,
           static_cast<int>(h * 0.86f), static_cast<int>(w * 0.92f));
  } else if (kind == "stamp") {
    // A pack's stamp without art of its own shows its site's photo (a square file) in the disc,
    // with the name on a band across it.
    SDL_Surface* photo = nullptr;
    // With no file named, or one that cannot be loaded, photo stays null and the drawn stamp below
    // is used. The conversion fixes the byte order that the loop reads.
    if (const auto file = e.value("photo", std::string()); !file.empty())
      if (SDL_Surface* loaded = IMG_Load(file.c_str())) {
        photo = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
      }
    if (photo != nullptr) {
      const Rgb c = colourAt(e, 0, {0.75f, 0.25f, 0.2f});
      const float r = m * 0.47f;
      for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
          const float dx = x + 0.5f - w / 2, dy = y + 0.5f - h / 2;
          if (dx * dx + dy * dy > r * r) continue;
          // Stretches the photo over the disc's bounding square: dx = -r reads column 0 and dx = 0
          // the middle one. The clamp is for dx = r, which would give the column after the last.
          const int sx = std::clamp(static_cast<int>((dx / r + 1) / 2 * photo->w), 0, photo->w - 1);
          const int sy = std::clamp(static_cast<int>((dy / r + 1) / 2 * photo->h), 0, photo->h - 1);
          const auto* px =
              static_cast<const std::uint8_t*>(photo->pixels) + sy * photo->pitch + sx * 4;
          const Rgb seen{px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f};
          // The name's band, within the disc.
          const bool band = !lines.empty() && y >= h * 0.6f && y < h * 0.8f;
          p.set(x, y, band ? mix(seen, kPaper, 0.85f) : seen);
        }
      SDL_FreeSurface(photo);
      // Drawn after the photo, since the disc above is cut off in hard pixel steps and this soft
      // ring covers its rim.
      p.ring(w / 2, h / 2, m * 0.47f, m * 0.05f, c);
      p.ring(w / 2, h / 2, m * 0.38f, m * 0.015f, c);
      int y = static_cast<int>(h * 0.62f);
      for (const auto& l : lines)
        y += p.text(fonts, l, static_cast<int>(m / 9), c, p.width() / 2, y,
                    static_cast<int>(m * 0.66f));
    } else {
      // A rubber stamp in one ink: rings, the site's names round the band (Thai along the top,
      // English along the bottom), its emblem in the middle, and the ink's uneven print.
      Rgb c = colourAt(e, 0, {0.75f, 0.25f, 0.2f});
      // A single "colour" goes before the first of "colours", and that before the built-in red.
      if (const auto one = e.value("colour", nlohmann::json()); one.is_array() && one.size() >= 3)
        c = {one[0].get<float>(), one[1].get<float>(), one[2].get<float>()};
      const float R = m * 0.47f;
      p.circle(w / 2, h / 2, R, mix(c, {1, 1, 1}, 0.88f));
      p.ring(w / 2, h / 2, R, m * 0.035f, c);
      p.ring(w / 2, h / 2, R * 0.62f, m * 0.015f, c);
      const auto names = e.value("names", nlohmann::json::object());
      if (names.is_object() && (names.contains("th") || names.contains("en"))) {
        // The band lies clear of both rings. At m = 200, R is 94 and the names run between radii
        // 61 and 85, while the inner ring ends at 58 and the outer one begins at 87.
        const float band0 = R * 0.65f, band1 = R * 0.9f;
        arcText(p, fonts, names.value("th", ""), c, w / 2, h / 2, band0, band1, true);
        arcText(p, fonts, names.value("en", ""), c, w / 2, h / 2, band0, band1, false);
        // One dot at each side, in the gaps of about 30 degrees that two lines of at most 150
        // degrees leave between them.
        for (int side = -1; side <= 1; side += 2)
          p.circle(w / 2 + side * (band0 + band1) / 2, h / 2, m * 0.018f, c);
        drawEmblem(p, e.value("emblem", ""), w / 2, h / 2, R * 0.5f, c);
      } else {
        int y = static_cast<int>(h * 0.36f);
        for (const auto& l : lines)
          y += p.text(fonts, l, static_cast<int>(m / 9), c, p.width() / 2, y,
                      static_cast<int>(m * 0.66f));
        // Without names the lines take the middle, so the emblem appears only if there are no
        // lines either.
        if (lines.empty()) drawEmblem(p, e.value("emblem", ""), w / 2, h / 2, R * 0.5f, c);
      }
      // The print of a rubber stamp: a few specks where the ink did not take.
      const Rgb paper = mix(c, {1, 1, 1}, 0.88f);
      // The count follows the area: 500 specks at m = 300. The second argument of noise gives
      // position and size a series each, so that they do not move together.
      for (int k = 0; k < static_cast<int>(m * m / 180); ++k) {
        const float x = noise(k, 31, seed) * w, y = noise(k, 32, seed) * h;
        // A speck's radius is below 1.6, so keeping its centre 2 px inside R holds it within the
        // stamp.
        if (std::hypot(x - w / 2, y - h / 2) < R - 2)
          p.circle(x, y, 0.6f + noise(k, 33, seed), paper, 0.7f);
      }
    }
  } else if (kind == "entry") {
    // A site's scene behind a label: a light band where the label stands, edged in the topic's
    // colour.
    if (scene)
      p.blit(*scene, 0, 0);
    else
      drawSceneOf(p, name, e);
    Rgb frame{0.5f, 0.5f, 0.5f};
    if (const auto f = e.value("frame", nlohmann::json()); f.is_array() && f.size() >= 3)
      frame = {f[0].get<float>(), f[1].get<float>(), f[2].get<float>()};
    p.rect(0, h * 0.3f, w, h * 0.7f, {1, 1, 1}, 0.72f);
    p.rect(0, h * 0.3f, w, h * 0.33f, frame, 0.9f);
    p.rect(0, h * 0.67f, w, h * 0.7f, frame, 0.9f);
    p.rect(0, 0, w, 4, frame);
    p.rect(0, h - 4, w, h, frame);
    p.rect(0, 0, 4, h, frame);
    p.rect(w - 4, 0, w, h, frame);
  } else if (kind == "backdrop_scene") {
    // The menu's paper with the province's scenes at its top, behind the title, and at its
    // foot, each fading into the paper.
    p.fill(kPaper);
    const auto scenes = e.value("scenes", nlohmann::json::array());
    // Just the first two scenes are used, one for the top and one for the foot.
    for (std::size_t k = 0; k < scenes.size() && k < 2; ++k) {
      const int sh = static_cast<int>(w * 0.62f);
      // The scene gets a picture of its own so that the veil fades it before it is placed, and the
      // paper around it is left alone.
      Picture part(p.width(), sh);
      drawScene(part, scenes[k], hashOf(scenes[k].value("seed", name)));
      for (int y = 0; y < sh; ++y) {
        const float t = static_cast<float>(y) / sh;
        // The veil reaches 1, plain paper, at the inner edge of each scene, so no seam shows. For
        // the top scene it is 0.62 down to 55 percent of the height, 0.81 at 77.5 percent and 1 at
        // the foot.
        const float veil = k == 0 ? 0.62f + 0.38f * smoothstep(0.55f, 1.0f, t)
                                  : 0.35f + 0.65f * (1 - smoothstep(0.0f, 0.45f, t));
        part.rect(0, static_cast<float>(y), w, y + 1.0f, kPaper, veil);
      }
      p.blit(part, 0, k == 0 ? 0 : p.height() - sh);
    }
  } else if (kind == "strip") {
    // Pictures of each topic side by side, under a band for the label.
    const auto scenes = e.value("scenes", nlohmann::json::array());
    const int n = std::max<int>(1, static_cast<int>(scenes.size()));
    for (int k = 0; k < static_cast<int>(scenes.size()); ++k) {
      // Both edges come from the same formula, so columns meet without a gap even if the width
      // does not divide: 100 px for 3 scenes gives 0-33, 33-66 and 66-100.
      const int x0 = k * p.width() / n, x1 = (k + 1) * p.width() / n;
      Picture part(x1 - x0, p.height());
      // The exclusive or gives the strip another seed than the menu backdrop derives from the same
      // seed text.
      drawScene(part, scenes[k], hashOf(scenes[k].value("seed", name)) ^ 0x51u);
      p.blit(part, x0, 0);
      if (k > 0) p.rect(static_cast<float>(x0) - 2, 0, static_cast<float>(x0) + 2, h, {1, 1, 1});
    }
    p.rect(0, h * 0.3f, w, h * 0.7f, {1, 1, 1}, 0.72f);
  } else if (kind == "map_art") {
    // A small map: green land, a river, roads, and a pin at each site.
    p.fill({0.86f, 0.9f, 0.78f});
    for (int k = 0; k < 6; ++k)
      ellipse(p, noise(k, 1, seed) * w, noise(k, 2, seed) * h, m * 0.3f, m * 0.18f,
              {0.72f, 0.84f, 0.66f});
    // The river is a chain of 24 strokes. Each begins where the last ended, and the round ends
    // close the bends.
    for (int k = 0; k < 24; ++k) {
      const float t0 = k / 24.0f, t1 = (k + 1) / 24.0f;
      capsule(p, w * t0, h * (0.75f - 0.3f * t0 + 0.08f * std::sin(t0 * 9)), w * t1,
              h * (0.75f - 0.3f * t1 + 0.08f * std::sin(t1 * 9)), m * 0.05f, {0.55f, 0.75f, 0.9f});
    }
    capsule(p, 0, h * 0.3f, w, h * 0.55f, m * 0.03f, {1, 1, 1});
    capsule(p, w * 0.35f, 0, w * 0.6f, h, m * 0.03f, {1, 1, 1});
    for (const auto& pin : e.value("pins", nlohmann::json::array())) {
      // Maps 0 to 1 onto 8 to 92 percent of the map, which leaves room for a pin at the edge.
      const float x = w * (0.08f + 0.84f * pin.value("x", 0.5f));
      const float y = h * (0.08f + 0.84f * pin.value("y", 0.5f));
      Rgb c{0.85f, 0.3f, 0.25f};
      if (const auto pc = pin.value("colour", nlohmann::json()); pc.is_array() && pc.size() >= 3)
        c = shade({pc[0].get<float>(), pc[1].get<float>(), pc[2].get<float>()}, -0.35f);
      // The tip of the triangle marks the site, and the head sits above it.
      p.triangle(x - m * 0.04f, y - m * 0.07f, x + m * 0.04f, y - m * 0.07f, x, y, c);
      p.circle(x, y - m * 0.08f, m * 0.045f, c);
      p.circle(x, y - m * 0.08f, m * 0.018f, {1, 1, 1});
    }
    p.rect(0, h * 0.3f, w, h * 0.7f, {1, 1, 1}, 0.6f);
  } else if (kind == "stamp_row") {
    // The passport's stamps in a row on its page.
    p.fill({0.96f, 0.93f, 0.85f});
    const auto stamps = e.value("stamps", nlohmann::json::array());
    const int n = static_cast<int>(stamps.size());
    for (int k = 0; k < n; ++k) {
      const auto& st = stamps[k];
      Rgb c{0.75f, 0.25f, 0.2f};
      if (const auto one = st.value("colour", nlohmann::json()); one.is_array() && one.size() >= 3)
        c = {one[0].get<float>(), one[1].get<float>(), one[2].get<float>()};
      // Half at each end, clear of the label in the middle.
      const int half = (n + 1) / 2, i = k < half ? k : k - half;
      const int count = k < half ? half : n - half;
      // The smaller of two limits, by height and by room along the row. With w = 1000, h = 200 and
      // 3 stamps they are 60 and 55, so r is 55.
      const float r = std::min(h * 0.3f, w * 0.3f / std::max(1, count) * 0.55f);
      const float x0 = k < half ? w * 0.03f : w * 0.72f;
      const float cx = x0 + (w * 0.25f) * (i + 0.5f) / std::max(1, count);
      // Neighbours alternate between a higher and a lower row, so they overlap less.
      const float cy = h * (i % 2 ? 0.64f : 0.36f);
      p.circle(cx, cy, r, mix(c, {1, 1, 1}, 0.85f));
      p.ring(cx, cy, r, r * 0.1f, c);
      drawEmblem(p, st.value("emblem", ""), cx, cy, r * 0.6f, c);
    }
  } else if (kind == "sticker") {
    const Rgb c = colourAt(e, 0, {1, 0.85f, 0.2f});
    p.circle(w / 2, h / 2, m * 0.46f, c);
    // A five-pointed star, so the sticker reads at any size.
    for (int k = 0; k < 5; ++k) {
      const float a0 = -kPi / 2 + k * 2 * kPi / 5;
      const float a1 = a0 + 2 * kPi / 5 * 2;
      p.triangle(w / 2, h / 2, w / 2 + std::cos(a0) * m * 0.36f, h / 2 + std::sin(a0) * m * 0.36f,
                 w / 2 + std::cos(a1) * m * 0.15f, h / 2 + std::sin(a1) * m * 0.15f, {1, 1, 1});
      p.triangle(w / 2, h / 2, w / 2 + std::cos(a0) * m * 0.36f, h / 2 + std::sin(a0) * m * 0.36f,
                 w / 2 + std::cos(a0 - 2 * kPi / 5 * 2) * m * 0.15f,
                 h / 2 + std::sin(a0 - 2 * kPi / 5 * 2) * m * 0.15f, {1, 1, 1});
    }
  } else if (kind == "button360") {
    // The label reads at a glance: 34 px on a 150 px face, drawn 1:1 at 1080 px wide.
    p.roundRect(0, 0, w, h, m * 0.12f, {0.16f, 0.2f, 0.28f});
    p.ring(w / 2, h * 0.3f, m * 0.2f, m * 0.04f, {1, 1, 1});
    p.text(fonts, "360°", static_cast<int>(m / 8), {1, 1, 1}, p.width() / 2,
           static_cast<int>(h * 0.3f - m / 11), p.width());
    // Only the first line is used. The size follows the face but stops at 28 px, which takes
    // effect on faces under about 123 px.
    if (!lines.empty())
      p.text(fonts, lines.front(), std::max(28, static_cast<int>(m / 4.4f)), {1, 1, 1},
             p.width() / 2, static_cast<int>(h * 0.55f), static_cast<int>(w * 0.94f));
  } else if (kind == "icon") {
    // A white cross on a clear ground, drawn over the button's own face.
    const float t = m * 0.07f, inset = m * 0.3f;
    for (int y = 0; y < p.height(); ++y)
      for (int x = 0; x < p.width(); ++x) {
        const float px = x + 0.5f - w / 2, py = y + 0.5f - h / 2;
        const float half = m / 2 - inset;
        if (std::fabs(px) > half + t || std::fabs(py) > half + t) continue;
        // The distance to the nearer of the two diagonals. At m = 100 the stroke is 7 px wide:
        // full up to 3 px from a diagonal, clear from 4, with arms cut off 27 px from the middle
        // along each axis.
        const float d = std::min(std::fabs(px - py), std::fabs(px + py)) / std::sqrt(2.0f);
        p.set(x, y, {1, 1, 1}, clamp01(t / 2 + 0.5f - d));
      }
  } else if (kind == "backdrop") {
    // A landscape behind the guide: sky, two rows of hills, a meadow.
    const Rgb sky = colourAt(e, 0, {0.62f, 0.8f, 0.95f});
    const Rgb grass = colourAt(e, 1, {0.55f, 0.72f, 0.45f});
    const float horizon = h * 0.62f;
    p.verticalGradient(0, horizon, mix(sky, {0.2f, 0.35f, 0.7f}, 0.3f), mix(sky, {1, 1, 1}, 0.5f));
    p.circle(w * 0.78f, h * 0.14f, m * 0.09f, {1, 0.97f, 0.85f});
    // The far row is higher and bluish and goes first, so that the near, greener one stands before
    // it.
    for (int k = 0; k < 2; ++k) {
      const Rgb hill =
          k == 0 ? mix(sky, {0.4f, 0.5f, 0.6f}, 0.45f) : mix(grass, {0, 0.2f, 0.1f}, 0.3f);
      for (int x = 0; x < p.width(); ++x) {
        const float t = x / w;
        // The bracket stays between 0.5 and 1.9, so the hills always rise above the horizon, for
        // the far row by 3.5 to 13.3 percent of the height. The seed shifts the waves from one
        // picture to another.
        const float top = horizon - h * (0.07f - 0.035f * k) *
                                        (1.2f + std::sin(t * (5 + 3 * k) + seed % 7) * 0.5f +
                                         std::sin(t * (13 + k) + seed % 3) * 0.2f);
        // Runs slightly past the horizon; the meadow is painted afterwards and covers the excess,
        // so no gap can open between them.
        for (int y = static_cast<int>(top); y < static_cast<int>(horizon) + 2; ++y)
          p.set(x, y, hill);
      }
    }
    p.verticalGradient(horizon, h, grass, mix(grass, {0.1f, 0.25f, 0.1f}, 0.35f));
    for (int k = 0; k < 5; ++k) {
      const float cx = w * (0.1f + 0.2f * k + 0.08f * noise(k, 9, seed)), cy = horizon + h * 0.01f;
      p.rect(cx - m * 0.012f, cy - m * 0.06f, cx + m * 0.012f, cy, {0.4f, 0.3f, 0.2f});
      p.circle(cx, cy - m * 0.09f, m * 0.05f, mix(grass, {0.05f, 0.3f, 0.1f}, 0.5f));
    }
  } else if (kind == "tutorial" || kind == "artwork") {
    // Light artwork: the scene's image colour tints it.
    p.roundRect(0, 0, w, h, 0, {1, 1, 1});
    p.verticalGradient(h * 0.62f, h, {0.92f, 0.92f, 0.9f}, {0.8f, 0.8f, 0.78f});
    for (int k = 0; k < 3; ++k)
      p.circle(w * (0.2f + 0.3f * k + 0.1f * noise(k, 1, seed)), h * 0.62f, m * (0.08f + 0.05f * k),
               {0.86f, 0.86f, 0.84f});
    p.circle(w * 0.8f, h * 0.12f, m * 0.07f, {0.97f, 0.97f, 0.95f});
  } else {
    // Panels, buttons and unknown kinds: a light rounded panel that the scene's colour tints,
    // labelled when the declaration gives text.
    const Rgb base = colourAt(e, 0, {1, 1, 1});
    const float r = std::min(m * 0.12f, 48.0f);
    // The darker shape shows round the lighter one, 2 percent of the shorter side at the top and
    // sides and 4 percent at the foot, like a raised button.
    p.roundRect(0, 0, w, h, r, mix(base, {0, 0, 0}, 0.18f));
    p.roundRect(m * 0.02f, m * 0.02f, w - m * 0.02f, h - m * 0.04f, r * 0.9f, base);
    const std::string arrow = e.value("arrow", "");
    if (arrow == "left")
      p.triangle(w * 0.7f, h * 0.25f, w * 0.7f, h * 0.75f, w * 0.3f, h * 0.5f, kInk);
    if (arrow == "right")
      p.triangle(w * 0.3f, h * 0.25f, w * 0.3f, h * 0.75f, w * 0.7f, h * 0.5f, kInk);
    std::string label = e.value("label", "");
    // An explicit label goes before the entry's lines, of which only the first is used.
    if (label.empty() && !lines.empty()) label = lines.front();
    if (!label.empty())
      p.text(fonts, label, std::clamp(static_cast<int>(m / 5), 12, 64), kInk, p.width() / 2,
             static_cast<int>(h / 2 - m / 8), static_cast<int>(w * 0.9f));
  }
}

}  // namespace tg::assets
