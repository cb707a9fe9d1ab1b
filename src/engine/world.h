#pragma once
// Storage of scene objects. Objects live in slots; a handle names a slot and the generation
// the object had, so a handle to a destroyed object resolves to nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/game_object.h"

namespace tg::detail {

struct Node {
  std::string name;
  std::string tag;
  int layer = 0;
  bool activeSelf = true;
  bool activeInHierarchy = false;
  Node* parent = nullptr;
  std::vector<Node*> children;
  Transform transform;
  std::optional<RectTransform> rect;
  std::vector<std::unique_ptr<Component>> owned;
  std::vector<Component*> components;
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  bool doomed = false;
};

class World {
 public:
  explicit World(Context& context);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // A new active object; without a parent it becomes a root of the scene.
  GameObject create(std::string name, GameObject parent = {});
  Component& addComponent(GameObject object, const ComponentType& type);
  // A copy of the subtree with every component's fields; references into the subtree are
  // moved to the copies. Creation callbacks run once all fields are in place.
  GameObject clone(GameObject original, GameObject parent);
  // Destruction happens at the next flush, so no callback ever runs on a destroyed object.
  void destroy(GameObject object);
  void flushDestroyed();
  // Destroys every root and its subtree at once.
  void clear();
  // Moves the roots of another load into place; the previous roots are destroyed.
  void replaceRoots(std::vector<Node*> newRoots);
  // Detaches the given roots from the scene without destroying them (staging of a load).
  std::vector<Node*> takeRoots(std::size_t fromIndex);
  // Destroys detached nodes (a staged load that failed).
  void discard(const std::vector<Node*>& nodes);

  GameObject handle(const Node* node) const;
  Node* resolve(std::uint32_t slot, std::uint32_t generation) const;
  Node* nodeOf(GameObject object) const { return resolve(object.slot_, object.generation_); }
  const std::vector<Node*>& roots() const { return roots_; }

  void setActive(Node* node, bool active);
  void setParent(Node* node, Node* parent);
  // Whether activation runs creation callbacks at once (false while a scene is being built).
  void setLive(bool live) { live_ = live; }

  // All components in creation order; entries of destroyed objects are removed on flush.
  const std::vector<Component*>& components() const { return order_; }
  // The components not started yet, in creation order (a frame's start passes look at these
  // only); started ones leave at dropStarted().
  const std::vector<Component*>& unstarted() const { return unstarted_; }
  void dropStarted();
  // Changes whenever a component is added or destroyed, so systems can cache their lists.
  std::uint64_t componentsVersion() const { return componentsVersion_; }
  // Changes whenever any object moves, turns, scales or changes parent (or objects come and go).
  std::uint64_t transformsVersion() const { return transformsVersion_; }
  void touchTransforms() { ++transformsVersion_; }
  Context& context() const { return context_; }

  // Creation callback for a component whose object is active; runs at most once.
  void create(Component& c);
  static bool isCreated(const Component& c) { return c.created_; }
  static bool isStarted(const Component& c) { return c.started_; }
  static void markStarted(Component& c) { c.started_ = true; }

  // Called for every component just before it is destroyed (its routines die here).
  std::function<void(Component&)> onComponentDestroyed;
  // Where failures inside callbacks are reported.
  std::function<void(const std::string&)> reportError;

 private:
  void refreshActive(Node* node, bool parentActive);
  // Destroys subtrees; the component lists are swept once for all of them.
  void destroyNodes(const std::vector<Node*>& nodes);
  void destroyTree(Node* node, std::vector<Node*>& gone);
  void detach(Node* node);

  Context& context_;
  struct Slot {
    std::unique_ptr<Node> node;
    std::uint32_t generation = 1;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<Node*> roots_;
  std::vector<Component*> order_;
  std::vector<Component*> unstarted_;
  // Unique across every world of the process, so a list kept for one world never passes for
  // another world's (a relaunch builds a new world, perhaps at the same address).
  std::uint64_t componentsVersion_ = nextVersion();
  static std::uint64_t nextVersion();
  std::uint64_t transformsVersion_ = 0;
  // Slot and generation, not pointers: a doomed child may go with its doomed parent first.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> doomed_;
  bool live_ = false;
};

}  // namespace tg::detail
