#pragma once
// Base of every controller and built-in element attached to a scene object.

#include <string_view>

#include "platform/context.h"
#include "platform/game_object.h"
#include "platform/routine.h"

namespace tg {

struct ComponentType;
namespace detail {
class World;
}

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  // When the component is created (its object active in the hierarchy for the first time).
  virtual void onCreate() {}
  // When the scene starts, before the component's first frame.
  virtual void onStart() {}
  // Every frame, while the object is active in the hierarchy.
  virtual void onFrame() {}
  // After every frame's updates, while the object is active in the hierarchy.
  virtual void onAfterFrame() {}

  GameObject gameObject() const { return object_; }
  Context& context() const { return *context_; }
  const ComponentType& type() const { return *type_; }

  // Adopts a routine whose first step has already run; it then belongs to this component.
  RoutineId start(Routine routine);
  void stop(RoutineId id);

 private:
  friend class detail::World;
  GameObject object_;
  Context* context_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool created_ = false;
  bool started_ = false;
};

// Non-owning reference to a component; empty once its object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* component)  // NOLINT(google-explicit-constructor): refs are filled from lookups
      : object_(component ? component->gameObject() : GameObject{}), ptr_(component) {}
  T* get() const { return object_.valid() ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  GameObject gameObject() const { return get() ? object_ : GameObject{}; }

 private:
  GameObject object_;
  T* ptr_ = nullptr;
};

}  // namespace tg
