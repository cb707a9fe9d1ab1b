/*
 * Draws two families of pictures from a JSON entry: the layers of a cartoon guide and the hand,
 * phone or headset images that explain a gesture. For the guide, the entry's part selects a
 * function that lays flat shapes back to front through Canvas, which maps 512 by 768 design units
 * to the real picture size. The gestures skip Canvas and measure in a unit u taken from the
 * picture's size. Both end in ellipse, capsule and the Picture methods, which blend over what is
 * already there, so the order of the calls decides what covers what.
 */
#include "character.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tg::assets {

namespace {

// The canvas the parts are drawn for; other sizes scale.
constexpr float kW = 512, kH = 768;

const Rgb kSkin{0.93f, 0.76f, 0.6f};
const Rgb kSkinShade{0.82f, 0.63f, 0.48f};
const Rgb kShirt{0.2f, 0.52f, 0.46f};
const Rgb kShirtShade{0.15f, 0.42f, 0.37f};
const Rgb kTrousers{0.55f, 0.48f, 0.36f};
const Rgb kShoes{0.25f, 0.2f, 0.17f};
const Rgb kHair{0.18f, 0.12f, 0.09f};
const Rgb kHat{0.78f, 0.68f, 0.46f};
const Rgb kHatBand{0.45f, 0.3f, 0.2f};
const Rgb kInkDark{0.12f, 0.1f, 0.1f};
const Rgb kLips{0.55f, 0.2f, 0.2f};
const Rgb kMouthInside{0.35f, 0.08f, 0.1f};
const Rgb kTongue{0.85f, 0.42f, 0.45f};
const Rgb kWhite{1, 1, 1};

// Holds a reference, so it must not outlive the picture. A 256 by 384 picture gives sx = sy = 0.5,
// and the face ellipse at (256, 215) with radii 98 and 112 lands at (128, 107.5) with radii 49 and
// 56.
struct Canvas {
  Picture& p;
  float sx, sy;
  void ellipse(float cx, float cy, float rx, float ry, Rgb c, float a = 1) const {
    // The assets:: prefix is needed: inside the struct a plain ellipse would find this member, not
    // the free function.
    assets::ellipse(p, cx * sx, cy * sy, rx * sx, ry * sy, c, a);
  }
  void stroke(float ax, float ay, float bx, float by, float t, Rgb c) const {
    // Thickness belongs to neither axis, so it takes the smaller scale. On a 1024 by 768 picture a
    // stroke of 10 stays 10 pixels thick although x is doubled.
    assets::capsule(p, ax * sx, ay * sy, bx * sx, by * sy, t * std::min(sx, sy), c);
  }
  void box(float x0, float y0, float x1, float y1, float r, Rgb c) const {
    p.roundRect(x0 * sx, y0 * sy, x1 * sx, y1 * sy, r * std::min(sx, sy), c);
  }
};

// An arm from the shoulder through the elbow to the hand, with the hand drawn open.
void arm(const Canvas& c, float sx, float sy, float ex, float ey, float hx, float hy) {
  c.stroke(sx, sy, ex, ey, 44, kShirt);
  // Drawn after the sleeve, so the forearm's round end covers the sleeve at the elbow.
  c.stroke(ex, ey, hx, hy, 34, kSkin);
  c.ellipse(hx, hy, 22, 22, kSkin);
  // Fingers fan out along the forearm's direction.
  const float dx = hx - ex, dy = hy - ey, len = std::max(1.0f, std::hypot(dx, dy));
  // len is at least 1, so a hand placed on its elbow gives a zero direction and no division by
  // zero.
  const float ux = dx / len, uy = dy / len;
  for (int k = -1; k <= 1; ++k) {
    // Turns the direction by -0.35, 0 and 0.35 radians, about 20 degrees to either side. The
    // fingers reach 30 from the hand's centre and so stick out of the palm of radius 22.
    const float a = 0.35f * k;
    const float fx = ux * std::cos(a) - uy * std::sin(a), fy = ux * std::sin(a) + uy * std::cos(a);
    c.stroke(hx, hy, hx + fx * 30, hy + fy * 30, 11, kSkin);
  }
}

// An unknown pose is drawn with hanging arms, like the idle ones. Y grows downwards, so
// subtracting lift raises a shape.
void body(const Canvas& c, const std::string& pose) {
  // Breathing in: the chest a little higher and wider.
  const float lift = pose == "idle_1" ? 5.0f : 0.0f;
  const float widen = pose == "idle_1" ? 4.0f : 0.0f;
  // Legs and shoes.
  c.box(196, 560, 252, 735, 18, kTrousers);
  c.box(260, 560, 316, 735, 18, kTrousers);
  c.ellipse(222, 742, 40, 18, kShoes);
  c.ellipse(290, 742, 40, 18, kShoes);
  // Neck, then the shirt over it.
  c.box(232, 290 - lift, 280, 350, 12, kSkinShade);
  // Overlaps the neck, which runs down to 350, and the trousers, which start at 560, so no gap
  // shows. The lower edge stays at 600: breathing stretches the shirt instead of moving it.
  c.box(170 - widen, 330 - lift, 342 + widen, 600, 46, kShirt);
  c.box(196, 560, 316, 600, 8, kShirtShade);
  // Collar and pocket.
  c.stroke(226, 334 - lift, 256, 372 - lift, 10, kShirtShade);
  c.stroke(286, 334 - lift, 256, 372 - lift, 10, kShirtShade);
  c.box(280, 400, 320, 440, 6, kShirtShade);
  // The shoulders follow the chest; otherwise the sleeves would come loose from the shirt in the
  // lifted pose.
  const float sh = 350 - lift;
  if (pose == "talk") {
    arm(c, 180, sh, 138, 450, 112, 420);
    arm(c, 332, sh, 374, 450, 400, 420);
  } else if (pose == "point") {
    arm(c, 180, sh, 150, 460, 160, 560);
    arm(c, 332, sh, 410, 330, 478, 270);
  } else if (pose == "wave") {
    arm(c, 180, sh, 150, 460, 160, 560);
    arm(c, 332, sh, 400, 280, 392, 190);
  } else {
    // widen shifts shoulder, elbow and hand alike, so the arm moves outwards with the chest, while
    // the elbow and hand keep their heights.
    arm(c, 180 - widen, sh, 156 - widen, 460, 158 - widen, 565);
    arm(c, 332 + widen, sh, 356 + widen, 460, 354 + widen, 565);
  }
}

void head(const Canvas& c) {
  // The ears come first: the face's left edge at 158 then covers the inner half of an ear that
  // spans 140 to 180.
  c.ellipse(160, 220, 20, 28, kSkinShade);
  c.ellipse(352, 220, 20, 28, kSkinShade);
  c.ellipse(256, 215, 98, 112, kSkin);
  // Hair under the hat, then the ranger's hat.
  c.ellipse(256, 140, 100, 52, kHair);
  // The brim reaches down to 150 and the hair to 192, so hair shows below it. Crown and band
  // follow, because they must lie over the brim.
  c.ellipse(256, 120, 160, 30, kHat);
  c.box(176, 56, 336, 122, 34, kHat);
  c.box(176, 100, 336, 120, 4, kHatBand);
  c.stroke(256, 62, 256, 90, 10, mix(kHat, kInkDark, 0.2f));
  // Eyebrows and nose belong to the head; eyes and mouth are their own layers.
  c.stroke(198, 180, 238, 174, 9, kHair);
  c.stroke(274, 174, 314, 180, 9, kHair);
  c.stroke(256, 220, 248, 252, 7, kSkinShade);
  c.stroke(248, 252, 262, 254, 7, kSkinShade);
  // Half transparent, so that the skin tints the cheeks.
  c.ellipse(204, 262, 18, 10, {0.95f, 0.62f, 0.55f}, 0.5f);
  c.ellipse(308, 262, 18, 10, {0.95f, 0.62f, 0.55f}, 0.5f);
}

void eyes(const Canvas& c, bool open) {
  for (float x : {218.0f, 294.0f}) {
    if (open) {
      c.ellipse(x, 212, 20, 15, kWhite);
      // Iris, pupil and highlight are shifted the same way in both eyes, not mirrored, so that
      // both look in one direction.
      c.ellipse(x + 2, 213, 10, 11, {0.3f, 0.2f, 0.12f});
      c.ellipse(x + 2, 213, 5, 6, kInkDark);
      c.ellipse(x + 5, 209, 3, 3, kWhite);
    } else {
      // Two strokes meet 6 units below their outer ends, which makes the closed lid sag in the
      // middle.
      c.stroke(x - 19, 213, x, 219, 5, kInkDark);
      c.stroke(x, 219, x + 19, 213, 5, kInkDark);
    }
  }
}

// A shape that matches no name gets the last branch, teeth on the lip, not the resting mouth.
void mouth(const Canvas& c, const std::string& shape) {
  constexpr float x = 256, y = 286;
  if (shape == "rest") {
    c.stroke(x - 24, y, x + 24, y - 3, 6, kLips);
  } else if (shape == "mid") {
    // The lips are a full ellipse and the inside a smaller one over it; the rim left between them,
    // 4 to 6 units in the open shapes, is what reads as lips.
    c.ellipse(x, y, 22, 10, kLips);
    c.ellipse(x, y, 17, 6, kMouthInside);
  } else if (shape == "open") {
    c.ellipse(x, y + 4, 26, 22, kLips);
    c.ellipse(x, y + 4, 21, 17, kMouthInside);
    // The tongue's lowest point, y + 21, is also that of the inside, so it rests on the lower lip
    // without covering it.
    c.ellipse(x, y + 14, 13, 7, kTongue);
  } else if (shape == "wide") {
    c.ellipse(x, y, 34, 12, kLips);
    c.ellipse(x, y, 29, 8, kMouthInside);
    c.box(x - 24, y - 8, x + 24, y - 2, 2, kWhite);
  } else if (shape == "round") {
    c.ellipse(x, y + 2, 15, 17, kLips);
    c.ellipse(x, y + 2, 9, 11, kMouthInside);
  } else {
    // Teeth on the lower lip (f, v, th).
    c.ellipse(x, y, 28, 11, kLips);
    c.ellipse(x, y, 23, 7, kMouthInside);
    c.box(x - 20, y - 7, x + 20, y + 1, 2, kWhite);
  }
}

}  // namespace

