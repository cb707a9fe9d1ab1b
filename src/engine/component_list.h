#pragma once
// The components of one type in a world, in creation order, gathered again only when the
// world's components changed: a map of 100,000 markers makes a scan of every component in
// every drawing pass cost more than the drawing.

#include <cstdint>
#include <vector>

#include "engine/world.h"

namespace tg::detail {

template <class T>
class ComponentList {
 public:
  const std::vector<const T*>& of(const World& world) {
    // Versions are unique across worlds: a relaunch's new world never reads as the old one.
    if (version_ != world.componentsVersion()) {
      version_ = world.componentsVersion();
      list_.clear();
      for (const Component* c : world.components())
        if (auto* t = dynamic_cast<const T*>(c)) list_.push_back(t);
    }
    return list_;
  }

 private:
  std::uint64_t version_ = 0;
  std::vector<const T*> list_;
};

}  // namespace tg::detail
