// Start and stop of the window app, each in a new process as a person's launch is: from
// nothing to the main menu's first drawn frame and to the first frame that shows the menu
// (its cover lifts five frames after the load), beside a bare SDL window with an OpenGL
// context, one clear and one swap; and from a normal exit on the shown menu to the process's
// end, beside a process that ends at once and beside freeing everything first. Runs under Xvfb
// or SDL's offscreen driver.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "app/normal_exit.h"
#include "app/session.h"
#include "app/window_backend.h"
#include "bench/bench_window.h"
#include "engine/scene_loader.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kDt = 1.0 / 60.0;

double msSince(Clock::time_point t0, Clock::time_point t1 = Clock::now()) {
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// A figure in milliseconds, the mean over the iterations.
void add(benchmark::State& state, const char* name, double ms) {
  auto& c = state.counters[name];
  c.value += ms;
  c.flags = benchmark::Counter::kAvgIterations;
}

// What a child reports: the figures it measured itself, and the moment it began to end.
struct Report {
  double firstFrameMs = -1;
  double shownMs = -1;
  Clock::time_point ending{};
  bool ok = false;
};

// Runs body in a new process (this one never opens SDL, so the child starts from nothing);
// returns what it wrote and, in endedMs, the time from its `ending` to the process's end.
template <class Body>
Report inChild(Body body, double& endedMs) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const int out = fds[1];
    body([out](const Report& r) {
      if (write(out, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) std::_Exit(3);
    });
    std::_Exit(0);
  }
  close(fds[1]);
  Report r;
  const bool read_ = read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
  int status = 0;
  waitpid(pid, &status, 0);
  const auto reaped = Clock::now();
  close(fds[0]);
  if (!read_ || !WIFEXITED(status) || WEXITSTATUS(status) != 0) r.ok = false;
  endedMs = msSince(r.ending, reaped);
  return r;
}

// A data directory whose store opens on the main menu, as every launch after the first does.
struct Visit {
  fs::path dataDir;
  tg::detail::TypeLibrary types;
  explicit Visit(const char* name) {
    tg::app::registerAllTypes(types);
    dataDir = fs::temp_directory_path() / ("tg-launch-bench-" + std::to_string(::getpid())) / name;
    fs::remove_all(dataDir);
    // Headless: nothing of SDL opens in this process.
    tg::detail::MemoryLog log;
    tg::detail::MemoryTrace trace;
    tg::app::SessionConfig c;
    c.contentDir = TG_CONTENT_DIR;
    c.dataDir = dataDir;
    std::vector<std::string> errors;
    auto s = tg::app::Session::launch(c, types, log, trace, errors);
    if (!s) return;
    s->store().setInt("Tutorial", 1);
    s->store().setString("language", "TH");
    s->exitNormally();
  }
  ~Visit() { fs::remove_all(dataDir.parent_path()); }
};

// In the child: the window app from nothing to the shown menu, as runWindow starts it. Frames
// run back to back (a script's pace) or, paced, one each 1/60 s as in a person's window.
struct App {
  bool paced = false;
  tg::detail::MemoryLog log;
  tg::detail::MemoryTrace trace;
  std::unique_ptr<tg::render::Window> window;
  std::unique_ptr<tg::app::WindowBackend> display;
  std::unique_ptr<tg::app::Session> session;

  bool launch(Visit& v, Report& r) {
    const auto t0 = Clock::now();
    std::string error;
    window = tg::bench::openBenchWindow(error);
    if (!window) return false;
    display = std::make_unique<tg::app::WindowBackend>(*window, true);
    tg::app::SessionConfig c;
    c.backend = display.get();
    c.contentDir = TG_CONTENT_DIR;
    c.dataDir = v.dataDir;
    std::vector<std::string> errors;
    session = tg::app::Session::launch(c, v.types, log, trace, errors);
    if (!session) return false;
    tg::detail::Engine& engine = session->engine();
    auto next = Clock::now();
    auto frame = [&] {
      session->frame(kDt);
      if (!paced) return;
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    };
    while (engine.currentIndex() != 1) frame();
    frame();
    glFinish();
    r.firstFrameMs = msSince(t0);
    // The menu's cover, hidden once the headset switch has settled.
    const auto& roots = engine.world().roots();
    const tg::GameObject cover =
        tg::detail::findPath(engine.world(), {roots.data(), roots.size()}, "MainCanvas/BlockObj");
    for (int i = 0; i < 60 && cover && cover.activeInHierarchy(); ++i) frame();
    frame();
    glFinish();
    r.shownMs = msSince(t0);
    return true;
  }
};

