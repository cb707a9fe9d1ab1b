// The window's frame: a steady main-menu frame drawn (with the GPU uploads and text shaping it
// causes, which must be none) beside the headless frame of the same scene, and the time from
// launch to the main menu's first drawn frame. Runs under Xvfb or SDL's offscreen driver.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "app/session.h"
#include "app/window_backend.h"
#include "bench/bench_window.h"

namespace {

namespace fs = std::filesystem;
using tg::app::Session;

constexpr double kDt = 1.0 / 60.0;

struct Launch {
  tg::detail::TypeLibrary types;
  tg::detail::MemoryLog log;
  tg::detail::MemoryTrace trace;
  fs::path dataDir;
  std::unique_ptr<Session> session;

  explicit Launch(const char* name) {
    tg::app::registerAllTypes(types);
    dataDir = fs::temp_directory_path() / ("tg-render-bench-" + std::to_string(::getpid())) / name;
    fs::remove_all(dataDir);
  }
  ~Launch() {
    session.reset();
    fs::remove_all(dataDir);
  }
  // Opens on the main menu, as every launch after the first does.
  bool start(tg::app::WindowBackend* display) {
    tg::app::SessionConfig c;
    c.backend = display;
    c.contentDir = TG_CONTENT_DIR;
    c.dataDir = dataDir;
    std::vector<std::string> errors;
    session = Session::launch(c, types, log, trace, errors);
    if (!session) return false;
    if (!session->store().hasKey("Tutorial")) {
      session->store().setInt("Tutorial", 1);
      session->store().setString("language", "TH");
      session->exitNormally();
      session = Session::launch(c, types, log, trace, errors);
    }
    return session != nullptr;
  }
  // Frames until the main menu has been drawn once.
  void toMenu() {
    while (session->engine().currentIndex() != 1) session->frame(kDt);
    session->frame(kDt);
  }
};

void BM_MenuFrameHeadless(benchmark::State& state) {
  Launch l("headless");
  if (!l.start(nullptr)) return state.SkipWithError("launch failed");
  l.toMenu();
  for (int i = 0; i < 60; ++i) l.session->frame(kDt);
  for (auto _ : state) l.session->frame(kDt);
}
BENCHMARK(BM_MenuFrameHeadless);

// A steady main menu in a window: the frame's cost, and the drawing work it repeats.
void menuFramesInWindow(benchmark::State& state, bool scripted, const char* name) {
  std::string error;
  auto window = tg::bench::openBenchWindow(error);
  if (!window) return state.SkipWithError(("no display: " + error).c_str());
  tg::app::WindowBackend display(*window, scripted);
  {
    Launch l(name);
    if (!l.start(&display)) return state.SkipWithError("launch failed");
    l.toMenu();
    for (int i = 0; i < 60; ++i) l.session->frame(kDt);
    const auto before = tg::render::counters();
    for (auto _ : state) l.session->frame(kDt);
    const auto after = tg::render::counters();
    auto perFrame = [](std::uint64_t n) {
      return benchmark::Counter(static_cast<double>(n), benchmark::Counter::kAvgIterations);
    };
    state.counters["uploads"] = perFrame(after.uploads - before.uploads);
    state.counters["shaping"] = perFrame(after.shaping - before.shaping);
    state.counters["drawn_per_frame"] = perFrame(after.frames - before.frames);
  }
}

void BM_MenuFrameInWindow(benchmark::State& state) {
  menuFramesInWindow(state, true, "window");
}
BENCHMARK(BM_MenuFrameInWindow);

// A main menu that nothing changes in a person's window, drawn only when it changes, beside
// the script's window above, which draws every frame.
void BM_StaticMenuFrameInAPersonsWindow(benchmark::State& state) {
  menuFramesInWindow(state, false, "person");
}
BENCHMARK(BM_StaticMenuFrameInAPersonsWindow);

// From nothing to the main menu on the screen: window, context, font, store, scenes, the
// first pictures and texts.
void BM_LaunchToFirstMenuFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // The first visit's store is prepared outside the measurement.
    Launch l("launch");
    if (!l.start(nullptr)) return state.SkipWithError("launch failed");
    l.session.reset();
    state.ResumeTiming();

    const auto t0 = std::chrono::steady_clock::now();
    std::string error;
    auto window = tg::bench::openBenchWindow(error);
    if (!window) return state.SkipWithError(("no display: " + error).c_str());
    tg::app::WindowBackend display(*window, true);
    if (!l.start(&display)) return state.SkipWithError("launch failed");
    l.toMenu();
    state.counters["ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();

    state.PauseTiming();
    l.session.reset();
    window.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LaunchToFirstMenuFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
