#include "engine/type_library.h"

#include "platform/ui.h"

namespace tg::detail {

void TypeLibrary::add(ComponentType type) {
  auto name = type.name;
  types_[name] = std::make_unique<ComponentType>(std::move(type));
}

const ComponentType* TypeLibrary::find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

void registerBuiltins(TypeRegistry& registry) {
  registry.registerType<Canvas>();
  registry.registerType<Image>();
  registry.registerType<Text>();
  registry.registerType<Button>();
  registry.registerType<ScrollBar>();
  registry.registerType<AudioSource>();
}

}  // namespace tg::detail
