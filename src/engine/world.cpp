/*
 * Keeps the tree of game objects and their components, and gives access to it through handles made
 * of a slot and a generation. The world's slots own the nodes; parents, children and the root list
 * only point at them. Each handle call looks its node up again, so a handle to a destroyed object
 * reads defaults and its setters do nothing. Destroying is in two steps: objects are marked first
 * and freed at the next flush. While the world is live, components get onCreate as soon as their
 * object is active in the hierarchy; otherwise creation waits.
 */
#include "engine/world.h"

#include <atomic>

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "platform/reflect.h"
#include "platform/scenes.h"

namespace tg {

// [SECTION] GameObject, resolved through the world that made it.

namespace {
// The name and tag getters return references, so a dead handle needs a string that outlives the
// call.
const std::string kNoText;
}  // namespace

detail::Node* GameObject::node() const {
  return world_ ? world_->resolve(slot_, generation_) : nullptr;
}
const std::string& GameObject::name() const {
  auto* n = node();
  return n ? n->name : kNoText;
}
void GameObject::setName(std::string name) const {
  if (auto* n = node()) n->name = std::move(name);
}
const std::string& GameObject::tag() const {
  auto* n = node();
  return n ? n->tag : kNoText;
}
void GameObject::setTag(std::string tag) const {
  if (auto* n = node()) n->tag = std::move(tag);
}
int GameObject::layer() const {
  auto* n = node();
  return n ? n->layer : 0;
}
void GameObject::setLayer(int layer) const {
  if (auto* n = node()) n->layer = layer;
}
bool GameObject::activeSelf() const {
  auto* n = node();
  return n && n->activeSelf;
}
bool GameObject::activeInHierarchy() const {
  auto* n = node();
  return n && n->activeInHierarchy;
}
void GameObject::setActive(bool active) const {
  if (auto* n = node()) world_->setActive(n, active);
}
GameObject GameObject::parent() const {
  auto* n = node();
  return n && n->parent ? world_->handle(n->parent) : GameObject{};
}
std::size_t GameObject::childCount() const {
  auto* n = node();
  return n ? n->children.size() : 0;
}
GameObject GameObject::child(std::size_t index) const {
  auto* n = node();
  return n && index < n->children.size() ? world_->handle(n->children[index]) : GameObject{};
}
std::size_t GameObject::siblingIndex() const {
  auto* n = node();
  if (!n) return 0;
  const auto& list = n->parent ? n->parent->children : world_->roots();
  auto it = std::find(list.begin(), list.end(), n);
  return static_cast<std::size_t>(it - list.begin());
}
// Walks up from the object and puts each ancestor in front, giving root-first text such as
// "Canvas/Panel/Caption".
std::string GameObject::path() const {
  auto* n = node();
  std::string p;
  for (; n; n = n->parent) p = n->name + (p.empty() ? "" : "/") + p;
  return p;
}
// Carries the local position up through the ancestors, applying scale, then rotation, then offset
// at each. Local x 1 under an unrotated parent at 10 with scale 2 gives 1 * 2 + 10 = 12.
Vec3 GameObject::worldPosition() const {
  const detail::Node* n = node();
  if (!n) return {};
  Vec3 p = n->transform.localPosition;
  for (const detail::Node* a = n->parent; a; a = a->parent) {
    const Vec3 s = a->transform.localScale;
    p = a->transform.localRotation.rotate({p.x * s.x, p.y * s.y, p.z * s.z}) +
        a->transform.localPosition;
  }
  return p;
}
void GameObject::setWorldPosition(Vec3 p) const {
  detail::Node* n = node();
  if (!n) return;
  world_->touchTransforms();
  if (!n->parent) {
    n->transform.localPosition = p;
    return;
  }
  const GameObject parentHandle = parent();
  const Vec3 origin = parentHandle.worldPosition();
  // Undoes worldPosition in reverse order: offset, rotation, then scale. For a parent at 10 with
  // scale 2, a target of 12 becomes (12 - 10) / 2 = 1.
  const Vec3 local = parentHandle.worldRotation().conjugate().rotate(p - origin);
  Vec3 scale{1, 1, 1};
  for (const detail::Node* a = n->parent; a; a = a->parent) {
    scale.x *= a->transform.localScale.x;
    scale.y *= a->transform.localScale.y;
    scale.z *= a->transform.localScale.z;
  }
  // An axis scaled to zero has no inverse, so it gets 0 instead of an infinite position.
  auto div = [](float v, float d) { return d != 0 ? v / d : 0.0f; };
  n->transform.localPosition = {div(local.x, scale.x), div(local.y, scale.y),
                                div(local.z, scale.z)};
}
Quat GameObject::worldRotation() const {
  const detail::Node* n = node();
  if (!n) return {};
  Quat q = n->transform.localRotation;
  for (const detail::Node* a = n->parent; a; a = a->parent) q = a->transform.localRotation * q;
  return q;
}
void GameObject::setWorldRotation(Quat q) const {
  detail::Node* n = node();
  if (!n) return;
  // The conjugate stands in for the inverse, which holds only for unit quaternions.
  n->transform.localRotation = n->parent ? parent().worldRotation().conjugate() * q : q;
  world_->touchTransforms();
}
void GameObject::setParent(GameObject newParent, bool keepWorldTransform) const {
  detail::Node* n = node();
  if (!n) return;
  // The world pose must be read before the move, since it depends on the old ancestors. Only
  // position and rotation are restored; the local scale is kept, so the size in the world can
  // change.
  const Vec3 p = worldPosition();
  const Quat q = worldRotation();
  world_->setParent(n, newParent.node());
  if (keepWorldTransform) {
    setWorldPosition(p);
    setWorldRotation(q);
  }
}
// Returns a copy. Changes have to go through the setters, which also mark the world's transforms
// as touched.
Transform GameObject::transform() const {
  auto* n = node();
  return n ? n->transform : Transform{};
}
void GameObject::setLocalPosition(Vec3 p) const {
  if (auto* n = node()) {
    n->transform.localPosition = p;
    world_->touchTransforms();
  }
}
void GameObject::setLocalRotation(Quat q) const {
  if (auto* n = node()) {
    n->transform.localRotation = q;
    world_->touchTransforms();
  }
}
void GameObject::setLocalScale(Vec3 s) const {
  if (auto* n = node()) {
    n->transform.localScale = s;
    world_->touchTransforms();
  }
}
RectTransform* GameObject::rect() const {
  auto* n = node();
  return n && n->rect ? &*n->rect : nullptr;
}
// The span views the node's own list, so adding a component to this object or destroying the
// object can invalidate it.
std::span<Component* const> GameObject::components() const {
  auto* n = node();
  if (!n) return {};
  return {n->components.data(), n->components.size()};
}
// Collects depth first, an object's own components before those of its children. Without
// includeInactive, an inactive object hides its whole subtree, and an inactive starting object
// gives an empty list.
std::vector<Component*> GameObject::componentsInChildren(bool includeInactive) const {
  std::vector<Component*> out;
  auto visit = [&](auto&& self, const detail::Node* n) -> void {
    if (!includeInactive && !n->activeInHierarchy) return;
    out.insert(out.end(), n->components.begin(), n->components.end());
    for (const auto* c : n->children) self(self, c);
  };
  if (auto* n = node()) visit(visit, n);
  return out;
}

// Visits in the same order as componentsInChildren but stops at the first match and builds no
// list.
Component* GameObject::firstInChildren(bool includeInactive, bool (*matches)(Component*)) const {
  auto visit = [&](auto&& self, const detail::Node* n) -> Component* {
    if (!includeInactive && !n->activeInHierarchy) return nullptr;
    for (Component* c : n->components)
      if (matches(c)) return c;
    for (const auto* k : n->children)
      if (Component* c = self(self, k)) return c;
    return nullptr;
  };
  const detail::Node* n = node();
  return n ? visit(visit, n) : nullptr;
}

RoutineId Component::start(Routine routine) {
  return context().scenes.startRoutine(*this, std::move(routine));
}
void Component::stop(RoutineId id) {
  context().scenes.stopRoutine(id);
}

}  // namespace tg

