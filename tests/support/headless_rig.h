#pragma once
// The runtime over the headless services and an in-memory store, on a content directory of
// the test's choice, with the services a test chooses installed before the launch.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/scene_loader.h"
#include "log_guard.h"
#include "memory_prefs.h"
#include "scene_queries.h"

namespace tg::testsupport {

struct HeadlessRigOptions {
  PlatformKind platform = PlatformKind::Mobile;
  // The screen's size held upright.
  int portraitWidth = 1080;
  int portraitHeight = 1920;
  // The frame time of frames() and seconds().
  double dt = 1.0 / 60.0;
  LogGuard::Watch watch = LogGuard::Watch::Errors;
};

class HeadlessRig {
 public:
  explicit HeadlessRig(const HeadlessRigOptions& o = {})
      : dt(o.dt),
        screen(trace, o.portraitWidth, o.portraitHeight),
        application(trace, o.platform),
        guard(log, o.watch) {}
  virtual ~HeadlessRig() { engine.reset(); }
  HeadlessRig(const HeadlessRig&) = delete;
  HeadlessRig& operator=(const HeadlessRig&) = delete;

  // Builds the runtime over the scenes of `content`, lets `install` add services, and builds
  // scene 0. Launch problems land in launchErrors; a missing scene list fails the test.
  bool start(const std::filesystem::path& content,
             const std::function<void(detail::Engine&)>& install = {}) {
    std::string problem;
    auto catalogue = detail::SceneCatalogue::read(content, problem);
    if (!catalogue) {
      ADD_FAILURE() << problem;
      return false;
    }
    detail::BackendServices services{prefs, log, trace, screen, application, headset, audio};
    engine = std::make_unique<detail::Engine>(services, types, std::move(*catalogue));
    headset.useClock(engine->context().clock);
    if (install) install(*engine);
    launchErrors.clear();
    return engine->launch(launchErrors);
  }

  void frames(int n = 1) { frames(n, dt); }
  void frames(int n, double frameTime) {
    for (int i = 0; i < n; ++i) engine->frame(frameTime);
  }
  void seconds(double s) { frames(framesIn(s, dt)); }

  GameObject at(std::string_view path) const { return testsupport::at(*engine, path); }
  GameObject find(std::string_view path) const { return testsupport::find(*engine, path); }
  template <class T>
  T& first() const {
    return testsupport::first<T>(*engine);
  }
  template <class T>
  T* findFirst() const {
    return testsupport::findFirst<T>(*engine);
  }
  template <class T>
  T& get(std::string_view path) const {
    return testsupport::get<T>(*engine, path);
  }
  long events(std::string_view event, std::size_t from = 0) const {
    return countEvents(trace, event, from);
  }
  // Log lines that match (lineIs, lineStartsWith, lineHas, ...), counted; they are expected
  // from then on.
  long logged(const LineMatch& matches) { return guard.count(matches); }
  // A log line that may come without failing the test.
  void expectLog(std::string text) { guard.expect(std::move(text)); }

  double dt;
  MemoryPrefs prefs;
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  detail::HeadlessScreen screen;
  detail::HeadlessApplication application;
  detail::HeadlessHeadset headset{trace};
  detail::HeadlessAudio audio{trace};
  detail::TypeLibrary types;
  std::vector<std::string> launchErrors;
  // After the log, so that it sees every line the runtime writes on its way out.
  LogGuard guard;
  // Last, so that it goes before the services its components use.
  std::unique_ptr<detail::Engine> engine;
};

}  // namespace tg::testsupport
