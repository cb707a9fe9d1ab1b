// Frame cost of the headless runtime: a steady main-menu frame beside an empty scene's frame,
// heap allocations per steady frame, and the time from launch to the main menu's first frame.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "alloc_counter.h"
#include "app/session.h"

namespace {

namespace fs = std::filesystem;
using tg::app::Session;
using tg::app::SessionConfig;

constexpr double kDt = 1.0 / 60.0;

fs::path scratch(const char* name) {
  fs::path p = fs::temp_directory_path() / ("tg-bench-" + std::to_string(::getpid())) / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// A content dir whose scene 0 holds nothing: the cost of the frame loop itself.
fs::path emptyContent() {
  fs::path dir = scratch("empty-content");
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "scenes.json")
      << R"({"build": [{"name": "Empty", "file": "empty.json"}]})";
  std::ofstream(dir / "scenes" / "empty.json") << R"({"objects": []})";
  return dir;
}

struct Launch {
  tg::detail::TypeLibrary types;
  tg::detail::MemoryLog log;
  tg::detail::MemoryTrace trace;
  std::unique_ptr<Session> session;

  explicit Launch(const SessionConfig& config) {
    tg::app::registerAllTypes(types);
    std::vector<std::string> errors;
    session = Session::launch(config, types, log, trace, errors);
    if (!session) std::abort();
  }
};

SessionConfig menuConfig(const char* dataName) {
  SessionConfig c;
  c.contentDir = TG_CONTENT_DIR;
  c.dataDir = scratch(dataName);
  return c;
}

// Tutorial done and a language chosen: the launch that every later start of the app makes.
void prepareSecondLaunch(const SessionConfig& c) {
  Launch first(c);
  first.session->store().setInt("Tutorial", 1);
  first.session->store().setString("language", "EN");
  first.session->store().save();
}

void steadyFrames(benchmark::State& state, const SessionConfig& config, int warmup) {
  Launch app(config);
  for (int i = 0; i < warmup; ++i) app.session->frame(kDt);
  const long before = tg::bench::allocations();
  for (auto _ : state) app.session->frame(kDt);
  state.counters["allocs/frame"] = static_cast<double>(tg::bench::allocations() - before) /
                                   static_cast<double>(state.iterations());
}

void BM_EmptySceneFrame(benchmark::State& state) {
  SessionConfig c;
  c.contentDir = emptyContent();
  c.dataDir = scratch("empty-data");
  steadyFrames(state, c, 10);
}
BENCHMARK(BM_EmptySceneFrame);

void BM_MainMenuFrame(benchmark::State& state) {
  SessionConfig c = menuConfig("menu-data");
  prepareSecondLaunch(c);
  // Past the start scene and the cover's five frame ends: the menu at rest.
  steadyFrames(state, c, 30);
}
BENCHMARK(BM_MainMenuFrame);

void BM_LaunchToMainMenuFirstFrame(benchmark::State& state) {
  SessionConfig c = menuConfig("launch-data");
  prepareSecondLaunch(c);
  for (auto _ : state) {
    Launch app(c);
    // Frame 1 runs the start scene, which loads the menu at its end; frame 2 is the menu's.
    app.session->frame(kDt);
    app.session->frame(kDt);
    if (app.session->engine().currentIndex() != 1) state.SkipWithError("not in the main menu");
  }
}
BENCHMARK(BM_LaunchToMainMenuFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
