#pragma once
// One launch of the application on the headless backend: the store, the platform services
// and the runtime with the demo province's scenes.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/sprite_catalogue.h"
#include "services/preference_store.h"

namespace tg::app {

// Every component type of the application.
void registerAllTypes(TypeRegistry& registry);

struct SessionConfig {
  std::filesystem::path contentDir;
  std::filesystem::path dataDir;
  PlatformKind platform = PlatformKind::Mobile;
  std::vector<FieldSetting> settings;
};

class Session {
 public:
  // Opens the store and builds scene 0; errors name file, object and field.
  static std::unique_ptr<Session> launch(const SessionConfig& config,
                                         const detail::TypeLibrary& types, detail::MemoryLog& log,
                                         detail::MemoryTrace& trace,
                                         std::vector<std::string>& errors);
  ~Session();

  void frame(double dt) { engine_->frame(dt); }
  // A normal exit: the store saves what is pending.
  void exitNormally() { store_->save(); }

  detail::Engine& engine() { return *engine_; }
  PreferenceStore& store() { return *store_; }

 private:
  Session() = default;
  std::unique_ptr<PreferenceStore> store_;
  std::unique_ptr<detail::HeadlessScreen> screen_;
  std::unique_ptr<detail::HeadlessApplication> app_;
  std::unique_ptr<detail::HeadlessHeadset> headset_;
  std::unique_ptr<detail::HeadlessAudio> audio_;
  detail::SpriteCatalogue sprites_;
  std::unique_ptr<detail::Engine> engine_;
};

}  // namespace tg::app
