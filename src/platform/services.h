#pragma once
// Platform services beyond the core ones in the context, looked up by their interface type.
// Each backend installs what it offers; a controller asks for what it needs and copes with
// a missing one.

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace tg {

class ServiceRegistry {
 public:
  template <class T>
  void install(T& service) {
    services_[std::type_index(typeid(T))] = &service;
  }
  template <class T>
  T* find() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

 private:
  std::unordered_map<std::type_index, void*> services_;
};

// A service that needs a turn every frame (transfers, sensors); the runtime calls it after
// the routines of the frame, so routines see its results on the next frame.
class FrameService {
 public:
  virtual ~FrameService() = default;
  virtual void poll() = 0;
  // The scene is being unloaded: whatever was started for it ends undelivered.
  virtual void sceneUnloading() {}
  // Work in flight that the visitor waits for (a download): the window shows a spinner.
  virtual bool busy() const { return false; }
};

}  // namespace tg
