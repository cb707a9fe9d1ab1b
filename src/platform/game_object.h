#pragma once
// Handle to a scene object. Handles never dangle: once the object is destroyed every handle
// to it reads as empty, and operations on an empty handle do nothing.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/math.h"

namespace tg {

class Component;
namespace detail {
struct Node;
class World;
}  // namespace detail

struct Transform {
  Vec3 localPosition;
  Quat localRotation;
  Vec3 localScale{1, 1, 1};
};

// Rectangle of a user-interface object, in canvas units, relative to its parent's rectangle.
struct RectTransform {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;
  // Size beyond the span of the anchors (the plain size when both anchors coincide).
  Vec2 size{100, 100};

  // Corner offsets of the rectangle from its anchors.
  Vec2 lowerLeftOffset() const { return anchoredPosition - size * pivot; }
  Vec2 upperRightOffset() const { return anchoredPosition + size * (Vec2{1, 1} - pivot); }
  void setLowerLeftOffset(Vec2 v) {
    const Vec2 d = v - lowerLeftOffset();
    size = size - d;
    anchoredPosition = anchoredPosition + d * (Vec2{1, 1} - pivot);
  }
  void setUpperRightOffset(Vec2 v) {
    const Vec2 d = v - upperRightOffset();
    size = size + d;
    anchoredPosition = anchoredPosition + d * pivot;
  }
};

class GameObject {
 public:
  GameObject() = default;

  bool valid() const { return node() != nullptr; }
  explicit operator bool() const { return valid(); }
  friend bool operator==(const GameObject&, const GameObject&) = default;

  const std::string& name() const;
  void setName(std::string name) const;
  const std::string& tag() const;
  void setTag(std::string tag) const;
  int layer() const;
  void setLayer(int layer) const;

  bool activeSelf() const;
  // Active itself and every ancestor active.
  bool activeInHierarchy() const;
  // Components that become active for the first time get their creation callback at once.
  void setActive(bool active) const;

  GameObject parent() const;
  std::size_t childCount() const;
  GameObject child(std::size_t index) const;
  // Index among the parent's children (or among the scene roots).
  std::size_t siblingIndex() const;
  // Path from the scene root, "MainCanvas/PopupRoute".
  std::string path() const;

  Transform transform() const;
  void setLocalPosition(Vec3 p) const;
  void setLocalRotation(Quat q) const;
  void setLocalScale(Vec3 s) const;
  // Through the parents' transforms (scale is applied to positions, not to rotations).
  Vec3 worldPosition() const;
  void setWorldPosition(Vec3 p) const;
  Quat worldRotation() const;
  void setWorldRotation(Quat q) const;
  void setParent(GameObject parent, bool keepWorldTransform = true) const;
  // Null when the object has no rectangle.
  RectTransform* rect() const;

  std::span<Component* const> components() const;
  template <class T>
  T* get() const {
    for (Component* c : components())
      if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  // This object and its descendants, depth first in child order.
  std::vector<Component*> componentsInChildren(bool includeInactive) const;
  template <class T>
  std::vector<T*> getInChildren(bool includeInactive) const {
    std::vector<T*> out;
    for (Component* c : componentsInChildren(includeInactive))
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
  }
  template <class T>
  T* getFirstInChildren(bool includeInactive) const {
    return dynamic_cast<T*>(firstInChildren(
        includeInactive, [](Component* c) { return dynamic_cast<T*>(c) != nullptr; }));
  }
  // The first component, in the order componentsInChildren gives, that matches; without
  // building the list (drawing looks up every marker's parts each frame).
  Component* firstInChildren(bool includeInactive, bool (*matches)(Component*)) const;

 private:
  friend class detail::World;
  GameObject(detail::World* world, std::uint32_t slot, std::uint32_t generation)
      : world_(world), slot_(slot), generation_(generation) {}
  detail::Node* node() const;

  detail::World* world_ = nullptr;
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

}  // namespace tg
