#pragma once
// Every component type the scene files may name, with its field and handler tables.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/reflect.h"

namespace tg::detail {

class TypeLibrary final : public TypeRegistry {
 public:
  void add(ComponentType type) override;
  const ComponentType* find(std::string_view name) const;
  template <class F>
  void forEach(F&& f) const {
    for (const auto& [name, type] : types_) f(*type);
  }

 private:
  // Types stay at one address: bindings made by the loader point into them.
  std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> types_;
};

// The built-in elements: canvas, image, text, button, scroll bar, audio source.
void registerBuiltins(TypeRegistry& registry);

}  // namespace tg::detail
