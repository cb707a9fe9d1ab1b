/*
 * Builds one running launch of the app from a SessionConfig and takes it down again.
 * Session::launch reads the scene catalogue, opens the store, picks a backend and creates the
 * engine, then the install steps put each service into the engine's registry and add those that
 * need a turn per frame. The services live in the Session's members while the engine works with
 * them, so the store and backend must exist before the engine, and the engine before any install
 * step. Problems gather in one shared error list, which is checked once before the engine launches
 * its first scene.
 */
#include "app/session.h"

#include <cstdio>
#include <functional>

#include "app/guide_voice_notice.h"

#include "app/headless_backend.h"
#include "platform/text_input.h"
#include "services/main_thread_jobs.h"
#ifdef __EMSCRIPTEN__
#include "app/browser_orientation.h"
#include "services/browser_camera.h"
#endif

#include "camera/camera_types.h"
#include "content/content_types.h"
#include "location/location_types.h"
#include "shell/shell_types.h"
#include "shell/stored_keys.h"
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

// A launch that fails after the engine is made also ends here, so detach can be called for an
// engine that was never attached. It needs the engine alive and therefore comes before the reset.
Session::~Session() {
  // The runtime's controllers use the services; they go first.
  if (backend_ && engine_) backend_->detach(*engine_);
  engine_.reset();
}

std::unique_ptr<Session> Session::launch(const SessionConfig& config,
                                         const detail::TypeLibrary& types, detail::MemoryLog& log,
                                         detail::MemoryTrace& trace,
                                         std::vector<std::string>& errors) {
  // The catalogue is read before the store is opened, so a content directory that cannot be read
  // ends the launch with the data directory untouched.
  std::string problem;
  auto catalogue = detail::SceneCatalogue::read(config.contentDir, problem);
  if (!catalogue) {
    errors.push_back(problem);
    return nullptr;
  }
  // The constructor is private, which std::make_unique cannot reach.
  std::unique_ptr<Session> s(new Session());
  s->openStore(config, log);
  // A backend passed in stays the caller's and must outlive the session, whose destructor still
  // calls it; the platform, gyroscope and screen size of the config are then not used here.
  if (config.backend) {
    s->backend_ = config.backend;
  } else {
    s->ownBackend_ = std::make_unique<HeadlessBackend>(config.platform, config.gyroscope,
                                                       config.screenWidth, config.screenHeight);
    s->backend_ = s->ownBackend_.get();
  }
  detail::Backend& backend = *s->backend_;
  backend.begin(trace, log);
  Screen& screen = backend.screen();
  detail::BackendServices services{
      *s->store_, log, trace, screen, backend.application(), backend.headset(), backend.audio()};
  s->engine_ = std::make_unique<detail::Engine>(services, types, std::move(*catalogue));
  // Seeded before the engine launches, so random choices made while the first scene is built
  // repeat with the same seed.
  s->engine_->seed(config.seed);
  // The order of the groups is the order in which their frame services are polled.
  s->installDevice();
  s->installContent(config, log, errors);
  s->installLocation(config, log, trace, errors);
  s->installViewer();
  s->installCameras(config, log, trace, errors);
  s->applySettings(config, types, errors);
  // The install steps add to errors and carry on, so one failed launch can report several
  // problems. The list is not cleared on entry: an error the caller left in it stops the launch
  // here too.
  if (!errors.empty()) return nullptr;
  if (!s->engine_->launch(errors)) return nullptr;
  backend.attach(*s->engine_);
  return s;
}

namespace {

// Problems opening a store of the data directory: the visitor never sees the log, so whoever
// started the app learns of them too.
std::function<void(std::string_view)> storeReport(detail::MemoryLog& log) {
  // The log is captured by reference and must outlive every copy of this callback.
  return [&log](std::string_view line) {
    log.write(line);
    // A string_view need not end in a null character, so the length is passed as the precision.
    fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  };
}

}  // namespace

void Session::openStore(const SessionConfig& config, detail::MemoryLog& log) {
  store_ = PreferenceStore::open(config.dataDir, storeReport(log));
  // Saved at once, so the mode stays even if the launch fails later. A launch without the flag
  // leaves the stored value as it is.
  if (config.staff) {
    store_->setInt(stored::kStaffMode, 1);
    store_->save();
  }
}

void Session::installDevice() {
  detail::Backend& backend = *backend_;
  ServiceRegistry& services = engine_->services();
  services.install<Links>(backend.links());
  services.install<Quality>(backend.quality());
  services.install<TextInput>(backend.textInput());
  services.install<Gyroscope>(backend.gyroscope());
  // The same object under a second type, for code that has to set the simulated attitude and not
  // just read it.
  services.install<detail::SimulatedGyroscope>(backend.gyroscope());
#ifdef __EMSCRIPTEN__
  orientation_ = std::make_unique<BrowserOrientation>(backend.gyroscope());
  engine_->addFrameService(*orientation_);
#endif
  // The callback holds a reference to the backend, which outlives the engine: the session's own is
  // released only after the engine's reset.
  if (backend.draws()) engine_->onRender = [&backend] { backend.present(); };
}

