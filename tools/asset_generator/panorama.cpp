// Equirectangular panoramas of the demo sites: a sky with clouds, ridges fading into the
// distance, forest and ground, water where the site has some, and the site's landmark at its
// heading. Columns wrap around, so every periodic term uses whole turns.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "character.h"
#include "drawing.h"
#include "scenes.h"

namespace tg::assets {

namespace {

// Paints a 360-degree view of one catalogue entry into a picture the caller owns. drawPanorama
// reads the entry and either hands an interior to drawInterior, which casts one ray per pixel into
// a room, or paints sky, ridges, mist and ground pixel by pixel itself. Both then lay shapes over
// that background in painter's order: sun, water, trees and landmark outdoors, things sorted by
// distance indoors. All variation comes from a hash of the entry's name passed down as a seed, so
// the same entry gives the same pixels whatever order or thread it is drawn in. No mutable state
// outlives a call.
constexpr float kPi = 3.14159265358979f;

// FNV-1a over the bytes of the name. The loop variable is unsigned char so that bytes above 127,
// as in UTF-8 names, hash alike whether or not plain char is signed. Changing this function
// changes the random details of every panorama.
std::uint32_t hashOf(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// A stateless hash used in place of a random generator, so adding or reordering calls does not
// disturb other values. Callers pass an item's index as x and a fixed channel number as y, which
// gives one item several unrelated values. Sixteen bits divided by 65536 keep the result in 0 up
// to, but not including, 1.
float hash01(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = seed ^ (x * 374761393u) ^ (y * 668265263u);
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65536.0f;
}

// The fallback covers a missing key (callers pass null for it), a list shorter than three and a
// first element that is not a number. The second and third elements have to be numbers as well:
// get throws on a string, for instance.
Rgb rgbOf(const nlohmann::json& v, Rgb fallback) {
  if (v.is_array() && v.size() >= 3 && v[0].is_number())
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  return fallback;
}

// The edges may be given in falling order, which turns the ramp round: smooth(0.95, 0.35, x) is 0
// at x = 0.95 and 1 at x = 0.35. The cloud cover relies on this. Equal edges would divide by zero.
float smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Value noise on a grid that wraps every `cells` columns, so clouds meet across the seam.
class WrapNoise {
 public:
  // One row more than asked for is stored, because at() reads the row below the cell it is in,
  // down to v = 1. Columns need no spare one, since they wrap.
  WrapNoise(int cells, int rows, std::uint32_t seed) : cells_(cells), rows_(rows) {
    v_.resize(static_cast<std::size_t>(cells) * (rows + 1));
    for (int y = 0; y <= rows; ++y)
      for (int x = 0; x < cells; ++x) v_[y * cells + x] = hash01(x, y, seed);
  }
  // u in turns (0..1 around), v in 0..1 down.
  float at(float u, float v) const {
    // Only v is clamped; u may run past a full turn. Callers may therefore scale u by a whole
    // number, as the mist does with u * 3, and the pattern still meets at the seam.
    const float fx = u * cells_, fy = std::clamp(v, 0.0f, 1.0f) * rows_;
    // The cap on y0 handles v = 1: with 4 rows fy is 4, y0 stays at 3 and ty becomes 1, so the
    // last stored row is returned instead of one beyond it.
    const int x0 = static_cast<int>(std::floor(fx)), y0 = std::min(rows_ - 1, static_cast<int>(fy));
    const float tx = smooth(0, 1, fx - x0), ty = smooth(0, 1, fy - y0);
    // The second modulo brings negative columns back into range as well: with 14 cells, column 14
    // reads 0 and column -1 reads 13.
    auto g = [&](int x, int y) { return v_[y * cells_ + ((x % cells_) + cells_) % cells_]; };
    const float a = g(x0, y0) + (g(x0 + 1, y0) - g(x0, y0)) * tx;
    const float b = g(x0, y0 + 1) + (g(x0 + 1, y0 + 1) - g(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
  }

 private:
  int cells_, rows_;
  std::vector<float> v_;
};

// What the landmark functions share: the target picture, held by reference and so required to
// outlive this, its size as floats, the horizon's row and the seed for their hash01 calls.
struct Scene {
  Picture& p;
  float W, H, horizon;
  std::uint32_t seed;
  // Takes degrees, unlike Room::column, and puts heading 0 in the middle of the picture: 0 + 540
  // leaves 180 after fmod, half of W, and 120 lands at five sixths of W. The added 540 also keeps
  // headings down to -540 from giving a negative column.
  float column(float heading) const { return (std::fmod(heading + 540.0f, 360.0f) / 360.0f) * W; }
};

// [SECTION] Landmarks, drawn around column lx standing on the horizon; s is their scale.

void waterfall(const Scene& sc, float lx, float s, Rgb water, int tiers) {
  Picture& p = sc.p;
  // The foot lies a little below the horizon so that the falls stand on the ground in front of the
  // ridges. The height grows slowly with the tiers: 1.32 s for one, 1.68 s for four.
  const float base = sc.horizon + s * 0.25f;
  const float height = s * (1.2f + 0.12f * tiers);
  const Rgb rock{0.38f, 0.35f, 0.3f}, moss{0.22f, 0.4f, 0.22f};
  // The cliff: boulders heaped around the falls, mossy at their tops.
  for (int k = 0; k < 10 + 2 * tiers; ++k) {
    // Boulders spread up to 1.7 s to either side.
    const float bx = lx + (hash01(k, 11, sc.seed) - 0.5f) * s * 3.4f;
    // The last factor lowers the heap towards its sides: it is 1 at the centre and still 0.15 at
    // 1.7 s, so it does not turn negative over the range of bx.
    const float by = base - height * (0.15f + 0.9f * hash01(k, 12, sc.seed) *
                                                  (1 - std::fabs(bx - lx) / (s * 2)));
    const float r = s * (0.35f + 0.3f * hash01(k, 13, sc.seed));
    ellipse(p, bx, by, r, r * 0.8f, mix(rock, {0, 0, 0}, 0.15f * hash01(k, 14, sc.seed)));
    ellipse(p, bx, by - r * 0.55f, r * 0.7f, r * 0.3f, moss, 0.8f);
  }
  // The tiers stepping down towards the viewer, each with its fall and its basin, each a
  // little aside of the one above.
  const float step = height / tiers;
  // Goes from the top tier down, so that a lower fall and its rock cover the foot of the one
  // above. The division for step needs at least one tier; drawPanorama clamps the catalogue's
  // value to 1 or more and passes 2 for the pool.
  for (int k = 0; k < tiers; ++k) {
    // The fall takes 78% of the step, which leaves the rest for the ledge and basin before the
    // next tier begins.
    const float top = base - height + k * step, bottom = top + step * 0.78f;
    // Lower tiers are wider, which makes them seem nearer: with four tiers the half width grows
    // from about 0.42 s to 0.83 s.
    const float half = s * (0.28f + 0.55f * (k + 1) / tiers);
    // The comparison counts as 0 or 1, so the top tier stays centred while the others shift by
    // 0.12 s, odd ones to the right and even ones to the left.
    const float cx = lx + (k % 2 ? 1 : -1) * s * 0.12f * (k > 0);
    ellipse(p, cx, bottom, half * 1.15f, step * 0.3f, mix(rock, moss, 0.2f + 0.6f * k / tiers));
    p.rect(cx - half * 0.42f, top, cx + half * 0.42f, bottom, water);
    for (int j = -2; j <= 2; ++j)
      capsule(p, cx + j * half * 0.16f, top, cx + j * half * 0.18f, bottom, s * 0.02f,
              mix(water, {1, 1, 1}, 0.6f), 0.7f);
    // Foam where the fall lands, drawn after the water so that it hides the fall's straight lower
    // edge.
    ellipse(p, cx, bottom, half * 0.7f, step * 0.12f, mix(water, {1, 1, 1}, 0.55f));
  }
}

// Built purely by overpainting: cliff and shoulders first, then the mouth, its darker inside, and
// last the hanging rock and the sill in the cliff's own colour, which cut into the dark shape.
// Moving the mouth later would wipe out both.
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
  // Five teeth 0.22 s apart. The bit test also holds for negative k, so the odd ones hang slightly
  // lower, to 0.41 s above the horizon instead of 0.45 s.
  for (int k = -2; k <= 2; ++k)
    p.triangle(lx + k * s * 0.22f - s * 0.08f, sc.horizon - s * 0.7f,
               lx + k * s * 0.22f + s * 0.08f, sc.horizon - s * 0.7f, lx + k * s * 0.22f,
               sc.horizon - s * (0.45f - 0.04f * (k & 1)), cliff);
  p.rect(lx - s * 0.8f, sc.horizon + s * 0.35f, lx + s * 0.8f, sc.horizon + s * 0.5f, cliff);
}

// Heights are shares of s above the horizon and are chosen to meet: terraces up to 0.45, the body
// to 0.72 with its dome over it, the box from 1.0 to 1.12 and the spire from there to 2.1. At the
// usual s of 0.2 H and a horizon at half height, the tip is 0.08 H below the top edge.
void stupa(const Scene& sc, float lx, float s, Rgb gold) {
  Picture& p = sc.p;
  const float g = sc.horizon;
  // Terraces, the bell, the throne and the tapering spire.
  for (int k = 0; k < 3; ++k)
    p.rect(lx - s * (0.9f - 0.15f * k), g - s * 0.15f * (k + 1), lx + s * (0.9f - 0.15f * k),
           g - s * 0.15f * k, mix({0.92f, 0.9f, 0.85f}, {0, 0, 0}, 0.06f * k));
  ellipse(p, lx, g - s * 0.72f, s * 0.45f, s * 0.35f, gold);
  p.rect(lx - s * 0.45f, g - s * 0.72f, lx + s * 0.45f, g - s * 0.45f, gold);
  p.rect(lx - s * 0.2f, g - s * 1.12f, lx + s * 0.2f, g - s * 1.0f, mix(gold, {0, 0, 0}, 0.15f));
  p.triangle(lx - s * 0.14f, g - s * 1.12f, lx + s * 0.14f, g - s * 1.12f, lx, g - s * 2.1f, gold);
  // The bands narrow along with the spire and stay inside its outline: at 1.22 s the spire is
  // about 0.126 s to a side and the band 0.12 s, at 1.82 s they are 0.04 s and 0.035 s.
  for (int k = 0; k < 6; ++k)
    p.rect(lx - s * (0.12f - 0.017f * k), g - s * (1.22f + 0.12f * k),
           lx + s * (0.12f - 0.017f * k), g - s * (1.19f + 0.12f * k), mix(gold, {1, 1, 1}, 0.4f));
}

void dig(const Scene& sc, float lx, float s, Rgb bone) {
  Picture& p = sc.p;
  // The pit is drawn wholly below the horizon, on the ground in front of the visitor, and the
  // shelter, tent and tools take their positions from its upper edge.
  const float top = sc.horizon + s * 0.15f, bottom = sc.horizon + s * 0.75f;
  // A stepped excavation pit with its string grid and the bones lying in it.
  p.rect(lx - s * 1.5f, top, lx + s * 1.5f, bottom, {0.55f, 0.42f, 0.3f});
  p.rect(lx - s * 1.3f, top + s * 0.08f, lx + s * 1.3f, bottom - s * 0.05f, {0.45f, 0.33f, 0.22f});
  // Seven strings reach 1.2 s to either side, just inside the floor's 1.3 s. The bones come after
  // them and so lie over the strings.
  for (int k = -3; k <= 3; ++k)
    capsule(p, lx + k * s * 0.4f, top, lx + k * s * 0.4f, bottom, s * 0.012f, {0.95f, 0.95f, 0.9f});
  capsule(p, lx - s * 1.5f, (top + bottom) / 2, lx + s * 1.5f, (top + bottom) / 2, s * 0.012f,
          {0.95f, 0.95f, 0.9f});
  const float spine = top + s * 0.33f;
  capsule(p, lx - s * 0.9f, spine, lx + s * 0.8f, spine - s * 0.05f, s * 0.06f, bone);
  // The ribs' lower ends are spaced a little wider than their roots, 0.18 s against 0.16 s, which
  // fans them outwards from the middle.
  for (int k = -4; k <= 4; ++k)
    capsule(p, lx + k * s * 0.16f, spine, lx + k * s * 0.18f, spine + s * 0.22f, s * 0.035f, bone);
  ellipse(p, lx + s * 0.95f, spine - s * 0.08f, s * 0.2f, s * 0.12f, bone);
  // The shelter over the pit: posts at its corners and a sheet roof.
  const Rgb post{0.42f, 0.42f, 0.44f}, roof{0.62f, 0.66f, 0.68f};
  // The outer posts run down past the pit's upper edge and the inner ones stop at it, so the first
  // pair seems to stand nearer the viewer.
  for (const float x : {-1.7f, -0.6f, 0.6f, 1.7f})
    p.rect(lx + s * x - s * 0.03f, top - s * 1.0f, lx + s * x + s * 0.03f,
           top + s * (std::fabs(x) > 1 ? 0.55f : 0.0f), post);
  // Corners go round the sheet, the wide lower edge first, because quad takes them in order;
  // swapping two would cross the shape.
  p.quad(lx - s * 2.0f, top - s * 1.05f, lx + s * 2.0f, top - s * 1.05f, lx + s * 1.8f,
         top - s * 1.3f, lx - s * 1.8f, top - s * 1.3f, roof);
  p.rect(lx - s * 2.0f, top - s * 1.07f, lx + s * 2.0f, top - s * 1.0f, mix(roof, {0, 0, 0}, 0.2f));
  // Tools and a tent beside the pit.
  p.triangle(lx + s * 2.2f, top, lx + s * 3.0f, top, lx + s * 2.6f, top - s * 0.6f,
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
  // Painted after the posts, so it hides them above 0.35 s and leaves their lower parts showing as
  // an open base beneath the wall.
  p.rect(lx - s * 0.55f, g - s * 0.75f, lx + s * 0.55f, g - s * 0.35f, mix(wood, {1, 1, 1}, 0.25f));
  // A two-tier roof with upturned ends.
  p.triangle(lx - s * 0.95f, g - s * 0.7f, lx + s * 0.95f, g - s * 0.7f, lx, g - s * 1.25f, red);
  // The upper roof follows the lower one and covers its peak, from 1.05 s upwards, which makes the
  // two read as stacked tiers.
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

// Serves both the hall landmark and, at a smaller scale, the building beside the garden. The
// roof's colour is the one thing that sets them apart, so a change here shows in both.
void hall(const Scene& sc, float lx, float s, Rgb roof) {
  Picture& p = sc.p;
  const float g = sc.horizon + s * 0.05f;
  p.rect(lx - s * 1.4f, g - s * 0.6f, lx + s * 1.4f, g, {0.92f, 0.9f, 0.84f});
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

// The path flag chooses between a trail and a summit deck. The sunrise scene uses the deck form
// for its two far peaks.
void peak(const Scene& sc, float lx, float s, Rgb rock, bool path) {
  Picture& p = sc.p;
  p.triangle(lx - s * 2.2f, sc.horizon, lx + s * 2.2f, sc.horizon, lx, sc.horizon - s * 1.6f, rock);
  // The pale cap has to fit inside the mountain: at 1.3 s up, the slope is 2.2 * 0.3 / 1.6 = 0.41
  // s to a side, and the cap is 0.4 s wide there.
  p.triangle(lx - s * 0.4f, sc.horizon - s * 1.3f, lx + s * 0.4f, sc.horizon - s * 1.3f, lx,
             sc.horizon - s * 1.6f, mix(rock, {1, 1, 1}, 0.5f));
  // A viewing deck on the summit, or the trail winding up to it.
  if (path) {
    // Each leg starts where the last one ended, on the opposite side and closer in. The first goes
    // from -0.9 s to 0.75 s; the sixth ends at the centre, 1.3 s above the horizon, where the pale
    // cap begins.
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

// How much of a dinosaur's print covers the ground point (x, z), metres from the visitor:
// three trackways cross the rock floor, each a line of three-toed prints, left and right.
float trackCover(float x, float z) {
  // A trackway starts at (ox, oz) and runs along (dx, dz), which must be about unit length because
  // the projection below reads metres from it. The stride is in metres and size scales a print's
  // shape.
  struct Way {
    float ox, oz, dx, dz, stride, size;
  };
  static const Way ways[] = {{-2.0f, 0, 0.28f, 0.96f, 1.4f, 1.0f},
                             {3.5f, -6.0f, -0.55f, 0.83f, 1.1f, 0.8f},
                             {-9.0f, 4.0f, 0.96f, -0.28f, 0.8f, 0.55f}};
  float cover = 0;
  for (const Way& w : ways) {
    const float rx = x - w.ox, rz = z - w.oz;
    // Turns the point into the trackway's own axes, metres walked along it and metres to its
    // right.
    const float along = rx * w.dx + rz * w.dz, across = rx * w.dz - rz * w.dx;
    // Testing just the nearest print is enough, because a print reaches at most half a stride from
    // its centre. For example, 3.0 m along a 1.4 m stride gives 2.14, so print 2 is tested.
    const float k = std::round(along / w.stride);
    // Limits a trackway to 29 prints, numbers -14 to 14.
    if (std::fabs(k) > 14) continue;
    // Odd prints fall to the right and even ones to the left; the cast and bit test hold for
    // negative numbers too.
    const float side = (static_cast<int>(k) & 1) ? 0.22f : -0.22f;
    // From here on lengths are in units of the print's size, so one shape serves all three
    // animals.
    const float a = (along - k * w.stride) / w.size, b = (across - side * w.size) / w.size;
    // A cheap box test that ends most of the work early, as this runs for each ground pixel within
    // 40 m.
    if (a < -0.2f || a > 0.5f || std::fabs(b) > 0.35f) continue;
    // d is a signed distance to the outline, negative inside. It starts with the heel pad and is
    // then lowered wherever a toe is nearer.
    float d = std::hypot(a / 1.2f, b) - 0.11f;
    for (const float t : {-0.5f, 0.0f, 0.5f}) {
      const float len = t == 0 ? 0.42f : 0.34f;
      const float ex = std::cos(t) * len, ey = std::sin(t) * len;
      // The nearest point on the toe's centre line, from 0 at the heel to 1 at the tip; clamping
      // gives the toe rounded ends.
      const float s = std::clamp((a * ex + b * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
      // The toe tapers, from a half width of 0.066 at the heel to 0.033 at the tip.
      d = std::min(d, std::hypot(a - ex * s, b - ey * s) - 0.055f * (1.2f - s * 0.6f));
    }
    // Multiplying by size brings d back to metres, so the edge fades over 1/60 m whatever the
    // animal. Taking the maximum keeps crossing trackways from adding up beyond full cover.
    cover = std::max(cover, std::clamp(0.5f - d * 60 * w.size, 0.0f, 1.0f));
  }
  return cover;
}

// [SECTION] Interiors: a cave, a museum hall, a dig pit, worked out from their shape
//
// Every pixel is a ray from the eye (1.6 m above the floor): it meets the floor, a wall at the
// room's distance for its heading, or the ceiling (or the sky over an open pit). Things in the
// room (stalactites, lamps, the skeleton, the Buddha image) are then drawn where they stand,
// smaller with distance.

constexpr float kEye = 1.6f;

// Must agree with the branches in drawInterior. A name added here alone would get the pit's wall
// pattern together with the cave's kind of ceiling.
bool interiorScene(const std::string& s) {
  return s == "cave_interior" || s == "cave_shrine" || s == "museum_hall" || s == "dig_pit";
}

// Maps between the floor plan in metres, with the eye at the origin, and pixels. Angles are in
// radians, with heading 0 along +z and growing towards +x.
struct Room {
  int W, H;
  float focus;  // heading (radians) of what the room shows
  float column(float heading) const {
    // Subtracting the floor wraps a heading of any size: 0 gives half of W, and a quarter turn to
    // the right gives three quarters.
    float u = heading / (2 * kPi) + 0.5f;
    u -= std::floor(u);
    return u * W;
  }
  // Level sight falls on the middle row, so the catalogue's horizon setting has no effect on
  // interiors.
  float row(float lat) const { return (0.5f - lat / kPi) * H; }
  // Where a point at (x, z) on the floor plan and y above the eye shows.
  bool project(float x, float y, float z, float& px, float& py, float& dist) const {
    // dist is measured over the floor plan, without the height, to match the wall distances kept
    // per column.
    dist = std::hypot(x, z);
    // Straight above or below the eye a heading means little. On false only dist has been written,
    // so px and py must not be used; callers that ignore the result use points well beyond 0.2 m.
    if (dist < 0.2f) return false;
    px = column(std::atan2(x, z));
    py = row(std::atan2(y, dist));
    return true;
  }
  // Pixels per metre at a distance.
  float scale(float dist) const { return W / (2 * kPi) / std::max(0.2f, dist); }
  // Calls f with each copy of a thing at column x that reaches over the seam.
  template <class F>
  void wrapped(float x, float half, F&& f) const {
    // half must cover the widest part f draws, or that part is cut at the seam. With W = 4096, a
    // thing at column 10 reaching 50 pixels is drawn at 10 and again at 4106, where its left part
    // shows.
    f(x);
    if (x - half < 0) f(x + W);
    if (x + half > W) f(x - W);
  }
};

// Lamp light on a surface, soft at the top so that a lit path keeps its colour.
Rgb lit(Rgb c, float light, Rgb tint) {
  // Levels off towards 1.25 instead of growing with the light: 0.1 gives 0.21, 0.5 gives 0.63 and
  // 2 gives exactly 1. Spots near several lamps so keep their texture.
  const float l = 1.25f * light / (0.5f + light);
  return {std::min(1.0f, c.r * l * tint.r), std::min(1.0f, c.g * l * tint.g),
          std::min(1.0f, c.b * l * tint.b)};
}

// Works in three passes: the room's outline per column, the surfaces per pixel, then the things
// standing in it. The later passes look up the first one's distances and ceilings, so the outline
// has to be complete before them.
void drawInterior(Picture& p, const nlohmann::json& e, std::uint32_t seed) {
  const int W = p.width(), H = p.height();
  const std::string scene = e.value("scene", std::string());
  const bool cave = scene == "cave_interior" || scene == "cave_shrine";
  const bool museum = scene == "museum_hall", pit = scene == "dig_pit";
  const Room room{W, H, e.value("landmarkHeading", 0.0f) * kPi / 180};
  const Rgb wall = rgbOf(e.value("wall", nlohmann::json()), cave     ? Rgb{0.5f, 0.43f, 0.36f}
                                                            : museum ? Rgb{0.9f, 0.88f, 0.82f}
                                                                     : Rgb{0.7f, 0.52f, 0.36f});
  const Rgb floorC = rgbOf(e.value("floor", nlohmann::json()), cave     ? Rgb{0.42f, 0.37f, 0.32f}
                                                               : museum ? Rgb{0.6f, 0.52f, 0.45f}
                                                                        : Rgb{0.78f, 0.64f, 0.46f});
  const Rgb sky = rgbOf(e.value("sky", nlohmann::json()), {0.6f, 0.78f, 0.95f});
  const Rgb mark = rgbOf(e.value("landmarkColor", nlohmann::json()), {0.95f, 0.9f, 0.8f});
  const std::string landmark = e.value("landmark", std::string());
  // (fx, fz) points at the focus and (fz, -fx) to its right. Positions given as along and across
  // are turned into x and z with these two, and the same products turn them back.
  const float fx = std::sin(room.focus), fz = std::cos(room.focus);
  const float entrance = room.focus + kPi;
  // Lamps along the path (caves), from behind the visitor into the hall.
  std::vector<std::array<float, 3>> lamps;
  if (cave)
    for (int k = -4; k <= 6; ++k) {
      // Eleven lamps from 10.5 m behind the visitor to 19.5 m ahead, alternating 1.3 m to either
      // side of the line. Their height of -1.1 is relative to the eye, half a metre above the
      // floor.
      const float along = k * 3.0f + 1.5f, across = (k % 2 ? 1.3f : -1.3f);
      lamps.push_back({fx * along + fz * across, -1.1f, fz * along - fx * across});
    }
  // One coarse grid shapes the cave and two finer ones texture its surfaces. Each gets its own
  // seed so that the patterns do not line up.
  const WrapNoise shape(24, 4, seed ^ 0x9e3779b9u), rough(256, 96, seed ^ 0x7f4a7c15u),
      fine(1024, 384, seed ^ 0x2545f491u);
  // Per column: the heading, the wall's distance and the ceiling's height above the eye.
  std::vector<float> dist(W), ceil(W), heading(W);
  for (int x = 0; x < W; ++x) {
    const float h = (x + 0.5f) / W * 2 * kPi - kPi;
    heading[x] = h;
    // remainder gives the shortest signed turn, within half a turn, so the bumps below are whole
    // even across the seam: 3.1 against -3.1 is about -0.08, not 6.2.
    float da = std::remainder(h - room.focus, 2 * kPi), de = std::remainder(h - entrance, 2 * kPi);
    const float u = (x + 0.5f) / W;
    if (cave) {
      const float n = shape.at(u, 0.5f);
      // The wall lies 6.4 to 10.4 m away, with up to 14 m more towards the focus, which opens the
      // cave into a deep hall there.
      dist[x] = 8.0f * (0.8f + 0.5f * n) + 14.0f * std::exp(-da * da / 0.25f);
      ceil[x] = 3.0f + 4.0f * shape.at(u, 0.2f);
      // The way out: a low tunnel behind the visitor.
      const float t = std::exp(-de * de / 0.02f);
      // Blends towards fixed tunnel values instead of adding to the hall, so the opening has a
      // known size: t is 1 straight behind, 0.61 at 0.1 rad and about 0.01 at 0.3 rad. Must come
      // after the hall's own shape.
      dist[x] = dist[x] * (1 - t) + 15.0f * t;
      ceil[x] = ceil[x] * (1 - t) + 1.4f * t;
    } else {
      const float a = museum ? 8.0f : 3.5f, b = museum ? 14.0f : 4.5f;
      // Distance to a rectangular room's wall from its middle: the ray meets a side wall at a /
      // |sin| and an end wall at b / |cos|, and the nearer one counts. The lower bound prevents a
      // division by zero; straight ahead in the museum the side gives 80000 m and the end wall's
      // 14 m wins.
      dist[x] = std::min(a / std::max(1e-4f, std::fabs(std::sin(da))),
                         b / std::max(1e-4f, std::fabs(std::cos(da))));
      // Heights are above the eye, so the pit's rim at 0.5 m makes its walls 2.1 m deep.
      ceil[x] = museum ? 5.0f : 0.5f;
    }
  }
  auto light = [&](float x, float y, float z) {
    if (!cave) return 1.0f;
    // A little light everywhere keeps far corners from going black.
    float l = 0.1f;
    for (const auto& q : lamps) {
      const float d2 = (x - q[0]) * (x - q[0]) + (y - q[1]) * (y - q[1]) + (z - q[2]) * (z - q[2]);
      // A lamp's share falls to half at 2 m. The sum runs over all lamps for each lit cave pixel,
      // so their number weighs directly on drawing time.
      l += 0.9f / (1 + d2 / 4.0f);
    }
    return l;
  };
  const Rgb warm = cave ? Rgb{1.0f, 0.85f, 0.62f} : Rgb{1, 1, 1};
  for (int y = 0; y < H; ++y) {
    // Sampling at the pixel's middle keeps lat short of straight up and down, where the tangent
    // has no finite value.
    const float lat = (0.5f - (y + 0.5f) / H) * kPi, tl = std::tan(lat), v = (y + 0.5f) / H;
    for (int x = 0; x < W; ++x) {
      const float t = dist[x], sx = std::sin(heading[x]), cz = std::cos(heading[x]);
      const float u = (x + 0.5f) / W;
      Rgb c;
      // The ray passes over the top of the wall. In the museum, straight ahead, that is above
      // atan(5 / 14), about 20 degrees.
      if (lat > std::atan2(ceil[x], t)) {
        if (pit) {
          // The shelter's roof over the pit, else the sky.
          const float d = 2.8f / std::max(1e-3f, tl), px = d * sx, pz = d * cz;
          // The sheet roof is 2.8 m above the eye and covers 14 by 16 m; rays that meet its plane
          // farther out see the sky.
          if (std::fabs(px) < 7 && std::fabs(pz) < 8) {
            // Corrugated sheets, their ridges fading with distance before they would shimmer.
            const float ridge = 0.5f + 0.5f * std::sin(px * 6) * std::exp(-d / 3);
            c = mix({0.5f, 0.55f, 0.58f}, {0.68f, 0.72f, 0.75f}, ridge);
          } else {
            c = mix(sky, mix(sky, {0.1f, 0.2f, 0.5f}, 0.4f), std::clamp(lat / 1.2f, 0.0f, 1.0f));
          }
        } else if (museum) {
          const float d = ceil[x] / std::max(1e-3f, tl), px = d * sx, pz = d * cz;
          // The fractions within 3 m squares place one light panel in each, 0.9 by 2.1 m.
          const float a = px / 3 - std::floor(px / 3), b = pz / 3 - std::floor(pz / 3);
          c = a > 0.35f && a < 0.65f && b > 0.15f && b < 0.85f ? Rgb{1, 0.98f, 0.92f}
                                                               : Rgb{0.72f, 0.72f, 0.74f};
        } else {
          const float d = ceil[x] / std::max(1e-3f, tl);
          const float n = rough.at(u, v) * 0.6f + fine.at(u, v) * 0.4f;
          c = lit(mix(wall, {0.15f, 0.12f, 0.1f}, 0.15f + 0.3f * n), light(d * sx, ceil[x], d * cz),
                  warm);
        }
      } else if (lat >= -std::atan2(kEye, t)) {
        // h is the height above the eye at which the ray meets the wall, from -1.6 at the floor up
        // to the ceiling's height.
        const float h = t * tl, px = t * sx, pz = t * cz;
        const float n = rough.at(u, v) * 0.6f + fine.at(u, v) * 0.4f;
        if (cave) {
          // A fixed v makes the value constant down a column, which gives vertical streaks like
          // flowstone.
          const float streak = fine.at(u * 0.25f, 0.1f);
          c = lit(mix(wall, {0.9f, 0.85f, 0.75f}, 0.25f * streak), light(px, h, pz), warm);
          c = mix(c, {0, 0, 0}, 0.35f * (n - 0.3f));
          // Daylight at the end of the tunnel.
          const float de = std::remainder(heading[x] - entrance, 2 * kPi);
          // The opening is 1.1 m to either side and ends 0.2 m above the eye. It replaces the lit
          // colour rather than blending with it, so the outside stays bright however dim the lamps
          // are there.
          if (std::fabs(de) < std::atan2(1.1f, t) && h < 0.2f)
            c = h > -0.6f ? mix(sky, {1, 1, 1}, 0.3f) : Rgb{0.45f, 0.65f, 0.35f};
        } else if (museum) {
          // The lowest 15 cm are a dark skirting.
          c = h < -kEye + 0.15f ? Rgb{0.35f, 0.3f, 0.28f} : shade(wall, -0.05f * n);
          // Exhibition boards along the walls.
          const float da = std::remainder(heading[x] - room.focus, 2 * kPi) * 180 / kPi;
          // Boards are 20 degrees wide and repeat every 45: at 80 degrees from the focus, 95
          // modulo 45 is 5, which is on a board. The 40-degree limit below keeps the wall behind
          // the main exhibit bare, and the outer 1.5 degrees at each side form the frame.
          const float board = std::fmod(std::fabs(da) + 15, 45.0f);
          if (std::fabs(da) > 40 && board < 20 && h > -0.7f && h < 0.7f)
            c = std::fabs(h) > 0.62f || board < 1.5f || board > 18.5f
                    ? Rgb{0.25f, 0.25f, 0.28f}
                    : mix(mark, {0.3f, 0.35f, 0.45f}, 0.6f + 0.2f * (h > 0.3f));
        } else {
          // The pit's wall: the rock's layers, one band every 35 cm.
          const int band = static_cast<int>(std::floor((h + 10) / 0.35f));
          c = shade(band % 2 ? wall : mix(wall, {0.85f, 0.5f, 0.35f}, 0.4f), 0.15f * (n - 0.5f));
        }
      } else {
        // Where the ray meets the floor: looking down at 45 degrees that is 1.6 m away. The lower
        // bound keeps d finite for rays close to level.
        const float d = kEye / std::max(1e-3f, -tl), px = d * sx, pz = d * cz;
        const float along = px * fx + pz * fz, across = px * fz - pz * fx;
        const float n = rough.at(u, v) * 0.5f + fine.at(u, v) * 0.5f;
        if (cave) {
          // The path's winding line. The stalagmite loop below repeats this formula to keep the
          // path free, so the two must change together.
          const float wiggle = 0.8f * std::sin(along * 0.35f);
          const bool path = std::fabs(across - wiggle) < 0.55f && along > -14;
          c = path ? Rgb{0.62f, 0.54f, 0.42f} : shade(floorC, 0.2f * (n - 0.5f));
          c = lit(c, light(px, -kEye, pz), warm);
        } else if (museum) {
          const bool dark =
              (static_cast<int>(std::floor(px)) + static_cast<int>(std::floor(pz))) & 1;
          c = shade(floorC, dark ? -0.08f : 0.05f);
          // A soft sheen on the floor centred 6 m towards the focus, in front of the exhibit.
          c = mix(c, {1, 1, 1},
                  0.12f * std::exp(-(along - 6) * (along - 6) / 8 - across * across / 8));
        } else {
          c = shade(floorC, 0.16f * (n - 0.5f));
          // The half metre moves the grid lines so that they pass beside the visitor and not
          // through the point underfoot. Lines are 2.5 cm wide in a 1 m grid.
          const float gx = px + 0.5f - std::floor(px + 0.5f),
                      gz = pz + 0.5f - std::floor(pz + 0.5f);
          if (gx < 0.025f || gz < 0.025f) c = {0.95f, 0.95f, 0.92f};
        }
      }
      p.put(x, y, c);
    }
  }

  // Things in the room, farthest first.
  struct Thing {
    // The sort key, in metres over the floor plan.
    float dist;
    // Runs after the whole list has been built and sorted. Values that change per loop turn must
    // be captured by copy; the picture, room and colours are captured by reference and last until
    // drawInterior returns.
    std::function<void()> draw;
  };
  std::vector<Thing> things;
  auto wallAt = [&](float h) {
    // The clamp catches a column that rounds up to W at the seam.
    return dist[std::clamp(static_cast<int>(room.column(h)), 0, W - 1)];
  };
  auto ceilAt = [&](float h) {
    return ceil[std::clamp(static_cast<int>(room.column(h)), 0, W - 1)];
  };
  if (cave) {
    for (int k = 0; k < 260; ++k) {
      const float h = hash01(k, 1, seed) * 2 * kPi - kPi;
      // Between 25% and 95% of the way to the wall, so a stone stands inside the room and at least
      // 1.6 m from the eye.
      const float d = wallAt(h) * (0.25f + 0.7f * hash01(k, 2, seed));
      const float x = std::sin(h) * d, z = std::cos(h) * d;
      const bool down = k % 3 != 0;  // two hang for every one that stands
      const float along = x * fx + z * fz, across = x * fz - z * fx;
      // Standing stones stay 1.6 m clear of the path's middle, whose own half width is 0.55 m.
      // Hanging ones may be above it.
      if (!down && std::fabs(across - 0.8f * std::sin(along * 0.35f)) < 1.6f) continue;
      // The product of two values favours small results, so most stones are short and a few
      // approach 2.5 m.
      const float len = 0.3f + 2.2f * hash01(k, 3, seed) * hash01(k, 4, seed);
      const float width = 0.15f + 0.35f * hash01(k, 5, seed);
      // Lit by the lamps at its tip, once for the whole stone.
      const float l = light(x, down ? ceilAt(h) - len : -kEye + len, z);
      const Rgb col = lit(mix(wall, {0.9f, 0.86f, 0.76f}, 0.3f * hash01(k, 6, seed)), l, warm);
      const float top = down ? ceilAt(h) : -kEye + len, bottom = down ? ceilAt(h) - len : -kEye;
      things.push_back({d, [&, x, z, top, bottom, width, col, down] {
                          float px, py0, py1, dd;
                          if (!room.project(x, top, z, px, py0, dd)) return;
                          // Both ends share one spot on the floor plan, so once the first
                          // projection has succeeded this one does too, with the same column and
                          // distance.
                          room.project(x, bottom, z, px, py1, dd);
                          const float half = width * room.scale(dd) / 2;
                          room.wrapped(px, half, [&](float cx) {
                            if (down)
                              drawStalactite(p, cx, py0, py1 - py0, half * 2, col);
                            else
                              drawStalagmite(p, cx, py1, py1 - py0, half * 2, col);
                          });
                        }});
    }
    for (const auto& q : lamps) {
      const float d = std::hypot(q[0], q[2]);
      things.push_back({d, [&, q] {
                          float px, py, dd;
                          if (!room.project(q[0], q[1], q[2], px, py, dd)) return;
                          float bx, by, db;
                          // The post's foot, directly below the lamp on the floor; it has the same
                          // column as the lamp, and only its row is used.
                          room.project(q[0], -kEye, q[2], bx, by, db);
                          const float s = room.scale(dd);
                          room.wrapped(px, s, [&](float cx) {
                            // At least two pixels wide, so that far posts do not vanish.
                            p.rect(cx - std::max(1.0f, s * 0.03f), py,
                                   cx + std::max(1.0f, s * 0.03f), by, {0.15f, 0.13f, 0.12f});
                            drawLamp(p, cx, py, s * 0.9f, {1, 0.82f, 0.5f});
                          });
                        }});
    }
  }
  // What the room is there for, where it looks.
  const float focusDist = museum ? 8.0f : pit ? 2.6f : landmark == "buddha" ? 5.0f : 6.5f;
  // The 0.1 m taken off affects only the sorting: it puts the exhibit in front of things at the
  // same distance. Its place in the picture still comes from focusDist. A landmark name not
  // handled here draws nothing.
  things.push_back(
      {focusDist - 0.1f, [&] {
         float px, py, dd;
         room.project(fx * focusDist, -kEye, fz * focusDist, px, py, dd);
         const float s = room.scale(dd);
         room.wrapped(px, s * 4, [&](float cx) {
           if (landmark == "skeleton") {
             p.rect(cx - s * 3.5f, py - s * 0.3f, cx + s * 3.5f, py + s * 0.05f,
                    {0.45f, 0.4f, 0.36f});
             glow(p, cx, py - s * 2.5f, s * 5, {1, 0.97f, 0.85f}, 0.3f);
             drawSkeleton(p, cx, py - s * 0.3f, s * 2.3f, mark);
           } else if (landmark == "buddha") {
             p.rect(cx - s * 1.6f, py - s * 0.9f, cx + s * 1.6f, py, {0.55f, 0.18f, 0.14f});
             p.rect(cx - s * 1.7f, py - s * 0.95f, cx + s * 1.7f, py - s * 0.85f,
                    {0.9f, 0.75f, 0.3f});
             drawBuddha(p, cx, py - s * 0.9f, s * 2.4f, mark);
             for (int k = -4; k <= 4; ++k)
               drawLamp(p, cx + k * s * 0.35f, py - s * 1.0f, s * 0.35f, {1, 0.8f, 0.4f});
           } else if (landmark == "crescent") {
             glow(p, cx, py - s * 2.2f, s * 4, {1, 0.9f, 0.7f}, 0.4f);
             drawStalagmite(p, cx, py, s * 1.0f, s * 2.2f, shade(mark, -0.25f));
             drawCrescent(p, cx, py - s * 2.1f, s * 1.25f, mark);
           }
         });
       }});
  if (pit)
    // The bones lying in the pit's floor, seen from above.
    things.push_back({focusDist, [&] {
                        // Turns a spot given along and across the focus into its pixel and the
                        // scale there, so bones nearer the visitor come out larger.
                        auto at = [&](float along, float across, float& px, float& py, float& s) {
                          float dd;
                          room.project(fx * along + fz * across, -kEye, fz * along - fx * across,
                                       px, py, dd);
                          s = room.scale(dd);
                        };
                        float ax, ay, as, bx, by, bs;
                        at(1.6f, -0.9f, ax, ay, as);
                        at(3.0f, 0.4f, bx, by, bs);
                        // Ends more than half the picture apart lie on either side of the seam,
                        // and joining them would draw a bar across the whole view, so the bone is
                        // left out.
                        if (std::fabs(ax - bx) < W / 2)
                          capsule(p, ax, ay, bx, by, as * 0.22f, mark);
                        for (int k = 0; k < 9; ++k) {
                          at(2.2f + 0.25f * k, 0.9f + 0.1f * std::sin(k * 0.8f), ax, ay, as);
                          ellipse(p, ax, ay, as * 0.12f, as * 0.08f, mark);
                        }
                        for (int k = 0; k < 6; ++k) {
                          at(1.2f + 0.3f * k, -0.2f, ax, ay, as);
                          at(1.4f + 0.3f * k, 0.4f, bx, by, bs);
                          if (std::fabs(ax - bx) < W / 2)
                            capsule(p, ax, ay, bx, by, as * 0.06f, shade(mark, -0.08f));
                        }
                      }});
  if (museum)
    // Glass cases of smaller finds on both sides, and visitors.
    for (int side = -1; side <= 1; side += 2)
      for (int k = 0; k < 3; ++k) {
        // Cases at 2, 5.5 and 9 m along the hall and 5.5 m to either side, inside walls that are 8
        // m and 14 m away.
        const float along = 2.0f + 3.5f * k, across = side * 5.5f;
        const float x = fx * along + fz * across, z = fz * along - fx * across;
        things.push_back({std::hypot(x, z), [&, x, z] {
                            float px, py, dd, tx, ty;
                            room.project(x, -kEye, z, px, py, dd);
                            room.project(x, -kEye + 1.0f, z, tx, ty, dd);
                            const float s = room.scale(dd);
                            room.wrapped(px, s, [&](float cx) {
                              p.rect(cx - s * 0.8f, ty, cx + s * 0.8f, py, {0.35f, 0.28f, 0.22f});
                              // Mostly transparent, so the wall shows through the glass; the find
                              // is drawn after it and stays clear.
                              p.rect(cx - s * 0.8f, ty - s * 0.7f, cx + s * 0.8f, ty,
                                     {0.75f, 0.88f, 0.95f}, 0.4f);
                              ellipse(p, cx, ty - s * 0.2f, s * 0.3f, s * 0.15f, mark);
                            });
                          }});
      }
  // Far things go first so that near ones cover them. The sort does not promise an order for equal
  // distances, so things that may overlap should differ, as the exhibit's 0.1 m ensures.
  std::sort(things.begin(), things.end(),
            [](const Thing& a, const Thing& b) { return a.dist > b.dist; });
  for (const auto& t : things) t.draw();
}

}  // namespace

// The name serves only as the seed, so two entries with equal settings still differ in clouds and
// trees. The font set goes unused, which matters because the worker threads share one. The entry
// has to be a JSON object, since value throws on other types.
void drawPanorama(Picture& p, const std::string& name, const nlohmann::json& e,
                  render::FontSet& /*fonts*/) {
  const int W = p.width(), H = p.height();
  const std::uint32_t seed = hashOf(name);
  const Rgb sky = rgbOf(e.value("sky", nlohmann::json()), {0.55f, 0.75f, 0.95f});
  const Rgb ground = rgbOf(e.value("ground", nlohmann::json()), {0.3f, 0.5f, 0.3f});
  const Rgb mark = rgbOf(e.value("landmarkColor", nlohmann::json()), {0.9f, 0.9f, 0.9f});
  // The limits leave rows for both sky and ground, which also keeps the divisions by horizon and
  // by H - horizon below from reaching zero.
  const float horizon = H * std::clamp(e.value("horizon", 0.5f), 0.2f, 0.8f);
  const std::string landmark = e.value("landmark", "stupa");
  // At least one tier, since waterfall divides by this.
  const int tiers = std::clamp(e.value("tiers", 4), 1, 12);
  if (interiorScene(e.value("scene", std::string()))) {
    drawInterior(p, e, seed);
    return;
  }
  const Scene sc{p, static_cast<float>(W), static_cast<float>(H), horizon, seed};
  const bool indoors = landmark == "cave" || landmark == "lamp";
  const bool river = landmark == "shrine" || landmark == "pool" || landmark == "waterfall";
  // The sunrise sun stands in the middle column, just above the horizon; otherwise it is high up
  // and 120 degrees to the right.
  const float sunHeading = landmark == "sunrise" ? 0.0f : 120.0f;
  const float sunY = landmark == "sunrise" ? horizon - H * 0.06f : H * 0.2f;
  const bool tracks = landmark == "footprints";
  // A sea of mist fills the valleys up to this share of the ridges' height.
  const float mist = std::clamp(e.value("mist", 0.0f), 0.0f, 1.0f);
  const Rgb mistColour = landmark == "sunrise" ? Rgb{1.0f, 0.9f, 0.82f} : Rgb{0.95f, 0.96f, 0.98f};

  // Sky, clouds, three ridges, ground: pixel by pixel, with the ridges' heights per column.
  const Rgb zenith = mix(sky, {0.08f, 0.16f, 0.42f}, 0.45f);
  const Rgb haze = landmark == "sunrise" ? Rgb{1.0f, 0.78f, 0.55f} : mix(sky, {1, 1, 1}, 0.5f);
  const Rgb forest = mix(ground, {0.1f, 0.3f, 0.12f}, 0.45f);
  // From the farthest ridge to the nearest, with less haze the nearer it is.
  const Rgb layers[3] = {mix(haze, {0.45f, 0.55f, 0.7f}, 0.45f),
                         mix(mix(ground, {0.35f, 0.45f, 0.6f}, 0.55f), haze, 0.25f),
                         mix(forest, {0, 0, 0}, 0.1f)};
  std::vector<float> ridge[3];
  for (int k = 0; k < 3; ++k) {
    ridge[k].resize(W);
    // Nearer ridges sit lower and vary less: their bases are 0.11, 0.07 and 0.03 H above the
    // horizon.
    const float base = horizon - H * (0.11f - 0.04f * k), amp = H * (0.05f - 0.012f * k);
    for (int x = 0; x < W; ++x) {
      const float a = static_cast<float>(x) / W * 2 * kPi;
      // Different bits of the seed shift each ridge, so the three outlines do not run parallel.
      const float ph = static_cast<float>((seed >> (4 * k)) % 17);
      // The sine weights add up to 1, so with the 0.6 the sum stays between -0.4 and 1.6. Even at
      // its lowest the near ridge is about 0.02 H above the horizon, and no gap opens between it
      // and the ground.
      ridge[k][x] = base - amp * (std::sin(2 * a + ph) * 0.5f + std::sin(5 * a + ph * 0.7f) * 0.3f +
                                  std::sin(11 * a + ph * 1.3f) * 0.15f +
                                  std::sin(23 * a + ph) * 0.05f + 0.6f);
    }
  }
  const WrapNoise clouds(14, 12, seed ^ 0x5bd1e995u), puffs(40, 30, seed ^ 0x68e31da4u),
      grain(512, 128, seed ^ 0x27d4eb2fu), patches(24, 12, seed ^ 0x1b873593u);
  const float sunX = sc.column(sunHeading);
  for (int y = 0; y < H; ++y) {
    const float v = static_cast<float>(y) / H;
    for (int x = 0; x < W; ++x) {
      const float u = static_cast<float>(x) / W;
      Rgb c;
      // Tested from near to far: the first surface that reaches this row hides those behind it, so
      // the order of the branches is what layers the view.
      if (y >= horizon) {
        const float t = (y - horizon) / (H - horizon);
        const float n = grain.at(u, v) * 0.5f + patches.at(u, v) * 0.5f;
        c = mix(mix(ground, {0.6f, 0.68f, 0.35f}, 0.35f * n), {0, 0, 0}, 0.3f * t + 0.1f * (1 - n));
        if (tracks) {
          // The rock floor around the visitor, its ripples and the prints pressed into it.
          const float below = std::max(1e-3f, (y + 0.5f - horizon) / H * kPi);
          // Distance on flat ground seen from 1.6 m up: 45 degrees below the horizon is 1.6 m
          // away. Heading 0 is in the middle column, as in the landmark placement.
          const float d = 1.6f / std::tan(below), h = u * 2 * kPi - kPi;
          const float gx = d * std::sin(h), gz = d * std::cos(h);
          // 40 m is only about 2.3 degrees below the horizon; the strip above that keeps the plain
          // ground colour.
          if (d < 40) {
            const float ripple = 0.5f + 0.5f * std::sin(gx * 5 + std::sin(gz * 0.7f) * 2);
            c = shade(mix(ground, {0.85f, 0.75f, 0.58f}, 0.5f),
                      0.12f * (n - 0.5f) + 0.05f * (ripple - 0.5f) - 0.15f * t);
            c = mix(c, mark, 0.85f * trackCover(gx, gz));
          }
        }
      } else if (y >= ridge[2][x]) {
        // The near ridge is forest: a mottled canopy.
        c = mix(layers[2], mix(forest, {0.4f, 0.6f, 0.3f}, 0.35f), grain.at(u, v));
      } else if (y >= ridge[1][x]) {
        c = layers[1];
      } else if (y >= ridge[0][x]) {
        c = layers[0];
      } else {
        const float t = std::pow(std::clamp(y / horizon, 0.0f, 1.0f), 0.8f);
        c = mix(zenith, haze, t);
        // The sun's glow, by the nearest distance across the seam.
        float dx = std::fabs(x - sunX);
        // With W = 4096 and the sun at 4000, column 10 is 106 columns away and not 3990, so the
        // glow carries on over the seam.
        dx = std::min(dx, W - dx);
        const float glow = std::exp(-(dx * dx + (y - sunY) * (y - sunY)) / (H * H * 0.004f));
        c = mix(c, {1, 0.95f, 0.8f}, 0.6f * glow);
        if (!indoors) {
          const float n = clouds.at(u, v) * 0.7f + puffs.at(u, v) * 0.3f;
          // Noise below 0.55 leaves clear sky. The second ramp has falling edges and thins the
          // clouds out towards the horizon.
          const float cover = smooth(0.55f, 0.72f, n) * smooth(horizon * 0.95f, horizon * 0.35f, y);
          c = mix(c, mix({1, 1, 1}, {0.75f, 0.78f, 0.85f}, smooth(0.6f, 0.9f, n)), 0.85f * cover);
        }
      }
      if (mist > 0 && y < horizon) {
        // One height per column, because v is fixed: full mist rises between about 0.10 and 0.16 H
        // above the horizon, high enough to cover the near ridge.
        const float top = horizon - H * 0.13f * mist * (0.8f + 0.4f * puffs.at(u, 0.3f));
        const float n = puffs.at(u * 3, v) * 0.5f + 0.5f;
        c = mix(c, mix(mistColour, {0.75f, 0.78f, 0.85f}, 0.3f * (1 - n)),
                0.95f * smooth(top, top + H * 0.015f, static_cast<float>(y)));
      }
      p.put(x, y, c);
    }
  }
  // After the pixel pass, so that the disc lies over clouds, mist and ridges.
  p.circle(sunX, sunY, H * 0.035f, {1, 0.97f, 0.85f});

  const float lx = sc.column(e.value("landmarkHeading", 0.0f));
  // The unit for all landmark sizes and offsets, tied to the picture's height so that proportions
  // hold at any resolution.
  const float s = H * 0.2f;
  // Water in front: a river band across the view, or the pool below the falls.
  const Rgb water = mix(sky, {0.15f, 0.4f, 0.55f}, 0.5f);
  if (river) {
    const float top = horizon + H * 0.07f, bottom = horizon + H * 0.13f;
    p.rect(0, top, static_cast<float>(W), bottom, water);
    for (int k = 0; k < W / 40; ++k) {
      const float x = hash01(k, 7, seed) * W, y = top + hash01(k, 8, seed) * (bottom - top);
      capsule(p, x, y, x + H * 0.03f, y, H * 0.003f, mix(water, {1, 1, 1}, 0.5f), 0.6f);
    }
  }
  // Trees along the foot of the ridges, kept clear of the landmark.
  const Rgb leaf = mix(ground, {0.15f, 0.45f, 0.18f}, 0.6f);
  for (int k = 0; k < 90; ++k) {
    const float x = hash01(k, 1, seed) * W;
    float d = std::fabs(x - lx);
    // Shortest way round, so that trees just across the seam from the landmark are kept away too.
    d = std::min(d, W - d);
    if (d < s * 2.6f) continue;
    const float depth = hash01(k, 2, seed);
    // One value sets both place and size: a tree lower on the ground is also taller, from 0.03 up
    // to 0.08 H, which gives the impression of depth.
    const float y = horizon + H * (0.005f + 0.06f * depth);
    if (river && y > horizon + H * 0.065f) continue;
    drawTree(p, x, y, H * (0.03f + 0.05f * depth), mix(leaf, {0, 0, 0}, 0.15f * hash01(k, 3, seed)),
             hash01(k, 4, seed) < 0.35f);
  }

  if (landmark == "waterfall") {
    waterfall(sc, lx, s, mark, tiers);
  } else if (landmark == "pool") {
    // A small two-tier fall at the back; the pool and its reflection are laid over the ground in
    // front of it.
    waterfall(sc, lx, s * 0.6f, mix(mark, {1, 1, 1}, 0.5f), 2);
    ellipse(p, lx, horizon + s * 0.8f, s * 2.2f, s * 0.5f, mark);
    ellipse(p, lx - s * 0.4f, horizon + s * 0.7f, s * 0.9f, s * 0.12f, mix(mark, {1, 1, 1}, 0.35f),
            0.6f);
  } else if (landmark == "cave" || landmark == "lamp") {
    cave(sc, lx, s);
    if (landmark == "lamp")
      for (int k = -3; k <= 3; ++k) {
        // A faint halo first, then the small flame on top of it.
        ellipse(p, lx + k * s * 0.18f, horizon + s * 0.3f, s * 0.12f, s * 0.12f, mark, 0.35f);
        ellipse(p, lx + k * s * 0.18f, horizon + s * 0.3f, s * 0.035f, s * 0.05f, mark);
      }
  } else if (landmark == "stupa") {
    stupa(sc, lx, s, mark);
  } else if (landmark == "steps") {
    // A smaller stupa at the head of ten steps that widen towards the viewer, from 0.5 s to 0.95 s
    // on either side, down to 0.7 s below the horizon. The balustrades end at that same height.
    stupa(sc, lx, s * 0.6f, mark);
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
    // The prints are in the ground itself; a sign and a shade roof stand at the heading.
    p.rect(lx - s * 0.02f, horizon - s * 0.5f, lx + s * 0.02f, horizon + s * 0.1f,
           {0.4f, 0.3f, 0.2f});
    p.rect(lx - s * 0.3f, horizon - s * 0.6f, lx + s * 0.3f, horizon - s * 0.35f,
           {0.2f, 0.4f, 0.3f});
  } else if (landmark == "hall") {
    hall(sc, lx, s, mark);
  } else if (landmark == "garden") {
    // The hall stands aside so that the flower bed, 2 s to either side of the heading, stays in
    // the open.
    hall(sc, lx + s * 2.5f, s * 0.6f, {0.75f, 0.45f, 0.3f});
    for (int k = 0; k < 40; ++k) {
      const float x = lx - s * 2 + hash01(k, 5, seed) * s * 4,
                  y = horizon + s * (0.2f + hash01(k, 6, seed) * 0.7f);
      ellipse(p, x, y, s * 0.09f, s * 0.07f, {0.25f, 0.5f, 0.25f});
      // Every third flower is yellow and the rest take the landmark's colour.
      ellipse(p, x, y - s * 0.03f, s * 0.035f, s * 0.035f, k % 3 ? mark : Rgb{1, 0.9f, 0.3f});
    }
  } else if (landmark == "viewpoint") {
    // The summit's deck: its rail along the edge, the posts, and the height sign.
    const Rgb wood{0.45f, 0.32f, 0.2f};
    for (int k = 0; k < 2; ++k)
      capsule(p, lx - s * 3, horizon + s * (0.3f + 0.25f * k), lx + s * 3,
              horizon + s * (0.3f + 0.25f * k), s * 0.05f, wood);
    // Thirteen posts half an s apart span exactly the length of the rails, 3 s to either side.
    for (int k = -6; k <= 6; ++k)
      p.rect(lx + k * s * 0.5f - s * 0.03f, horizon + s * 0.27f, lx + k * s * 0.5f + s * 0.03f,
             horizon + s * 1.1f, mix(wood, {0, 0, 0}, 0.15f));
    p.rect(lx + s * 3.5f, horizon - s * 0.3f, lx + s * 3.55f, horizon + s * 1.0f,
           {0.9f, 0.9f, 0.9f});
    p.rect(lx + s * 3.2f, horizon - s * 0.45f, lx + s * 3.9f, horizon - s * 0.15f,
           {0.15f, 0.4f, 0.25f});
  } else if (landmark == "shrine") {
    shrine(sc, lx, s, mark);
  } else if (landmark == "sunrise") {
    // The sun rises over the mist straight ahead, between two far peaks.
    for (const float side : {-1.0f, 1.0f})
      peak(sc, lx + side * W * 0.2f, s * 0.3f, mix(mark, {0.3f, 0.25f, 0.3f}, 0.7f), false);
  } else {
    // Any landmark name not handled above ends here as a mountain; "trail" adds the winding path
    // to it.
    peak(sc, lx, s, mark, landmark == "trail");
  }
}

}  // namespace tg::assets