namespace tg::detail {

World::World(Context& context) : context_(context) {}

// The counter is shared by all worlds, so a version number from one is never repeated by another.
// The first value is 1, which leaves 0 unused.
std::uint64_t World::nextVersion() {
  static std::atomic<std::uint64_t> next{0};
  return ++next;
}

World::~World() {
  clear();
}

// Reuses the most recently freed slot before growing the list. The slot's generation was raised
// when its last node was freed, so old handles do not reach the new node. An empty or stale parent
// makes the object a root; either way it becomes the last sibling.
GameObject World::create(std::string name, GameObject parent) {
  std::uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back({});
  }
  ++transformsVersion_;
  auto& s = slots_[slot];
  s.node = std::make_unique<Node>();
  Node* n = s.node.get();
  n->name = std::move(name);
  n->slot = slot;
  n->generation = s.generation;
  Node* p = parent.valid() ? resolve(parent.slot_, parent.generation_) : nullptr;
  n->parent = p;
  (p ? p->children : roots_).push_back(n);
  n->activeInHierarchy = p ? p->activeInHierarchy : true;
  return handle(n);
}

// The object must be alive, as its node is used unchecked, and the type must outlive the
// component, which keeps its address. Object, context and type are set before onCreate can run. On
// an inactive object, or while the world is not live, creation is left for later.
Component& World::addComponent(GameObject object, const ComponentType& type) {
  Node* n = resolve(object.slot_, object.generation_);
  auto c = type.make();
  c->object_ = object;
  c->context_ = &context_;
  c->type_ = &type;
  Component& ref = *c;
  n->components.push_back(c.get());
  n->owned.push_back(std::move(c));
  order_.push_back(&ref);
  unstarted_.push_back(&ref);
  componentsVersion_ = nextVersion();
  if (live_ && n->activeInHierarchy) create(ref);
  return ref;
}