void ellipse(Picture& p, float cx, float cy, float rx, float ry, Rgb c, float alpha) {
  // The radii are divisors below.
  if (rx <= 0 || ry <= 0) return;
  // Two pixels of margin leave room for the soft edge. Clamping to the picture makes the loops
  // empty for a shape wholly outside it.
  const int x0 = std::max(0, static_cast<int>(cx - rx - 2));
  const int x1 = std::min(p.width(), static_cast<int>(cx + rx + 2));
  const int y0 = std::max(0, static_cast<int>(cy - ry - 2));
  const int y1 = std::min(p.height(), static_cast<int>(cy + ry + 2));
  const float r = std::min(rx, ry);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      // Dividing by the radii turns the outline into a unit circle. Scaling back by the smaller
      // radius is exact along the short axis but too small along the long one, where the fade gets
      // wider.
      const float u = (x + 0.5f - cx) / rx, v = (y + 0.5f - cy) / ry;
      // Distance to the outline in pixels, near enough for an edge one pixel wide.
      const float d = (std::sqrt(u * u + v * v) - 1) * r;
      // Coverage falls from 1 to 0 across the outline: d = -0.5 gives 1, d = 0 gives 0.5 and d =
      // 0.5 gives 0.
      p.set(x, y, c, alpha * std::clamp(0.5f - d, 0.0f, 1.0f));
    }
}

