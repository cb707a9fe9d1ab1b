// Equirectangular panoramas of the demo sites: a sky with clouds, ridges fading into the
// distance, forest and ground, water where the site has some, and the site's landmark at its
// heading. Columns wrap around, so every periodic term uses whole turns.

#include <algorithm>
#include <cmath>
#include <vector>

#include "character.h"
#include "drawing.h"

namespace tg::assets {

namespace {

constexpr float kPi = 3.14159265358979f;

// The seed comes from the bytes of the name alone, so a panorama of a given name gets the same
// ridges, clouds and trees on each run. std::hash would not promise that across standard
// libraries.
std::uint32_t hashOf(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// A stateless random value: the same x, y and seed give the same result, in steps of 1/65536 from
// 0 up to but not including 1. Outside the noise grids, y is a channel number, one per property:
// trees use 1 to 4, the garden 5 and 6, the river 7 and 8, the waterfall 11 to 14. A new property
// needs a channel of its own, or it will move in step with an existing one.
float hash01(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = seed ^ (x * 374761393u) ^ (y * 668265263u);
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65536.0f;
}

// A missing key arrives here as null and takes the fallback, as does an array shorter than three.
// Components are not limited to 0..1 here, and elements after the third are ignored.
Rgb rgbOf(const nlohmann::json& v, Rgb fallback) {
  if (v.is_array() && v.size() >= 3 && v[0].is_number())
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  return fallback;
}

// Eases from 0 at e0 to 1 at e1 with zero slope at both ends. The edges may be given in falling
// order, which turns the ramp round, and the cloud cover relies on this. They must differ, because
// their difference is the divisor.
float smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Value noise on a grid that wraps every `cells` columns, so clouds meet across the seam.
class WrapNoise {
 public:
  WrapNoise(int cells, int rows, std::uint32_t seed) : cells_(cells), rows_(rows) {
    // There is one more row than there are cells down, so the lowest cell has a lower edge to
    // blend to. Columns need no extra one because the last cell blends back into column 0.
    v_.resize(static_cast<std::size_t>(cells) * (rows + 1));
    for (int y = 0; y <= rows; ++y)
      for (int x = 0; x < cells; ++x) v_[y * cells + x] = hash01(x, y, seed);
  }
  // u in turns (0..1 around), v in 0..1 down.
  float at(float u, float v) const {
    // With v clamped to 1, fy equals rows_, so y0 is held at rows_ - 1 and ty becomes 1. The
    // bottom edge then reads the last row and not one past it.
    const float fx = u * cells_, fy = std::clamp(v, 0.0f, 1.0f) * rows_;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = std::min(rows_ - 1, static_cast<int>(fy));
    // Easing the fractions flattens the slope at the grid lines, which would otherwise show as
    // creases in the clouds.
    const float tx = smooth(0, 1, fx - x0), ty = smooth(0, 1, fy - y0);
    // The double modulo also brings negative columns into range. With 14 cells and u = 0.99, fx is
    // 13.86, so the right neighbour is column 14, which wraps to 0.
    auto g = [&](int x, int y) { return v_[y * cells_ + ((x % cells_) + cells_) % cells_]; };
    const float a = g(x0, y0) + (g(x0 + 1, y0) - g(x0, y0)) * tx;
    const float b = g(x0, y0 + 1) + (g(x0 + 1, y0 + 1) - g(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
  }

 private:
  int cells_, rows_;
  std::vector<float> v_;
};

// What the landmark painters share. It holds a reference to the picture, so it must not outlive
// it. Rows grow downwards, so subtracting from horizon goes up.
struct Scene {
  Picture& p;
  float W, H, horizon;
  std::uint32_t seed;
  // Heading 0 lands in the middle of the picture and 180 on the seam: 0 + 540 leaves 180, half of
  // W, while 180 + 540 leaves 0. Heading 120 gives 300 / 360, about 0.83 W. Headings below -540
  // would give a negative column, since fmod keeps the sign.
  float column(float heading) const { return (std::fmod(heading + 540.0f, 360.0f) / 360.0f) * W; }
};

// [SECTION] Landmarks, drawn around column lx standing on the horizon; s is their scale.

void waterfall(const Scene& sc, float lx, float s, Rgb water) {
  Picture& p = sc.p;
  const float base = sc.horizon + s * 0.25f;
  const Rgb rock{0.38f, 0.35f, 0.3f}, moss{0.22f, 0.4f, 0.22f};
  // The cliff: boulders heaped around the falls, mossy at their tops.
  for (int k = 0; k < 14; ++k) {
    const float bx = lx + (hash01(k, 11, sc.seed) - 0.5f) * s * 3.4f;
    // The last factor lowers the heap towards its sides. It is 1 at the falls and 0.15 at the
    // farthest boulder, 1.7 s away, so the cliff peaks behind the top tier.
    const float by =
        base - s * (0.2f + 1.3f * hash01(k, 12, sc.seed) * (1 - std::fabs(bx - lx) / (s * 2)));
    const float r = s * (0.35f + 0.3f * hash01(k, 13, sc.seed));
    ellipse(p, bx, by, r, r * 0.8f, mix(rock, {0, 0, 0}, 0.15f * hash01(k, 14, sc.seed)));
    ellipse(p, bx, by - r * 0.55f, r * 0.7f, r * 0.3f, moss, 0.8f);
  }
  // Four tiers stepping down towards the viewer, each with its fall and its basin.
  for (int k = 0; k < 4; ++k) {
    // Tiers are 0.36 s high but only 0.33 s apart, so each overlaps the one above by 0.03 s and no
    // gap opens in the falling water. They go from top to bottom because the lower, wider and
    // nearer ones must cover those behind.
    const float top = base - s * (1.5f - 0.33f * k), bottom = top + s * 0.36f;
    const float half = s * (0.5f + 0.28f * k);
    ellipse(p, lx, (top + bottom) / 2, half * 1.1f, s * 0.24f, mix(rock, moss, 0.2f + 0.1f * k));
    p.rect(lx - half * 0.45f, top, lx + half * 0.45f, bottom, water);
    // The streaks fan out slightly on the way down, from 0.36 to 0.4 of half at the outermost, and
    // so stay within the sheet of water, which reaches 0.45.
    for (int j = -2; j <= 2; ++j)
      capsule(p, lx + j * half * 0.18f, top, lx + j * half * 0.2f, bottom, s * 0.02f,
              mix(water, {1, 1, 1}, 0.6f), 0.7f);
    ellipse(p, lx, bottom, half * 0.8f, s * 0.07f, mix(water, {0.2f, 0.45f, 0.6f}, 0.35f));
  }
}

void cave(const Scene& sc, float lx, float s) {
  Picture& p = sc.p;
  const Rgb cliff{0.5f, 0.45f, 0.38f};
  ellipse(p, lx, sc.horizon, s * 1.9f, s * 1.25f, cliff);
  ellipse(p, lx - s * 0.9f, sc.horizon - s * 0.5f, s * 0.7f, s * 0.6f,
          mix(cliff, {0, 0, 0}, 0.12f));
  ellipse(p, lx + s * 1.0f, sc.horizon - s * 0.4f, s * 0.8f, s * 0.55f,
          mix(cliff, {1, 1, 1}, 0.08f));
  // The mouth: a dark arch, darker inside, with hanging rock at its top.
  ellipse(p, lx, sc.horizon + s * 0.05f, s * 0.75f, s * 0.8f, {0.12f, 0.1f, 0.09f});
  ellipse(p, lx, sc.horizon + s * 0.15f, s * 0.5f, s * 0.6f, {0.04f, 0.03f, 0.03f});
  // Odd k hangs 0.04 s lower than even k, with tips at 0.41 s and 0.45 s above the horizon. The
  // bit test gives 1 for negative odd k too, where k % 2 would give -1.
  for (int k = -2; k <= 2; ++k)
    p.triangle(lx + k * s * 0.22f - s * 0.08f, sc.horizon - s * 0.7f,
               lx + k * s * 0.22f + s * 0.08f, sc.horizon - s * 0.7f, lx + k * s * 0.22f,
               sc.horizon - s * (0.45f - 0.04f * (k & 1)), cliff);
  p.rect(lx - s * 0.8f, sc.horizon + s * 0.35f, lx + s * 0.8f, sc.horizon + s * 0.5f, cliff);
}

void stupa(const Scene& sc, float lx, float s, Rgb gold) {
  Picture& p = sc.p;
  const float g = sc.horizon;
  // Terraces, the bell, the throne and the tapering spire.
  for (int k = 0; k < 3; ++k)
    p.rect(lx - s * (0.9f - 0.15f * k), g - s * 0.15f * (k + 1), lx + s * (0.9f - 0.15f * k),
           g - s * 0.15f * k, mix({0.92f, 0.9f, 0.85f}, {0, 0, 0}, 0.06f * k));
  // The dome is centred on the top edge of the rectangle below it, and both are 0.45 s wide on
  // each side, so they join into one bell standing on the 0.45 s of terraces.
  ellipse(p, lx, g - s * 0.72f, s * 0.45f, s * 0.35f, gold);
  p.rect(lx - s * 0.45f, g - s * 0.72f, lx + s * 0.45f, g - s * 0.45f, gold);
  p.rect(lx - s * 0.2f, g - s * 1.12f, lx + s * 0.2f, g - s * 1.0f, mix(gold, {0, 0, 0}, 0.15f));
  p.triangle(lx - s * 0.14f, g - s * 1.12f, lx + s * 0.14f, g - s * 1.12f, lx, g - s * 2.1f, gold);
  // The rings narrow with the spire so that they don't stick out of it. At 1.22 s up the ring is
  // 0.12 s to each side and the spire about 0.126 s; at 1.82 s they are 0.035 s and 0.04 s.
  for (int k = 0; k < 6; ++k)
    p.rect(lx - s * (0.12f - 0.017f * k), g - s * (1.22f + 0.12f * k),
           lx + s * (0.12f - 0.017f * k), g - s * (1.19f + 0.12f * k), mix(gold, {1, 1, 1}, 0.4f));
}

void dig(const Scene& sc, float lx, float s, Rgb bone) {
  Picture& p = sc.p;
  const float top = sc.horizon + s * 0.15f, bottom = sc.horizon + s * 0.75f;
  // A stepped excavation pit with its string grid and the bones lying in it.
  p.rect(lx - s * 1.5f, top, lx + s * 1.5f, bottom, {0.55f, 0.42f, 0.3f});
  p.rect(lx - s * 1.3f, top + s * 0.08f, lx + s * 1.3f, bottom - s * 0.05f, {0.45f, 0.33f, 0.22f});
  for (int k = -3; k <= 3; ++k)
    capsule(p, lx + k * s * 0.4f, top, lx + k * s * 0.4f, bottom, s * 0.012f, {0.95f, 0.95f, 0.9f});
  capsule(p, lx - s * 1.5f, (top + bottom) / 2, lx + s * 1.5f, (top + bottom) / 2, s * 0.012f,
          {0.95f, 0.95f, 0.9f});
  // The ribs hang 0.22 s below the spine and so end at top + 0.55 s, the lower edge of the inner
  // floor. Moving the spine down would push them over the pit's rim.
  const float spine = top + s * 0.33f;
  capsule(p, lx - s * 0.9f, spine, lx + s * 0.8f, spine - s * 0.05f, s * 0.06f, bone);
  for (int k = -4; k <= 4; ++k)
    capsule(p, lx + k * s * 0.16f, spine, lx + k * s * 0.18f, spine + s * 0.22f, s * 0.035f, bone);
  ellipse(p, lx + s * 0.95f, spine - s * 0.08f, s * 0.2f, s * 0.12f, bone);
  // Tools and a tent beside the pit.
  p.triangle(lx + s * 1.7f, top, lx + s * 2.5f, top, lx + s * 2.1f, top - s * 0.6f,
             {0.9f, 0.85f, 0.7f});
  capsule(p, lx - s * 1.8f, top - s * 0.4f, lx - s * 1.7f, top + s * 0.1f, s * 0.03f,
          {0.45f, 0.3f, 0.2f});
}

void shrine(const Scene& sc, float lx, float s, Rgb red) {
  Picture& p = sc.p;
  const float g = sc.horizon + s * 0.05f;
  const Rgb wood{0.5f, 0.32f, 0.2f};
  p.rect(lx - s * 0.7f, g - s * 0.1f, lx + s * 0.7f, g, {0.7f, 0.68f, 0.62f});
  for (float x : {-0.55f, -0.2f, 0.2f, 0.55f})
    p.rect(lx + s * (x - 0.04f), g - s * 0.75f, lx + s * (x + 0.04f), g - s * 0.1f, wood);
  // The wall goes over the posts and hides their upper part; they stay visible between the
  // platform and 0.35 s.
  p.rect(lx - s * 0.55f, g - s * 0.75f, lx + s * 0.55f, g - s * 0.35f, mix(wood, {1, 1, 1}, 0.25f));
  // A two-tier roof with upturned ends.
  p.triangle(lx - s * 0.95f, g - s * 0.7f, lx + s * 0.95f, g - s * 0.7f, lx, g - s * 1.25f, red);
  p.triangle(lx - s * 0.6f, g - s * 1.05f, lx + s * 0.6f, g - s * 1.05f, lx, g - s * 1.45f,
             mix(red, {0, 0, 0}, 0.15f));
  capsule(p, lx - s * 0.95f, g - s * 0.7f, lx - s * 1.05f, g - s * 0.82f, s * 0.04f,
          {0.9f, 0.75f, 0.2f});
  capsule(p, lx + s * 0.95f, g - s * 0.7f, lx + s * 1.05f, g - s * 0.82f, s * 0.04f,
          {0.9f, 0.75f, 0.2f});
  // Garlands.
  for (int k = 0; k < 7; ++k)
    ellipse(p, lx - s * 0.45f + k * s * 0.15f, g - s * 0.68f + s * 0.04f * std::sin(k * 1.3f),
            s * 0.035f, s * 0.035f, k % 2 ? Rgb{0.98f, 0.8f, 0.2f} : Rgb{0.95f, 0.45f, 0.2f});
}

void hall(const Scene& sc, float lx, float s, Rgb roof) {
  Picture& p = sc.p;
  const float g = sc.horizon + s * 0.05f;
  p.rect(lx - s * 1.4f, g - s * 0.6f, lx + s * 1.4f, g, {0.92f, 0.9f, 0.84f});
  // The outermost windows end 1.24 s from the centre, inside the wall's 1.4 s.
  for (int k = -3; k <= 3; ++k)
    p.rect(lx + k * s * 0.38f - s * 0.1f, g - s * 0.45f, lx + k * s * 0.38f + s * 0.1f,
           g - s * 0.15f, {0.35f, 0.45f, 0.55f});
  p.triangle(lx - s * 1.6f, g - s * 0.6f, lx + s * 1.6f, g - s * 0.6f, lx, g - s * 1.05f, roof);
  // A dinosaur skeleton at the door.
  capsule(p, lx - s * 0.3f, g - s * 0.25f, lx + s * 0.4f, g - s * 0.3f, s * 0.05f,
          {0.95f, 0.93f, 0.85f});
  capsule(p, lx + s * 0.4f, g - s * 0.3f, lx + s * 0.6f, g - s * 0.7f, s * 0.05f,
          {0.95f, 0.93f, 0.85f});
}

void peak(const Scene& sc, float lx, float s, Rgb rock, bool path) {
  Picture& p = sc.p;
  p.triangle(lx - s * 2.2f, sc.horizon, lx + s * 2.2f, sc.horizon, lx, sc.horizon - s * 1.6f, rock);
  // The lighter cap has to fit inside the mountain's outline, which is about 0.41 s wide on each
  // side at this height, against the cap's 0.4 s.
  p.triangle(lx - s * 0.4f, sc.horizon - s * 1.3f, lx + s * 0.4f, sc.horizon - s * 1.3f, lx,
             sc.horizon - s * 1.6f, mix(rock, {1, 1, 1}, 0.5f));
  // A viewing deck on the summit, or the trail winding up to it.
  if (path) {
    // Each leg starts where the previous one ended, on alternating sides and with a shrinking
    // swing: -0.9 s, then 0.75 s, then -0.6 s, down to 0 at the last end. The trail begins 0.5 s
    // below the horizon and ends 1.3 s above it, at the foot of the cap.
    for (int k = 0; k < 6; ++k)
      capsule(p, lx + s * (k % 2 ? 0.9f : -0.9f) * (1 - k / 6.0f),
              sc.horizon + s * 0.5f - k * s * 0.3f,
              lx + s * ((k + 1) % 2 ? 0.9f : -0.9f) * (1 - (k + 1) / 6.0f),
              sc.horizon + s * 0.5f - (k + 1) * s * 0.3f, s * 0.07f, {0.75f, 0.62f, 0.45f});
  } else {
    p.rect(lx - s * 0.3f, sc.horizon - s * 1.68f, lx + s * 0.3f, sc.horizon - s * 1.6f,
           {0.5f, 0.35f, 0.25f});
  }
}

void tree(Picture& p, float x, float y, float size, Rgb leaf, bool conifer) {
  p.rect(x - size * 0.06f, y - size * 0.5f, x + size * 0.06f, y, {0.35f, 0.25f, 0.17f});
  if (conifer) {
    // Each layer starts 0.2 size below the tip of the one under it, so they overlap and hide the
    // trunk between them.
    for (int k = 0; k < 3; ++k)
      p.triangle(x - size * (0.4f - 0.08f * k), y - size * (0.3f + 0.25f * k),
                 x + size * (0.4f - 0.08f * k), y - size * (0.3f + 0.25f * k), x,
                 y - size * (0.75f + 0.25f * k), mix(leaf, {0, 0, 0}, 0.08f * k));
  } else {
    ellipse(p, x, y - size * 0.7f, size * 0.42f, size * 0.36f, leaf);
    ellipse(p, x - size * 0.2f, y - size * 0.55f, size * 0.28f, size * 0.24f,
            mix(leaf, {0, 0, 0}, 0.12f));
    ellipse(p, x + size * 0.22f, y - size * 0.6f, size * 0.26f, size * 0.22f,
            mix(leaf, {1, 1, 1}, 0.1f));
  }
}

}  // namespace

// Paints from back to front. The pixel loop writes the whole background straight into the surface,
// so it must run before any shape; then come the sun, the river, the trees and last the landmark,
// which may cover all of these. Random choices derive from the name, while colours, horizon and
// landmark come from e. That must be a JSON object, because value() throws on other kinds.
void drawPanorama(Picture& p, const std::string& name, const nlohmann::json& e,
                  render::FontSet& /*fonts*/) {
  const int W = p.width(), H = p.height();
  const std::uint32_t seed = hashOf(name);
  const Rgb sky = rgbOf(e.value("sky", nlohmann::json()), {0.55f, 0.75f, 0.95f});
  const Rgb ground = rgbOf(e.value("ground", nlohmann::json()), {0.3f, 0.5f, 0.3f});
  const Rgb mark = rgbOf(e.value("landmarkColor", nlohmann::json()), {0.9f, 0.9f, 0.9f});
  // The clamp keeps both horizon and H - horizon well above zero; the sky and ground gradients
  // divide by them. It also leaves room for the farthest ridge, which can rise 0.19 H above the
  // horizon.
  const float horizon = H * std::clamp(e.value("horizon", 0.5f), 0.2f, 0.8f);
  const std::string landmark = e.value("landmark", "stupa");
  const Scene sc{p, static_cast<float>(W), static_cast<float>(H), horizon, seed};
  // These two sites lose only their clouds; the sky gradient and the ridges are still painted.
  const bool indoors = landmark == "cave" || landmark == "lamp";
  const bool river = landmark == "shrine" || landmark == "pool" || landmark == "waterfall";
  const float sunHeading = landmark == "sunrise" ? 0.0f : 120.0f;
  const float sunY = landmark == "sunrise" ? horizon - H * 0.06f : H * 0.2f;

  // Sky, clouds, three ridges, ground: pixel by pixel, with the ridges' heights per column.
  const Rgb zenith = mix(sky, {0.08f, 0.16f, 0.42f}, 0.45f);
  const Rgb haze = landmark == "sunrise" ? Rgb{1.0f, 0.78f, 0.55f} : mix(sky, {1, 1, 1}, 0.5f);
  const Rgb forest = mix(ground, {0.1f, 0.3f, 0.12f}, 0.45f);
  // Ordered from far to near, matching the index of ridge. The two farther colours are blended
  // with haze, the near one is not.
  const Rgb layers[3] = {mix(haze, {0.45f, 0.55f, 0.7f}, 0.45f),
                         mix(mix(ground, {0.35f, 0.45f, 0.6f}, 0.55f), haze, 0.25f),
                         mix(forest, {0, 0, 0}, 0.1f)};
  std::vector<float> ridge[3];
  for (int k = 0; k < 3; ++k) {
    ridge[k].resize(W);
    // Nearer ridges sit lower and vary less: the bases are 0.11, 0.07 and 0.03 H above the
    // horizon.
    const float base = horizon - H * (0.11f - 0.04f * k), amp = H * (0.05f - 0.012f * k);
    for (int x = 0; x < W; ++x) {
      const float a = static_cast<float>(x) / W * 2 * kPi;
      // A different part of the seed shifts each ridge, by 0 to 16 radians, so the three don't run
      // parallel.
      const float ph = static_cast<float>((seed >> (4 * k)) % 17);
      // The four sine weights add up to 1, so with the 0.6 the bracket stays within -0.4 and 1.6.
      // The near ridge thus dips to no less than about 0.02 H above the horizon and always meets
      // the ground without a gap. The factors of a must stay whole numbers for the outline to
      // close at the seam.
      ridge[k][x] = base - amp * (std::sin(2 * a + ph) * 0.5f + std::sin(5 * a + ph * 0.7f) * 0.3f +
                                  std::sin(11 * a + ph * 1.3f) * 0.15f +
                                  std::sin(23 * a + ph) * 0.05f + 0.6f);
    }
  }
  // Coarse and fine grids are used in pairs, clouds with puffs and grain with patches. Each has
  // its own seed, since equal seeds would repeat the same random values from grid to grid.
  const WrapNoise clouds(14, 12, seed ^ 0x5bd1e995u), puffs(40, 30, seed ^ 0x68e31da4u),
      grain(512, 128, seed ^ 0x27d4eb2fu), patches(24, 12, seed ^ 0x1b873593u);
  const float sunX = sc.column(sunHeading);
  auto* pixels = static_cast<std::uint8_t*>(p.surface()->pixels);
  // Rows are stepped by pitch, in bytes, because a surface row may be longer than W * 4.
  const int pitch = p.surface()->pitch;
  for (int y = 0; y < H; ++y) {
    const float v = static_cast<float>(y) / H;
    for (int x = 0; x < W; ++x) {
      const float u = static_cast<float>(x) / W;
      Rgb c;
      // The tests run from the nearest layer to the farthest and the first match wins, so where
      // outlines cross, the nearer ridge hides the one behind.
      if (y >= horizon) {
        const float t = (y - horizon) / (H - horizon);
        const float n = grain.at(u, v) * 0.5f + patches.at(u, v) * 0.5f;
        // The ground darkens towards the viewer, by up to 0.3 at the bottom edge, and by up to 0.1
        // more where the noise is low.
        c = mix(mix(ground, {0.6f, 0.68f, 0.35f}, 0.35f * n), {0, 0, 0}, 0.3f * t + 0.1f * (1 - n));
      } else if (y >= ridge[2][x]) {
        // The near ridge is forest: a mottled canopy.
        c = mix(layers[2], mix(forest, {0.4f, 0.6f, 0.3f}, 0.35f), grain.at(u, v));
      } else if (y >= ridge[1][x]) {
        c = layers[1];
      } else if (y >= ridge[0][x]) {
        c = layers[0];
      } else {
        // The exponent below 1 brings the haze in higher up: halfway down to the horizon t is
        // already about 0.57.
        const float t = std::pow(std::clamp(y / horizon, 0.0f, 1.0f), 0.8f);
        c = mix(zenith, haze, t);
        // The sun's glow, by the nearest distance across the seam.
        float dx = std::fabs(x - sunX);
        // With W = 2000 and the sun at column 1667, column 10 is 1657 away directly but only 343
        // across the seam.
        dx = std::min(dx, W - dx);
        // The glow falls to about 37 percent at 0.063 H from the sun's centre, a little under
        // twice the radius of the disc drawn later.
        const float glow = std::exp(-(dx * dx + (y - sunY) * (y - sunY)) / (H * H * 0.004f));
        c = mix(c, {1, 0.95f, 0.8f}, 0.6f * glow);
        if (!indoors) {
          const float n = clouds.at(u, v) * 0.7f + puffs.at(u, v) * 0.3f;
          // Noise below 0.55 leaves clear sky and above 0.72 gives full cloud. The second ramp has
          // its edges reversed: cover is full down to 0.35 of the horizon's height from the top
          // and gone by 0.95, so clouds thin out before the hazy band.
          const float cover = smooth(0.55f, 0.72f, n) * smooth(horizon * 0.95f, horizon * 0.35f, y);
          // The denser the noise, the greyer the cloud, so thick parts look shaded while edges
          // stay white.
          c = mix(c, mix({1, 1, 1}, {0.75f, 0.78f, 0.85f}, smooth(0.6f, 0.9f, n)), 0.85f * cover);
        }
      }
      auto* px = pixels + y * pitch + x * 4;
      // Colours from e may lie outside 0..1, and without the clamp the narrowing to a byte would
      // wrap them round to unrelated shades. The bytes are written in the order red, green, blue,
      // alpha.
      px[0] = static_cast<std::uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
      px[1] = static_cast<std::uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
      px[2] = static_cast<std::uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
      px[3] = 255;
    }
  }
  p.circle(sunX, sunY, H * 0.035f, {1, 0.97f, 0.85f});

  const float lx = sc.column(e.value("landmarkHeading", 0.0f));
  // The landmarks scale with the picture's height alone, so a wider panorama does not stretch
  // them.
  const float s = H * 0.2f;
  // Water in front: a river band across the view, or the pool below the falls.
  const Rgb water = mix(sky, {0.15f, 0.4f, 0.55f}, 0.5f);
  if (river) {
    const float top = horizon + H * 0.07f, bottom = horizon + H * 0.13f;
    p.rect(0, top, static_cast<float>(W), bottom, water);
    // The number of glints follows the width, one per 40 columns, and is zero for a picture
    // narrower than that.
    for (int k = 0; k < W / 40; ++k) {
      const float x = hash01(k, 7, seed) * W, y = top + hash01(k, 8, seed) * (bottom - top);
      capsule(p, x, y, x + H * 0.03f, y, H * 0.003f, mix(water, {1, 1, 1}, 0.5f), 0.6f);
    }
  }
  // Trees along the foot of the ridges, kept clear of the landmark.
  const Rgb leaf = mix(ground, {0.15f, 0.45f, 0.18f}, 0.6f);
  // These are 90 candidates, and a skipped one is not replaced. As each draws its values from its
  // own k, skipping some does not move the others.
  for (int k = 0; k < 90; ++k) {
    const float x = hash01(k, 1, seed) * W;
    float d = std::fabs(x - lx);
    // Measured across the seam as well, so a landmark near one edge also clears trees near the
    // other.
    d = std::min(d, W - d);
    if (d < s * 2.6f) continue;
    const float depth = hash01(k, 2, seed);
    // One depth value sets both place and size: trees lower in the picture are larger, from 0.03 H
    // to 0.08 H. Their feet stay less than 0.065 H below the horizon, above the river's top edge
    // at 0.07 H.
    const float y = horizon + H * (0.005f + 0.06f * depth);
    if (river && y > horizon + H * 0.065f) continue;
    tree(p, x, y, H * (0.03f + 0.05f * depth), mix(leaf, {0, 0, 0}, 0.15f * hash01(k, 3, seed)),
         hash01(k, 4, seed) < 0.35f);
  }

  if (landmark == "waterfall") {
    waterfall(sc, lx, s, mark);
  } else if (landmark == "pool") {
    waterfall(sc, lx, s * 0.6f, mix(mark, {1, 1, 1}, 0.5f));
    // The pool spans 0.3 s to 1.3 s below the horizon and so covers the river band, which lies
    // between 0.35 s and 0.65 s, across its own width.
    ellipse(p, lx, horizon + s * 0.8f, s * 2.2f, s * 0.5f, mark);
    ellipse(p, lx - s * 0.4f, horizon + s * 0.7f, s * 0.9f, s * 0.12f, mix(mark, {1, 1, 1}, 0.35f),
            0.6f);
  } else if (landmark == "cave" || landmark == "lamp") {
    cave(sc, lx, s);
    if (landmark == "lamp")
      for (int k = -3; k <= 3; ++k) {
        // The faint halo goes first so that the solid flame stays sharp on top. Halos are 0.24 s
        // wide but 0.18 s apart, so they merge into one band of light. The flames end at 0.35 s,
        // the top of the ledge that cave() has just drawn.
        ellipse(p, lx + k * s * 0.18f, horizon + s * 0.3f, s * 0.12f, s * 0.12f, mark, 0.35f);
        ellipse(p, lx + k * s * 0.18f, horizon + s * 0.3f, s * 0.035f, s * 0.05f, mark);
      }
  } else if (landmark == "stupa") {
    stupa(sc, lx, s, mark);
  } else if (landmark == "steps") {
    stupa(sc, lx, s * 0.6f, mark);
    // The steps widen by 0.05 s for every 0.07 s they descend. The balustrades keep the same
    // slope, so they run alongside the edges; changing one means changing the other.
    for (int k = 0; k < 10; ++k)
      p.rect(lx - s * (0.5f + 0.05f * k), horizon + k * s * 0.07f, lx + s * (0.5f + 0.05f * k),
             horizon + (k + 1) * s * 0.07f, mix({0.85f, 0.82f, 0.75f}, {0, 0, 0}, 0.06f * (k % 2)));
    // The naga balustrades on both sides.
    capsule(p, lx - s * 0.55f, horizon, lx - s * 1.05f, horizon + s * 0.7f, s * 0.08f,
            {0.2f, 0.55f, 0.35f});
    capsule(p, lx + s * 0.55f, horizon, lx + s * 1.05f, horizon + s * 0.7f, s * 0.08f,
            {0.2f, 0.55f, 0.35f});
  } else if (landmark == "dig" || landmark == "bones") {
    dig(sc, lx, s, mark);
  } else if (landmark == "footprints") {
    p.rect(lx - s * 2.0f, horizon + s * 0.2f, lx + s * 2.0f, horizon + s * 0.9f,
           {0.78f, 0.68f, 0.52f});
    for (int k = 0; k < 10; ++k) {
      // Left and right prints alternate between 0.45 s and 0.63 s below the horizon. The toes
      // point to the right, the direction in which k advances.
      const float x = lx - s * 1.7f + k * s * 0.36f, y = horizon + s * (0.45f + 0.18f * (k % 2));
      ellipse(p, x, y, s * 0.08f, s * 0.05f, mark);
      for (int t = -1; t <= 1; ++t)
        p.triangle(x + s * 0.06f, y + t * s * 0.035f, x + s * 0.06f, y + t * s * 0.035f + s * 0.02f,
                   x + s * 0.16f, y + t * s * 0.05f, mark);
    }
  } else if (landmark == "hall") {
    hall(sc, lx, s, mark);
  } else if (landmark == "garden") {
    // The hall is smaller and moved aside so that the landmark's heading falls on the flower bed.
    // It gets a fixed roof colour because the configured one goes to the flowers.
    hall(sc, lx + s * 2.5f, s * 0.6f, {0.75f, 0.45f, 0.3f});
    for (int k = 0; k < 40; ++k) {
      const float x = lx - s * 2 + hash01(k, 5, seed) * s * 4,
                  y = horizon + s * (0.2f + hash01(k, 6, seed) * 0.7f);
      ellipse(p, x, y, s * 0.09f, s * 0.07f, {0.25f, 0.5f, 0.25f});
      ellipse(p, x, y - s * 0.03f, s * 0.035f, s * 0.035f, k % 3 ? mark : Rgb{1, 0.9f, 0.3f});
    }
  } else if (landmark == "shrine") {
    shrine(sc, lx, s, mark);
  } else {
    // Any name not matched above ends here too, as a peak with a viewing deck; only "trail" gets
    // the path instead.
    peak(sc, lx, s, landmark == "sunrise" ? mix(mark, {0.3f, 0.25f, 0.3f}, 0.7f) : mark,
         landmark == "trail");
  }
}

}  // namespace tg::assets
