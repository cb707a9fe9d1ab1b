#include "app/session.h"

#include "camera/camera_types.h"
#include "content/content_types.h"
#include "location/location_types.h"
#include "shell/shell_types.h"
#include "viewer/viewer_types.h"

namespace tg::app {

void registerAllTypes(TypeRegistry& registry) {
  detail::registerBuiltins(registry);
  registerShellTypes(registry);
  registerContentTypes(registry);
  registerLocationTypes(registry);
  registerViewerTypes(registry);
  registerCameraTypes(registry);
}

Session::~Session() {
  // The runtime's controllers use the services; they go first.
  engine_.reset();
}

std::unique_ptr<Session> Session::launch(const SessionConfig& config,
                                         const detail::TypeLibrary& types, detail::MemoryLog& log,
                                         detail::MemoryTrace& trace,
                                         std::vector<std::string>& errors) {
  std::string problem;
  auto catalogue = detail::SceneCatalogue::read(config.contentDir, problem);
  if (!catalogue) {
    errors.push_back(problem);
    return nullptr;
  }
  std::unique_ptr<Session> s(new Session());
  s->store_ = PreferenceStore::open(config.dataDir, [&log](std::string_view line) {
    log.write(line);
    // The visitor never sees the log; whoever started the app should learn of this.
    fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  });
  s->screen_ = std::make_unique<detail::HeadlessScreen>(trace);
  s->app_ = std::make_unique<detail::HeadlessApplication>(trace, config.platform);
  s->headset_ = std::make_unique<detail::HeadlessHeadset>(trace);
  s->audio_ = std::make_unique<detail::HeadlessAudio>(trace);
  detail::BackendServices services{*s->store_, log,          trace,     *s->screen_,
                                   *s->app_,   *s->headset_, *s->audio_};
  s->engine_ = std::make_unique<detail::Engine>(services, types, std::move(*catalogue));
  s->headset_->useClock(s->engine_->context().clock);
  s->sprites_ = detail::SpriteCatalogue::read(config.contentDir, errors);
  s->engine_->services().install<Assets>(s->sprites_);

  // Location services (web requests, location source) are installed here.

  // Viewer services (gyroscope, gaze) are installed here.

  // Camera and permission services are installed here.

  // Content services (link opener) are installed here.

  for (const auto& set : config.settings) {
    const auto* entry = s->engine_->catalogue().byRef(set.scene);
    if (!entry) {
      errors.push_back("--set: no scene " + set.scene);
      continue;
    }
    const ComponentType* type = types.find(set.component);
    if (!type) {
      errors.push_back("--set: unknown component type " + set.component);
      continue;
    }
    if (!type->field(set.field)) {
      errors.push_back("--set: " + set.component + " has no field " + set.field);
      continue;
    }
    s->engine_->addOverride(set.scene, {set.component, set.field, set.value});
  }
  if (!errors.empty()) return nullptr;
  if (!s->engine_->launch(errors)) return nullptr;
  return s;
}

}  // namespace tg::app
