#pragma once
// The physics ray test over the scene's colliders and the main camera's screen rays.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/world.h"
#include "platform/physics.h"
#include "platform/raycast.h"
#include "platform/screen.h"

namespace tg {
class Camera;
class MapView;
}  // namespace tg

namespace tg::detail {

// Distance along a unit direction at which the ray enters the box of half extents `half`
// centred on the origin; none when it misses or starts inside.
std::optional<float> rayEntersBox(Vec3 origin, Vec3 direction, Vec3 half);
// The same for a sphere of the radius centred on the origin.
std::optional<float> rayEntersSphere(Vec3 origin, Vec3 direction, float radius);

class PhysicsWorld final : public Physics {
 public:
  PhysicsWorld(const World& world, const Screen& screen) : world_(world), screen_(screen) {}

  std::optional<RaycastHit> raycast(const Ray& ray, std::int32_t layerMask) const override;
  std::optional<Ray> screenPointToRay(Vec2 screenPoint) const override;
  std::optional<Vec2> worldToScreenPoint(Vec3 position) const override;

  const Camera* mainCamera() const;

 private:
  struct Entry {
    Collider* collider = nullptr;
    const Node* node = nullptr;
    const BoxCollider* box = nullptr;
    const SphereCollider* sphere = nullptr;
    // A map's pin marker (a box on a "ring" mesh): grows with the map's markerGrowth.
    bool marker = false;
    // The collider's centre and scale in the scene and its object's turn, kept until
    // something moves (or the collider's own centre changes).
    Vec3 placedFrom;
    Vec3 centre;
    Vec3 scale;
    Quat rotation;
    bool turned = false;
    bool placed = false;
  };
  // The collider list follows the world's components; rebuilt only when they change, so a
  // steady frame's ray tests allocate nothing.
  void refresh() const;

  const World& world_;
  const Screen& screen_;
  mutable std::vector<Entry> entries_;
  mutable const MapView* map_ = nullptr;
  mutable std::uint64_t version_ = ~std::uint64_t{0};
  mutable std::uint64_t transformsVersion_ = ~std::uint64_t{0};
};

}  // namespace tg::detail
