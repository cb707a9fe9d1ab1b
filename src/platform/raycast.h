#pragma once
// The physics ray test: rays against the colliders of the shown objects, and the main camera's
// ray through a screen point. The main camera is the first enabled camera on a shown object
// tagged "MainCamera", or else the first enabled camera on a shown object.

#include <cstdint>
#include <optional>

#include "platform/game_object.h"
#include "platform/math.h"

namespace tg {

class Collider;

struct Ray {
  Vec3 origin;
  // Need not be of unit length.
  Vec3 direction{0, 0, 1};
};

struct RaycastHit {
  Vec3 point;
  // The object of the collider that was hit.
  GameObject object;
  Collider* collider = nullptr;
  // Scene units from the ray's origin.
  float distance = 0;
};

// Bit L of a mask stands for layer L (0..31); -1 is every layer.
inline constexpr std::int32_t kEveryLayer = -1;
inline constexpr bool layerInMask(int layer, std::int32_t mask) {
  return layer >= 0 && layer < 32 &&
         (static_cast<std::uint32_t>(mask) >> static_cast<unsigned>(layer) & 1u) != 0;
}

class Physics {
 public:
  virtual ~Physics() = default;
  // The nearest hit of an enabled collider on a shown object of a layer in the mask, along the
  // ray without a length limit; none for a ray of zero direction.
  virtual std::optional<RaycastHit> raycast(const Ray& ray, std::int32_t layerMask) const = 0;
  // The main camera's ray through a screen point (pixels, lower-left origin, y up); none
  // without a camera.
  virtual std::optional<Ray> screenPointToRay(Vec2 screenPoint) const = 0;
  // Where a scene position appears on the screen through the main camera (pixels, lower-left
  // origin); none without a camera or for a position behind it.
  virtual std::optional<Vec2> worldToScreenPoint(Vec3 position) const = 0;
};

}  // namespace tg