void capsule(Picture& p, float ax, float ay, float bx, float by, float thickness, Rgb c,
             float alpha) {
  const float r = thickness / 2;
  const int x0 = std::max(0, static_cast<int>(std::min(ax, bx) - r - 2));
  const int x1 = std::min(p.width(), static_cast<int>(std::max(ax, bx) + r + 2));
  const int y0 = std::max(0, static_cast<int>(std::min(ay, by) - r - 2));
  const int y1 = std::min(p.height(), static_cast<int>(std::max(ay, by) + r + 2));
  // The floor on len2 covers equal end points: t becomes 0 and the stroke turns into a disc.
  const float dx = bx - ax, dy = by - ay, len2 = std::max(1e-6f, dx * dx + dy * dy);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const float px = x + 0.5f - ax, py = y + 0.5f - ay;
      // t is the nearest point along the segment. Clamping it makes the round ends: for a segment
      // from (0, 0) to (10, 0) with thickness 4, the point (13, 0) gets t = 1 and d = 3 - 2 = 1,
      // outside.
      const float t = std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f);
      const float d = std::hypot(px - t * dx, py - t * dy) - r;
      p.set(x, y, c, alpha * std::clamp(0.5f - d, 0.0f, 1.0f));
    }
}

namespace {

// A phone held upright, turning: the phone and a curved arrow around it.
void turnGesture(Picture& p, float w, float h, float u) {
  const Rgb edge{0.2f, 0.22f, 0.28f}, screen{0.55f, 0.75f, 0.95f}, arrow{1, 1, 1};
  const float cx = w / 2, cy = h / 2;
  p.roundRect(cx - 36 * u, cy - 64 * u, cx + 36 * u, cy + 64 * u, 10 * u, edge);
  p.roundRect(cx - 30 * u, cy - 54 * u, cx + 30 * u, cy + 50 * u, 4 * u, screen);
  ellipse(p, cx, cy + 57 * u, 4 * u, 4 * u, {0.5f, 0.5f, 0.55f});
  // The arc: short strokes along an ellipse, an arrow head at each end.
  constexpr float kPi = 3.14159265f;
  const float rx = 66 * u, ry = 22 * u, ay = cy + 20 * u;
  // The whole dark outline goes down before any white; done stroke by stroke, the outline of the
  // next piece would cut into the white of the last.
  for (int pass = 0; pass < 2; ++pass) {
    const Rgb c = pass ? arrow : edge;
    const float t = pass ? 6 * u : 10 * u;
    for (int k = 0; k < 24; ++k) {
      // Runs from 27 to 153 degrees. With y downwards that is the lower half of the ellipse, so
      // the arc passes in front of the phone. Neighbouring pieces share an end point, and their
      // round ends hide the joint.
      const float a0 = kPi * (0.15f + 0.7f * k / 24), a1 = kPi * (0.15f + 0.7f * (k + 1) / 24);
      capsule(p, cx + rx * std::cos(a0), ay + ry * std::sin(a0), cx + rx * std::cos(a1),
              ay + ry * std::sin(a1), t, c);
    }
    for (float dir : {-1.0f, 1.0f}) {
      // The cosine is negative at 0.85 pi, so dir -1 is the left end; multiplying x offsets by dir
      // mirrors the head.
      const float a = kPi * (dir < 0 ? 0.85f : 0.15f);
      const float x = cx + rx * std::cos(a), y = ay + ry * std::sin(a);
      const float grow = pass ? 0 : 3 * u;
      p.triangle(x + dir * (14 * u + grow), y - 12 * u - grow, x - dir * (8 * u + grow), y - 4 * u,
                 x + dir * (6 * u), y + 12 * u + grow, c);
    }
  }
}

// A cardboard headset seen from the front, with the gaze's ring ahead of it.
void headsetGesture(Picture& p, float w, float h, float u) {
  const Rgb card{0.78f, 0.6f, 0.4f}, dark{0.45f, 0.32f, 0.2f}, ring{1, 1, 1};
  // Set below the middle to leave room for the ring 80 units higher.
  const float cx = w / 2, cy = h * 0.62f;
  p.roundRect(cx - 70 * u, cy - 38 * u, cx + 70 * u, cy + 38 * u, 14 * u, dark);
  p.roundRect(cx - 66 * u, cy - 34 * u, cx + 66 * u, cy + 34 * u, 12 * u, card);
  ellipse(p, cx - 32 * u, cy, 20 * u, 18 * u, dark);
  ellipse(p, cx + 32 * u, cy, 20 * u, 18 * u, dark);
  p.triangle(cx - 12 * u, cy + 36 * u, cx + 12 * u, cy + 36 * u, cx, cy + 14 * u, {1, 1, 1});
  // The gaze: a reticle ring filling up, where the visitor looks.
  p.ring(cx, cy - 80 * u, 22 * u, 7 * u, {0.2f, 0.22f, 0.28f});
  // A ring's radius is its outer edge: white fills 16u to 20u over dark from 15u to 22u, which
  // leaves an outline on both sides.
  p.ring(cx, cy - 80 * u, 20 * u, 4 * u, ring);
  ellipse(p, cx, cy - 80 * u, 6 * u, 6 * u, ring);
}

}  // namespace

