#pragma once
// The runtime as controllers reach it: scene changes, lookups and routines.

#include <string>
#include <string_view>

#include "platform/game_object.h"
#include "platform/routine.h"

namespace tg {

class Component;

class Scenes {
 public:
  virtual ~Scenes() = default;
  // Requests a load; it is applied at the start of the next frame and destroys the current
  // scene with all its controllers and routines.
  virtual void load(int buildIndex) = 0;
  virtual void load(std::string_view name) = 0;
  // Build index of the loaded scene, -1 for a scene loaded by name only.
  virtual int currentIndex() const = 0;
  virtual const std::string& currentName() const = 0;

  // First active object with the tag, in scene order.
  virtual GameObject findWithTag(std::string_view tag) const = 0;

  // A copy of the object and its subtree with every component and field; references inside
  // the copied subtree point at the copies. The copy's components are created at once when it
  // is active. Without a parent the copy becomes a scene root.
  virtual GameObject instantiate(GameObject original, GameObject parent) = 0;
  // A new, empty, active object; without a parent it becomes a scene root.
  virtual GameObject create(std::string name, GameObject parent) = 0;
  // Destroyed after the current phase of the frame; handles read as empty from then on.
  virtual void destroy(GameObject object) = 0;
  // Adds a component of a registered type at run time (created at once when the object is
  // active); null for an unknown type or an empty handle.
  virtual Component* addComponent(GameObject object, std::string_view typeName) {
    (void)object;
    (void)typeName;
    return nullptr;
  }
  template <class T>
  T* addComponent(GameObject object) {
    return dynamic_cast<T*>(addComponent(object, T::kTypeName));
  }

  virtual RoutineId startRoutine(Component& owner, Routine routine) = 0;
  // Stopping a finished or unknown routine does nothing.
  virtual void stopRoutine(RoutineId id) = 0;
};

}  // namespace tg
