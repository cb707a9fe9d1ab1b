#pragma once
// What tests ask of the loaded scene: objects by path, the first component of a type, and
// platform events.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/scene_loader.h"
#include "platform/ui.h"

namespace tg::testsupport {

// The object at a path from the scene root; empty when there is none.
inline GameObject find(detail::Engine& engine, std::string_view path) {
  const auto& roots = engine.world().roots();
  return detail::findPath(engine.world(), {roots.data(), roots.size()}, path);
}

// The same, failing the test when there is none.
inline GameObject at(detail::Engine& engine, std::string_view path) {
  GameObject o = find(engine, path);
  EXPECT_TRUE(o) << "no object at " << path;
  return o;
}

// The first component of the type in the loaded scene, or null.
template <class T>
T* findFirst(detail::Engine& engine) {
  for (Component* c : engine.world().components())
    if (auto* t = dynamic_cast<T*>(c)) return t;
  return nullptr;
}

// The same; thrown when there is none, so that the test stops there and the suite goes on.
template <class T>
T& first(detail::Engine& engine) {
  if (T* t = findFirst<T>(engine)) return *t;
  throw std::runtime_error("no " + std::string(T::kTypeName) + " in the loaded scene");
}

// The component of the type on the object at the path; thrown when there is none.
template <class T>
T& get(detail::Engine& engine, std::string_view path) {
  T* c = at(engine, path).template get<T>();
  if (c == nullptr)
    throw std::runtime_error("no " + std::string(T::kTypeName) + " at " + std::string(path));
  return *c;
}

// Platform events equal to the text, from the event numbered `from` on.
inline long countEvents(const detail::MemoryTrace& trace, std::string_view event,
                        std::size_t from = 0) {
  const auto& e = trace.events();
  return std::count(e.begin() + static_cast<long>(std::min(from, e.size())), e.end(), event);
}

// The centre of the button on `object` where a press lands, or why a press there would miss
// it (not on a canvas, or something else takes it).
inline std::optional<Vec2> pressPoint(detail::Engine& engine, GameObject object,
                                      std::string& problem) {
  const auto& layout = engine.layout();
  const auto r = layout.screenRect(object);
  if (!r) {
    problem = object.path() + " is not on a canvas";
    return std::nullopt;
  }
  const Vec2 p = r->centre();
  const Button* b = layout.buttonAt(p);
  if (b && b->gameObject() == object) return p;
  problem = "the press on " + object.path() + " at " + std::to_string(p.x) + "," +
            std::to_string(p.y) + " goes to " +
            (layout.hitTest(p) ? layout.hitTest(p).path() : "nothing");
  return std::nullopt;
}

// A finger's press and release at the point, taken by the next frame.
inline void pushTouch(detail::Engine& engine, Vec2 p) {
  engine.input().push({detail::InputEvent::Type::PointerDown, p, true});
  engine.input().push({detail::InputEvent::Type::PointerUp, p, true});
}

// The whole frames of `dt` that make up `seconds`, rounded to the nearest.
inline int framesIn(double seconds, double dt) {
  return static_cast<int>(seconds / dt + 0.5);
}

}  // namespace tg::testsupport
