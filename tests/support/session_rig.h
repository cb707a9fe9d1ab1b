#pragma once
// One launch of the whole app (app::Session: its real store in a data directory of the test,
// its services and the scenes of a content directory), driven frame by frame.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "log_guard.h"
#include "scene_queries.h"
#include "temp_dir.h"

namespace tg::testsupport {

class SessionRig {
 public:
  // The data directory is the rig's own unless the configuration names one.
  explicit SessionRig(std::string_view prefix = "tg-session") : data(prefix) {
    app::registerAllTypes(types);
  }
  ~SessionRig() { session.reset(); }
  SessionRig(const SessionRig&) = delete;
  SessionRig& operator=(const SessionRig&) = delete;

  // A launch (again, after any earlier one ends without saving); problems land in launchErrors.
  bool launch(app::SessionConfig config) {
    session.reset();
    if (config.dataDir.empty()) config.dataDir = data.path;
    launchErrors.clear();
    session = app::Session::launch(config, types, log, trace, launchErrors);
    return session != nullptr;
  }
  std::string launchError() const {
    return launchErrors.empty() ? "launch failed" : launchErrors.front();
  }

  detail::Engine& engine() { return session->engine(); }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) session->frame(dt);
  }
  void seconds(double s) { frames(framesIn(s, dt)); }
  GameObject at(std::string_view path) { return testsupport::at(engine(), path); }
  template <class T>
  T& first() {
    return testsupport::first<T>(engine());
  }
  long events(std::string_view event, std::size_t from = 0) const {
    return countEvents(trace, event, from);
  }
  // Log lines that match (lineIs, lineStartsWith, lineHas, ...), counted; they are expected
  // from then on.
  long logged(const LineMatch& matches) { return guard.count(matches); }
  // A log line that may come without failing the test.
  void expectLog(std::string text) { guard.expect(std::move(text)); }

  double dt = 1.0 / 60.0;
  TempDir data;
  detail::TypeLibrary types;
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  std::vector<std::string> launchErrors;
  LogGuard guard{log};
  std::unique_ptr<app::Session> session;
};

}  // namespace tg::testsupport