// Runs body in a new process each iteration. An exit's figure is the time from its `ending`
// to the process's end; a launch's, what it measured itself. The counters hold the means.
enum class Figure { Launch, Exit };
template <class Body>
void inChildren(benchmark::State& state, Figure figure, Body body) {
  for (auto _ : state) {
    double ended = 0;
    const Report r = inChild(body, ended);
    if (!r.ok) return state.SkipWithError("no window, or the launch failed");
    if (figure == Figure::Exit) {
      state.SetIterationTime(ended / 1000);
      add(state, "exit_ms", ended);
      continue;
    }
    state.SetIterationTime(r.firstFrameMs / 1000);
    add(state, "first_frame_ms", r.firstFrameMs);
    if (r.shownMs >= 0) add(state, "shown_ms", r.shownMs);
  }
}

// Five processes, each timed as a whole iteration.
void inProcesses(benchmark::internal::Benchmark* b) {
  b->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void BM_BareWindowFirstFrame(benchmark::State& state) {
  inChildren(state, Figure::Launch, [](auto send) {
    Report r;
    const auto t0 = Clock::now();
    std::string error;
    auto window = tg::bench::openBenchWindow(error);
    if (!window) return;
    window->draw();
    window->present();
    glFinish();
    r.firstFrameMs = msSince(t0);
    r.ok = true;
    send(r);
  });
}
BENCHMARK(BM_BareWindowFirstFrame)->Apply(inProcesses);

// paced:1 waits out each frame's sixtieth of a second, as a person's window does: the
// pictures under the menu's cover are decoded meanwhile.
void BM_LaunchToMenu(benchmark::State& state) {
  const bool paced = state.range(0) != 0;
  Visit v("launch");
  inChildren(state, Figure::Launch, [&v, paced](auto send) {
    App app;
    app.paced = paced;
    Report r;
    r.ok = app.launch(v, r);
    send(r);
  });
}
BENCHMARK(BM_LaunchToMenu)->ArgName("paced")->Arg(0)->Arg(1)->Apply(inProcesses);

// From the close request on the shown menu to the process's end. teardown:1 frees the session
// and the window before exiting, as every launch did before a normal exit skipped it.
void BM_ExitFromMenu(benchmark::State& state) {
  const bool teardown = state.range(0) != 0;
  Visit v("exit");
  inChildren(state, Figure::Exit, [&v, teardown](auto send) {
    auto app = std::make_unique<App>();
    Report r;
    r.ok = app->launch(v, r);
    r.ending = Clock::now();
    send(r);
    if (teardown) {
      app->session->exitNormally();
      app.reset();
      std::exit(0);
    }
    std::ostringstream sink;
    tg::app::finishNormalExit(*app->session, sink, sink);
    std::exit(0);
  });
}
BENCHMARK(BM_ExitFromMenu)->ArgName("teardown")->Arg(0)->Arg(1)->Apply(inProcesses);

// The baseline of an exit: a process that ends as soon as it has said so.
void BM_BareProcessExit(benchmark::State& state) {
  inChildren(state, Figure::Exit, [](auto send) {
    Report r;
    r.ok = true;
    r.ending = Clock::now();
    send(r);
  });
}
BENCHMARK(BM_BareProcessExit)->Apply(inProcesses);

}  // namespace

BENCHMARK_MAIN();