GameObject World::clone(GameObject original, GameObject parent) {
  Node* source = nodeOf(original);
  if (!source) return {};
  const bool wasLive = live_;
  // Holds back onCreate until the copied fields are in place; otherwise components would be
  // created with their default values.
  live_ = false;
  std::unordered_map<const Node*, Node*> copies;
  auto copyTree = [&](auto&& self, const Node* from, GameObject under) -> GameObject {
    GameObject to = create(from->name, under);
    Node* n = nodeOf(to);
    n->tag = from->tag;
    n->layer = from->layer;
    n->transform = from->transform;
    n->rect = from->rect;
    copies[from] = n;
    for (const Component* c : from->components) addComponent(to, c->type());
    if (!from->activeSelf) setActive(n, false);
    for (const Node* child : from->children) self(self, child, to);
    return to;
  };
  GameObject result = copyTree(copyTree, source, parent);

  // Redirects references that point into the original tree to the matching copy, and leaves those
  // pointing outside it alone. A handler bound to the third component of a copied object ends up
  // on the third component of its copy, which works because components were added in the same
  // order. Lists are handled element by element.
  auto remap = [&](auto&& self, FieldValue& v) -> void {
    if (auto* o = std::get_if<GameObject>(&v.v)) {
      if (auto it = copies.find(nodeOf(*o)); it != copies.end()) *o = handle(it->second);
    } else if (auto* h = std::get_if<HandlerBinding>(&v.v)) {
      Component* target = h->target.get();
      const Node* owner = target ? nodeOf(target->gameObject()) : nullptr;
      if (auto it = copies.find(owner); it != copies.end()) {
        const auto index = static_cast<std::size_t>(
            std::find(owner->components.begin(), owner->components.end(), target) -
            owner->components.begin());
        h->target = Ref<Component>(it->second->components[index]);
      }
    } else if (auto* list = std::get_if<FieldList>(&v.v)) {
      for (auto& e : *list) self(self, e);
    }
  };
  // Fields are copied only once the whole tree exists, because a field may refer to an object that
  // was copied after its own.
  for (const auto& [from, to] : copies) {
    for (std::size_t i = 0; i < from->components.size(); ++i) {
      const Component& c = *from->components[i];
      for (const FieldDesc& f : c.type().fields) {
        FieldValue v = f.get(c);
        remap(remap, v);
        f.set(*to->components[i], v);
      }
    }
  }
  live_ = wasLive;
  if (live_) {
    auto createTree = [&](auto&& self, Node* n) -> void {
      if (!n->activeInHierarchy) return;
      for (Component* c : n->components) create(*c);
      for (Node* child : n->children) self(self, child);
    };
    createTree(createTree, nodeOf(result));
  }
  return result;
}

void World::create(Component& c) {
  if (c.created_) return;
  // Set before the call, so that onCreate cannot run a second time if it causes its own object to
  // be activated again. A component that throws is reported and still counts as created.
  c.created_ = true;
  try {
    c.onCreate();
  } catch (const std::exception& e) {
    if (reportError) reportError(c.type().name + " at creation: " + e.what());
  }
}

GameObject World::handle(const Node* node) const {
  return node ? GameObject(const_cast<World*>(this), node->slot, node->generation) : GameObject{};
}

// Destroying the node in slot 3 at generation 1 raises the slot to 2, so an old handle (3, 1)
// gives null even after the slot is reused.
Node* World::resolve(std::uint32_t slot, std::uint32_t generation) const {
  if (slot >= slots_.size()) return nullptr;
  const auto& s = slots_[slot];
  return s.node && s.generation == generation ? s.node.get() : nullptr;
}

void World::setActive(Node* node, bool active) {
  if (node->activeSelf == active) return;
  node->activeSelf = active;
  refreshActive(node, node->parent ? node->parent->activeInHierarchy : true);
}

// An object is active in the hierarchy only if it and all its ancestors are active. Components
// held back until now are created here, parents before children; on later activations create does
// nothing for them.
void World::refreshActive(Node* node, bool parentActive) {
  const bool now = parentActive && node->activeSelf;
  const bool becameActive = now && !node->activeInHierarchy;
  node->activeInHierarchy = now;
  if (becameActive && live_)
    for (Component* c : node->components) create(*c);
  for (Node* child : node->children) refreshActive(child, now);
}

