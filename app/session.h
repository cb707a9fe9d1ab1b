#pragma once
// One launch of the application on the headless backend: the store, the platform services
// and the runtime with the demo province's scenes.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "engine/content_locator.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/physics_raycast.h"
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

// A window that shows launches: it lends its screen and audio in place of the headless ones
// and draws every frame of the launch attached to it.
class SessionDisplay {
 public:
  virtual ~SessionDisplay() = default;
  // The screen and audio for a new launch, reporting to its trace and log.
  virtual Screen& screen(Trace& trace, Log& log) = 0;
  virtual Audio& audio() = 0;
  // The launch's runtime is ready (null: it is about to end).
  virtual void attach(detail::Engine* engine) = 0;
  virtual bool screenshot(const std::filesystem::path& file, std::string& error) = 0;
  // Quality levels that change the drawing (null: the recording ones of a headless launch).
  virtual Quality* quality() { return nullptr; }
};

struct SessionConfig {
  // Null runs headless.
  SessionDisplay* display = nullptr;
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
  // The device reports no internet: web addresses fail, file addresses still read.
  bool offline = false;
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
  SessionDisplay* display() const { return display_; }
  // The location source, which scripts feed with fixes.
  GpsLocation& gps() { return *gps_; }

 private:
  Session() = default;
  std::unique_ptr<PreferenceStore> store_;
  std::unique_ptr<detail::HeadlessScreen> screen_;
  std::unique_ptr<detail::HeadlessApplication> app_;
  std::unique_ptr<detail::HeadlessHeadset> headset_;
  std::unique_ptr<detail::HeadlessAudio> audio_;
  detail::SpriteCatalogue sprites_;
  std::unique_ptr<detail::FileTimelineLibrary> timelines_;
  std::unique_ptr<detail::ContentLocator> contentFiles_;
  std::unique_ptr<detail::SimulatedGyroscope> gyro_;
  std::unique_ptr<Skybox> skybox_;
  std::unique_ptr<HeadlessLinkOpener> links_;
  std::unique_ptr<CameraService> cameras_;
  std::unique_ptr<HeadlessQuality> quality_;
  std::unique_ptr<DesktopPermissions> permissions_;
  std::unique_ptr<WebClient> web_;
  std::unique_ptr<JobRunner> jobs_;
  std::unique_ptr<GpsLocation> gps_;
  std::unique_ptr<SqliteSurveyOutbox> outbox_;
  std::unique_ptr<detail::PhysicsWorld> physics_;
  std::unique_ptr<detail::Engine> engine_;
  SessionDisplay* display_ = nullptr;
};

}  // namespace tg::app
