#pragma once
// Colliders: the shapes that taps hit. A disabled collider is not hit.

#include "platform/component.h"
#include "platform/math.h"
#include "platform/reflect.h"

namespace tg {

class Collider : public Component {
 public:
  bool enabled = true;
};

// An axis-aligned box in the object's own space, scaled and turned with the object.
class BoxCollider : public Collider {
 public:
  static constexpr std::string_view kTypeName = "BoxCollider";
  static void describe(TypeBuilder<BoxCollider>& t) {
    t.field("enabled", static_cast<bool BoxCollider::*>(&Collider::enabled))
        .field("size", &BoxCollider::size)
        .field("center", &BoxCollider::center);
  }
  Vec3 size{1, 1, 1};
  Vec3 center;
};

// A sphere in the object's own space; its radius grows with the largest axis of the scale.
class SphereCollider : public Collider {
 public:
  static constexpr std::string_view kTypeName = "SphereCollider";
  static void describe(TypeBuilder<SphereCollider>& t) {
    t.field("enabled", static_cast<bool SphereCollider::*>(&Collider::enabled))
        .field("radius", &SphereCollider::radius)
        .field("center", &SphereCollider::center);
  }
  float radius = 0.5f;
  Vec3 center;
};

}  // namespace tg
