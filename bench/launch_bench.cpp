// Start and stop of the window app as a person's launch is: the built executable run in a new
// process (exec, dynamic linking and all), beside a bare SDL window with an OpenGL context run
// the same way (bench/bare_window.cpp, one clear and one swap). The app's --frame-marks tell
// when its window first drew and when it first showed more than a cover (the main menu, on a
// launch after the first); a close (kill -TERM, which SDL turns into a window's close) ends
// both, timed to the process's end. Runs under Xvfb or SDL's offscreen driver.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A data directory whose store opens on the main menu, as every launch after the first does.
struct Visit {
  fs::path dataDir;
  explicit Visit(const char* name) {
    tg::detail::TypeLibrary types;
    tg::app::registerAllTypes(types);
    dataDir = fs::temp_directory_path() / ("tg-launch-bench-" + std::to_string(::getpid())) / name;
    fs::remove_all(dataDir);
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

// One run of a program: when it was started, the marks it printed (name, monotonic ms), and
// how long it took to end after the close.
struct Run {
  double started = 0;
  std::vector<std::pair<std::string, double>> marks;
  double exitMs = -1;
  bool ok = false;
  double mark(const std::string& name) const {
    for (const auto& [n, t] : marks)
      if (n == name) return t - started;
    return -1;
  }
};

// Runs argv, reads its marks until `last` is printed (at most a minute), closes it and waits.
Run run(const std::vector<std::string>& args, const std::string& last) {
  Run r;
  int out[2];
  if (pipe(out) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  r.started = nowMs();
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return r;
  }
  std::string buffer;
  const double deadline = r.started + 60'000;
  bool seen = false;
  while (!seen && nowMs() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char chunk[512];
    const ssize_t n = read(out[0], chunk, sizeof chunk);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t eol; (eol = buffer.find('\n')) != std::string::npos;) {
      const std::string line = buffer.substr(0, eol);
      buffer.erase(0, eol + 1);
      const auto space = line.rfind(' ');
      if (line.rfind("mark ", 0) != 0 || space == std::string::npos || space < 5) continue;
      const std::string name = line.substr(5, space - 5);
      r.marks.emplace_back(name, std::atof(line.c_str() + space + 1));
      seen = seen || name == last;
    }
  }
  const double closing = nowMs();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitMs = nowMs() - closing;
  close(out[0]);
  r.ok = seen && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// A figure in milliseconds, the mean over the iterations.
void add(benchmark::State& state, const char* name, double ms) {
  auto& c = state.counters[name];
  c.value += ms;
  c.flags = benchmark::Counter::kAvgIterations;
}

void inProcesses(benchmark::internal::Benchmark* b) {
  b->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void BM_BareWindowFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    const Run r = run({TG_BARE_WINDOW}, "first-frame");
    if (!r.ok) return state.SkipWithError("the bare window did not open (no display?)");
    state.SetIterationTime(r.mark("first-frame") / 1000);
    add(state, "first_frame_ms", r.mark("first-frame"));
    add(state, "exit_ms", r.exitMs);
  }
}
BENCHMARK(BM_BareWindowFirstFrame)->Apply(inProcesses);

// A person's launch onto the main menu: first_frame_ms when the window first drew (the start
// scene's cover), shown_ms when the menu's content first showed, exit_ms from the close to the
// process's end. programs:1 is a launch after the first, which loads the shader programs the
// one before it kept in the data directory; programs:0 starts each launch without them.
void BM_LaunchToMenu(benchmark::State& state) {
  const bool cached = state.range(0) != 0;
  Visit v("launch");
  const fs::path programs = v.dataDir / "gl-programs";
  const std::vector<std::string> args{TG_TOURGUIDE, "--frame-marks", "--data-dir",
                                      v.dataDir.string()};
  // The launch before the timed ones: it keeps the programs a later launch finds.
  if (cached && !run(args, "content").ok) return state.SkipWithError("the app did not launch");
  for (auto _ : state) {
    if (!cached) fs::remove_all(programs);
    const Run r = run(args, "content");
    if (!r.ok) return state.SkipWithError("the app did not show its menu (no display?)");
    state.SetIterationTime(r.mark("content") / 1000);
    add(state, "first_frame_ms", r.mark("first-frame"));
    add(state, "shown_ms", r.mark("content"));
    add(state, "exit_ms", r.exitMs);
  }
  std::error_code ec;
  state.counters["programs_kept"] = static_cast<double>(
      fs::exists(programs, ec) ? std::distance(fs::directory_iterator(programs), {}) : 0);
}
BENCHMARK(BM_LaunchToMenu)->ArgName("programs")->Arg(0)->Arg(1)->Apply(inProcesses);

}  // namespace

BENCHMARK_MAIN();