void Session::installContent(const SessionConfig& config, detail::MemoryLog& log,
                             std::vector<std::string>& errors) {
  ServiceRegistry& services = engine_->services();
  sprites_ = detail::SpriteCatalogue::read(config.contentDir, errors);
  services.install<Assets>(sprites_);
  timelines_ = std::make_unique<detail::FileTimelineLibrary>(config.contentDir);
  services.install<TimelineLibrary>(*timelines_);
  // This gets the log but not errors, so a missing voice does not stop the launch.
  noteMissingThaiVoice(config.contentDir, log);
  contentFiles_ = std::make_unique<detail::ContentLocator>(config.contentDir);
  services.install<ContentFiles>(*contentFiles_);
  physics_ = std::make_unique<detail::PhysicsWorld>(engine_->world(), backend_->screen());
  services.install<Physics>(*physics_);
}

void Session::installLocation(const SessionConfig& config, detail::MemoryLog& log,
                              detail::MemoryTrace& trace, std::vector<std::string>& errors) {
  ServiceRegistry& services = engine_->services();
  WebSettings webSettings;
  webSettings.internetReachable = !config.offline;
  webSettings.virtualTime = config.virtualTime;
  webSettings.deliveryFrames = config.netFrames;
  web_ = std::make_unique<WebClient>(trace, webSettings);
  services.install<Web>(*web_);
  engine_->addFrameService(*web_);
#ifdef __EMSCRIPTEN__
  // No threads in the browser: jobs run between frames.
  jobs_ = std::make_unique<MainThreadJobRunner>();
#else
  jobs_ = std::make_unique<JobRunner>(config.virtualTime);
#endif
  services.install<Jobs>(*jobs_);
  engine_->addFrameService(*jobs_);
  gps_ = std::make_unique<GpsLocation>(engine_->context().clock);
  services.install<LocationService>(*gps_);
  engine_->addFrameService(*gps_);
  // The braces fill the settings by position. Neighbours of the same type, such as the paths or
  // offline and virtualTime, could be swapped without a compile error. The location source is
  // passed in, so it must be made first.
  map_ = MapServices::install(*engine_,
                              {config.mapPackDir, config.dataDir, config.gpsTrace, config.gpsSpeed,
                               config.offline, config.virtualTime, config.netFrames},
                              *gps_, log, trace, errors);
  services.install<MapMemory>(mapMemory_);
  outbox_ = SqliteSurveyOutbox::open(config.dataDir, storeReport(log));
  services.install<SurveyOutbox>(*outbox_);
}

void Session::installViewer() {
  skybox_ = std::make_unique<Skybox>();
  engine_->services().install<Skybox>(*skybox_);
  engine_->addFrameService(*skybox_);
}

void Session::installCameras(const SessionConfig& config, detail::MemoryLog& log,
                             detail::MemoryTrace& trace, std::vector<std::string>& errors) {
  cameras_ = std::make_unique<CameraService>(log, trace, engine_->context().clock);
  // The machine's own cameras: V4L2 devices, and in a browser the phone's.
  auto addDeviceCameras = [&] {
    cameras_->addV4l2Devices();
#ifdef __EMSCRIPTEN__
    detail::addBrowserCameras(*cameras_, log, trace);
#endif
  };
  // Sources add up: "none" adds nothing and cancels nothing, so "none" with one valid test pattern
  // gives just that pattern. Any other word goes to the test pattern parser, and each one it
  // refuses adds its own error.
  for (const auto& spec : config.cameras) {
    if (spec == "v4l2") {
      addDeviceCameras();
    } else if (spec != "none") {
      std::string problem;
      if (auto pattern = parseTestPatternSpec(spec, problem))
        cameras_->addTestPattern(*pattern);
      else
        errors.push_back("--camera: " + problem);
    }
  }
  // Only an empty list falls back to the machine's cameras; a list holding just "none" is not
  // empty and leaves the service without any.
  if (config.cameras.empty()) addDeviceCameras();
  engine_->services().install<Cameras>(*cameras_);
  engine_->addFrameService(*cameras_);
  // FIXME: the browser build answers with the desktop's permissions too (granted unless
  // --deny); the browser's own answer to its location and camera prompts is not reflected.
  permissions_ = std::make_unique<DesktopPermissions>(trace, config.deniedPermissions);
  engine_->services().install<Permissions>(*permissions_);
}

void Session::applySettings(const SessionConfig& config, const detail::TypeLibrary& types,
                            std::vector<std::string>& errors) {
  // Each setting is checked for scene, component, then field, and reports only its first failure.
  // With three settings and an unknown scene in the second, the first and third are still added,
  // but the one error makes launch return null.
  for (const auto& set : config.settings) {
    if (!engine_->catalogue().byRef(set.scene)) {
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
    // The value is handed on unchecked; only the names were tested above.
    engine_->addOverride(set.scene, {set.component, set.field, set.value});
  }
}

}  // namespace tg::app
