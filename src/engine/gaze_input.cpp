/*
 * Casts a ray from the eye into the world-space canvases on each update and turns what it hits
 * into enter, exit and press callbacks. The phone's turn is applied to the eye before the cast.
 * The hit is then resolved to the nearest GazeEvents up to its canvas, and a press acts on that
 * same hit, so the input state must be current before the update. A std::exception from a handler
 * goes to the world's reportError, when set, and the update goes on.
 */
#include "engine/gaze_input.h"

#include <cmath>
#include <exception>
#include <vector>

#include "engine/simulated_gyroscope.h"
#include "engine/ui_layout.h"
#include "platform/context.h"
#include "platform/gyroscope.h"
#include "platform/headset.h"
#include "platform/rotation.h"

namespace tg::detail {

namespace {

float dot3(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The canvas's own rectangle in canvas units around its object's origin.
ScreenRect rootRect(const Node* canvas) {
  if (!canvas->rect) return {{-50, -50}, {50, 50}};
  const RectTransform& r = *canvas->rect;
  // The pivot sits at the origin: size 200 by 100 with pivot (0.5, 0) gives corners (-100, 0) and
  // (100, 100).
  return {Vec2{0, 0} - r.size * r.pivot, r.size * (Vec2{1, 1} - r.pivot)};
}

ScreenRect rectIn(const ScreenRect& parent, const Node* n) {
  return n->rect ? layoutChild(parent, *n->rect) : parent;
}

// Outermost world-space canvases that are shown.
std::vector<const Node*> worldCanvases(const World& world) {
  std::vector<const Node*> out;
  auto visit = [&](auto&& self, const Node* n) -> void {
    if (!n->activeInHierarchy) return;
    if (const Canvas* c = canvasOf(n)) {
      if (c->worldSpace) out.push_back(n);
      // A canvas nested in another is not listed itself; the cast reaches it by walking down from
      // a listed outer one.
      return;
    }
    for (const Node* child : n->children) self(self, child);
  };
  for (const Node* r : world.roots()) visit(visit, r);
  return out;
}

}  // namespace

const std::vector<GazeInputModule*>& GazeInput::modules() const {
  if (modulesVersion_ != world_.componentsVersion()) {
    modulesVersion_ = world_.componentsVersion();
    modules_.clear();
    for (Component* c : world_.components())
      if (auto* m = dynamic_cast<GazeInputModule*>(c)) modules_.push_back(m);
  }
  return modules_;
}

GazeInputModule* GazeInput::activeModule() const {
  for (GazeInputModule* m : modules())
    if (m->enabled && m->gameObject().activeInHierarchy()) return m;
  return nullptr;
}

GameObject GazeInput::eye() const {
  for (GazeInputModule* m : modules()) return m->eye ? m->eye : m->gameObject();
  return {};
}

std::optional<GazeInput::Hit> GazeInput::cast(Vec3 origin, Vec3 direction) const {
  std::optional<Hit> best;
  for (const Node* canvasNode : worldCanvases(world_)) {
    const Canvas* canvas = canvasOf(canvasNode);
    const float s = canvas->worldUnitsPerUnit;
    // Written as a negation so that NaN is skipped along with zero and negative scales, before the
    // division by s below.
    if (!(s > 0)) continue;
    const GameObject canvasObject = world_.handle(canvasNode);
    const Vec3 p0 = canvasObject.worldPosition();
    const Quat rot = canvasObject.worldRotation();
    const Vec3 normal = rot.rotate({0, 0, 1});
    const float denom = dot3(direction, normal);
    if (std::fabs(denom) < 1e-6f) continue;
    const float t = dot3(p0 - origin, normal) / denom;
    // Drops planes behind the eye and those no nearer than the best hit, so at equal distance the
    // earlier canvas wins.
    if (!(t > 0) || (best && t >= best->distance)) continue;
    // Undoes the canvas's rotation and scale: with s = 0.01, a point 0.5 to the right of its
    // origin becomes x = 50.
    const Vec3 local = inverse(rot).rotate(origin + direction * t - p0) * (1 / s);
    const Vec2 q{local.x, local.y};
    const Node* top = nullptr;
    // Later siblings and children draw over earlier ones, so the last hit is on top.
    auto visit = [&](auto&& self, const Node* n, const ScreenRect& r) -> void {
      if (!n->activeInHierarchy) return;
      // A node's rectangle does not clip its children, so they are visited even when the point
      // lies outside it.
      if (r.contains(q) && takesPointer(n)) top = n;
      for (const Node* c : n->children) self(self, c, rectIn(r, c));
    };
    visit(visit, canvasNode, rootRect(canvasNode));
    // A canvas with no control under the point leaves best alone, so a control farther behind it
    // can still be hit.
    if (top) best = Hit{world_.handle(top), t};
  }
  return best;
}

void GazeInput::invoke(const HandlerBinding& binding, const char* what) {
  try {
    binding.invoke();
  } catch (const std::exception& e) {
    if (world_.reportError)
      world_.reportError(std::string("gaze ") + what + " on " + current_.gameObject().path() +
                         ": " + e.what());
  }
}

void GazeInput::trackHead() {
  // The headset follows the phone's turns: while it is on, every change of the attitude
  // turns the eye the same way, so the view is steered by the sensor (or by what stands in
  // for it) and a gaze set by a script stays until the phone moves.
  const Context& ctx = world_.context();
  const auto* gyro = ctx.services.find<Gyroscope>();
  const GameObject from = eye();
  if (!ctx.headset.enabled() || !gyro || !gyro->supported() || !from) {
    // Drops the reference view, so the first frame after a gap only stores a new one and the eye
    // does not jump.
    tracking_ = false;
    return;
  }
  const Quat view = SimulatedGyroscope::viewOf(gyro->attitude());
  // Only the change since the last view is applied: a yaw going from 10 to 15 degrees takes an eye
  // that a script set to 90 on to 95.
  if (tracking_ && !sameRotation(view, lastView_, 1e-6f))
    from.setWorldRotation((view * inverse(lastView_) * from.worldRotation()).normalized());
  lastView_ = view;
  tracking_ = true;
}

void GazeInput::update() {
  trackHead();
  GazeInputModule* module = activeModule();
  std::optional<Hit> found;
  if (module && !blind_) {
    const GameObject from = module->eye ? module->eye : module->gameObject();
    const Quat look = from.worldRotation();
    found = cast(from.worldPosition(), look.rotate({0, 0, 1}));
  }
  hit_ = found ? found->object : GameObject{};
  hitDistance_ = found ? found->distance : 0;

  GazeEvents* now = nullptr;
  for (const Node* n = world_.nodeOf(hit_); n && !now; n = n->parent) {
    for (Component* c : n->components)
      if ((now = dynamic_cast<GazeEvents*>(c)) != nullptr) break;
    if (canvasOf(n)) break;
  }
  if (now != current_.get()) {
    // Exit runs before current_ changes, because invoke names the object of current_ in its error
    // report.
    if (current_) invoke(current_->onPointerExit, "exit");
    current_ = Ref<GazeEvents>(now);
    if (current_) invoke(current_->onPointerEnter, "enter");
  }
  press();
}

void GazeInput::press() {
  const bool pressed = input_.mouseButtonPressed() ||
                       (input_.touchCount() > 0 && input_.touch(0).phase == TouchPhase::Began);
  if (!pressed || !hit_.valid()) return;
  if (current_) invoke(current_->onPointerClick, "press");
  for (const Node* n = world_.nodeOf(hit_); n; n = n->parent) {
    for (Component* c : n->components)
      if (auto* b = dynamic_cast<Button*>(c)) {
        // A button that is not interactable still ends the search, so the press does not pass to a
        // button further up.
        if (!b->interactable) return;
        try {
          b->click();
        } catch (const std::exception& e) {
          if (world_.reportError)
            world_.reportError("button " + b->gameObject().path() + ": " + e.what());
        }
        return;
      }
    if (canvasOf(n)) return;
  }
}

Vec3 GazeInput::worldCentre(GameObject object) const {
  std::vector<const Node*> chain;
  for (const Node* n = world_.nodeOf(object); n; n = n->parent) chain.push_back(n);
  const Node* canvasNode = nullptr;
  std::size_t at = 0;
  // Runs on to the root without stopping, so the outermost world-space canvas wins.
  for (std::size_t i = 0; i < chain.size(); ++i)
    if (const Canvas* c = canvasOf(chain[i]); c && c->worldSpace) {
      canvasNode = chain[i];
      at = i;
    }
  if (!canvasNode) return object.worldPosition();
  ScreenRect r = rootRect(canvasNode);
  // Lays out downwards from the canvas's child to the object: at = 2 places chain[1], then
  // chain[0]; at = 0 leaves the canvas's own rectangle.
  for (std::size_t i = at; i-- > 0;) r = rectIn(r, chain[i]);
  const GameObject canvasObject = world_.handle(canvasNode);
  const float s = canvasOf(canvasNode)->worldUnitsPerUnit;
  const Vec2 c = r.centre();
  return canvasObject.worldPosition() + canvasObject.worldRotation().rotate({c.x * s, c.y * s, 0});
}

void GazeInput::recenter() {
  trace_.record("headset recenter");
}

}  // namespace tg::detail
