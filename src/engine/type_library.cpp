/*
 * Keeps component types by name and registers the built-in ones. add stores each description in a
 * heap object of its own, find looks one up, and registerBuiltins lists the classes for a
 * registry. World::addComponent keeps a pointer to the type it is given, so a type has to outlive
 * its components.
 */
#include "engine/type_library.h"

#include "engine/map_navigation.h"

#include "platform/camera.h"
#include "platform/gaze.h"
#include "platform/input_field.h"
#include "platform/map_kit.h"
#include "platform/physics.h"
#include "platform/skybox.h"
#include "platform/timeline.h"
#include "platform/ui.h"
#include "platform/ui_extra.h"

namespace tg::detail {

void TypeLibrary::add(ComponentType type) {
  // Copied before the move takes the type's contents. Adding a name again frees the earlier
  // description, which ends pointers to it.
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
  registry.registerType<ScrollView>();
  registry.registerType<InputField>();
  registry.registerType<AudioSource>();
  registry.registerType<RawImage>();
  registry.registerType<AspectRatioFitter>();
  registry.registerType<SurfaceMaterial>();
  registry.registerType<TextMesh>();
  registry.registerType<Camera>();
  registry.registerType<MeshRenderer>();
  registry.registerType<GazeInputModule>();
  registry.registerType<GazeReticle>();
  registry.registerType<GazeEvents>();
  registry.registerType<SkyboxSettings>();
  registry.registerType<MapView>();
  registry.registerType<MapNavigation>();
  registry.registerType<TimelinePlayer>();
  registry.registerType<BoxCollider>();
  registry.registerType<SphereCollider>();
}

}  // namespace tg::detail