void World::setParent(Node* node, Node* parent) {
  // An object cannot move under itself or its own descendants.
  for (const Node* a = parent; a; a = a->parent)
    if (a == node) return;
  // The node is appended as the last sibling, even when its parent stays the same. The refresh at
  // the end may run onCreate if the new place makes the object active.
  ++transformsVersion_;
  detach(node);
  node->parent = parent;
  (parent ? parent->children : roots_).push_back(node);
  refreshActive(node, parent ? parent->activeInHierarchy : true);
}

void World::detach(Node* node) {
  auto& list = node->parent ? node->parent->children : roots_;
  list.erase(std::remove(list.begin(), list.end(), node), list.end());
  node->parent = nullptr;
}

// Only marks the object, so handles and components keep working until flushDestroyed. The mark
// also makes a repeated call harmless to the queue.
void World::destroy(GameObject object) {
  Node* n = resolve(object.slot_, object.generation_);
  if (!n || n->doomed) return;
  n->doomed = true;
  doomed_.emplace_back(n->slot, n->generation);
}

// Loops because a destruction callback may doom further objects; swapping the queue out lets them
// collect for the next round. The queue holds slots and generations rather than pointers, so an
// entry whose node is already gone resolves to null and is skipped.
void World::flushDestroyed() {
  while (!doomed_.empty()) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> batch;
    batch.swap(doomed_);
    std::vector<Node*> nodes;
    for (const auto& [slot, generation] : batch) {
      Node* n = resolve(slot, generation);
      // A doomed child of a doomed parent goes with the parent.
      bool withParent = false;
      for (const Node* p = n ? n->parent : nullptr; p && !withParent; p = p->parent)
        withParent = p->doomed;
      if (!n || withParent) continue;
      detach(n);
      nodes.push_back(n);
    }
    destroyNodes(nodes);
  }
}

void World::dropStarted() {
  std::erase_if(unstarted_, [](const Component* c) { return c->started_; });
}

// Reports components as destroyed, children before parents, and lists the nodes in that order. It
// frees nothing, so the callback still sees whole components.
void World::destroyTree(Node* node, std::vector<Node*>& gone) {
  for (Node* child : node->children) {
    child->parent = nullptr;
    destroyTree(child, gone);
  }
  node->children.clear();
  for (Component* c : node->components) {
    if (onComponentDestroyed) onComponentDestroyed(*c);
    componentsVersion_ = nextVersion();
  }
  gone.push_back(node);
}

// The nodes must already be out of their parent's child list and the root list, which would
// otherwise keep dangling pointers. Callbacks come first, then the sweep of the component lists,
// and the memory goes last.
void World::destroyNodes(const std::vector<Node*>& nodes) {
  std::vector<Node*> gone;
  for (Node* n : nodes) destroyTree(n, gone);
  // One sweep of the component lists for all of them: one per component made tearing down a
  // scene of many objects quadratic.
  std::unordered_set<const Component*> dead;
  for (const Node* n : gone) dead.insert(n->components.begin(), n->components.end());
  if (!dead.empty()) {
    auto isDead = [&dead](const Component* c) { return dead.count(c) != 0; };
    std::erase_if(order_, isDead);
    std::erase_if(unstarted_, isDead);
  }
  for (Node* n : gone) {
    // The components are released while the node still exists; only then is the generation raised
    // and the slot offered for reuse.
    n->components.clear();
    n->owned.clear();
    auto& s = slots_[n->slot];
    ++s.generation;
    freeSlots_.push_back(n->slot);
    s.node.reset();
  }
}

void World::clear() {
  std::vector<Node*> roots;
  // Emptied first, so that destruction callbacks find no roots that are about to be freed.
  roots.swap(roots_);
  for (Node* r : roots) r->parent = nullptr;
  destroyNodes(roots);
  doomed_.clear();
}

// The new roots must already be out of the root list, as takeRoots leaves them, or clear would
// free them too.
void World::replaceRoots(std::vector<Node*> newRoots) {
  clear();
  roots_ = std::move(newRoots);
}

// Meant for nodes that no list holds any more, such as those from takeRoots: only their parent
// pointer is reset here.
void World::discard(const std::vector<Node*>& nodes) {
  for (Node* n : nodes) n->parent = nullptr;
  destroyNodes(nodes);
}

// With roots A, B, C, D and index 2 this returns C and D and keeps A and B. The index must not
// exceed the number of roots. The slots still own the taken nodes and handles to them still
// resolve, so the caller has to pass them on to replaceRoots or discard.
std::vector<Node*> World::takeRoots(std::size_t fromIndex) {
  std::vector<Node*> taken(roots_.begin() + static_cast<std::ptrdiff_t>(fromIndex), roots_.end());
  roots_.resize(fromIndex);
  return taken;
}

}  // namespace tg::detail
