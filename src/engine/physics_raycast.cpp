/*
 * Finds the nearest collider a ray enters, and converts between screen points and the scene.
 * raycast calls refresh, which keeps the entry list in step with the world, then places stale
 * entries by walking up their parents and tests each as a box in its own frame or as a sphere.
 * Placements stay cached in the entries between calls, though the methods are const. Both screen
 * conversions use the main camera through a Lens, one undoing the other.
 */
#include "engine/physics_raycast.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/camera.h"
#include "platform/map_kit.h"

namespace tg::detail {

namespace {

constexpr float kPi = 3.14159265358979f;

Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 mul(Vec3 a, Vec3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// v + 2w(u x v) + 2u x (u x v): the turn of a unit quaternion without building quaternions.
Vec3 turn(const Quat& q, Vec3 v) {
  const Vec3 u{q.x, q.y, q.z};
  const Vec3 t = cross(u, v) * 2.0f;
  return v + t * q.w + cross(u, t);
}
// w need not be looked at: a unit quaternion without a vector part has w 1 or -1, and neither
// turns anything.
bool isIdentity(const Quat& q) {
  return q.x == 0 && q.y == 0 && q.z == 0;
}

bool isZero(Vec3 v) {
  return v.x == 0 && v.y == 0 && v.z == 0;
}

struct Placement {
  Vec3 centre;
  Vec3 scale{1, 1, 1};
};

// Where a point given in the node's own space stands in the scene, and the node's scale there.
Placement place(const Node* node, Vec3 local) {
  Placement p{local, {1, 1, 1}};
  for (const Node* n = node; n; n = n->parent) {
    const Transform& t = n->transform;
    // Scale, turn, then move, from the node up to the root; another order gives another place.
    // Under scale 2 and position 5, a point at 1 lands at 7.
    const Vec3 scaled = mul(t.localScale, p.centre);
    // Turning the origin is the commonest case (a collider centred on its marker).
    p.centre =
        (isZero(scaled) || isIdentity(t.localRotation) ? scaled : turn(t.localRotation, scaled)) +
        t.localPosition;
    p.scale = mul(t.localScale, p.scale);
  }
  return p;
}

Quat rotationOf(const Node* node) {
  Quat q;
  // A parent's rotation goes on the left, so the child's own turn is applied first.
  for (const Node* n = node; n; n = n->parent)
    if (!isIdentity(n->transform.localRotation)) q = n->transform.localRotation * q;
  return q;
}

// A mirrored node has a negative scale, but the box test needs half sizes that are not negative.
Vec3 absolute(Vec3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

}  // namespace

// Cuts the ray by the three pairs of faces: near is the last entry, far the first exit. From z =
// -5 along +z, a box of half size 1 gives 4 and 6, so 4 is returned.
std::optional<float> rayEntersBox(Vec3 o, Vec3 d, Vec3 half) {
  float near = -std::numeric_limits<float>::infinity();
  float far = std::numeric_limits<float>::infinity();
  const float os[3] = {o.x, o.y, o.z};
  const float ds[3] = {d.x, d.y, d.z};
  const float hs[3] = {half.x, half.y, half.z};
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to these faces is judged by position alone; dividing would give infinities,
    // and NaN for a start exactly on a face.
    if (ds[i] == 0) {
      if (os[i] < -hs[i] || os[i] > hs[i]) return std::nullopt;
      continue;
    }
    const float inv = 1.0f / ds[i];
    float t1 = (-hs[i] - os[i]) * inv;
    float t2 = (hs[i] - os[i]) * inv;
    if (t1 > t2) std::swap(t1, t2);
    near = std::max(near, t1);
    far = std::min(far, t2);
    if (near > far) return std::nullopt;
  }
  // A ray that starts inside a collider does not hit it.
  if (near < 0) return std::nullopt;
  return near;
}

// d must have length 1, as the quadratic's leading factor is left out. Starting 5 before the
// centre with radius 1, b is -5, c is 24 and disc is 1, so the hit is at 4.
std::optional<float> rayEntersSphere(Vec3 o, Vec3 d, float radius) {
  const float b = dot(o, d);
  const float c = dot(o, o) - radius * radius;
  if (c <= 0) return std::nullopt;  // starts inside
  if (b > 0) return std::nullopt;   // points away
  const float disc = b * b - c;
  if (disc < 0) return std::nullopt;
  return -b - std::sqrt(disc);
}

// Moved nodes only make placements stale, while a change of components rebuilds the list, because
// the entries hold plain pointers.
void PhysicsWorld::refresh() const {
  if (transformsVersion_ != world_.transformsVersion()) {
    transformsVersion_ = world_.transformsVersion();
    for (Entry& e : entries_) e.placed = false;
  }
  if (version_ == world_.componentsVersion()) return;
  version_ = world_.componentsVersion();
  entries_.clear();
  map_ = nullptr;
  for (Component* c : world_.components()) {
    if (auto* m = dynamic_cast<const MapView*>(c); m && !map_) map_ = m;
    auto* collider = dynamic_cast<Collider*>(c);
    if (!collider) continue;
    const Node* node = world_.nodeOf(collider->gameObject());
    if (!node) continue;
    Entry e;
    e.collider = collider;
    e.node = node;
    e.box = dynamic_cast<const BoxCollider*>(collider);
    e.sphere = dynamic_cast<const SphereCollider*>(collider);
    const auto* mesh = collider->gameObject().get<MeshRenderer>();
    e.marker = e.box && mesh && mesh->mesh == "ring";
    entries_.push_back(e);
  }
}

std::optional<RaycastHit> PhysicsWorld::raycast(const Ray& ray, std::int32_t layerMask) const {
  const float length = std::sqrt(dot(ray.direction, ray.direction));
  // The negated test also turns away a NaN length.
  if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
  // With a unit direction, t is a distance in the scene, comparable between colliders.
  const Vec3 d = ray.direction * (1.0f / length);
  refresh();
  const Entry* best = nullptr;
  float bestT = std::numeric_limits<float>::infinity();
  for (Entry& e : entries_) {
    if (!e.collider->enabled || !e.node->activeInHierarchy || e.node->doomed) continue;
    if (!layerInMask(e.node->layer, layerMask)) continue;
    // A zoomed-out map draws its markers larger about their foot, and hits them as drawn.
    const float growth = e.marker && map_ ? std::max(map_->markerGrowth, 1.0f) : 1.0f;
    const Vec3 local = e.box ? e.box->center * growth : e.sphere ? e.sphere->center : Vec3{};
    // Growth shifts a box's centre without any transform changing, so the local point is compared
    // as well as the flag.
    if (!e.placed || !(e.placedFrom == local)) {
      const Placement p = place(e.node, local);
      e.placedFrom = local;
      e.centre = p.centre;
      e.scale = p.scale;
      e.rotation = rotationOf(e.node);
      e.turned = !isIdentity(e.rotation);
      e.placed = true;
    }
    std::optional<float> t;
    if (e.box) {
      const Vec3 half = absolute(mul(e.scale, e.box->size)) * (0.5f * growth);
      // Cheap rejection by the bounding sphere before the turn into the box's frame.
      const Vec3 rel = ray.origin - e.centre;
      const float along = dot(rel, d);
      // This is the squared distance from the centre to the ray's line. With half sizes of 1 the
      // limit is 3, so a line passing 2 away, squared 4, is skipped.
      if (dot(rel, rel) - along * along > dot(half, half)) continue;
      const Quat back = e.rotation.conjugate();
      // Turning the ray keeps its lengths, so t needs no conversion back.
      t = e.turned ? rayEntersBox(turn(back, rel), turn(back, d), half)
                   : rayEntersBox(rel, d, half);
    } else if (e.sphere) {
      const Vec3 s = absolute(e.scale);
      // The largest axis scale wins, so an unevenly scaled sphere is still tested as a sphere.
      const float radius = std::fabs(e.sphere->radius) * std::max({s.x, s.y, s.z});
      t = rayEntersSphere(ray.origin - e.centre, d, radius);
    }
    // Strictly less, so at equal distances the earlier entry stays.
    if (t && *t < bestT) {
      bestT = *t;
      best = &e;
    }
  }
  if (!best) return std::nullopt;
  return RaycastHit{ray.origin + d * bestT, best->collider->gameObject(), best->collider, bestT};
}

// A usable camera with the tag wins wherever it stands in the list; otherwise the first usable one
// is taken.
const Camera* PhysicsWorld::mainCamera() const {
  const Camera* first = nullptr;
  for (Component* c : world_.components()) {
    auto* cam = dynamic_cast<const Camera*>(c);
    if (!cam || !cam->enabled) continue;
    const Node* n = world_.nodeOf(cam->gameObject());
    if (!n || !n->activeInHierarchy || n->doomed) continue;
    if (n->tag == "MainCamera") return cam;
    if (!first) first = cam;
  }
  return first;
}

namespace {
struct Lens {
  Vec3 eye;
  Quat rotation;
  float tanHalfY;
  float aspect;
  float width;
  float height;
};
std::optional<Lens> lensOf(const Camera* cam, const Screen& screen) {
  if (!cam || screen.width() <= 0 || screen.height() <= 0) return std::nullopt;
  const GameObject o = cam->gameObject();
  const float w = static_cast<float>(screen.width());
  const float h = static_cast<float>(screen.height());
  // The clamp keeps the half angle below 90 degrees, where the tangent has no finite value. A
  // field of view of 90 gives a tanHalfY of 1.
  const float fov = std::clamp(cam->fieldOfView, 1.0f, 179.0f);
  return Lens{o.worldPosition(), o.worldRotation(), std::tan(fov * kPi / 360.0f), w / h, w, h};
}
}  // namespace

std::optional<Ray> PhysicsWorld::screenPointToRay(Vec2 p) const {
  const auto lens = lensOf(mainCamera(), screen_);
  if (!lens) return std::nullopt;
  // Maps pixels to -1 to 1 across the view: on a width of 800, 600 gives 0.5.
  const float x = 2.0f * p.x / lens->width - 1.0f;
  const float y = 2.0f * p.y / lens->height - 1.0f;
  // Not of unit length away from the view's centre; raycast normalises it.
  const Vec3 local{x * lens->tanHalfY * lens->aspect, y * lens->tanHalfY, 1.0f};
  return Ray{lens->eye, turn(lens->rotation, local)};
}

std::optional<Vec2> PhysicsWorld::worldToScreenPoint(Vec3 position) const {
  const auto lens = lensOf(mainCamera(), screen_);
  if (!lens) return std::nullopt;
  const Vec3 local = turn(lens->rotation.conjugate(), position - lens->eye);
  // At or behind the eye the division below would fail or mirror the point. Points ahead but out
  // of view still get coordinates, outside the screen's range.
  if (local.z <= 1e-6f) return std::nullopt;
  const float x = local.x / (local.z * lens->tanHalfY * lens->aspect);
  const float y = local.y / (local.z * lens->tanHalfY);
  return Vec2{(x + 1.0f) * 0.5f * lens->width, (y + 1.0f) * 0.5f * lens->height};
}

}  // namespace tg::detail