void drawGesture(Picture& p, const nlohmann::json& e) {
  const float w = static_cast<float>(p.width()), h = static_cast<float>(p.height());
  // Height counts for 0.8, so the drawing gets at least 160 units across and 200 down. A 400 by
  // 500 picture gives u = 400 / 160 = 2.5.
  const float u = std::min(w, h * 0.8f) / 160;
  const std::string gesture = e.value("gesture", "drag");
  if (gesture == "turn") return turnGesture(p, w, h, u);
  if (gesture == "headset") return headsetGesture(p, w, h, u);
  const Rgb skin{0.98f, 0.84f, 0.7f}, edge{0.55f, 0.38f, 0.28f}, arrow{1, 1, 1};
  const float cx = w / 2, cy = h * 0.62f;
  // A finger on the screen: the palm, the raised index finger, the folded ones, the thumb;
  // the outline first, then the fill one pixel inside it.
  for (int pass = 0; pass < 2; ++pass) {
    const Rgb c = pass ? skin : edge;
    // Radii take grow once and thicknesses twice, since a thickness is a diameter; the outline is
    // then 1.5u wide everywhere on the hand.
    const float grow = pass ? 0 : 3 * u / 2;
    ellipse(p, cx, cy + 18 * u, 34 * u + grow, 40 * u + grow, c);
    capsule(p, cx - 6 * u, cy - 8 * u, cx - 6 * u, cy - 66 * u, 20 * u + 2 * grow, c);
    // The fingers stand 11u apart but are 16u thick, so they merge into one fist, each 3u shorter
    // than the last.
    for (int k = 0; k < 3; ++k)
      capsule(p, cx + (8 + 11 * k) * u, cy - 4 * u, cx + (8 + 11 * k) * u, cy - (22 - 3 * k) * u,
              16 * u + 2 * grow, c);
    capsule(p, cx - 30 * u, cy + 20 * u, cx - 44 * u, cy - 2 * u, 18 * u + 2 * grow, c);
  }
  // The drag: arrows to both sides of the fingertip.
  {
    // The same height as the index finger's tip; the arrows are also centred on its axis, cx - 6u.
    const float ay = cy - 66 * u;
    for (float dir : {-1.0f, 1.0f}) {
      const float x0 = cx - 6 * u + dir * 22 * u, x1 = cx - 6 * u + dir * 62 * u;
      capsule(p, x0, ay, x1, ay, 11 * u, edge);
      // triangle() has no thickness to grow, so the outline head is a larger triangle of its own,
      // starting 2u earlier and ending 4u later than the white one.
      p.triangle(x1 + dir * 18 * u, ay, x1 - dir * 2 * u, ay - 15 * u, x1 - dir * 2 * u,
                 ay + 15 * u, edge);
      capsule(p, x0, ay, x1, ay, 7 * u, arrow);
      p.triangle(x1 + dir * 14 * u, ay, x1, ay - 12 * u, x1, ay + 12 * u, arrow);
    }
  }
}

void drawGuidePart(Picture& p, const nlohmann::json& e) {
  const Canvas c{p, p.width() / kW, p.height() / kH};
  // A part that matches none of the four names leaves the picture fully transparent, as its
  // constructor made it.
  const std::string part = e.value("part", "");
  if (part == "body") body(c, e.value("pose", "idle_0"));
  if (part == "head") head(c);
  if (part == "eyes") eyes(c, e.value("state", "open") == "open");
  if (part == "mouth") mouth(c, e.value("shape", "rest"));
}

}  // namespace tg::assets
