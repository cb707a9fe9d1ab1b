#include "app/session.h"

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

Session::~Session() {
  // The runtime's controllers use the services; they go first.
  if (backend_ && engine_) backend_->detach(*engine_);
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
  if (config.staff) {
    s->store_->setInt(stored::kStaffMode, 1);
    s->store_->save();
  }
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
  s->engine_->seed(config.seed);
  s->engine_->services().install<Links>(backend.links());
  s->engine_->services().install<Quality>(backend.quality());
  s->engine_->services().install<TextInput>(backend.textInput());
  s->engine_->services().install<Gyroscope>(backend.gyroscope());
  s->engine_->services().install<detail::SimulatedGyroscope>(backend.gyroscope());
#ifdef __EMSCRIPTEN__
  s->orientation_ = std::make_unique<BrowserOrientation>(backend.gyroscope());
  s->engine_->addFrameService(*s->orientation_);
#endif
  if (backend.draws()) s->engine_->onRender = [&backend] { backend.present(); };
  s->sprites_ = detail::SpriteCatalogue::read(config.contentDir, errors);
  s->engine_->services().install<Assets>(s->sprites_);

  // Location services (web requests, location source) are installed here.
  WebSettings webSettings;
  webSettings.internetReachable = !config.offline;
  webSettings.virtualTime = config.virtualTime;
  webSettings.deliveryFrames = config.netFrames;
  s->web_ = std::make_unique<WebClient>(trace, webSettings);
  s->engine_->services().install<Web>(*s->web_);
  s->engine_->addFrameService(*s->web_);
#ifdef __EMSCRIPTEN__
  // No threads in the browser: jobs run between frames.
  s->jobs_ = std::make_unique<MainThreadJobRunner>();
#else
  s->jobs_ = std::make_unique<JobRunner>(config.virtualTime);
#endif
  s->engine_->services().install<Jobs>(*s->jobs_);
  s->engine_->addFrameService(*s->jobs_);
  s->gps_ = std::make_unique<GpsLocation>(s->engine_->context().clock);
  s->engine_->services().install<LocationService>(*s->gps_);
  s->engine_->addFrameService(*s->gps_);
  s->map_ =
      MapServices::install(*s->engine_,
                           {config.mapPackDir, config.dataDir, config.gpsTrace, config.gpsSpeed,
                            config.offline, config.virtualTime, config.netFrames},
                           *s->gps_, log, trace, errors);
  s->engine_->services().install<MapMemory>(s->mapMemory_);
  s->outbox_ = SqliteSurveyOutbox::open(config.dataDir, [&log](std::string_view line) {
    log.write(line);
    fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  });
  s->engine_->services().install<SurveyOutbox>(*s->outbox_);
  s->timelines_ = std::make_unique<detail::FileTimelineLibrary>(config.contentDir);
  s->engine_->services().install<TimelineLibrary>(*s->timelines_);
  noteMissingThaiVoice(config.contentDir, log);
  s->contentFiles_ = std::make_unique<detail::ContentLocator>(config.contentDir);
  s->engine_->services().install<ContentFiles>(*s->contentFiles_);
  s->physics_ = std::make_unique<detail::PhysicsWorld>(s->engine_->world(), screen);
  s->engine_->services().install<Physics>(*s->physics_);

  // Viewer services (the skybox) are installed here.
  s->skybox_ = std::make_unique<Skybox>();
  s->engine_->services().install<Skybox>(*s->skybox_);
  s->engine_->addFrameService(*s->skybox_);

  // Camera and permission services are installed here.
  s->cameras_ = std::make_unique<CameraService>(log, trace, s->engine_->context().clock);
  // The machine's own cameras: V4L2 devices, and in a browser the phone's.
  auto addDeviceCameras = [&] {
    s->cameras_->addV4l2Devices();
#ifdef __EMSCRIPTEN__
    detail::addBrowserCameras(*s->cameras_, log, trace);
#endif
  };
  for (const auto& spec : config.cameras) {
    if (spec == "v4l2") {
      addDeviceCameras();
    } else if (spec != "none") {
      std::string problem;
      if (auto pattern = parseTestPatternSpec(spec, problem))
        s->cameras_->addTestPattern(*pattern);
      else
        errors.push_back("--camera: " + problem);
    }
  }
  if (config.cameras.empty()) addDeviceCameras();
  s->engine_->services().install<Cameras>(*s->cameras_);
  s->engine_->addFrameService(*s->cameras_);
  s->permissions_ = std::make_unique<DesktopPermissions>(trace, config.deniedPermissions);
  s->engine_->services().install<Permissions>(*s->permissions_);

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
  backend.attach(*s->engine_);
  return s;
}

}  // namespace tg::app
