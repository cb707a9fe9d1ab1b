#pragma once
// The shape a pin marker shows on the map, in world units: a ring on the ground, a post at its
// centre and the pin's figure standing on the post, turned to face the camera. The drawing
// and the marker's collider both take it from here, so a click on any visible part of a
// marker (figure, post or ring) lands on its collider whichever way the marker is turned.

#include <algorithm>

#include "platform/math.h"

namespace tg {

struct PinMarkerShape {
  float ringRadius = 0;
  float postHeight = 0;
  float figureSize = 0;  // the figure's width and height

  // Highest point of the figure above the ground.
  float top() const { return postHeight + figureSize; }
  // Farthest the marker reaches from its centre on the ground: the ring, or the figure's
  // half width, which turns with the camera.
  float reach() const { return std::max(ringRadius, figureSize * 0.5f); }
};

// The scale the map gives its pin markers.
constexpr float kPinMarkerScale = 30;

// The shape of a marker whose largest scale is `scale`; small markers keep a size that can
// still be seen and clicked. `growth` (the map's markerGrowth) enlarges the whole shape about
// its foot when the view is zoomed out.
inline PinMarkerShape pinMarkerShape(float scale, float growth = 1) {
  constexpr float kMinRingRadius = 8;
  const float r = std::max(0.5f * scale, kMinRingRadius) * std::max(growth, 1.0f);
  return {r, r * 0.5f, r * 2.2f};
}

// The box, in the marker's own (unscaled) units, that covers the whole shape: standing on the
// ground, as wide as the reach in every direction, so any turn about the vertical keeps it
// covered.
inline void pinMarkerBounds(float scale, Vec3& size, Vec3& center) {
  const PinMarkerShape s = pinMarkerShape(scale);
  const float unit = scale > 0 ? scale : 1;
  size = {2 * s.reach() / unit, s.top() / unit, 2 * s.reach() / unit};
  center = {0, 0.5f * s.top() / unit, 0};
}

}  // namespace tg
