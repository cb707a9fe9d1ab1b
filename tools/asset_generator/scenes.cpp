// Photos drawn from a site's words. Each scene is a small painting in flat shapes: a sky or a
// rock ceiling, the ground, and the things the text names, placed from the seed so that two
// photos of one kind still differ. Sizes follow the picture's height, so a wide picture shows
// more of the same place rather than a stretched one.

#include "scenes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "character.h"

namespace tg::assets {

namespace {

constexpr float kPi = 3.14159265358979f;

// Turns a pair of integers and the seed into a repeatable number in [0, 1). The products are taken
// in unsigned arithmetic, so negative coordinates wrap instead of overflowing. The low 16 bits are
// kept and divided by 65536, so the largest result is 65535/65536 and a caller that scales by n
// and truncates gets at most n - 1.
float hash01(int x, int y, std::uint32_t seed) {
  std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 374761393u) ^
                    (static_cast<std::uint32_t>(y) * 668265263u);
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65536.0f;
}

// Smooth value noise in [0, 1) on a grid of unit cells.
float vnoise(float x, float y, std::uint32_t seed) {
  // Floor, not a plain cast, so that cells keep their size left of zero: x = -0.5 gives cell -1
  // and tx = 0.5, where truncation would give cell 0 and a negative tx.
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float tx = x - x0, ty = y - y0;
  // The cubic keeps 0 and 1 where they are but flattens the slope there, so neighbouring cells
  // join without a visible crease. A quarter of the way in, 0.25 becomes 0.0625 * 2.5, about 0.16.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const float a = hash01(x0, y0, seed), b = hash01(x0 + 1, y0, seed);
  const float c = hash01(x0, y0 + 1, seed), d = hash01(x0 + 1, y0 + 1, seed);
  // Blends along the top edge of the cell, then moves towards the blend along its bottom edge by
  // ty. The result is a weighted mean of the four corner values, so it stays within their range.
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// What a scene needs while it paints: the picture, its size as floats, the seed and the words'
// colour and hour. It holds a reference to the picture and so must not outlive it; drawScene
// builds one for a single call. The scenes take it by non-const reference, and two of them
// overwrite `time`.
struct Stage {
  Picture& p;
  float w, h;
  std::uint32_t seed;
  Rgb accent;
  // Compared with "dawn" and "dusk" only. Other text, the default "day" included, gets the daytime
  // sky. It is read at the moment a colour is asked for, so a scene that changes it must do so
  // before painting its sky.
  std::string time;
  // A draw depends on its two keys and the seed alone, not on earlier draws, so adding a shape
  // does not shift the others. The same pair gives the same number again; the scenes therefore use
  // the first key for the item's index and a different second key for each property. r(1) is r(1,
  // 0).
  float r(int a, int b = 0) const { return hash01(a, b, seed); }
  // The colour overhead; skyLow is its partner at the horizon, and the two must know the same
  // hours or a gradient would mix two times of day.
  Rgb skyTop() const {
    if (time == "dawn") return {0.42f, 0.5f, 0.78f};
    if (time == "dusk") return {0.28f, 0.22f, 0.48f};
    return {0.36f, 0.58f, 0.9f};
  }
  Rgb skyLow() const {
    if (time == "dawn") return {1.0f, 0.78f, 0.58f};
    if (time == "dusk") return {0.98f, 0.56f, 0.36f};
    return {0.82f, 0.91f, 0.98f};
  }
};

// [SECTION] Backgrounds

void sky(Stage& st, float bottom) {
  // The gradient runs two pixels past `bottom`, so it overlaps a layer that begins at that height.
  // Sky goes down first; the ridges and ground that follow hide its lower edge.
  st.p.verticalGradient(0, bottom + 2, st.skyTop(), st.skyLow());
}

// Scatters n clouds over the picture's width, with centres between 0.2 and 0.8 of `band`, measured
// from the top. Keys 40 to 42 are used here, so two calls in one picture would put their clouds at
// matching places across it.
void clouds(Stage& st, float band, int n) {
  for (int k = 0; k < n; ++k) {
    const float x = st.r(k, 40) * st.w, y = band * (0.2f + 0.6f * st.r(k, 41));
    const float s = st.h * (0.04f + 0.05f * st.r(k, 42));
    // Four overlapping puffs, centred at -1.35, -0.45, 0.45 and 1.35 times s. The second and
    // fourth sit higher and are wider (1.1 s against 0.9 s), which breaks up the outline.
    for (int j = 0; j < 4; ++j)
      ellipse(st.p, x + (j - 1.5f) * s * 0.9f, y - (j % 2) * s * 0.35f, s * (0.9f + 0.2f * (j % 2)),
              s * 0.55f, {1, 1, 1}, 0.85f);
  }
}

// A ridge line across the picture, filled down to `bottom`.
void hills(Stage& st, float base, float amp, Rgb c, int layer, float bottom = -1) {
  // The default of -1 stands for the picture's foot. Most ridges rely on it: they fill everything
  // below themselves, and nearer layers are then painted over that.
  if (bottom < 0) bottom = st.h;
  // `layer` chooses the phase, so two ridges in one picture need different numbers or their
  // outlines would run parallel.
  const float ph = st.r(layer, 50) * 6.28f;
  for (int x = 0; x < static_cast<int>(st.w); ++x) {
    // Distance is counted in picture heights, so a wider picture shows more hills instead of
    // broader ones. The slowest wave repeats after about 3.7 heights (6.28 / 1.7).
    const float t = x / st.h;
    // The three waves add up to at most 0.51 either way around 0.55, so the crest lies between
    // 0.04 and 1.06 of `amp` above `base`. With a positive `amp` it does not dip below `base`, and
    // ground painted from `base` down meets the hill without a gap.
    const float top =
        base - amp * (0.55f + 0.3f * std::sin(t * 1.7f + ph) + 0.15f * std::sin(t * 4.3f + ph * 2) +
                      0.06f * std::sin(t * 11.0f + ph * 3));
    // One column per pixel, which lets the outline follow the curve without building a polygon.
    st.p.rect(static_cast<float>(x), top, x + 1.0f, bottom, c);
  }
}

// Plants n trees at random places between x0 and x1, each scaled by 0.7 to 1.3. It uses the five
// keys from `salt` to `salt + 4`, so rows in the same picture need salts at least five apart to be
// independent. Trees are painted in index order, not sorted by depth.
void treeRow(Stage& st, float ground, float size, int n, Rgb leaf, int salt, float x0 = 0,
             float x1 = -1) {
  // A negative x1 means the right edge of the picture, as with the default, so a computed limit
  // has to stay at zero or above to be taken as a limit.
  if (x1 < 0) x1 = st.w;
  for (int k = 0; k < n; ++k) {
    const float x = x0 + st.r(k, salt) * (x1 - x0);
    const float s = size * (0.7f + 0.6f * st.r(k, salt + 1));
    // The foot drops by up to a tenth of the size so the row does not stand on a ruled line. The
    // leaf colour varies by 0.075 either way, and about three trees in ten are conifers.
    drawTree(st.p, x, ground + size * 0.1f * st.r(k, salt + 2), s,
             shade(leaf, 0.15f * (st.r(k, salt + 3) - 0.5f)), st.r(k, salt + 4) < 0.3f);
  }
}

// Lays a row of translucent ellipses along height y. They are 0.8 of `thick` apart with a shift of
// up to 0.4, so two neighbours are at most 1.2 apart while each reaches 0.9 to either side: the
// band has no holes. `thick` must be positive, and the keys `salt` to `salt + 2` are used.
void mistBand(Stage& st, float y, float thick, float alpha, int salt) {
  // The division is truncated, so two more ellipses are added to carry the band past the right
  // edge.
  for (int k = 0; k < static_cast<int>(st.w / (thick * 0.8f)) + 2; ++k) {
    const float x = (k + st.r(k, salt) * 0.5f) * thick * 0.8f;
    ellipse(st.p, x, y + (st.r(k, salt + 1) - 0.5f) * thick * 0.4f, thick * 0.9f,
            thick * (0.35f + 0.2f * st.r(k, salt + 2)), {0.97f, 0.97f, 1.0f}, alpha);
  }
}

// Ground from `top` to the foot, slightly lighter at the far edge and clearly darker near the
// viewer, which gives flat colour some depth.
void groundBand(Stage& st, float top, Rgb c) {
  st.p.verticalGradient(top, st.h, shade(c, 0.08f), shade(c, -0.3f));
}

// Dark rock all round and a lit chamber in the middle, with its ceiling's stalactites.
void caveInside(Stage& st, Rgb rock, float floorY, int stalactites) {
  // Every pixel of the picture is written here, so a cave scene has to call this before it paints
  // anything else.
  for (int y = 0; y < static_cast<int>(st.h); ++y)
    for (int x = 0; x < static_cast<int>(st.w); ++x) {
      // Distance from a point a little below the middle, scaled separately across and down so that
      // the lit chamber is an ellipse fitted to the picture's shape.
      const float dx = (x - st.w / 2) / (st.w * 0.55f), dy = (y - st.h * 0.55f) / (st.h * 0.75f);
      const float d = std::sqrt(dx * dx + dy * dy);
      // Two sizes of noise: coarse cells more than twice as tall as wide, which read as streaks
      // down the wall, and fine grain. The weights 0.6 and 0.4 add up to 1, so n stays in [0, 1)
      // and n - 0.5 shades both ways.
      const float n = vnoise(x / (st.h * 0.05f), y / (st.h * 0.12f), st.seed) * 0.6f +
                      vnoise(x / (st.h * 0.015f), y / (st.h * 0.015f), st.seed ^ 7u) * 0.4f;
      Rgb c = shade(rock, 0.25f * (n - 0.5f));
      // The floor meets the walls along a wavering line, and is a little darker.
      if (y > floorY + st.h * 0.04f * std::sin(x / (st.h * 0.3f) + st.seed % 5))
        c = shade(rock, -0.1f + 0.2f * (n - 0.5f));
      // Within 0.35 of the centre the rock keeps its full colour, and beyond that it sinks towards
      // near-black. Halfway up the side edges d is about 0.91, which gives a mix of about 0.6; the
      // top corners reach about 0.9, just under the 0.92 limit.
      c = mix(c, {0.02f, 0.02f, 0.03f}, std::clamp((d - 0.35f) * 1.1f, 0.0f, 0.92f));
      st.p.put(x, y, c);
    }
  for (int k = 0; k < stalactites; ++k) {
    const float x = st.r(k, 60) * st.w;
    // Multiplying two draws makes long stalactites rare: the product averages a quarter, so the
    // usual length is about 0.16 of the height although 0.4 is possible.
    const float len = st.h * (0.08f + 0.32f * st.r(k, 61) * st.r(k, 62));
    // Zero in the middle and up to 1 at the sides. It makes the outer stalactites longer and
    // darker, so they frame the chamber instead of hanging across it. Their tops start at -2, just
    // above the picture, to hide the flat edge.
    const float edge = std::fabs(x - st.w / 2) / (st.w / 2);
    drawStalactite(st.p, x, -2, len * (0.6f + 0.6f * edge), st.h * (0.02f + 0.03f * st.r(k, 63)),
                   shade(rock, -0.2f - 0.4f * edge));
  }
}

// A room seen from its doorway: back wall, floor, ceiling and the two side walls.
struct Room {
  float bx0, by0, bx1, by1;  // the back wall
};

// Paints an empty room and returns the rectangle of its back wall, so that the caller can hang
// things on it. For a 1600 by 900 picture the wall runs from 242 to 1358 across and from 144 to
// 540 down. The four sloping surfaces join its corners to the corners of the picture. Furniture
// must be painted afterwards.
Room room(Stage& st, Rgb wall, Rgb floor, Rgb ceiling, bool tiles) {
  Picture& p = st.p;
  const Room r{st.w * 0.5f - st.h * 0.62f, st.h * 0.16f, st.w * 0.5f + st.h * 0.62f, st.h * 0.6f};
  p.quad(0, 0, st.w, 0, r.bx1, r.by0, r.bx0, r.by0, ceiling);
  p.quad(r.bx0, r.by1, r.bx1, r.by1, st.w, st.h, 0, st.h, floor);
  p.quad(0, 0, r.bx0, r.by0, r.bx0, r.by1, 0, st.h, shade(wall, -0.12f));
  p.quad(r.bx1, r.by0, st.w, 0, st.w, st.h, r.bx1, r.by1, shade(wall, -0.08f));
  p.rect(r.bx0, r.by0, r.bx1, r.by1, wall);
  if (tiles) {
    // The floor's long joints point at a vanishing point at 0.3 of the height. Each is fixed by
    // where it meets the picture's foot, and t finds where it crosses the bottom of the wall: 0.3
    // / 0.7, about 0.43 of the way. Joints 0.3 heights apart at the foot are thus about 0.13 apart
    // at the wall.
    const float vx = st.w / 2, vy = st.h * 0.3f;
    for (int k = -8; k <= 8; ++k) {
      const float bx = vx + k * st.h * 0.3f;
      const float t = (r.by1 - vy) / (st.h - vy);
      capsule(p, vx + (bx - vx) * t, r.by1, bx, st.h, 1.5f, shade(floor, -0.2f), 0.6f);
    }
    // Squaring k makes the rows of tiles deepen towards the viewer: the gaps are 1, 3, 5 and so
    // on, in 64ths of the floor. The fourth joint lies only a quarter of the way down.
    for (int k = 1; k < 8; ++k) {
      const float y = r.by1 + (st.h - r.by1) * (k * k) / 64.0f;
      capsule(p, 0, y, st.w, y, 1.5f, shade(floor, -0.2f), 0.6f);
    }
  }
  // Lights along the ceiling.
  for (int k = 0; k < 3; ++k) {
    // At 0.2, 0.5 and 0.8 of the back wall's width, so the lamps stay symmetrical whatever the
    // picture's size.
    const float x = r.bx0 + (r.bx1 - r.bx0) * (0.2f + 0.3f * k);
    ellipse(p, x, r.by0 - st.h * 0.03f, st.h * 0.05f, st.h * 0.012f, {1, 0.97f, 0.85f});
    glow(p, x, r.by0 + st.h * 0.02f, st.h * 0.18f, {1, 0.95f, 0.8f}, 0.25f);
  }
  return r;
}

// Draws a single figure with its feet at `ground` and a total height of roughly 1.07 s. `salt`
// decides the shirt alone, so two figures with the same salt are dressed alike.
void people(Stage& st, float x, float ground, float s, int salt) {
  const Rgb shirts[] = {{0.8f, 0.3f, 0.25f}, {0.25f, 0.45f, 0.75f}, {0.95f, 0.75f, 0.3f}};
  // The draw is below 1, so three times it truncates to 0, 1 or 2, a valid index into the shirts.
  const Rgb shirt = shirts[static_cast<int>(st.r(salt, 70) * 3) % 3];
  capsule(st.p, x - s * 0.06f, ground - s * 0.45f, x - s * 0.06f, ground, s * 0.1f,
          {0.25f, 0.25f, 0.3f});
  capsule(st.p, x + s * 0.06f, ground - s * 0.45f, x + s * 0.06f, ground, s * 0.1f,
          {0.25f, 0.25f, 0.3f});
  st.p.roundRect(x - s * 0.16f, ground - s * 0.85f, x + s * 0.16f, ground - s * 0.4f, s * 0.06f,
                 shirt);
  ellipse(st.p, x, ground - s * 0.95f, s * 0.1f, s * 0.11f, {0.85f, 0.65f, 0.5f});
  // The hair is painted after the face because it covers the top of it.
  ellipse(st.p, x, ground - s * 1.01f, s * 0.1f, s * 0.06f, {0.15f, 0.1f, 0.08f});
}

// A fence across the whole picture with its upper rail at y. The posts run down to the picture's
// foot and are painted after the rails, so they pass in front of them. `s` sets thickness and the
// gap between rails, while the posts' spacing follows the picture's height.
void railing(Stage& st, float y, float s, Rgb wood) {
  capsule(st.p, 0, y, st.w, y, s * 0.05f, wood);
  capsule(st.p, 0, y + s * 0.25f, st.w, y + s * 0.25f, s * 0.04f, wood);
  for (float x = st.h * 0.1f; x < st.w; x += st.h * 0.35f)
    st.p.rect(x - s * 0.03f, y - s * 0.05f, x + s * 0.03f, st.h, shade(wood, -0.15f));
}

// [SECTION] Nature

void landscape(Stage& st) {
  // Layers go from far to near, each hiding the foot of the one before: sky, sun, clouds, two
  // ridges, then ground from 0.67 of the height. This is also what an unknown scene name gets, and
  // fieldStation uses it as its backdrop, so changes here show there too.
  const float hz = st.h * 0.55f;
  sky(st, hz);
  st.p.circle(st.w * (0.2f + 0.6f * st.r(1)), hz * 0.35f, st.h * 0.07f, {1, 0.95f, 0.75f});
  clouds(st, hz, 4);
  hills(st, hz, st.h * 0.12f, mix(st.skyLow(), {0.4f, 0.5f, 0.6f}, 0.5f), 0);
  hills(st, hz + st.h * 0.05f, st.h * 0.1f, mix(st.accent, {0.2f, 0.45f, 0.25f}, 0.5f), 1);
  groundBand(st, hz + st.h * 0.12f, mix(st.accent, {0.35f, 0.55f, 0.3f}, 0.6f));
}

// A shared backdrop of sky and two ridges. The nearer, green ridge fills down to the foot, so
// wherever a scene leaves a gap in its own foreground, that green shows through.
void forestBack(Stage& st, float hz) {
  sky(st, hz);
  hills(st, hz, st.h * 0.12f, {0.5f, 0.62f, 0.7f}, 0);
  hills(st, hz + st.h * 0.04f, st.h * 0.1f, {0.22f, 0.42f, 0.26f}, 1);
}

// `tiers` must be at least 1, because the step height and the widths are divided by it. drawScene
// keeps it between 1 and 12.
void waterfall(Stage& st, int tiers) {
  Picture& p = st.p;
  forestBack(st, st.h * 0.35f);
  const Rgb rock{0.42f, 0.39f, 0.34f}, moss{0.25f, 0.42f, 0.22f};
  const Rgb water = mix(st.accent, {0.85f, 0.95f, 1.0f}, 0.55f);
  const float cx = st.w / 2, top = st.h * 0.08f, bottom = st.h * 0.8f;
  // The cliff the stream steps down, widening towards its foot.
  p.quad(cx - st.h * 0.25f, top - st.h * 0.05f, cx + st.h * 0.25f, top - st.h * 0.05f,
         cx + st.h * 0.8f, bottom + st.h * 0.05f, cx - st.h * 0.8f, bottom + st.h * 0.05f, rock);
  // The fall takes up 0.72 of the height however many tiers share it: four tiers are 0.18 heights
  // each, twelve are 0.06.
  const float step = (bottom - top) / tiers;
  // Each tier falls a little aside of the one above, as a stream finds its way down; the
  // water first, then the ledges it spills over, so that every tier shows on its own.
  auto centre = [&](int k) { return st.w / 2 + st.h * 0.06f * (k % 2 ? 1.0f : -1.0f) * (k > 0); };
  // Half the width of tier k. It grows evenly and ends at a quarter of the height for the lowest
  // tier whatever the count: with four tiers the values are 0.10, 0.15, 0.20 and 0.25 heights.
  auto halfOf = [&](int k) { return st.h * (0.05f + 0.2f * (k + 1) / tiers); };
  for (int k = 0; k < tiers; ++k) {
    // This cx is the tier's own centre and hides the outer one. The pool and the tree rows further
    // down use the outer cx, the middle of the picture.
    const float t0 = top + k * step, t1 = t0 + step, cx = centre(k), half = halfOf(k);
    p.rect(cx - half, t0, cx + half, t1, water);
    // Seven paler streaks, spread to 0.84 of the half width on either side so they stay within the
    // water, each leaning slightly to the right.
    for (int j = -3; j <= 3; ++j) {
      const float x = cx + j * half * 0.28f;
      capsule(p, x, t0, x + half * 0.04f, t1, std::max(1.5f, half * 0.04f),
              mix(water, {1, 1, 1}, 0.7f), 0.7f);
    }
  }
  // A second pass is needed because the water of tier k + 1 starts exactly at the ledge of tier k
  // and would cover its lower half. Each ledge is rock, then moss on its upper side, then foam
  // below. The added pixels keep thin ledges visible when there are many tiers.
  for (int k = 0; k < tiers; ++k) {
    const float t1 = top + (k + 1) * step, cx = centre(k), half = halfOf(k);
    ellipse(p, cx, t1, half * 1.9f, step * 0.2f + 2, shade(mix(rock, moss, 0.5f), -0.1f));
    ellipse(p, cx, t1 - step * 0.1f, half * 1.7f, step * 0.08f + 1, moss, 0.8f);
    ellipse(p, cx, t1 + step * 0.14f, half * 0.9f, step * 0.05f + 1, {1, 1, 1}, 0.5f);
  }
  // The pool at the foot and rocks round it.
  ellipse(p, cx, st.h * 0.9f, st.h * 0.9f, st.h * 0.09f, mix(st.accent, {0.1f, 0.4f, 0.5f}, 0.4f));
  // Rocks are scattered across the whole width, with centres between 0.86 and 0.98 of the height,
  // and some therefore stand in the pool.
  for (int k = 0; k < 8; ++k)
    ellipse(p, st.r(k, 80) * st.w, st.h * (0.86f + 0.12f * st.r(k, 81)), st.h * 0.07f, st.h * 0.04f,
            shade(rock, -0.2f * st.r(k, 82)));
  // The two rows leave 0.6 heights free on either side of the middle so that trees do not stand in
  // front of the water. Salts 90 and 95 keep their five keys apart.
  treeRow(st, st.h * 0.62f, st.h * 0.3f, 8, {0.2f, 0.45f, 0.22f}, 90, 0, cx - st.h * 0.6f);
  treeRow(st, st.h * 0.62f, st.h * 0.3f, 8, {0.2f, 0.45f, 0.22f}, 95, cx + st.h * 0.6f, st.w);
}

void pool(Stage& st) {
  Picture& p = st.p;
  forestBack(st, st.h * 0.3f);
  const Rgb rock{0.45f, 0.42f, 0.36f};
  p.quad(st.w * 0.3f, st.h * 0.1f, st.w * 0.7f, st.h * 0.1f, st.w * 0.8f, st.h * 0.5f, st.w * 0.2f,
         st.h * 0.5f, rock);
  for (int k = 0; k < 2; ++k) {
    // The second fall starts where the first one ends, at 0.30 of the height, and is wider, 0.13
    // against 0.08 heights to each side. Together they read as one stream over two drops.
    const float t0 = st.h * (0.12f + 0.18f * k), half = st.h * (0.08f + 0.05f * k);
    p.rect(st.w / 2 - half, t0, st.w / 2 + half, t0 + st.h * 0.18f, {0.85f, 0.94f, 1.0f});
    ellipse(p, st.w / 2, t0 + st.h * 0.18f, half * 1.6f, st.h * 0.025f, shade(rock, -0.15f));
  }
  const Rgb water = mix(st.accent, {0.1f, 0.55f, 0.6f}, 0.5f);
  // The water covers everything from half the height down, the feet of the cliff included, so
  // ripples, foam and rocks have to be painted after it.
  p.verticalGradient(st.h * 0.5f, st.h, shade(water, 0.2f), shade(water, -0.25f));
  for (int k = 0; k < 40; ++k) {
    const float x = st.r(k, 100) * st.w, y = st.h * (0.52f + 0.45f * st.r(k, 101));
    // A ripple's length grows with its y, from about 0.04 heights at the far side to almost 0.08
    // at the near one, which suggests distance on a flat surface.
    capsule(p, x, y, x + st.h * 0.08f * (y / st.h), y, 2, {1, 1, 1}, 0.45f);
  }
  ellipse(p, st.w / 2, st.h * 0.52f, st.h * 0.3f, st.h * 0.03f, {1, 1, 1}, 0.7f);
  for (int k = 0; k < 6; ++k) {
    // The first three rocks go into the left quarter and the other three into the right, which
    // keeps the view of the fall open.
    const float x = k < 3 ? st.r(k, 102) * st.w * 0.25f : st.w * (0.75f + 0.25f * st.r(k, 102));
    ellipse(p, x, st.h * (0.55f + 0.35f * st.r(k, 103)), st.h * 0.1f, st.h * 0.06f,
            shade(rock, -0.1f));
  }
  treeRow(st, st.h * 0.5f, st.h * 0.35f, 5, {0.2f, 0.45f, 0.22f}, 105, 0, st.w * 0.22f);
  treeRow(st, st.h * 0.5f, st.h * 0.35f, 5, {0.2f, 0.45f, 0.22f}, 110, st.w * 0.78f, st.w);
}

// One painter for two scenes. Without `dense` there is a path, a clear strip for it and a
// signpost; with it the trunks may stand anywhere and the path and sign are left out.
void trail(Stage& st, bool dense) {
  Picture& p = st.p;
  const float hz = st.h * 0.5f;
  p.verticalGradient(0, st.h, {0.55f, 0.72f, 0.5f}, {0.16f, 0.3f, 0.15f});
  // Far trees in the haze, then the near trunks.
  for (int row = 0; row < 3; ++row)
    treeRow(st, hz + row * st.h * 0.08f, st.h * (0.25f + 0.12f * row), 14 + 6 * row,
            mix({0.5f, 0.65f, 0.5f}, {0.12f, 0.32f, 0.14f}, row / 2.0f), 120 + row * 7);
  // The path is 0.04 heights wide at its far end and 0.8 at the foot, reaching a little further
  // right than left so that it does not look ruled.
  if (!dense)
    p.quad(st.w / 2 - st.h * 0.02f, hz + st.h * 0.02f, st.w / 2 + st.h * 0.02f, hz + st.h * 0.02f,
           st.w / 2 + st.h * 0.45f, st.h, st.w / 2 - st.h * 0.35f, st.h, {0.6f, 0.48f, 0.32f});
  for (int k = 0; k < 9; ++k) {
    const float x = st.r(k, 140) * st.w;
    // Trunks that would block the path are dropped, not moved. Because draws are keyed by k,
    // skipping one leaves the places of the others unchanged; the number of trunks just varies
    // with the seed.
    if (!dense && std::fabs(x - st.w / 2) < st.h * 0.4f) continue;
    const float t = st.h * (0.03f + 0.03f * st.r(k, 141));
    p.rect(x - t, 0, x + t, st.h, {0.3f, 0.22f, 0.15f});
    ellipse(p, x, st.h * 0.05f, st.h * 0.25f, st.h * 0.16f, {0.16f, 0.36f, 0.16f});
  }
  // Light falling through the canopy.
  for (int k = 0; k < 4; ++k) {
    // Four slanting shafts that widen downwards. They are nearly transparent and painted after the
    // trunks, so the light lies over the trees as well.
    const float x = st.w * (0.15f + 0.22f * k + 0.05f * st.r(k, 145));
    p.quad(x, 0, x + st.h * 0.06f, 0, x + st.h * 0.3f, st.h, x + st.h * 0.15f, st.h, {1, 1, 0.85f},
           0.12f);
  }
  // Ferns at the foot.
  for (int k = 0; k < 14; ++k) {
    const float x = st.r(k, 150) * st.w, y = st.h * (0.85f + 0.15f * st.r(k, 151));
    for (int j = -2; j <= 2; ++j)
      capsule(p, x, y, x + j * st.h * 0.04f, y - st.h * 0.08f, 3, {0.25f, 0.55f, 0.25f});
  }
  // The signpost stands at 0.7 of the width, beside the path, and comes last so that ferns do not
  // cover it.
  if (!dense) {
    p.rect(st.w * 0.7f, st.h * 0.62f, st.w * 0.7f + st.h * 0.02f, st.h * 0.85f,
           {0.45f, 0.32f, 0.2f});
    p.rect(st.w * 0.7f - st.h * 0.08f, st.h * 0.62f, st.w * 0.7f + st.h * 0.1f, st.h * 0.7f,
           {0.55f, 0.4f, 0.25f});
  }
}

// Serves both the misty viewpoint and the sunrise. The two flags are independent of each other:
// `sunrise` replaces the colours of the hour and adds the sun, `deck` adds a platform with a
// railing in front.
void seaOfMist(Stage& st, bool sunrise, bool deck) {
  Picture& p = st.p;
  const float hz = st.h * 0.5f;
  // With `sunrise` set, the requested hour is ignored in favour of fixed colours. The sky stops at
  // half the height; the ridges below fill the rest.
  p.verticalGradient(0, hz, sunrise ? Rgb{0.55f, 0.5f, 0.75f} : st.skyTop(),
                     sunrise ? Rgb{1.0f, 0.7f, 0.45f} : st.skyLow());
  if (sunrise) {
    glow(p, st.w * 0.55f, hz, st.h * 0.45f, {1, 0.85f, 0.5f}, 0.8f);
    p.circle(st.w * 0.55f, hz - st.h * 0.02f, st.h * 0.06f, {1, 0.93f, 0.7f});
  }
  // Ridges standing out of the mist, paler with distance.
  for (int k = 0; k < 4; ++k) {
    const Rgb far = sunrise ? Rgb{0.55f, 0.42f, 0.55f} : Rgb{0.55f, 0.62f, 0.75f};
    const Rgb near = sunrise ? Rgb{0.22f, 0.18f, 0.28f} : Rgb{0.2f, 0.32f, 0.3f};
    // Each ridge starts 0.07 heights lower than the last, is taller and is closer to the `near`
    // colour. The order matters: the mist for ridge k is painted over its foot before ridge k + 1,
    // which then rises out of that mist.
    hills(st, hz + k * st.h * 0.07f, st.h * (0.1f + 0.03f * k), mix(far, near, k / 3.0f), 10 + k);
    // The mist thins from 0.85 to 0.55 towards the viewer, so the nearest ridge keeps the most of
    // its own colour.
    mistBand(st, hz + k * st.h * 0.07f + st.h * 0.04f, st.h * 0.12f, 0.85f - 0.1f * k, 200 + k);
  }
  if (deck) {
    p.quad(0, st.h * 0.82f, st.w, st.h * 0.78f, st.w, st.h, 0, st.h, {0.5f, 0.36f, 0.22f});
    for (int k = 0; k < 12; ++k) {
      // The first joint rises by 0.04 heights from left to right, the same slope as the deck's far
      // edge, and the slope fades with k until the joints near the viewer are almost level.
      const float y = st.h * (0.8f + 0.02f * k);
      capsule(p, 0, y, st.w, y - st.h * 0.04f * (1 - k / 12.0f), 1.5f, {0.35f, 0.24f, 0.15f}, 0.6f);
    }
    railing(st, st.h * 0.7f, st.h * 0.3f, {0.4f, 0.28f, 0.18f});
  }
}

void summit(Stage& st) {
  Picture& p = st.p;
  sky(st, st.h * 0.55f);
  clouds(st, st.h * 0.4f, 3);
  for (int k = 0; k < 3; ++k)
    hills(st, st.h * (0.5f + 0.06f * k), st.h * 0.08f,
          mix({0.6f, 0.68f, 0.8f}, {0.35f, 0.45f, 0.4f}, k / 2.0f), 20 + k);
  // The mist goes on before the grass, so it lies in the valley behind the summit and not across
  // it.
  mistBand(st, st.h * 0.64f, st.h * 0.1f, 0.8f, 210);
  // The summit's grass, a deck with its railing and the height post.
  p.quad(0, st.h * 0.72f, st.w * 0.45f, st.h * 0.62f, st.w, st.h * 0.75f, 0, st.h,
         mix(st.accent, {0.4f, 0.55f, 0.3f}, 0.5f));
  p.rect(0, st.h * 0.8f, st.w, st.h, mix(st.accent, {0.35f, 0.5f, 0.25f}, 0.4f));
  p.quad(st.w * 0.3f, st.h * 0.7f, st.w * 0.7f, st.h * 0.7f, st.w * 0.75f, st.h * 0.78f,
         st.w * 0.25f, st.h * 0.78f, {0.55f, 0.4f, 0.25f});
  // Seven posts from 0.27 to about 0.73 of the width, the span of the handrail below. Their feet
  // end at 0.72 of the height, just inside the deck, which begins at 0.70.
  for (int k = 0; k < 7; ++k) {
    const float x = st.w * (0.27f + 0.077f * k);
    p.rect(x - 2, st.h * 0.6f, x + 2, st.h * 0.72f, {0.4f, 0.28f, 0.18f});
  }
  capsule(p, st.w * 0.27f, st.h * 0.6f, st.w * 0.73f, st.h * 0.6f, st.h * 0.015f,
          {0.4f, 0.28f, 0.18f});
  p.rect(st.w * 0.82f, st.h * 0.5f, st.w * 0.82f + st.h * 0.02f, st.h * 0.8f, {0.9f, 0.9f, 0.9f});
  p.rect(st.w * 0.82f - st.h * 0.08f, st.h * 0.48f, st.w * 0.82f + st.h * 0.1f, st.h * 0.56f,
         {0.15f, 0.4f, 0.25f});
}

void caveMouth(Stage& st) {
  Picture& p = st.p;
  forestBack(st, st.h * 0.3f);
  const Rgb stone{0.7f, 0.66f, 0.58f};
  // The cliff is as wide as the picture at its foot and narrows to 0.8 of it at the top, so the
  // forest shows only in a strip at either side.
  p.quad(st.w * 0.1f, 0, st.w * 0.9f, 0, st.w, st.h * 0.8f, 0, st.h * 0.8f, stone);
  for (int k = 0; k < 30; ++k) {
    const float x = st.w * (0.1f + 0.8f * st.r(k, 300));
    capsule(p, x, st.h * 0.02f, x + st.h * 0.01f, st.h * (0.2f + 0.5f * st.r(k, 301)), 2,
            shade(stone, -0.25f), 0.5f);
  }
  // The mouth: dark and darker, with the lip's stalactites and hanging vines.
  const float cx = st.w / 2, cy = st.h * 0.62f;
  // A smaller, blacker ellipse inside the first gives the opening depth. Both reach below the
  // ground line at 0.8 of the height; the forest floor painted later cuts them off flat.
  ellipse(p, cx, cy, st.h * 0.42f, st.h * 0.4f, {0.16f, 0.13f, 0.12f});
  ellipse(p, cx, cy + st.h * 0.05f, st.h * 0.32f, st.h * 0.32f, {0.05f, 0.04f, 0.04f});
  for (int k = 0; k < 9; ++k)
    drawStalactite(p, cx - st.h * 0.34f + k * st.h * 0.085f, cy - st.h * 0.36f,
                   st.h * (0.06f + 0.08f * st.r(k, 302)), st.h * 0.035f, shade(stone, -0.2f));
  for (int k = 0; k < 10; ++k) {
    const float x = st.w * (0.15f + 0.7f * st.r(k, 303));
    capsule(p, x, 0, x + st.h * 0.02f, st.h * (0.1f + 0.25f * st.r(k, 304)), 3,
            {0.2f, 0.45f, 0.2f});
  }
  // Steps up to it and the forest floor.
  p.rect(0, st.h * 0.8f, st.w, st.h, {0.32f, 0.42f, 0.22f});
  // Five steps of 0.04 heights fill the floor exactly, from 0.8 to the foot, and widen from 0.25
  // to 0.45 heights on either side as they come nearer. Alternate steps are darker so their edges
  // can be told apart.
  for (int k = 0; k < 5; ++k) {
    const float y = st.h * (0.8f + 0.04f * k), half = st.h * (0.25f + 0.05f * k);
    p.rect(cx - half, y, cx + half, y + st.h * 0.04f, shade(stone, -0.05f * (k % 2)));
  }
}

// A crescent moon of rock on its base, under a spotlight.
void crescentStalagmite(Stage& st) {
  Picture& p = st.p;
  caveInside(st, {0.42f, 0.36f, 0.3f}, st.h * 0.78f, 22);
  const float cx = st.w / 2, cy = st.h * 0.45f, r = st.h * 0.28f;
  // The light goes on before the stone, so it brightens the wall behind and leaves the crescent's
  // outline sharp.
  glow(p, cx, cy, st.h * 0.55f, {1, 0.9f, 0.7f}, 0.45f);
  const Rgb calcite = mix(st.accent, {0.92f, 0.88f, 0.78f}, 0.5f);
  ellipse(p, cx, st.h * 0.8f, st.h * 0.35f, st.h * 0.1f, shade(calcite, -0.35f));
  // The neck's tip is at 0.62 of the height while the crescent hangs down to 0.73, so the two
  // overlap and the moon does not float. Changing r or cy means checking that overlap again.
  drawStalagmite(p, cx, st.h * 0.82f, st.h * 0.2f, st.h * 0.28f, shade(calcite, -0.2f));
  drawCrescent(p, cx, cy, r, calcite);
  // Foreground stalagmites stand at 0.08, 0.20, 0.32 and 0.44 of the width, then at 0.66, 0.78 and
  // 0.90. The extra 0.1 after the fourth opens a gap in front of the centrepiece.
  for (int k = 0; k < 7; ++k)
    drawStalagmite(p, st.w * (0.08f + 0.12f * k + (k > 3 ? 0.1f : 0)), st.h * 0.9f,
                   st.h * (0.1f + 0.15f * st.r(k, 310)), st.h * 0.06f, {0.32f, 0.27f, 0.23f});
}

// The cave's great hall or a passage: stalactites and stalagmites, and the lit path through.
void caveHall(Stage& st, bool lanterns) {
  // With `lanterns` there are fewer stalactites and eight pairs of lamps; without, five lamps on
  // the left, stalagmites along the sides and a glow at the far end.
  Picture& p = st.p;
  const Rgb rock{0.48f, 0.42f, 0.36f};
  caveInside(st, rock, st.h * 0.6f, lanterns ? 18 : 34);
  // The path winds from the foot of the picture into the back of the hall.
  const float vx = st.w * (0.45f + 0.1f * st.r(1)), vy = st.h * 0.55f;
  const int steps = 24;
  for (int k = steps; k >= 0; --k) {
    // t runs from 0 at the back of the hall to 1 at the picture's foot. The sideways swing is
    // multiplied by t so the path starts exactly at (vx, vy): at t = 0.6 it is about 0.15 heights
    // to the right, and at t = 1 it is almost back in line.
    const float t = k / static_cast<float>(steps);
    const float x = vx + std::sin(t * 3.0f) * st.h * 0.25f * t;
    const float y = vy + (st.h - vy) * t;
    const float half = st.h * (0.02f + 0.3f * t);
    ellipse(p, x, y, half, half * 0.25f + 1, {0.72f, 0.6f, 0.45f});
  }
  // Lamps along it, a warm pool each.
  for (int k = 1; k <= (lanterns ? 8 : 5); ++k) {
    // These x and y repeat the path's formula. If the curve above changes, this one must change
    // with it or the lamps will leave the path.
    const float t = k / (lanterns ? 9.0f : 6.0f);
    const float x = vx + std::sin(t * 3.0f) * st.h * 0.25f * t;
    const float y = vy + (st.h - vy) * t;
    for (int side = -1; side <= 1; side += 2) {
      // A single row on the left when the scene is not the lantern path.
      if (!lanterns && side > 0) continue;
      // The path reaches 0.02 + 0.3t heights to each side and the lamps stand at 0.03 + 0.33t, so
      // they remain just outside its edge at any distance.
      const float lx = x + side * st.h * (0.03f + 0.33f * t);
      p.rect(lx - 1.5f, y - st.h * 0.12f * t - 4, lx + 1.5f, y, {0.2f, 0.18f, 0.15f});
      drawLamp(p, lx, y - st.h * 0.12f * t - 4, st.h * (0.03f + 0.09f * t), {1, 0.8f, 0.45f});
    }
  }
  if (!lanterns) {
    // Columns where stalactite met stalagmite, and a rope rail.
    for (int k = 0; k < 6; ++k) {
      const float x = st.w * (0.05f + 0.18f * k) + st.h * 0.05f * st.r(k, 320);
      // Leaves out a column within 0.2 heights of the path's far end, where it would hide the
      // point the eye is led to.
      if (std::fabs(x - vx) < st.h * 0.2f) continue;
      const float base = st.h * (0.62f + 0.3f * st.r(k, 321));
      drawStalagmite(p, x, base, st.h * (0.15f + 0.25f * st.r(k, 322)), st.h * 0.08f,
                     shade(rock, 0.1f - 0.3f * st.r(k, 323)));
    }
    glow(p, vx, vy - st.h * 0.05f, st.h * 0.3f, {1, 0.85f, 0.6f}, 0.35f);
  }
}

void bats(Stage& st) {
  Picture& p = st.p;
  // Set before the first call that reads the sky's colours, and in place of whatever hour was
  // asked for: this scene is a dusk scene in any case.
  st.time = "dusk";
  sky(st, st.h);
  p.circle(st.w * 0.8f, st.h * 0.25f, st.h * 0.05f, {1, 0.95f, 0.8f});
  hills(st, st.h * 0.7f, st.h * 0.45f, {0.14f, 0.12f, 0.18f}, 30);
  ellipse(p, st.w * 0.3f, st.h * 0.62f, st.h * 0.12f, st.h * 0.1f, {0.03f, 0.02f, 0.04f});
  // The bats leave the cave in a long ribbon that curls away over the sky.
  for (int k = 0; k < 160; ++k) {
    // t is the place along the ribbon: 0 at the cave, 1 at its far end. The line climbs from 0.6
    // of the height to about 0.1 near t = 0.7, then turns down to about 0.2, with a small scatter
    // around it.
    const float t = st.r(k, 330);
    const float x = st.w * 0.3f + (st.w * 0.65f) * t + st.h * 0.1f * (st.r(k, 331) - 0.5f);
    const float y =
        st.h * 0.6f - st.h * 0.5f * std::sin(t * 2.2f) + st.h * 0.08f * (st.r(k, 332) - 0.5f);
    // Bats triple in size along the ribbon, from 0.006 to 0.018 heights, so they seem to fly
    // towards the viewer.
    const float s = st.h * (0.006f + 0.012f * t);
    // Two triangles that share the body's point make a pair of raised wings.
    p.triangle(x, y, x - s * 2, y - s, x - s, y + s * 0.5f, {0.05f, 0.04f, 0.06f});
    p.triangle(x, y, x + s * 2, y - s, x + s, y + s * 0.5f, {0.05f, 0.04f, 0.06f});
  }
}

// [SECTION] Dinosaurs

void bonesIn(Stage& st, float cx, float cy, float s, Rgb bone) {
  // The group is not centred on cx: it reaches about 1.14 s to the left and 1.43 s to the right.
  // Keep that in mind when placing it; fossilBones passes 0.42 of the width for its cx.
  Picture& p = st.p;
  // A long bone, a row of vertebrae and ribs, as they lie in the rock.
  capsule(p, cx - s, cy, cx + s * 0.2f, cy - s * 0.15f, s * 0.12f, bone);
  ellipse(p, cx - s, cy, s * 0.14f, s * 0.12f, bone);
  ellipse(p, cx + s * 0.2f, cy - s * 0.15f, s * 0.12f, s * 0.1f, bone);
  // Seven vertebrae, 0.16 s apart along a shallow arch that is highest at the fifth, each with a
  // short spine on top.
  for (int k = 0; k < 7; ++k) {
    const float x = cx + s * (0.4f + 0.16f * k), y = cy + s * 0.1f - std::sin(k * 0.4f) * s * 0.1f;
    ellipse(p, x, y, s * 0.07f, s * 0.06f, bone);
    capsule(p, x, y, x + s * 0.02f, y - s * 0.12f, s * 0.03f, bone);
  }
  for (int k = 0; k < 5; ++k) {
    const float x = cx - s * 0.6f + k * s * 0.22f;
    capsule(p, x, cy + s * 0.3f, x + s * 0.25f, cy + s * 0.55f, s * 0.04f, shade(bone, -0.05f));
  }
}

void digPit(Stage& st) {
  Picture& p = st.p;
  sky(st, st.h * 0.35f);
  hills(st, st.h * 0.35f, st.h * 0.1f, {0.55f, 0.65f, 0.55f}, 40);
  const Rgb soil{0.72f, 0.55f, 0.38f};
  // The soil covers the ridge from 0.38 of the height down; the ridge had filled the picture to
  // its foot.
  p.rect(0, st.h * 0.38f, st.w, st.h, soil);
  // The pit in perspective: its far wall shows the rock's layers.
  const float x0 = st.w * 0.5f - st.h * 0.7f, x1 = st.w * 0.5f + st.h * 0.7f;
  p.quad(x0 + st.h * 0.2f, st.h * 0.5f, x1 - st.h * 0.2f, st.h * 0.5f, x1, st.h * 0.92f, x0,
         st.h * 0.92f, {0.6f, 0.45f, 0.3f});
  // Four strips of 0.025 heights, alternately lighter and darker, make a far wall from 0.5 to 0.6
  // of the height. The pit's visible floor, and the string grid with it, begins below that.
  for (int k = 0; k < 4; ++k)
    p.rect(x0 + st.h * 0.2f, st.h * (0.5f + 0.025f * k), x1 - st.h * 0.2f,
           st.h * (0.5f + 0.025f * (k + 1)), shade({0.66f, 0.48f, 0.32f}, 0.08f * (k % 2) - 0.04f));
  bonesIn(st, st.w / 2, st.h * 0.72f, st.h * 0.3f, mix(st.accent, {0.93f, 0.9f, 0.8f}, 0.8f));
  // The string grid over it.
  for (int k = 0; k <= 6; ++k) {
    const float t = k / 6.0f;
    capsule(p, x0 + st.h * 0.2f + (x1 - x0 - st.h * 0.4f) * t, st.h * 0.6f, x0 + (x1 - x0) * t,
            st.h * 0.92f, 1.5f, {1, 1, 1}, 0.8f);
  }
  for (int k = 1; k <= 3; ++k) {
    // The cross strings have to end at the pit's slanting sides. The inset shrinks from 0.2
    // heights at the pit's far edge to nothing at its near one: at 0.68 of the height 3/7 of the
    // way is done, so about 0.114 heights remain.
    const float y = st.h * (0.6f + 0.08f * k);
    capsule(p, x0 + st.h * 0.2f * (1 - (y - st.h * 0.5f) / (st.h * 0.42f)), y,
            x1 - st.h * 0.2f * (1 - (y - st.h * 0.5f) / (st.h * 0.42f)), y, 1.5f, {1, 1, 1}, 0.8f);
  }
  // The shelter's roof over the dig, its posts, and the tools at the edge.
  p.quad(0, 0, st.w, 0, st.w, st.h * 0.14f, 0, st.h * 0.2f, {0.55f, 0.6f, 0.62f});
  // The ribs shorten by 0.005 heights each, the same slope as the roof's lower edge, so their ends
  // stay 0.01 heights inside it.
  for (int k = 0; k < 12; ++k)
    capsule(p, k * st.w / 12, 0, k * st.w / 12, st.h * 0.19f - k * st.h * 0.005f, 2,
            {0.45f, 0.5f, 0.52f});
  for (float x : {0.06f, 0.94f})
    p.rect(st.w * x - 4, st.h * 0.15f, st.w * x + 4, st.h, {0.4f, 0.3f, 0.2f});
  capsule(p, st.w * 0.12f, st.h * 0.95f, st.w * 0.2f, st.h * 0.86f, st.h * 0.02f,
          {0.5f, 0.35f, 0.2f});
  p.roundRect(st.w * 0.8f, st.h * 0.84f, st.w * 0.8f + st.h * 0.1f, st.h * 0.97f, 4,
              {0.2f, 0.45f, 0.7f});
}

void fossilBones(Stage& st) {
  Picture& p = st.p;
  const Rgb rock{0.78f, 0.64f, 0.48f};
  for (int y = 0; y < static_cast<int>(st.h); ++y)
    for (int x = 0; x < static_cast<int>(st.w); ++x) {
      // The grain is measured in pixels here (cells of 30 and 5), not in picture heights as in the
      // caves, so a larger picture shows more grains and not larger ones.
      const float n = vnoise(x / 30.0f, y / 30.0f, st.seed) * 0.5f +
                      vnoise(x / 5.0f, y / 5.0f, st.seed ^ 3u) * 0.5f;
      const Rgb c = shade(rock, 0.2f * (n - 0.5f));
      p.put(x, y, c);
    }
  const Rgb bone = mix(st.accent, {0.95f, 0.92f, 0.82f}, 0.8f);
  bonesIn(st, st.w * 0.42f, st.h * 0.45f, st.h * 0.55f, bone);
  // A scale bar and a brush.
  for (int k = 0; k < 5; ++k)
    p.rect(st.w * 0.08f + k * st.h * 0.06f, st.h * 0.88f, st.w * 0.08f + (k + 1) * st.h * 0.06f,
           st.h * 0.92f, k % 2 ? Rgb{1, 1, 1} : Rgb{0.1f, 0.1f, 0.1f});
  capsule(p, st.w * 0.75f, st.h * 0.9f, st.w * 0.92f, st.h * 0.75f, st.h * 0.025f,
          {0.6f, 0.4f, 0.2f});
  ellipse(p, st.w * 0.93f, st.h * 0.74f, st.h * 0.04f, st.h * 0.025f, {0.25f, 0.2f, 0.15f});
}

// The hill fills everything below the sky and the track is painted on it as a chain of strokes
// from the foot upwards, each thinner than the last.
void hillTrack(Stage& st) {
  Picture& p = st.p;
  sky(st, st.h * 0.5f);
  clouds(st, st.h * 0.35f, 3);
  hills(st, st.h * 0.5f, st.h * 0.3f, mix(st.accent, {0.45f, 0.55f, 0.3f}, 0.5f), 45);
  // The track zigzags up to a roofed shelter on the crest.
  float x = st.w * 0.3f, y = st.h;
  for (int k = 0; k < 6; ++k) {
    // Even strokes go right to 0.62 of the width, odd ones left to 0.35, and each climbs a tenth
    // of the height. Six strokes therefore end at 0.35 across and 0.4 down.
    const float nx = st.w * (k % 2 ? 0.35f : 0.62f), ny = y - st.h * 0.1f;
    capsule(p, x, y, nx, ny, st.h * (0.09f - 0.012f * k), {0.78f, 0.62f, 0.42f});
    // The end of one stroke is the start of the next. After the loop x and y hold the top of the
    // track, and the shelter is placed on them, so the number of strokes also decides where it
    // stands.
    x = nx;
    y = ny;
  }
  p.rect(x - st.h * 0.1f, y - st.h * 0.1f, x + st.h * 0.1f, y, {0.9f, 0.88f, 0.8f});
  p.triangle(x - st.h * 0.14f, y - st.h * 0.1f, x + st.h * 0.14f, y - st.h * 0.1f, x,
             y - st.h * 0.18f, {0.7f, 0.3f, 0.2f});
  treeRow(st, st.h * 0.9f, st.h * 0.2f, 4, {0.3f, 0.5f, 0.25f}, 400, 0, st.w * 0.2f);
  treeRow(st, st.h * 0.9f, st.h * 0.2f, 4, {0.3f, 0.5f, 0.25f}, 405, st.w * 0.75f, st.w);
}

void fieldStation(Stage& st) {
  Picture& p = st.p;
  // The whole landscape goes down first. Its ground starts at 0.67 of the height, so buildings
  // standing at 0.8 have their feet on it.
  landscape(st);
  const float g = st.h * 0.8f, cx = st.w * 0.38f;
  p.rect(cx - st.h * 0.4f, g - st.h * 0.3f, cx + st.h * 0.4f, g, {0.92f, 0.9f, 0.84f});
  // The eaves are 0.08 heights wider than the wall on each side, and the roof narrows towards its
  // ridge.
  p.quad(cx - st.h * 0.48f, g - st.h * 0.3f, cx + st.h * 0.48f, g - st.h * 0.3f, cx + st.h * 0.3f,
         g - st.h * 0.45f, cx - st.h * 0.3f, g - st.h * 0.45f, {0.62f, 0.28f, 0.22f});
  p.rect(cx - st.h * 0.06f, g - st.h * 0.2f, cx + st.h * 0.06f, g, {0.45f, 0.32f, 0.22f});
  for (float dx : {-0.28f, 0.2f})
    p.rect(cx + st.h * dx, g - st.h * 0.22f, cx + st.h * (dx + 0.1f), g - st.h * 0.12f,
           {0.55f, 0.7f, 0.85f});
  // The awning with a table of finds, and a tent.
  const float ax = st.w * 0.72f;
  p.quad(ax - st.h * 0.3f, g - st.h * 0.32f, ax + st.h * 0.3f, g - st.h * 0.32f, ax + st.h * 0.35f,
         g - st.h * 0.26f, ax - st.h * 0.35f, g - st.h * 0.26f,
         mix(st.accent, {0.9f, 0.85f, 0.6f}, 0.5f));
  for (float dx : {-0.28f, 0.28f})
    p.rect(ax + st.h * dx - 2, g - st.h * 0.3f, ax + st.h * dx + 2, g, {0.3f, 0.3f, 0.3f});
  p.rect(ax - st.h * 0.22f, g - st.h * 0.12f, ax + st.h * 0.22f, g - st.h * 0.1f,
         {0.5f, 0.35f, 0.2f});
  for (int k = 0; k < 4; ++k)
    ellipse(p, ax - st.h * 0.15f + k * st.h * 0.1f, g - st.h * 0.13f, st.h * 0.035f, st.h * 0.015f,
            {0.93f, 0.9f, 0.8f});
  p.triangle(st.w * 0.9f, g, st.w * 0.9f + st.h * 0.35f, g, st.w * 0.9f + st.h * 0.17f,
             g - st.h * 0.22f, {0.3f, 0.5f, 0.35f});
  people(st, ax + st.h * 0.05f, g, st.h * 0.22f, 1);
}

void rockLayers(Stage& st) {
  Picture& p = st.p;
  sky(st, st.h * 0.2f);
  const Rgb bands[] = {{0.82f, 0.55f, 0.38f},
                       {0.9f, 0.75f, 0.55f},
                       {0.7f, 0.45f, 0.32f},
                       {0.86f, 0.68f, 0.5f},
                       {0.6f, 0.4f, 0.3f}};
  for (int y = static_cast<int>(st.h * 0.12f); y < static_cast<int>(st.h); ++y)
    for (int x = 0; x < static_cast<int>(st.w); ++x) {
      // The layers rise to the right by 8 pixels in 100 and waver by 6 pixels. Adding the tilt to
      // y before dividing into bands bends the layers without moving any pixels.
      const float tilted = y + (x - st.w / 2) * 0.08f + 6 * std::sin(x / (st.h * 0.2f));
      // Floor instead of a cast, so that negative values form bands of their own and band 0 is not
      // twice as thick.
      const int band = static_cast<int>(std::floor(tilted / (st.h * 0.09f)));
      const float n = vnoise(x / 12.0f, y / 6.0f, st.seed);
      // In C++ the remainder of a negative number is negative: band -1 gives -1, and adding 5
      // before the second remainder turns it into 4, a valid index. Without this the left side of
      // a very wide picture would read outside the table.
      p.set(x, y, shade(bands[((band % 5) + 5) % 5], 0.14f * (n - 0.5f)));
    }
  // The grass ends between 0.12 and 0.16 of the height, at or below the row where the rock starts,
  // so it hides the straight seam with the sky.
  for (int x = 0; x < static_cast<int>(st.w); ++x)
    p.rect(static_cast<float>(x), st.h * 0.1f, x + 1.0f,
           st.h * (0.14f + 0.02f * std::sin(x * 0.05f)), {0.35f, 0.55f, 0.25f});
  capsule(p, st.w * 0.72f, st.h * 0.95f, st.w * 0.78f, st.h * 0.65f, st.h * 0.02f,
          {0.5f, 0.3f, 0.15f});
  p.rect(st.w * 0.75f, st.h * 0.62f, st.w * 0.75f + st.h * 0.1f, st.h * 0.66f, {0.3f, 0.3f, 0.32f});
}

// A long-necked dinosaur facing right, about 1.45 s tall with its feet at `ground`. It takes the
// picture and a colour, not the stage, and draws nothing at random, so it can be a dark silhouette
// in ridgeSunset and a green statue in museumGarden.
void sauropod(Picture& p, float cx, float ground, float s, Rgb c) {
  ellipse(p, cx, ground - s * 0.55f, s * 0.55f, s * 0.28f, c);
  // The legs reach up to 0.4 s, inside the belly's curve even for the outermost one, so no sky
  // shows between leg and body.
  for (float dx : {-0.35f, -0.15f, 0.2f, 0.38f})
    p.rect(cx + s * (dx - 0.06f), ground - s * 0.4f, cx + s * (dx + 0.06f), ground, c);
  capsule(p, cx + s * 0.4f, ground - s * 0.65f, cx + s * 0.85f, ground - s * 1.35f, s * 0.12f, c);
  ellipse(p, cx + s * 0.92f, ground - s * 1.38f, s * 0.12f, s * 0.07f, c);
  capsule(p, cx - s * 0.5f, ground - s * 0.55f, cx - s * 1.2f, ground - s * 0.35f, s * 0.1f, c);
  capsule(p, cx - s * 1.2f, ground - s * 0.35f, cx - s * 1.5f, ground - s * 0.4f, s * 0.05f, c);
}

void ridgeSunset(Stage& st) {
  Picture& p = st.p;
  // Overrides the requested hour before the sky is painted, as in bats.
  st.time = "dusk";
  sky(st, st.h * 0.75f);
  glow(p, st.w * 0.35f, st.h * 0.6f, st.h * 0.5f, {1, 0.75f, 0.4f}, 0.7f);
  // The disc goes over its glow, and the ridges painted next may hide its lower part, which sets
  // it behind the hills.
  p.circle(st.w * 0.35f, st.h * 0.58f, st.h * 0.07f, {1, 0.85f, 0.55f});
  hills(st, st.h * 0.72f, st.h * 0.12f, {0.45f, 0.3f, 0.4f}, 50);
  hills(st, st.h * 0.82f, st.h * 0.18f, {0.18f, 0.12f, 0.16f}, 51);
  sauropod(p, st.w * 0.68f, st.h * 0.72f, st.h * 0.22f, {0.12f, 0.08f, 0.1f});
}

// `style` 0 shows two trackways, 1 a single one on rippled stone, and 2 a single one moved left to
// leave room for a boardwalk.
void footprintsScene(Stage& st, int style) {
  Picture& p = st.p;
  const float hz = st.h * 0.32f;
  sky(st, hz);
  hills(st, hz, st.h * 0.06f, {0.4f, 0.52f, 0.38f}, 55);
  const Rgb slab = mix(st.accent, {0.85f, 0.74f, 0.58f}, 0.5f);
  for (int y = static_cast<int>(hz); y < static_cast<int>(st.h); ++y) {
    const float depth = (y - hz) / (st.h - hz);  // 0 far .. 1 near
    for (int x = 0; x < static_cast<int>(st.w); ++x) {
      // Undoes the perspective: a pixel 100 to the right of the middle is 100 across on the ground
      // at the near edge but 200 at half depth. The pattern therefore narrows towards the horizon.
      // The lower bound of 0.05 keeps the division finite there.
      const float gx = (x - st.w / 2) / std::max(0.05f, depth);
      const float ripple =
          style == 1 ? 0.5f + 0.5f * std::sin(gx * 0.01f + y * 0.15f / depth) : 0.5f;
      const float n = vnoise(gx / 40.0f, y / 8.0f, st.seed);
      // For styles without ripples the value is a constant 0.5, so its term becomes zero. The last
      // term darkens the slab with distance, by up to 0.15.
      const Rgb c = shade(slab, 0.1f * (n - 0.5f) + 0.06f * (ripple - 0.5f) - 0.15f * (1 - depth));
      p.put(x, y, c);
    }
  }
  // Cracks across the slab.
  for (int k = 0; k < 5; ++k) {
    // Eight pieces of 0.09 heights each, starting just below the horizon at 0.37, take a crack
    // past the foot of the picture. Keys 500 to 508 are used here, one for the start and one for
    // each bend.
    float x = st.r(k, 500) * st.w, y = hz + st.h * 0.05f;
    for (int j = 0; j < 8; ++j) {
      const float nx = x + (st.r(k, 501 + j) - 0.5f) * st.h * 0.15f, ny = y + st.h * 0.09f;
      capsule(p, x, y, nx, ny, 1.5f, shade(slab, -0.35f), 0.7f);
      x = nx;
      y = ny;
    }
  }
  // Trackways walking away from the viewer: the prints shrink and flatten with distance.
  const Rgb print = shade(slab, -0.4f);
  const int ways = style == 0 ? 2 : 1;
  for (int w = 0; w < ways; ++w) {
    // The lanes start at 0.38 and 0.64 of the width, or at 0.28 when the boardwalk takes the right
    // side.
    const float lane = style == 2 ? st.w * 0.28f : st.w * (0.38f + 0.26f * w);
    for (int k = 0; k < 9; ++k) {
      // Depth falls from 1 to 0.2 over nine prints, and it scales everything: the height on the
      // slab, the distance from the middle, the step from left to right foot, and the size. The
      // tracks therefore converge on the same point as the slab's texture.
      const float depth = 1.0f - k * 0.1f;
      const float y = hz + (st.h - hz) * depth;
      const float x = st.w / 2 + (lane - st.w / 2 + (k % 2 ? 1 : -1) * st.h * 0.06f) * depth;
      const float s = st.h * 0.3f * depth * (w ? 0.7f : 1.0f);
      // Three long toes from the heel, foreshortened as the slab lies away from the eye.
      for (int t = -1; t <= 1; ++t) {
        // Toes at -0.5, 0 and 0.5 radians, the middle one longer. The upward part is multiplied by
        // 0.45 because the print lies on the ground; drawFootprint, which has no such factor,
        // shows one seen from above.
        const float a = t * 0.5f, len = t == 0 ? 0.55f : 0.45f;
        capsule(p, x, y, x + std::sin(a) * s * len, y - std::cos(a) * s * len * 0.45f,
                std::max(2.0f, s * 0.09f), print, 0.85f);
      }
      ellipse(p, x, y, s * 0.13f, s * 0.1f * 0.6f, print, 0.85f);
    }
  }
  if (style == 2) {
    // The boardwalk beside the prints, with its posts and rail.
    const Rgb wood{0.55f, 0.4f, 0.26f};
    // The near right corner lies beyond the picture, at 1.2 of its width, so the boardwalk seems
    // to pass beneath the viewer.
    p.quad(st.w * 0.55f, hz + st.h * 0.02f, st.w * 0.6f, hz + st.h * 0.02f, st.w * 1.2f, st.h,
           st.w * 0.55f, st.h, wood);
    for (int k = 0; k < 14; ++k) {
      // Squaring t widens the gaps between planks towards the viewer. The right end xr grows by
      // the same t * t, which keeps it on the slanting edge of the boardwalk.
      const float t = (k / 14.0f);
      const float y = hz + st.h * 0.02f + (st.h - hz) * t * t;
      const float xl = st.w * 0.55f, xr = st.w * 0.6f + (st.w * 0.6f) * t * t;
      capsule(p, xl, y, xr, y, 1.5f, shade(wood, -0.3f));
      p.rect(xl - 1 - 3 * t, y - st.h * 0.15f * t - 2, xl + 1 + 3 * t, y, shade(wood, -0.2f));
    }
    capsule(p, st.w * 0.55f, hz, st.w * 0.55f, st.h * 0.8f, st.h * 0.015f, shade(wood, -0.2f));
    people(st, st.w * 0.72f, st.h * 0.75f, st.h * 0.35f, 2);
  }
}

void museumHall(Stage& st) {
  Picture& p = st.p;
  const Room r = room(st, {0.88f, 0.86f, 0.8f}, {0.62f, 0.55f, 0.48f}, {0.7f, 0.7f, 0.72f}, true);
  // Panels on the walls, the skeleton on its plinth, visitors for scale.
  for (int k = 0; k < 3; ++k) {
    const float x = r.bx0 + (r.bx1 - r.bx0) * (0.1f + 0.3f * k);
    p.rect(x, r.by0 + st.h * 0.08f, x + st.h * 0.18f, r.by0 + st.h * 0.2f,
           mix(st.accent, {0.3f, 0.35f, 0.45f}, 0.5f));
    p.rect(x + 4, r.by0 + st.h * 0.22f, x + st.h * 0.18f - 4, r.by0 + st.h * 0.24f,
           {0.4f, 0.4f, 0.4f});
  }
  // A panel on the left side wall: its outer edge is taller than the inner one, as the wall's
  // perspective demands.
  p.quad(st.w * 0.04f, st.h * 0.25f, r.bx0 - st.h * 0.05f, r.by0 + st.h * 0.1f,
         r.bx0 - st.h * 0.05f, r.by0 + st.h * 0.25f, st.w * 0.04f, st.h * 0.55f,
         {0.35f, 0.45f, 0.5f});
  const float g = st.h * 0.78f, cx = st.w / 2;
  p.rect(cx - st.h * 0.6f, g, cx + st.h * 0.6f, g + st.h * 0.06f, {0.45f, 0.4f, 0.36f});
  p.rect(cx - st.h * 0.6f, g - st.h * 0.02f, cx + st.h * 0.6f, g, {0.55f, 0.5f, 0.45f});
  // Painted after the plinth and before the skeleton, so the bones stay crisp against the light.
  glow(p, cx, g - st.h * 0.3f, st.h * 0.5f, {1, 0.96f, 0.85f}, 0.3f);
  // The feet rest at g - 0.02 heights, the upper face of the plinth's light slab. The two numbers
  // belong together.
  drawSkeleton(p, cx, g - st.h * 0.02f, st.h * 0.3f, {0.95f, 0.92f, 0.84f});
  people(st, st.w * 0.18f, st.h * 0.95f, st.h * 0.3f, 3);
  people(st, st.w * 0.85f, st.h * 0.92f, st.h * 0.28f, 4);
}

void fossilCases(Stage& st) {
  Picture& p = st.p;
  const Room r = room(st, {0.82f, 0.84f, 0.86f}, {0.5f, 0.46f, 0.42f}, {0.66f, 0.68f, 0.7f}, true);
  const Rgb bone{0.92f, 0.88f, 0.78f};
  for (int k = 0; k < 3; ++k) {
    // Three cases of 0.46 heights on a pitch of 0.52 leave gaps of 0.06. Their left edges are at
    // -0.76, -0.24 and 0.28 heights from the middle.
    const float x0 = st.w * 0.5f + (k - 1.5f) * st.h * 0.52f + st.h * 0.02f;
    const float x1 = x0 + st.h * 0.46f, y0 = st.h * 0.32f, y1 = st.h * 0.85f;
    p.rect(x0, y1 - st.h * 0.2f, x1, y1, {0.35f, 0.28f, 0.22f});
    // The glass is only 0.35 opaque and goes on before the shelves and finds, so the wall shows
    // through while the contents keep their full colour.
    p.rect(x0, y0, x1, y1 - st.h * 0.2f, {0.75f, 0.88f, 0.95f}, 0.35f);
    for (int s = 0; s < 2; ++s) {
      // The lower shelf lies 0.33 heights below the case's top, which is exactly where the glass
      // ends and the wooden base begins.
      const float y = y0 + st.h * (0.16f + 0.17f * s);
      p.rect(x0, y, x1, y + 3, {0.9f, 0.9f, 0.9f});
      for (int j = 0; j < 3; ++j) {
        const float fx = x0 + st.h * (0.08f + 0.15f * j);
        // Adding case, shelf and place means that each shelf holds one of each kind, shifted by
        // one from its neighbours: the first shelf shows spiral, bone, print and the one below it
        // bone, print, spiral.
        if ((j + s + k) % 3 == 0) {
          p.ring(fx, y - st.h * 0.05f, st.h * 0.045f, st.h * 0.015f, mix(st.accent, bone, 0.5f));
        } else if ((j + s + k) % 3 == 1) {
          capsule(p, fx - st.h * 0.05f, y - st.h * 0.03f, fx + st.h * 0.05f, y - st.h * 0.06f,
                  st.h * 0.02f, bone);
        } else {
          ellipse(p, fx, y - st.h * 0.04f, st.h * 0.05f, st.h * 0.035f, {0.55f, 0.5f, 0.45f});
          drawFootprint(p, fx, y - st.h * 0.04f, st.h * 0.07f, 0, {0.3f, 0.27f, 0.24f});
        }
        p.rect(fx - st.h * 0.03f, y - st.h * 0.012f, fx + st.h * 0.03f, y, {1, 1, 1});
      }
    }
    p.rect(x0, y0, x1, y0 + 3, {0.6f, 0.62f, 0.65f});
    capsule(p, x0 + st.h * 0.05f, y0 + 6, x0 + st.h * 0.12f, y1 - st.h * 0.25f, 3, {1, 1, 1}, 0.4f);
  }
  (void)r;
}

void museumGarden(Stage& st) {
  Picture& p = st.p;
  sky(st, st.h * 0.45f);
  clouds(st, st.h * 0.35f, 3);
  // The museum behind, the lawn, flower beds and a life-size statue.
  const float g = st.h * 0.55f;
  p.rect(st.w * 0.08f, g - st.h * 0.2f, st.w * 0.6f, g, {0.9f, 0.88f, 0.82f});
  p.quad(st.w * 0.05f, g - st.h * 0.2f, st.w * 0.63f, g - st.h * 0.2f, st.w * 0.58f,
         g - st.h * 0.3f, st.w * 0.1f, g - st.h * 0.3f, {0.55f, 0.35f, 0.25f});
  for (int k = 0; k < 5; ++k)
    p.rect(st.w * (0.12f + 0.09f * k), g - st.h * 0.14f, st.w * (0.12f + 0.09f * k) + st.h * 0.06f,
           g - st.h * 0.06f, {0.5f, 0.65f, 0.8f});
  treeRow(st, g, st.h * 0.3f, 3, {0.25f, 0.5f, 0.25f}, 600, st.w * 0.62f, st.w);
  // The lawn is painted after the museum and the trees, because the trees' feet may hang a little
  // below g and are trimmed by it.
  p.verticalGradient(g, st.h, {0.45f, 0.68f, 0.35f}, {0.3f, 0.52f, 0.25f});
  for (int k = 0; k < 50; ++k) {
    const float x = st.r(k, 610) * st.w, y = st.h * (0.72f + 0.25f * st.r(k, 611));
    ellipse(p, x, y, st.h * 0.03f, st.h * 0.02f, {0.2f, 0.45f, 0.2f});
    // One flower in three is yellow; the others take the accent colour.
    p.circle(x, y - st.h * 0.01f, st.h * 0.012f, k % 3 ? st.accent : Rgb{1, 0.85f, 0.3f});
  }
  sauropod(p, st.w * 0.72f, st.h * 0.8f, st.h * 0.32f, {0.35f, 0.55f, 0.35f});
  people(st, st.w * 0.3f, st.h * 0.9f, st.h * 0.25f, 5);
}

void childrenCorner(Stage& st) {
  Picture& p = st.p;
  // Without tiles the floor stays a plain colour. The returned wall rectangle places the picture
  // and the coloured discs.
  const Room r = room(st, {0.98f, 0.9f, 0.7f}, {0.5f, 0.7f, 0.85f}, {0.95f, 0.95f, 0.92f}, false);
  // A cartoon dinosaur on the wall, a sandpit with toy bones, little stools.
  const float px0 = r.bx0 + st.h * 0.1f;
  p.rect(px0, r.by0 + st.h * 0.06f, px0 + st.h * 0.4f, r.by0 + st.h * 0.32f, {1, 1, 1});
  ellipse(p, px0 + st.h * 0.18f, r.by0 + st.h * 0.22f, st.h * 0.09f, st.h * 0.06f,
          {0.4f, 0.75f, 0.35f});
  capsule(p, px0 + st.h * 0.25f, r.by0 + st.h * 0.2f, px0 + st.h * 0.32f, r.by0 + st.h * 0.1f,
          st.h * 0.04f, {0.4f, 0.75f, 0.35f});
  p.circle(px0 + st.h * 0.33f, r.by0 + st.h * 0.1f, st.h * 0.012f, {0.1f, 0.1f, 0.1f});
  for (int k = 0; k < 4; ++k)
    p.circle(r.bx1 - st.h * (0.1f + 0.1f * k), r.by0 + st.h * 0.12f, st.h * 0.04f,
             k % 2 ? st.accent : Rgb{0.4f, 0.6f, 0.9f});
  // The sandpit is wider than the row of toy bones laid in it, so it must come first.
  ellipse(p, st.w * 0.42f, st.h * 0.8f, st.h * 0.45f, st.h * 0.12f, {0.9f, 0.8f, 0.55f});
  for (int k = 0; k < 4; ++k)
    capsule(p, st.w * 0.32f + k * st.h * 0.1f, st.h * 0.8f,
            st.w * 0.32f + k * st.h * 0.1f + st.h * 0.07f, st.h * 0.78f, st.h * 0.02f,
            {1, 1, 0.95f});
  for (int k = 0; k < 3; ++k) {
    const float x = st.w * 0.72f + k * st.h * 0.18f;
    p.rect(x, st.h * 0.78f, x + st.h * 0.12f, st.h * 0.82f,
           k == 1 ? st.accent : Rgb{0.95f, 0.45f, 0.35f});
    p.rect(x + st.h * 0.02f, st.h * 0.82f, x + st.h * 0.1f, st.h * 0.9f, {0.6f, 0.6f, 0.6f});
  }
}

// [SECTION] Sacred sites

void stupaScene(Stage& st) {
  Picture& p = st.p;
  sky(st, st.h * 0.75f);
  // The low sun's glow belongs to dusk. It goes on right after the sky so that clouds, hills and
  // stupas stay in front of it.
  if (st.time == "dusk") glow(p, st.w * 0.2f, st.h * 0.6f, st.h * 0.5f, {1, 0.8f, 0.5f}, 0.6f);
  clouds(st, st.h * 0.4f, 3);
  hills(st, st.h * 0.82f, st.h * 0.1f, {0.35f, 0.5f, 0.35f}, 60);
  p.rect(st.w / 2 - st.h * 0.55f, st.h * 0.82f, st.w / 2 + st.h * 0.55f, st.h * 0.88f,
         {0.92f, 0.9f, 0.85f});
  const Rgb gold = mix(st.accent, {0.95f, 0.78f, 0.25f}, 0.7f);
  // The main stupa rises from 0.82 to 0.10 of the height. The two small ones stand slightly lower
  // and are painted later, so they come in front of it.
  drawStupa(p, st.w / 2, st.h * 0.82f, st.h * 0.72f, gold);
  drawStupa(p, st.w / 2 - st.h * 0.45f, st.h * 0.84f, st.h * 0.25f, gold);
  drawStupa(p, st.w / 2 + st.h * 0.45f, st.h * 0.84f, st.h * 0.25f, gold);
  treeRow(st, st.h * 0.9f, st.h * 0.22f, 3, {0.25f, 0.45f, 0.25f}, 700, 0, st.w * 0.2f);
  treeRow(st, st.h * 0.9f, st.h * 0.22f, 3, {0.25f, 0.45f, 0.25f}, 705, st.w * 0.8f, st.w);
}

// (x0, y0) is the foot of the rail, where the head rises, and (x1, y1) its upper end. Passing them
// the other way round would put the head at the top of the stairs.
void naga(Picture& p, float x0, float y0, float x1, float y1, float s, Rgb body, Rgb crest) {
  // The serpent's body as a wave along the rail, its raised, hooded head at the foot.
  const int n = 30;
  for (int k = 0; k < n; ++k) {
    const float t = k / static_cast<float>(n - 1);
    const float x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
    // The body thins to 0.3 of its size at the top, both for the taper and for distance. The
    // wave's height uses the same value, so it flattens along with it.
    const float th = s * (1 - 0.7f * t);
    ellipse(p, x, y - std::sin(t * 18) * th * 0.3f, th * 0.5f, th * 0.5f, body);
    ellipse(p, x, y - std::sin(t * 18) * th * 0.3f - th * 0.35f, th * 0.25f, th * 0.18f, crest);
  }
  // The head comes after the body. The crest's larger ellipse is painted first and the smaller
  // face over it, which leaves a golden rim as the hood.
  ellipse(p, x0, y0 - s * 1.4f, s * 0.9f, s * 1.1f, crest);
  ellipse(p, x0, y0 - s * 1.2f, s * 0.6f, s * 0.8f, body);
  p.circle(x0 - s * 0.2f, y0 - s * 1.3f, s * 0.1f, {0.9f, 0.2f, 0.15f});
  p.circle(x0 + s * 0.2f, y0 - s * 1.3f, s * 0.1f, {0.9f, 0.2f, 0.15f});
}

void nagaStairs(Stage& st) {
  Picture& p = st.p;
  sky(st, st.h * 0.4f);
  p.verticalGradient(st.h * 0.35f, st.h, {0.3f, 0.5f, 0.3f}, {0.2f, 0.36f, 0.2f});
  treeRow(st, st.h * 0.6f, st.h * 0.45f, 10, {0.22f, 0.45f, 0.25f}, 710);
  // The stupa stands at 0.2 of the height, the same line where the stairs begin, so the steps
  // appear to lead to its base.
  drawStupa(p, st.w / 2, st.h * 0.2f, st.h * 0.2f, mix(st.accent, {0.95f, 0.78f, 0.25f}, 0.5f));
  const float cx = st.w / 2, top = st.h * 0.2f;
  const Rgb step{0.88f, 0.85f, 0.78f};
  for (int k = 0; k < 22; ++k) {
    // Each step ends where the next begins, because t1 of one is t0 of the other, and the squares
    // make the steps taller towards the viewer. The half width goes from 0.04 to 0.44 heights, and
    // the serpents run just outside it, from 0.05 to 0.5.
    const float t0 = k / 22.0f, t1 = (k + 1) / 22.0f;
    const float y0 = top + (st.h - top) * t0 * t0, y1 = top + (st.h - top) * t1 * t1;
    const float h0 = st.h * (0.04f + 0.4f * t0), h1 = st.h * (0.04f + 0.4f * t1);
    p.quad(cx - h0, y0, cx + h0, y0, cx + h1, y1, cx - h1, y1, shade(step, (k % 2) * -0.1f));
  }
  const Rgb body = mix(st.accent, {0.25f, 0.6f, 0.4f}, 0.7f), crest{0.95f, 0.78f, 0.3f};
  naga(p, cx - st.h * 0.5f, st.h * 0.98f, cx - st.h * 0.05f, top, st.h * 0.09f, body, crest);
  naga(p, cx + st.h * 0.5f, st.h * 0.98f, cx + st.h * 0.05f, top, st.h * 0.09f, body, crest);
}

void prayerHall(Stage& st) {
  Picture& p = st.p;
  sky(st, st.h * 0.8f);
  clouds(st, st.h * 0.3f, 2);
  const float cx = st.w / 2, g = st.h * 0.85f;
  p.rect(0, g, st.w, st.h, {0.75f, 0.72f, 0.65f});
  // Four steps of 0.03 heights, each 0.04 wider on both sides than the one above, so the lowest is
  // the broadest.
  for (int k = 0; k < 4; ++k)
    p.rect(cx - st.h * (0.5f + 0.04f * k), g + k * st.h * 0.03f, cx + st.h * (0.5f + 0.04f * k),
           g + (k + 1) * st.h * 0.03f, shade({0.9f, 0.88f, 0.84f}, -0.04f * k));
  p.rect(cx - st.h * 0.45f, g - st.h * 0.3f, cx + st.h * 0.45f, g, {0.96f, 0.94f, 0.9f});
  for (int k = -2; k <= 2; ++k)
    p.rect(cx + k * st.h * 0.17f - st.h * 0.02f, g - st.h * 0.3f,
           cx + k * st.h * 0.17f + st.h * 0.02f, g, {0.9f, 0.86f, 0.8f});
  p.roundRect(cx - st.h * 0.07f, g - st.h * 0.22f, cx + st.h * 0.07f, g, 6, {0.55f, 0.25f, 0.15f});
  p.ring(cx, g - st.h * 0.12f, st.h * 0.04f, 3, {0.95f, 0.78f, 0.3f});
  // The roof rests on the wall's upper edge. It is 1.1 heights wide over a wall of 0.9, so the
  // eaves stand out by 0.1 on each side.
  drawThaiRoof(p, cx, g - st.h * 0.3f, st.h * 1.1f, st.h * 0.5f,
               mix(st.accent, {0.72f, 0.2f, 0.15f}, 0.5f), {0.95f, 0.78f, 0.3f});
  treeRow(st, g + st.h * 0.05f, st.h * 0.35f, 3, {0.25f, 0.45f, 0.25f}, 720, 0, st.w * 0.15f);
  treeRow(st, g + st.h * 0.05f, st.h * 0.35f, 3, {0.25f, 0.45f, 0.25f}, 725, st.w * 0.85f, st.w);
}

void bells(Stage& st) {
  Picture& p = st.p;
  sky(st, st.h);
  drawThaiRoof(p, st.w * 0.8f, st.h * 0.6f, st.h * 0.8f, st.h * 0.35f, {0.7f, 0.22f, 0.15f},
               {0.95f, 0.78f, 0.3f});
  p.rect(st.w * 0.8f - st.h * 0.35f, st.h * 0.6f, st.w * 0.8f + st.h * 0.35f, st.h,
         {0.95f, 0.93f, 0.9f});
  const Rgb wood{0.45f, 0.28f, 0.18f};
  p.rect(0, st.h * 0.18f, st.w, st.h * 0.24f, wood);
  for (float x = st.h * 0.1f; x < st.w; x += st.w * 0.45f)
    p.rect(x, st.h * 0.24f, x + st.h * 0.04f, st.h, wood);
  const Rgb bronze = mix(st.accent, {0.78f, 0.58f, 0.25f}, 0.5f);
  for (int k = 0; k < 9; ++k) {
    const float x = st.h * 0.2f + k * (st.w - st.h * 0.35f) / 8.5f;
    const float s = st.h * (0.12f + 0.08f * st.r(k, 730));
    // Bells of different sizes hang from the same height, so their rims end at different levels.
    const float top = st.h * 0.24f + st.h * 0.05f;
    capsule(p, x, st.h * 0.24f, x, top, 3, {0.3f, 0.3f, 0.3f});
    ellipse(p, x, top + s * 0.3f, s * 0.3f, s * 0.3f, bronze);
    // The flaring skirt goes from 0.3 s to 0.5 s on either side. Its top meets the middle of the
    // dome's ellipse, where that is just as wide, and the dark ellipse below closes it as the open
    // mouth.
    p.quad(x - s * 0.3f, top + s * 0.3f, x + s * 0.3f, top + s * 0.3f, x + s * 0.5f, top + s * 1.1f,
           x - s * 0.5f, top + s * 1.1f, bronze);
    ellipse(p, x, top + s * 1.1f, s * 0.5f, s * 0.1f, shade(bronze, -0.3f));
    capsule(p, x - s * 0.25f, top + s * 0.6f, x - s * 0.05f, top + s * 0.4f, 3, shade(bronze, 0.4f),
            0.6f);
  }
}

void valleyView(Stage& st) {
  Picture& p = st.p;
  sky(st, st.h * 0.4f);
  hills(st, st.h * 0.4f, st.h * 0.1f, {0.55f, 0.62f, 0.72f}, 70);
  mistBand(st, st.h * 0.45f, st.h * 0.08f, 0.6f, 740);
  p.rect(0, st.h * 0.45f, st.w, st.h, {0.45f, 0.65f, 0.35f});
  // Rice fields in strips, the river winding through, a village's roofs.
  for (int k = 0; k < 40; ++k) {
    // The product of two draws crowds the fields towards the far side of the valley, where they
    // are also narrower. Any that reach the near edge are covered by the wall painted at the end.
    const float y = st.h * (0.47f + 0.4f * st.r(k, 750) * st.r(k, 751));
    const float x = st.r(k, 752) * st.w, w = st.h * (0.15f + 0.2f * (y / st.h));
    p.rect(x, y, x + w, y + w * 0.12f,
           mix({0.55f, 0.75f, 0.35f}, {0.8f, 0.75f, 0.35f}, st.r(k, 753)));
  }
  for (int k = 0; k < 20; ++k) {
    // Twenty short strokes follow the river's bends. Each starts at the end of the one before and
    // is thicker, from about 0.01 to 0.06 heights, and the squared t spreads them out towards the
    // viewer.
    const float t0 = k / 20.0f, t1 = (k + 1) / 20.0f;
    auto at = [&](float t) { return st.w * (0.2f + 0.6f * t + 0.1f * std::sin(t * 9)); };
    capsule(p, at(t0), st.h * (0.46f + 0.5f * t0 * t0), at(t1), st.h * (0.46f + 0.5f * t1 * t1),
            st.h * (0.01f + 0.05f * t1), {0.45f, 0.65f, 0.8f});
  }
  for (int k = 0; k < 8; ++k) {
    const float x = st.w * (0.55f + 0.3f * st.r(k, 760)), y = st.h * (0.55f + 0.1f * st.r(k, 761));
    p.triangle(x - st.h * 0.03f, y, x + st.h * 0.03f, y, x, y - st.h * 0.03f, {0.65f, 0.3f, 0.25f});
  }
  // The hilltop wall the view is taken from.
  p.rect(0, st.h * 0.88f, st.w, st.h, {0.92f, 0.9f, 0.85f});
  // Battlements 0.08 heights wide every 0.12, so the openings between them are half as wide as the
  // blocks.
  for (float x = 0; x < st.w; x += st.h * 0.12f)
    p.rect(x, st.h * 0.84f, x + st.h * 0.08f, st.h * 0.88f, {0.92f, 0.9f, 0.85f});
}

// `close` puts the shrine in the middle at 0.8 of the height; otherwise it stands at 0.3 of the
// width, a little over half that size, with a boat on the river to the right.
void shrineScene(Stage& st, bool close) {
  Picture& p = st.p;
  sky(st, st.h * 0.45f);
  treeRow(st, st.h * 0.48f, st.h * 0.3f, 10, {0.25f, 0.48f, 0.28f}, 770);
  const Rgb river = mix(st.skyLow(), {0.2f, 0.45f, 0.55f}, 0.6f);
  p.verticalGradient(st.h * 0.48f, st.h * 0.7f, shade(river, 0.1f), river);
  for (int k = 0; k < 20; ++k) {
    const float x = st.r(k, 780) * st.w, y = st.h * (0.5f + 0.18f * st.r(k, 781));
    capsule(p, x, y, x + st.h * 0.06f, y, 2, {1, 1, 1}, 0.4f);
  }
  p.rect(0, st.h * 0.7f, st.w, st.h, {0.5f, 0.45f, 0.32f});
  const float cx = close ? st.w / 2 : st.w * 0.3f, g = st.h * 0.82f;
  // Every measure of the shrine is a multiple of s from (cx, g), so the near and the far view
  // share one drawing. New parts should be given in s and not in st.h.
  const float s = close ? st.h * 0.8f : st.h * 0.45f;
  const Rgb wood = mix(st.accent, {0.55f, 0.35f, 0.22f}, 0.6f);
  p.rect(cx - s * 0.05f, g - s * 0.35f, cx + s * 0.05f, g, shade(wood, -0.2f));
  p.rect(cx - s * 0.4f, g - s * 0.38f, cx + s * 0.4f, g - s * 0.34f, shade(wood, -0.1f));
  p.rect(cx - s * 0.3f, g - s * 0.7f, cx + s * 0.3f, g - s * 0.38f, wood);
  // The dark opening goes over the house front and the glow over the opening, so that the light
  // seems to come from inside.
  p.rect(cx - s * 0.12f, g - s * 0.62f, cx + s * 0.12f, g - s * 0.38f, {0.2f, 0.12f, 0.08f});
  glow(p, cx, g - s * 0.5f, s * 0.15f, {1, 0.85f, 0.5f}, 0.6f);
  drawThaiRoof(p, cx, g - s * 0.7f, s * 0.8f, s * 0.35f, {0.75f, 0.2f, 0.15f},
               {0.95f, 0.78f, 0.3f});
  // Garlands and cloth ribbons on its posts.
  for (int k = 0; k < 7; ++k) {
    const float x = cx - s * 0.28f + k * s * 0.093f;
    for (int j = 0; j < 5; ++j)
      p.circle(x, g - s * 0.66f + j * s * 0.03f, s * 0.014f,
               j % 2 ? Rgb{1, 1, 0.95f} : Rgb{0.98f, 0.6f, 0.15f});
  }
  for (int k = 0; k < 5; ++k)
    capsule(p, cx - s * 0.05f + k * s * 0.02f, g - s * 0.38f, cx - s * 0.06f + k * s * 0.025f,
            g - s * 0.2f, 2, k % 2 ? Rgb{0.9f, 0.2f, 0.5f} : Rgb{0.95f, 0.8f, 0.2f});
  if (!close) {
    // A long-tail boat on the river.
    const float bx = st.w * 0.7f, by = st.h * 0.6f;
    p.quad(bx - st.h * 0.3f, by, bx + st.h * 0.25f, by, bx + st.h * 0.3f, by - st.h * 0.04f,
           bx - st.h * 0.35f, by - st.h * 0.06f, {0.5f, 0.3f, 0.18f});
    people(st, bx, by - st.h * 0.03f, st.h * 0.15f, 6);
  }
}

void riverBank(Stage& st) {
  Picture& p = st.p;
  sky(st, st.h * 0.4f);
  clouds(st, st.h * 0.3f, 3);
  treeRow(st, st.h * 0.42f, st.h * 0.28f, 14, {0.25f, 0.48f, 0.28f}, 790);
  const Rgb river = mix(st.accent, {0.3f, 0.5f, 0.55f}, 0.5f);
  p.verticalGradient(st.h * 0.42f, st.h * 0.85f, shade(river, 0.15f), shade(river, -0.1f));
  // Pale, dark patches just below the far bank suggest the trees' reflections. They are drawn from
  // keys of their own and do not line up with particular trees.
  for (int k = 0; k < 14; ++k) {
    const float x = st.r(k, 800) * st.w;
    p.rect(x, st.h * 0.42f, x + st.h * 0.06f, st.h * (0.5f + 0.05f * st.r(k, 801)),
           {0.2f, 0.38f, 0.22f}, 0.35f);
  }
  for (int k = 0; k < 30; ++k) {
    const float x = st.r(k, 802) * st.w, y = st.h * (0.45f + 0.4f * st.r(k, 803));
    capsule(p, x, y, x + st.h * 0.08f, y, 2, {1, 1, 1}, 0.35f);
  }
  // The second boat is larger, lower and painted later, which places it nearer.
  for (int b = 0; b < 2; ++b) {
    const float bx = st.w * (0.3f + 0.4f * b), by = st.h * (0.6f + 0.12f * b),
                s = st.h * (0.25f + 0.1f * b);
    p.quad(bx - s, by, bx + s * 0.8f, by, bx + s, by - s * 0.12f, bx - s * 1.2f, by - s * 0.2f,
           {0.45f, 0.28f, 0.16f});
    capsule(p, bx + s * 0.9f, by - s * 0.1f, bx + s * 1.3f, by + s * 0.1f, 3, {0.3f, 0.3f, 0.3f});
  }
  p.quad(0, st.h * 0.85f, st.w, st.h * 0.88f, st.w, st.h, 0, st.h, {0.52f, 0.45f, 0.3f});
  for (int k = 0; k < 8; ++k)
    p.rect(k * st.w / 8, st.h * 0.82f, k * st.w / 8 + 6, st.h * 0.98f, {0.4f, 0.28f, 0.18f});
}

void garlands(Stage& st) {
  Picture& p = st.p;
  p.verticalGradient(0, st.h, {0.5f, 0.3f, 0.18f}, {0.35f, 0.2f, 0.12f});
  for (int x = 0; x < static_cast<int>(st.w); x += static_cast<int>(st.h * 0.12f))
    p.rect(static_cast<float>(x), 0, x + 2.0f, st.h, {0.3f, 0.18f, 0.1f});
  // Strings of jasmine buds ending in a marigold knot and ribbons.
  for (int k = 0; k < 9; ++k) {
    const float x = (k + 0.5f) * st.w / 9, len = st.h * (0.45f + 0.3f * st.r(k, 810));
    const float r = st.h * 0.028f;
    // Buds are 1.5 radii apart, less than their own diameter, so the string has no gaps. The sway
    // is two pixels either way.
    for (float y = 0; y < len; y += r * 1.5f)
      p.circle(x + std::sin(y * 0.05f) * 2, y, r, {0.98f, 0.97f, 0.9f});
    p.circle(x, len + r * 1.5f, r * 2,
             k % 2 ? Rgb{0.98f, 0.6f, 0.1f} : mix(st.accent, {0.9f, 0.2f, 0.3f}, 0.5f));
    // Three ribbons spread from below the knot, the middle one green and the outer two red. Even
    // the longest string, 0.75 heights, ends with its ribbons at about 0.98, within the picture.
    for (int j = -1; j <= 1; ++j)
      capsule(p, x, len + r * 3, x + j * r * 1.5f, len + r * 3 + st.h * 0.15f, r * 0.8f,
              j ? Rgb{0.9f, 0.15f, 0.2f} : Rgb{0.2f, 0.6f, 0.3f});
  }
}

void caveShrine(Stage& st) {
  Picture& p = st.p;
  caveInside(st, {0.45f, 0.38f, 0.32f}, st.h * 0.8f, 24);
  // g is the top of the altar, and the statue, the vases and the lamps are all placed from it.
  const float cx = st.w / 2, g = st.h * 0.66f;
  glow(p, cx, g - st.h * 0.3f, st.h * 0.5f, {1, 0.85f, 0.5f}, 0.5f);
  p.rect(cx - st.h * 0.35f, g, cx + st.h * 0.35f, g + st.h * 0.08f, {0.6f, 0.2f, 0.15f});
  p.rect(cx - st.h * 0.38f, g + st.h * 0.08f, cx + st.h * 0.38f, g + st.h * 0.1f,
         {0.9f, 0.75f, 0.3f});
  drawBuddha(p, cx, g, st.h * 0.55f, mix(st.accent, {0.92f, 0.75f, 0.3f}, 0.6f));
  for (int k = -3; k <= 3; ++k)
    drawLamp(p, cx + k * st.h * 0.1f, g + st.h * 0.16f, st.h * 0.05f, {1, 0.8f, 0.4f});
  // The step of 2 skips the middle: k is -1 and then 1, one vase on either side of the statue.
  for (int k = -1; k <= 1; k += 2) {
    p.rect(cx + k * st.h * 0.32f - 4, g - st.h * 0.1f, cx + k * st.h * 0.32f + 4, g,
           {0.9f, 0.75f, 0.3f});
    for (int j = 0; j < 6; ++j)
      p.circle(cx + k * st.h * 0.32f + (j - 2.5f) * 4, g - st.h * 0.12f - (j % 2) * 5, 5,
               j % 2 ? Rgb{1, 0.9f, 0.3f} : Rgb{0.95f, 0.5f, 0.1f});
  }
}

void oilLamps(Stage& st) {
  Picture& p = st.p;
  // Darkness first; the only bright things are then the lamps, and the statue is given a dull gold
  // so that it stays behind them.
  p.fill({0.06f, 0.04f, 0.04f});
  drawBuddha(p, st.w / 2, st.h * 0.55f, st.h * 0.45f, {0.35f, 0.27f, 0.12f});
  for (int row = 0; row < 4; ++row) {
    // Rows come nearer as they go down: y goes from 0.62 to 0.95 of the height, the lamps grow
    // from 0.03 to 0.066, and each row has one lamp fewer, from nine to six.
    const float y = st.h * (0.62f + 0.11f * row), s = st.h * (0.03f + 0.012f * row);
    p.rect(0, y + s * 0.5f, st.w, y + s * 0.9f, {0.25f, 0.16f, 0.1f});
    const int n = 9 - row;
    for (int k = 0; k < n; ++k) {
      // Odd rows are moved by a fifth of their spacing so that lamps do not stand in columns. The
      // last one is still inside the picture, at 5.7 of 6 spaces in the nearest row.
      const float x = (k + 0.5f + 0.2f * (row % 2)) * st.w / n;
      ellipse(p, x, y + s * 0.4f, s * 1.2f, s * 0.4f, {0.6f, 0.4f, 0.25f});
      // The light is painted after the bowl, so its glow falls on the bowl's rim.
      drawLamp(p, x, y, s * 2.5f, mix(st.accent, {1, 0.75f, 0.35f}, 0.5f));
    }
  }
}

void caveSteps(Stage& st) {
  Picture& p = st.p;
  forestBack(st, st.h * 0.25f);
  p.quad(st.w * 0.4f, 0, st.w, 0, st.w, st.h * 0.6f, st.w * 0.5f, st.h * 0.45f,
         {0.62f, 0.58f, 0.52f});
  ellipse(p, st.w * 0.72f, st.h * 0.22f, st.h * 0.14f, st.h * 0.16f, {0.06f, 0.05f, 0.05f});
  glow(p, st.w * 0.72f, st.h * 0.25f, st.h * 0.1f, {1, 0.8f, 0.45f}, 0.5f);
  p.rect(0, st.h * 0.45f, st.w, st.h, {0.3f, 0.45f, 0.25f});
  const Rgb stone{0.8f, 0.76f, 0.7f};
  // Steps climb from the lower left towards the cave's mouth and shrink from 0.16 to about 0.09
  // heights on either side. Each is 0.045 heights tall against a rise of 0.62 / 14, about 0.044,
  // so they just overlap and no grass shows between them.
  for (int k = 0; k < 14; ++k) {
    const float t = k / 14.0f;
    const float x = st.w * (0.15f + 0.55f * t), y = st.h * (0.95f - 0.62f * t);
    const float half = st.h * (0.16f - 0.08f * t);
    p.rect(x - half, y - st.h * 0.045f, x + half, y, shade(stone, -0.08f * (k % 2)));
  }
  capsule(p, st.w * 0.15f - st.h * 0.18f, st.h * 0.85f, st.w * 0.7f - st.h * 0.09f, st.h * 0.28f,
          st.h * 0.02f, {0.9f, 0.75f, 0.3f});
  treeRow(st, st.h, st.h * 0.4f, 3, {0.2f, 0.45f, 0.22f}, 820, st.w * 0.7f, st.w);
}

void monksHall(Stage& st) {
  Picture& p = st.p;
  forestBack(st, st.h * 0.4f);
  p.rect(0, st.h * 0.6f, st.w, st.h, {0.45f, 0.55f, 0.35f});
  treeRow(st, st.h * 0.62f, st.h * 0.45f, 8, {0.2f, 0.42f, 0.22f}, 830);
  const Rgb wood = mix(st.accent, {0.55f, 0.38f, 0.24f}, 0.6f);
  // The second hut is larger and lower and is painted over the first where they meet. All its
  // parts are measured in s, so both come from the same drawing.
  for (int k = 0; k < 2; ++k) {
    const float cx = st.w * (0.35f + 0.35f * k), g = st.h * (0.82f + 0.05f * k),
                s = st.h * (0.4f + 0.1f * k);
    for (float dx : {-0.4f, -0.1f, 0.2f, 0.4f})
      p.rect(cx + s * dx - 3, g - s * 0.3f, cx + s * dx + 3, g, shade(wood, -0.3f));
    p.rect(cx - s * 0.45f, g - s * 0.75f, cx + s * 0.45f, g - s * 0.3f, wood);
    for (int j = 0; j < 6; ++j)
      capsule(p, cx - s * 0.45f + j * s * 0.18f, g - s * 0.75f, cx - s * 0.45f + j * s * 0.18f,
              g - s * 0.3f, 1.5f, shade(wood, -0.2f), 0.6f);
    p.rect(cx - s * 0.1f, g - s * 0.65f, cx + s * 0.1f, g - s * 0.3f, shade(wood, -0.35f));
    p.triangle(cx - s * 0.6f, g - s * 0.75f, cx + s * 0.6f, g - s * 0.75f, cx, g - s * 1.05f,
               {0.4f, 0.35f, 0.32f});
    // A robe drying on the rail.
    p.rect(cx + s * 0.15f, g - s * 0.33f, cx + s * 0.42f, g - s * 0.2f, {0.95f, 0.55f, 0.15f});
  }
}

using SceneFn = std::function<void(Stage&, int)>;

// The one table that ties a scene's name to its painter; knownScene, sceneNames and drawScene all
// read it. A new scene needs an entry here. The integer is the number of tiers, and the waterfall
// alone uses it. "landscape" must stay, since drawScene falls back on it with at(), which throws
// for a missing key.
const std::map<std::string, SceneFn, std::less<>>& scenes() {
  // Built on the first call and kept for the rest of the run, so references and key addresses stay
  // valid. std::less<> allows a lookup by string_view without making a string first.
  static const std::map<std::string, SceneFn, std::less<>> all = {
      {"landscape", [](Stage& s, int) { landscape(s); }},
      {"waterfall", [](Stage& s, int tiers) { waterfall(s, tiers); }},
      {"pool", [](Stage& s, int) { pool(s); }},
      {"trail", [](Stage& s, int) { trail(s, false); }},
      {"forest", [](Stage& s, int) { trail(s, true); }},
      {"sea_of_mist", [](Stage& s, int) { seaOfMist(s, false, true); }},
      {"sunrise", [](Stage& s, int) { seaOfMist(s, true, false); }},
      {"summit", [](Stage& s, int) { summit(s); }},
      {"cave_mouth", [](Stage& s, int) { caveMouth(s); }},
      {"crescent_stalagmite", [](Stage& s, int) { crescentStalagmite(s); }},
      {"cave_hall", [](Stage& s, int) { caveHall(s, false); }},
      {"lantern_path", [](Stage& s, int) { caveHall(s, true); }},
      {"bats", [](Stage& s, int) { bats(s); }},
      {"dig_pit", [](Stage& s, int) { digPit(s); }},
      {"fossil_bones", [](Stage& s, int) { fossilBones(s); }},
      {"hill_track", [](Stage& s, int) { hillTrack(s); }},
      {"field_station", [](Stage& s, int) { fieldStation(s); }},
      {"rock_layers", [](Stage& s, int) { rockLayers(s); }},
      {"ridge_sunset", [](Stage& s, int) { ridgeSunset(s); }},
      {"footprints", [](Stage& s, int) { footprintsScene(s, 0); }},
      {"sandstone_floor", [](Stage& s, int) { footprintsScene(s, 1); }},
      {"boardwalk", [](Stage& s, int) { footprintsScene(s, 2); }},
      {"museum_hall", [](Stage& s, int) { museumHall(s); }},
      {"fossil_cases", [](Stage& s, int) { fossilCases(s); }},
      {"museum_garden", [](Stage& s, int) { museumGarden(s); }},
      {"children_corner", [](Stage& s, int) { childrenCorner(s); }},
      {"stupa", [](Stage& s, int) { stupaScene(s); }},
      {"naga_stairs", [](Stage& s, int) { nagaStairs(s); }},
      {"prayer_hall", [](Stage& s, int) { prayerHall(s); }},
      {"temple_bells", [](Stage& s, int) { bells(s); }},
      {"valley_view", [](Stage& s, int) { valleyView(s); }},
      {"shrine", [](Stage& s, int) { shrineScene(s, true); }},
      {"river_shrine", [](Stage& s, int) { shrineScene(s, false); }},
      {"river_bank", [](Stage& s, int) { riverBank(s); }},
      {"garlands", [](Stage& s, int) { garlands(s); }},
      {"cave_shrine", [](Stage& s, int) { caveShrine(s); }},
      {"oil_lamps", [](Stage& s, int) { oilLamps(s); }},
      {"cave_steps", [](Stage& s, int) { caveSteps(s); }},
      {"monks_hall", [](Stage& s, int) { monksHall(s); }},
  };
  return all;
}

}  // namespace

// The comparison is exact, letter case included. A caller can use this to reject a name that
// drawScene would otherwise quietly paint as a landscape.
bool knownScene(std::string_view name) {
  return scenes().find(name) != scenes().end();
}

// Returns an array that ends with a null pointer, so it can be walked without a length. The names
// come in the map's sorted order. The array and the text belong to static objects: the caller must
// not free them.
const char* const* sceneNames() {
  static const std::vector<const char*> names = [] {
    std::vector<const char*> out;
    // The pointers go straight into the map's keys. That holds because the map is static and
    // nothing changes it after it is built.
    for (const auto& [k, v] : scenes()) out.push_back(k.c_str());
    out.push_back(nullptr);
    return out;
  }();
  return names.data();
}

// Reads a scene's description, builds the stage and hands it to the painter from the table.
// Missing fields get defaults, but a field of the wrong type, such as a number for "scene", makes
// the JSON library throw, as does an `e` that is not an object.
void drawScene(Picture& p, const nlohmann::json& e, std::uint32_t seed) {
  Rgb accent{0.5f, 0.6f, 0.5f};
  const auto cs = e.value("colours", nlohmann::json::array());
  // The tests run from left to right, so an element is looked at only once it is known to exist.
  // If the first colour is not a list of at least three values, the grey-green default stays;
  // further colours are ignored.
  if (!cs.empty() && cs[0].is_array() && cs[0].size() >= 3)
    accent = {cs[0][0].get<float>(), cs[0][1].get<float>(), cs[0][2].get<float>()};
  Stage st{p,      static_cast<float>(p.width()),      static_cast<float>(p.height()), seed,
           accent, e.value("time", std::string("day"))};
  const std::string name = e.value("scene", std::string("landscape"));
  // The lower limit keeps the waterfall from dividing by zero and the upper one keeps its ledges
  // from merging: 0 becomes 1 and 40 becomes 12.
  const int tiers = std::clamp(e.value("tiers", 4), 1, 12);
  const auto it = scenes().find(name);
  (it == scenes().end() ? scenes().at("landscape") : it->second)(st, tiers);
}

// [SECTION] Things

void drawStupa(Picture& p, float cx, float g, float s, Rgb gold) {
  // g is the ground line and s the full height: the spire's tip lies exactly at g - s. The other
  // shapes are fractions of s, so a stupa scales from a centrepiece down to part of an emblem.
  const Rgb white{0.94f, 0.92f, 0.87f};
  // Three terraces, each 0.07 s tall and 0.07 s narrower on either side than the one below. They
  // end at 0.21 s, which is where the bell's straight part starts.
  for (int k = 0; k < 3; ++k)
    p.rect(cx - s * (0.42f - 0.07f * k), g - s * 0.07f * (k + 1), cx + s * (0.42f - 0.07f * k),
           g - s * 0.07f * k, shade(white, -0.05f * k));
  // The bell, its throne and the ringed spire tapering to a point.
  ellipse(p, cx, g - s * 0.36f, s * 0.22f, s * 0.17f, gold);
  p.rect(cx - s * 0.22f, g - s * 0.36f, cx + s * 0.22f, g - s * 0.21f, gold);
  ellipse(p, cx - s * 0.08f, g - s * 0.36f, s * 0.06f, s * 0.12f, shade(gold, 0.35f), 0.6f);
  p.rect(cx - s * 0.1f, g - s * 0.55f, cx + s * 0.1f, g - s * 0.5f, shade(gold, -0.15f));
  p.triangle(cx - s * 0.07f, g - s * 0.55f, cx + s * 0.07f, g - s * 0.55f, cx, g - s, gold);
  // Light bands up the spire. Their half width shrinks from 0.06 s to 0.02 s, slightly less than
  // the spire has at the same height, so they do not stick out.
  for (int k = 0; k < 5; ++k)
    p.rect(cx - s * (0.06f - 0.01f * k), g - s * (0.6f + 0.06f * k), cx + s * (0.06f - 0.01f * k),
           g - s * (0.585f + 0.06f * k), shade(gold, 0.4f));
}

// A seated figure on the line g, with the flame's tip at g - s. Parts are painted from back to
// front, so the order is part of the drawing: the halo first, robe and hands over the body, then
// the face with ears, hair and eyes on top of it.
void drawBuddha(Picture& p, float cx, float g, float s, Rgb gold) {
  glow(p, cx, g - s * 0.72f, s * 0.35f, shade(gold, 0.5f), 0.5f);
  // Lotus base, crossed legs, robe, hands in the lap, head with its flame.
  for (int k = -3; k <= 3; ++k)
    ellipse(p, cx + k * s * 0.12f, g - s * 0.06f, s * 0.08f, s * 0.07f, shade(gold, -0.15f));
  ellipse(p, cx, g - s * 0.2f, s * 0.42f, s * 0.12f, gold);
  p.quad(cx - s * 0.2f, g - s * 0.62f, cx + s * 0.2f, g - s * 0.62f, cx + s * 0.3f, g - s * 0.22f,
         cx - s * 0.3f, g - s * 0.22f, gold);
  ellipse(p, cx - s * 0.18f, g - s * 0.6f, s * 0.1f, s * 0.06f, gold);
  ellipse(p, cx + s * 0.18f, g - s * 0.6f, s * 0.1f, s * 0.06f, gold);
  capsule(p, cx - s * 0.1f, g - s * 0.6f, cx + s * 0.2f, g - s * 0.25f, s * 0.03f,
          shade(gold, -0.2f));
  ellipse(p, cx, g - s * 0.27f, s * 0.12f, s * 0.05f, shade(gold, 0.2f));
  ellipse(p, cx, g - s * 0.74f, s * 0.1f, s * 0.12f, gold);
  ellipse(p, cx - s * 0.1f, g - s * 0.72f, s * 0.025f, s * 0.07f, shade(gold, -0.1f));
  ellipse(p, cx + s * 0.1f, g - s * 0.72f, s * 0.025f, s * 0.07f, shade(gold, -0.1f));
  ellipse(p, cx, g - s * 0.84f, s * 0.09f, s * 0.05f, shade(gold, -0.15f));
  p.triangle(cx - s * 0.035f, g - s * 0.87f, cx + s * 0.035f, g - s * 0.87f, cx, g - s, gold);
  // The closed eyes have a fixed stroke of 2, not a share of s, so they remain visible on a small
  // statue.
  capsule(p, cx - s * 0.05f, g - s * 0.76f, cx - s * 0.02f, g - s * 0.76f, 2, shade(gold, -0.4f));
  capsule(p, cx + s * 0.02f, g - s * 0.76f, cx + s * 0.05f, g - s * 0.76f, 2, shade(gold, -0.4f));
}

// A two-legged skeleton facing right, with its feet at g and its hips at g - s, so s is the height
// of the hip and the head rises above it. The tail reaches 1.7 s to the left of cx.
void drawSkeleton(Picture& p, float cx, float g, float s, Rgb bone) {
  const Rgb dark = shade(bone, -0.25f);
  // Two legs from the hip, then the spine as a curve of vertebrae from tail tip to skull.
  for (int side = 0; side < 2; ++side) {
    // The first leg is the far one: darker and painted first. The near one stands 0.12 s to the
    // right and overlaps it.
    const float o = side ? s * 0.12f : 0;
    const Rgb c = side ? bone : dark;
    capsule(p, cx + o, g - s, cx + o + s * 0.18f, g - s * 0.52f, s * 0.09f, c);
    capsule(p, cx + o + s * 0.18f, g - s * 0.52f, cx + o - s * 0.02f, g - s * 0.1f, s * 0.07f, c);
    capsule(p, cx + o - s * 0.02f, g - s * 0.1f, cx + o + s * 0.2f, g, s * 0.05f, c);
  }
  auto spine = [&](float t, float& x, float& y) {
    // A quadratic curve: tail tip, over the hip, up to the neck.
    const float ax = cx - s * 1.7f, ay = g - s * 0.55f, bx = cx, by = g - s * 1.15f;
    const float qx = cx + s * 0.9f, qy = g - s * 1.35f;
    // The middle point pulls the curve without lying on it. At t = 0.5 the spine is at cx - 0.2 s
    // and 1.05 s above the ground, just over the hip joint at 1 s.
    const float u = 1 - t;
    x = u * u * ax + 2 * u * t * bx + t * t * qx;
    y = u * u * ay + 2 * u * t * by + t * t * qy;
  };
  for (int k = 0; k <= 40; ++k) {
    float x, y;
    spine(k / 40.0f, x, y);
    // Thickness along the spine: 0.025 s at the tail's tip, about 0.075 s near the hip, then
    // falling to about 0.04 s. From the thirtieth bone on the value is held, so the neck has an
    // even width.
    const float r = s * (0.025f + 0.05f * std::sin(std::min(1.0f, k / 30.0f) * kPi * 0.9f));
    ellipse(p, x, y, r, r * 0.9f, bone);
    if (k % 2 == 0) capsule(p, x, y, x - s * 0.02f, y - r * 2.2f, std::max(1.5f, r * 0.5f), bone);
  }
  // Ribs hang from the part of the spine between t = 0.62 and 0.83 and shorten from 0.35 s to 0.21
  // s towards the neck. The lower limit of 1.5 on their thickness keeps them from vanishing when s
  // is small.
  for (int k = 0; k < 8; ++k) {
    float x, y;
    spine(0.62f + 0.03f * k, x, y);
    capsule(p, x, y, x + s * 0.08f, y + s * (0.35f - 0.02f * k), std::max(1.5f, s * 0.025f), bone);
  }
  float nx, ny;
  // The neck's end is the anchor for skull, teeth and arms, so reshaping the spine moves the head
  // with it.
  spine(1, nx, ny);
  // The skull with its open jaw and eye, and small arms.
  ellipse(p, nx + s * 0.2f, ny - s * 0.05f, s * 0.24f, s * 0.12f, bone);
  p.triangle(nx + s * 0.05f, ny + s * 0.02f, nx + s * 0.42f, ny + s * 0.02f, nx + s * 0.1f,
             ny + s * 0.14f, bone);
  p.circle(nx + s * 0.12f, ny - s * 0.08f, s * 0.04f, dark);
  for (int k = 0; k < 5; ++k)
    p.triangle(nx + s * (0.2f + 0.05f * k), ny + s * 0.03f, nx + s * (0.23f + 0.05f * k),
               ny + s * 0.03f, nx + s * (0.215f + 0.05f * k), ny + s * 0.07f, {1, 1, 1});
  capsule(p, nx - s * 0.2f, ny + s * 0.2f, nx - s * 0.05f, ny + s * 0.38f, s * 0.03f, bone);
  // The steel stand.
  p.rect(cx - s * 0.55f - 2, g - s * 0.65f, cx - s * 0.55f + 2, g, {0.35f, 0.35f, 0.38f});
  p.rect(cx + s * 0.6f - 2, g - s * 1.2f, cx + s * 0.6f + 2, g, {0.35f, 0.35f, 0.38f});
}

// `base` is the line of the lowest eaves, `width` their full span, and `s` sets the height. The
// two are independent, so a roof can be made broader without growing taller. The finial's tip ends
// about 1.01 s above `base`.
void drawThaiRoof(Picture& p, float cx, float base, float width, float s, Rgb roof, Rgb trim) {
  // Three gables, each narrower and higher, their edges trimmed in gold and ending in
  // upturned finials.
  for (int k = 0; k < 3; ++k) {
    // The eaves rise by 0.22 s for each gable while the gables get lower, so the three peaks lie
    // 0.55, 0.72 and 0.89 s above `base`. Painted from the bottom up, each covers part of the one
    // below.
    const float half = width * (0.5f - 0.1f * k), b = base - s * 0.22f * k,
                top = b - s * (0.55f - 0.05f * k);
    const Rgb c = k == 1 ? mix(roof, {0.15f, 0.45f, 0.3f}, 0.6f) : roof;
    p.triangle(cx - half, b, cx + half, b, cx, top, c);
    capsule(p, cx - half, b, cx, top, std::max(2.0f, s * 0.025f), trim);
    capsule(p, cx + half, b, cx, top, std::max(2.0f, s * 0.025f), trim);
    capsule(p, cx - half, b, cx - half - s * 0.06f, b - s * 0.1f, std::max(2.0f, s * 0.03f), trim);
    capsule(p, cx + half, b, cx + half + s * 0.06f, b - s * 0.1f, std::max(2.0f, s * 0.03f), trim);
    // The finial and the small golden pediment belong to the topmost gable, which nothing painted
    // later covers.
    if (k == 2) {
      capsule(p, cx, top, cx + s * 0.05f, top - s * 0.12f, std::max(2.0f, s * 0.03f), trim);
      p.triangle(cx - half * 0.3f, b - s * 0.05f, cx + half * 0.3f, b - s * 0.05f, cx,
                 top + s * 0.12f, shade(trim, -0.1f));
    }
  }
}

// (x, y) is the foot of the trunk. A broadleaf tree is about 1.06 times `size` tall and a conifer
// 1.25 times. The trunk is painted first because the crown has to hide its upper end.
void drawTree(Picture& p, float x, float y, float size, Rgb leaf, bool conifer) {
  p.rect(x - size * 0.06f, y - size * 0.5f, x + size * 0.06f, y, {0.35f, 0.25f, 0.17f});
  if (conifer) {
    // Three tiers with bases at 0.3, 0.55 and 0.8 of the size and tips at 0.75, 1.0 and 1.25. Each
    // starts 0.2 below the tip of the one before, so no gap opens between them.
    for (int k = 0; k < 3; ++k)
      p.triangle(x - size * (0.4f - 0.08f * k), y - size * (0.3f + 0.25f * k),
                 x + size * (0.4f - 0.08f * k), y - size * (0.3f + 0.25f * k), x,
                 y - size * (0.75f + 0.25f * k), mix(leaf, {0, 0, 0}, 0.08f * k));
  } else {
    // A large crown with a darker lobe low on the left and a lighter one on the right, which gives
    // it a lit side.
    ellipse(p, x, y - size * 0.7f, size * 0.42f, size * 0.36f, leaf);
    ellipse(p, x - size * 0.2f, y - size * 0.55f, size * 0.28f, size * 0.24f,
            mix(leaf, {0, 0, 0}, 0.12f));
    ellipse(p, x + size * 0.22f, y - size * 0.6f, size * 0.26f, size * 0.22f,
            mix(leaf, {1, 1, 1}, 0.1f));
  }
}

// A three-toed print seen from above. `angle` is in radians: 0 points the toes up the picture, and
// positive values turn them to the right.
void drawFootprint(Picture& p, float cx, float cy, float s, float angle, Rgb c, float alpha) {
  ellipse(p, cx, cy, s * 0.2f, s * 0.2f, c, alpha);
  for (int t = -1; t <= 1; ++t) {
    const float a = angle + t * 0.5f;
    // y grows downwards in the picture, hence the minus before the cosine. The toes start at 0.1
    // s, inside the heel pad of 0.2 s, so they are joined to it.
    const float tx = std::sin(a), ty = -std::cos(a);
    capsule(p, cx + tx * s * 0.1f, cy + ty * s * 0.1f, cx + tx * s * 0.5f, cy + ty * s * 0.5f,
            s * 0.13f, c, alpha);
  }
}

// Hangs from `top` and ends at `top + len`. A narrower, paler triangle left of the middle, nine
// tenths as long, serves as the lit edge.
void drawStalactite(Picture& p, float x, float top, float len, float width, Rgb c) {
  p.triangle(x - width / 2, top, x + width / 2, top, x, top + len, c);
  p.triangle(x - width * 0.15f, top, x + width * 0.05f, top, x - width * 0.05f, top + len * 0.9f,
             shade(c, 0.2f), 0.7f);
}

// The counterpart of drawStalactite, growing upwards from `bottom`. The flat ellipse rounds off
// the base, so it does not look cut with a ruler where it meets the floor.
void drawStalagmite(Picture& p, float x, float bottom, float len, float width, Rgb c) {
  p.triangle(x - width / 2, bottom, x + width / 2, bottom, x, bottom - len, c);
  ellipse(p, x, bottom - len * 0.05f, width * 0.5f, width * 0.12f, c);
  p.triangle(x - width * 0.2f, bottom, x, bottom, x - width * 0.05f, bottom - len * 0.85f,
             shade(c, 0.2f), 0.6f);
}

// Paints a soft round light over what is already there. The box is cut to the picture's edges, so
// a light partly outside is fine and only visible pixels are visited. A radius of zero paints
// nothing, as the distance then fails the test against 1.
void glow(Picture& p, float cx, float cy, float r, Rgb c, float strength) {
  const int x0 = std::max(0, static_cast<int>(cx - r)),
            x1 = std::min(p.width(), static_cast<int>(cx + r) + 1);
  const int y0 = std::max(0, static_cast<int>(cy - r)),
            y1 = std::min(p.height(), static_cast<int>(cy + r) + 1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      // Measured from the pixel's centre, as a share of the radius.
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
      // The squared fall-off concentrates the light: full strength in the middle, a quarter of it
      // halfway out, and zero at the rim, so no edge is seen. A strength of 0.8 is 0.2 at half the
      // radius.
      if (d < 1) p.set(x, y, c, strength * (1 - d) * (1 - d));
    }
}

void drawCrescent(Picture& p, float cx, float cy, float r, Rgb c) {
  // A disc with a second, offset disc cut away, lit from the left.
  for (int y = static_cast<int>(cy - r) - 1; y < static_cast<int>(cy + r) + 2; ++y)
    for (int x = static_cast<int>(cx - r) - 1; x < static_cast<int>(cx + r) + 2; ++x) {
      // Signed distances in pixels: a is negative inside the main disc, and b, below, is negative
      // inside the disc that is cut away. The second disc is smaller and sits to the right and
      // slightly up, so the thick part of the crescent is on the left.
      const float a = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - r;
      const float b =
          std::hypot(x + 0.5f - (cx + r * 0.45f), y + 0.5f - (cy - r * 0.15f)) - r * 0.85f;
      // Each factor goes from 0 to 1 within one pixel of its edge, and a pixel exactly on an edge
      // gets one half. The product keeps what is inside the first disc and outside the second,
      // with smooth outlines on both.
      const float inside = std::clamp(0.5f - a, 0.0f, 1.0f) * std::clamp(0.5f + b, 0.0f, 1.0f);
      // The light is 1 at the left rim, 0.75 in the middle and 0.3 at the right rim. The shade
      // that follows is therefore 0.15 lighter on the left and 0.06 darker on the right.
      const float light = std::clamp(0.75f - (x - cx) / (2 * r), 0.3f, 1.0f);
      p.set(x, y, shade(c, 0.3f * light - 0.15f), inside);
    }
}

// Draws a small sign around (cx, cy) in two tones, the ink and a pale tint of it that stands for
// the paper. Pale parts are painted over inked ones to cut shapes out of them, so the order within
// a branch matters. A name that matches no branch gets a plain triangle.
void drawEmblem(Picture& p, const std::string& emblem, float cx, float cy, float r, Rgb ink) {
  const Rgb paper = mix(ink, {1, 1, 1}, 0.88f);
  if (emblem == "waterfall" || emblem == "falls_temple") {
    // Both signs share the falls. With the temple they move left by 0.35 r, and the stupa is added
    // on the right afterwards.
    const float x = emblem == "waterfall" ? cx : cx - r * 0.35f;
    p.quad(x - r * 0.55f, cy - r * 0.7f, x + r * 0.2f, cy - r * 0.7f, x + r * 0.45f, cy + r * 0.55f,
           x - r * 0.75f, cy + r * 0.55f, ink);
    for (int k = 0; k < 3; ++k) {
      const float t0 = cy - r * 0.62f + k * r * 0.36f;
      p.rect(x - r * (0.22f - 0.03f * k), t0, x + r * (0.02f + 0.03f * k), t0 + r * 0.28f, paper);
    }
    for (int k = 0; k < 3; ++k)
      capsule(p, x - r * 0.7f, cy + r * (0.65f + 0.12f * k), x + r * 0.5f,
              cy + r * (0.65f + 0.12f * k), r * 0.05f, ink);
    if (emblem == "falls_temple") drawStupa(p, cx + r * 0.5f, cy + r * 0.85f, r * 1.5f, ink);
  } else if (emblem == "stupa") {
    drawStupa(p, cx, cy + r * 0.8f, r * 1.6f, ink);
  } else if (emblem == "mist_moon") {
    drawCrescent(p, cx + r * 0.35f, cy - r * 0.45f, r * 0.32f, ink);
    p.triangle(cx - r * 0.95f, cy + r * 0.35f, cx + r * 0.45f, cy + r * 0.35f, cx - r * 0.25f,
               cy - r * 0.45f, ink);
    p.triangle(cx - r * 0.1f, cy + r * 0.35f, cx + r * 0.95f, cy + r * 0.35f, cx + r * 0.45f,
               cy - r * 0.1f, ink);
    // The top bar is pale and crosses the peaks as a band of mist. The two inked ones lie below
    // the peaks' foot and are shorter each time.
    for (int k = 0; k < 3; ++k)
      capsule(p, cx - r * (0.8f - 0.15f * k), cy + r * (0.15f + 0.22f * k),
              cx + r * (0.8f - 0.15f * k), cy + r * (0.15f + 0.22f * k), r * 0.08f,
              k == 0 ? paper : ink);
  } else if (emblem == "dinosaur") {
    // Much the same figure as sauropod but with proportions of its own, so that tail and neck fit
    // within r. A change to one does not reach the other.
    ellipse(p, cx - r * 0.1f, cy + r * 0.1f, r * 0.5f, r * 0.28f, ink);
    for (float dx : {-0.4f, -0.2f, 0.1f, 0.28f})
      p.rect(cx + r * (dx - 0.06f), cy + r * 0.2f, cx + r * (dx + 0.06f), cy + r * 0.65f, ink);
    capsule(p, cx + r * 0.25f, cy, cx + r * 0.55f, cy - r * 0.6f, r * 0.13f, ink);
    ellipse(p, cx + r * 0.65f, cy - r * 0.63f, r * 0.14f, r * 0.08f, ink);
    capsule(p, cx - r * 0.55f, cy + r * 0.15f, cx - r * 0.95f, cy + r * 0.45f, r * 0.1f, ink);
    capsule(p, cx - r * 0.85f, cy + r * 0.75f, cx + r * 0.85f, cy + r * 0.75f, r * 0.05f, ink);
  } else if (emblem == "cave_lamp") {
    ellipse(p, cx, cy + r * 0.1f, r * 0.75f, r * 0.8f, ink);
    // The pale ellipse hollows out the inked one and leaves an arch. The ground bar painted next
    // covers the lower part of both and closes the cave's floor.
    ellipse(p, cx, cy + r * 0.2f, r * 0.55f, r * 0.62f, paper);
    p.rect(cx - r * 0.8f, cy + r * 0.55f, cx + r * 0.8f, cy + r * 0.9f, ink);
    ellipse(p, cx, cy + r * 0.45f, r * 0.3f, r * 0.1f, ink);
    ellipse(p, cx, cy + r * 0.1f, r * 0.1f, r * 0.25f, ink);
    for (int k = 0; k < 8; ++k) {
      // From 1.1 to 1.8 times pi the sine is negative, which is upwards in the picture, so the
      // rays fan out above the flame and none points down at the bowl.
      const float a = kPi * (1.1f + 0.1f * k);
      capsule(p, cx + std::cos(a) * r * 0.2f, cy + r * 0.1f + std::sin(a) * r * 0.25f,
              cx + std::cos(a) * r * 0.4f, cy + r * 0.1f + std::sin(a) * r * 0.42f, r * 0.04f, ink);
    }
  } else if (emblem == "boat") {
    p.quad(cx - r * 0.9f, cy + r * 0.15f, cx + r * 0.75f, cy + r * 0.15f, cx + r * 0.5f,
           cy + r * 0.4f, cx - r * 0.6f, cy + r * 0.4f, ink);
    capsule(p, cx - r * 0.9f, cy + r * 0.15f, cx - r * 1.0f, cy - r * 0.05f, r * 0.07f, ink);
    // Three round loads on the deck, each under a triangle, evenly spaced by 0.45 r with the
    // middle one at cx.
    for (int k = 0; k < 3; ++k) {
      const float x = cx - r * 0.45f + k * r * 0.45f;
      ellipse(p, x, cy + r * 0.05f, r * 0.18f, r * 0.12f, ink);
      p.triangle(x - r * 0.22f, cy - r * 0.2f, x + r * 0.22f, cy - r * 0.2f, x, cy - r * 0.45f,
                 ink);
    }
    for (int k = 0; k < 2; ++k)
      capsule(p, cx - r * 0.85f, cy + r * (0.6f + 0.15f * k), cx + r * 0.85f,
              cy + r * (0.6f + 0.15f * k), r * 0.05f, ink);
  } else if (emblem == "pumpkin") {
    // Five ribs painted from left to right, the outer ones narrower. Odd ones are in plain ink and
    // the others lighter; without that difference they would run together into one blot.
    for (int k = -2; k <= 2; ++k)
      ellipse(p, cx + k * r * 0.22f, cy + r * 0.15f, r * (0.32f - 0.04f * std::abs(k)), r * 0.5f,
              std::abs(k) % 2 ? ink : shade(ink, 0.25f));
    p.rect(cx - r * 0.06f, cy - r * 0.55f, cx + r * 0.06f, cy - r * 0.3f, ink);
    ellipse(p, cx + r * 0.22f, cy - r * 0.5f, r * 0.18f, r * 0.08f, ink);
  } else if (emblem == "corn") {
    ellipse(p, cx, cy - r * 0.05f, r * 0.3f, r * 0.7f, ink);
    // Six rows of three pale kernels on the inked cob. The two husk leaves come after them and
    // cover the lower sides.
    for (int j = 0; j < 6; ++j)
      for (int i = -1; i <= 1; ++i)
        p.circle(cx + i * r * 0.15f, cy - r * 0.5f + j * r * 0.18f, r * 0.055f, paper);
    p.triangle(cx - r * 0.2f, cy + r * 0.8f, cx - r * 0.7f, cy - r * 0.2f, cx - r * 0.05f,
               cy + r * 0.3f, ink);
    p.triangle(cx + r * 0.2f, cy + r * 0.8f, cx + r * 0.7f, cy - r * 0.2f, cx + r * 0.05f,
               cy + r * 0.3f, ink);
  } else if (emblem == "flower") {
    // Petals sit 60 degrees apart at 0.42 r from the middle, so neighbours are also 0.42 r from
    // each other. With a radius of 0.26 r they overlap and form a closed ring.
    for (int k = 0; k < 6; ++k) {
      const float a = k * kPi / 3;
      ellipse(p, cx + std::cos(a) * r * 0.42f, cy + std::sin(a) * r * 0.42f, r * 0.26f, r * 0.26f,
              ink);
    }
    p.circle(cx, cy, r * 0.24f, paper);
    p.circle(cx, cy, r * 0.14f, ink);
  } else {
    p.triangle(cx - r * 0.9f, cy + r * 0.5f, cx + r * 0.9f, cy + r * 0.5f, cx, cy - r * 0.6f, ink);
  }
}

// r is the reach of the light, not the size of the flame, which is only about an eighth of it
// across each way. The glow comes first and the flame and its white core go on top.
void drawLamp(Picture& p, float x, float y, float r, Rgb c) {
  glow(p, x, y, r, c, 0.75f);
  // The added pixels keep a distant flame from disappearing: with r = 10 it is still 2.2 by 3.7
  // pixels from its centre.
  ellipse(p, x, y, r * 0.12f + 1, r * 0.22f + 1.5f, shade(c, 0.2f));
  ellipse(p, x, y + r * 0.05f, r * 0.06f + 0.5f, r * 0.1f + 0.8f, {1, 1, 0.9f});
}

}  // namespace tg::assets
