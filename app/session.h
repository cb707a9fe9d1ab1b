#pragma once
// One launch of the application on a backend (headless or window): the store, the platform
// services and the runtime with the demo province's scenes.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/map_services.h"
#include "app/options.h"
#include "engine/backend.h"
#include "engine/content_locator.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/physics_raycast.h"
#include "engine/seeded_random.h"
#include "engine/simulated_gyroscope.h"
#include "engine/sprite_catalogue.h"
#include "engine/timeline_library.h"
#include "platform/skybox.h"
#include "services/camera_service.h"
#include "services/gps_location.h"
#include "services/job_runner.h"
#include "services/link_opener.h"
#include "services/permissions_desktop.h"
#include "services/preference_store.h"
#include "services/quality_headless.h"
#include "services/survey_outbox.h"
#include "services/web_client.h"

namespace tg::app {

// Every component type of the application.
void registerAllTypes(TypeRegistry& registry);

struct SessionConfig {
  // The platform the launch runs on; null: a headless backend of the session's own, made
  // from the platform kind and gyroscope below.
  detail::Backend* backend = nullptr;
  // The seed of the launch's random numbers: the same seed, the same choices.
  std::uint32_t seed = detail::SeededRandom::kDefaultSeed;
  std::filesystem::path contentDir;
  std::filesystem::path dataDir;
  PlatformKind platform = PlatformKind::Mobile;
  std::vector<FieldSetting> settings;
  // Camera sources ("v4l2", "none", "test:..."); empty: the machine's V4L2 cameras.
  std::vector<std::string> cameras;
  // Runtime permissions reported as refused.
  std::vector<std::string> deniedPermissions;
  // The simulated gyroscope reports a sensor (off: the device has none).
  bool gyroscope = true;
  // The session's own headless screen in pixels while held in portrait (a turn swaps them).
  int screenWidth = 1080;
  int screenHeight = 1920;
  // The device reports no internet: web addresses fail, file addresses still read.
  bool offline = false;
  // Staff mode is turned on, and stored, when the store opens.
  bool staff = false;
  // The offline map pack's directory; a recorded walk replayed as the location, and its speed.
  std::filesystem::path mapPackDir;
  std::filesystem::path gpsTrace;
  double gpsSpeed = 1;
  // Scripted and headless runs: web requests and off-frame jobs finish in virtual time
  // (before the next frame), the web's answers held back netFrames frames more.
  bool virtualTime = false;
  int netFrames = 0;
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
  detail::Backend& backend() { return *backend_; }
  // The location source, which scripts feed with fixes.
  GpsLocation& gps() { return *gps_; }
  detail::TileLayer& tiles() { return map_->tiles(); }

 private:
  Session() = default;
  // The launch's parts, installed into the runtime in this order.
  void openStore(const SessionConfig& config, detail::MemoryLog& log);
  // The backend's own services: links, quality, text input, the gyroscope, drawing.
  void installDevice();
  // The content's pictures, timelines and files, and the physics of its scenes.
  void installContent(const SessionConfig& config, detail::MemoryLog& log,
                      std::vector<std::string>& errors);
  // Web requests and off-frame jobs, the location source, the map and the survey outbox.
  void installLocation(const SessionConfig& config, detail::MemoryLog& log,
                       detail::MemoryTrace& trace, std::vector<std::string>& errors);
  void installViewer();
  // The cameras named by --camera (the machine's own by default) and the permissions.
  void installCameras(const SessionConfig& config, detail::MemoryLog& log,
                      detail::MemoryTrace& trace, std::vector<std::string>& errors);
  // The --set overrides, checked against the scenes and component types.
  void applySettings(const SessionConfig& config, const detail::TypeLibrary& types,
                     std::vector<std::string>& errors);
  std::unique_ptr<PreferenceStore> store_;
  std::unique_ptr<detail::Backend> ownBackend_;
  detail::Backend* backend_ = nullptr;
  detail::SpriteCatalogue sprites_;
  std::unique_ptr<detail::FileTimelineLibrary> timelines_;
  std::unique_ptr<detail::ContentLocator> contentFiles_;
  std::unique_ptr<Skybox> skybox_;
  std::unique_ptr<CameraService> cameras_;
  std::unique_ptr<DesktopPermissions> permissions_;
  std::unique_ptr<WebClient> web_;
  std::unique_ptr<FrameJobs> jobs_;
  std::unique_ptr<GpsLocation> gps_;
  std::unique_ptr<FrameService> orientation_;  // the browser's phone turns (web build)
  std::unique_ptr<MapServices> map_;
  MapMemory mapMemory_;
  std::unique_ptr<SqliteSurveyOutbox> outbox_;
  std::unique_ptr<detail::PhysicsWorld> physics_;
  std::unique_ptr<detail::Engine> engine_;
};

}  // namespace tg::app
