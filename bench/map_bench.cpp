// The map over the offline pack: a panning frame with the screen full of cached tiles (CPU time,
// tile uploads per frame, tiles kept on the GPU) beside the same frame over the plain ground and
// the headless frame, and reading plus decoding one 256x256 PNG tile from the pack beside
// decoding the same PNG from memory (`ratio`, target <= 1.5). The window ones run under Xvfb or
// SDL's offscreen driver.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>

#include "alloc_counter.h"
#include "app/session.h"
#include "app/window_backend.h"
#include "bench/bench_window.h"
#include "engine/map_kit.h"
#include "engine/map_navigation.h"
#include "render/tile_layer_renderer.h"
#include "services/mbtiles_reader.h"

namespace {

namespace fs = std::filesystem;
using tg::app::Session;

constexpr double kDt = 1.0 / 60.0;
const tg::Coordinates kSquare{14.090878, 99.304575, 0};

struct MapLaunch {
  tg::detail::TypeLibrary types;
  tg::detail::MemoryLog log;
  tg::detail::MemoryTrace trace;
  fs::path dataDir;
  std::unique_ptr<Session> session;
  tg::detail::MapNavigation* navigation = nullptr;

  explicit MapLaunch(const char* name) {
    tg::app::registerAllTypes(types);
    dataDir = fs::temp_directory_path() / ("tg-map-bench-" + std::to_string(::getpid())) / name;
    fs::remove_all(dataDir);
  }
  ~MapLaunch() {
    session.reset();
    fs::remove_all(dataDir);
  }
  // The map scene with the visitor at the square, every tile in view uploaded.
  bool start(tg::app::WindowBackend* display, bool pack) {
    tg::app::SessionConfig c;
    c.backend = display;
    c.contentDir = TG_CONTENT_DIR;
    c.dataDir = dataDir;
    if (pack) c.mapPackDir = TG_MAP_PACK_DIR;
    std::vector<std::string> errors;
    for (int run = 0; run < 2; ++run) {
      session = Session::launch(c, types, log, trace, errors);
      if (!session) return false;
      session->store().setInt("Tutorial", 1);
      session->store().setString("language", "TH");
      session->exitNormally();
    }
    for (int i = 0; i < 10; ++i) session->frame(kDt);
    session->engine().context().scenes.load(2);
    for (int i = 0; i < 5; ++i) session->frame(kDt);
    tg::LocationFix fix;
    fix.latitude = kSquare.latitude;
    fix.longitude = kSquare.longitude;
    fix.horizontalAccuracy = 5;
    session->gps().feed(fix);
    for (tg::Component* comp : session->engine().world().components())
      if (auto* n = dynamic_cast<tg::detail::MapNavigation*>(comp)) navigation = n;
    for (int i = 0; i < 240; ++i) session->frame(kDt);
    return navigation != nullptr;
  }
  // A slow pan back and forth across the square, so the same cached tiles stay in view.
  void panFrame(long i) {
    navigation->panBy({(i / 60) % 2 == 0 ? 2.0f : -2.0f, 0});
    session->frame(kDt);
  }
};

void BM_MapPanFrameHeadless(benchmark::State& state) {
  MapLaunch l("headless");
  if (!l.start(nullptr, true)) return state.SkipWithError("launch failed");
  long i = 0;
  for (; i < 240; ++i) l.panFrame(i);
  const long before = tg::bench::allocations();
  for (auto _ : state) l.panFrame(i++);
  state.counters["allocs_per_frame"] = benchmark::Counter(
      static_cast<double>(tg::bench::allocations() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MapPanFrameHeadless)->Unit(benchmark::kMicrosecond);

void panInWindow(benchmark::State& state, bool pack) {
  std::string error;
  auto window = tg::bench::openBenchWindow(error);
  if (!window) return state.SkipWithError(("no display: " + error).c_str());
  tg::app::WindowBackend display(*window, true);
  {
    MapLaunch l(pack ? "window" : "ground");
    if (!l.start(&display, pack)) return state.SkipWithError("launch failed");
    // Warm: the pan's whole path has been seen once.
    for (long i = 0; i < 240; ++i) l.panFrame(i);
    const auto before = tg::render::counters();
    const long allocs = tg::bench::allocations();
    long i = 0;
    for (auto _ : state) l.panFrame(i++);
    const auto after = tg::render::counters();
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(tg::bench::allocations() - allocs), benchmark::Counter::kAvgIterations);
    state.counters["uploads_per_frame"] = benchmark::Counter(
        static_cast<double>(after.uploads - before.uploads), benchmark::Counter::kAvgIterations);
    auto& tiles = l.session->tiles();
    state.counters["tiles_drawn"] = static_cast<double>(tiles.drawList().size());
    state.counters["gpu_tile_limit"] = static_cast<double>(tiles.settings().gpuTiles);
    state.counters["gpu_tile_limit_MB"] =
        static_cast<double>(tiles.settings().gpuTiles) * 256 * 256 * 4 * 4 / 3 / (1 << 20);
  }
}

void BM_MapPanFrameInWindow(benchmark::State& state) {
  panInWindow(state, true);
}
BENCHMARK(BM_MapPanFrameInWindow)->Unit(benchmark::kMicrosecond);

// The baseline: the same frames over the plain ground with its grid and demo streets.
void BM_MapPanFrameInWindowNoPack(benchmark::State& state) {
  panInWindow(state, false);
}
BENCHMARK(BM_MapPanFrameInWindowNoPack)->Unit(benchmark::kMicrosecond);

// One base tile at the square, read from the pack and decoded, beside decoding the same bytes
// already in memory; `ratio` is the first over the second.
void BM_PackTileReadAndDecode(benchmark::State& state) {
  std::string problem;
  auto pack = tg::MbtilesReader::open(fs::path(TG_MAP_PACK_DIR) / "province.mbtiles", problem);
  if (!pack) return state.SkipWithError(problem.c_str());
  const auto t = tg::detail::tileOf(kSquare, 18);
  const tg::TileKey key{18, t.x, t.y};
  std::string bytes, rgba;
  int w = 0, h = 0;
  if (pack->fetch(key, bytes) != tg::TileStatus::Ready ||
      !tg::render::decodeTile(bytes, rgba, w, h) || w != 256 || h != 256)
    return state.SkipWithError("no 256x256 tile at the square");
  const std::string inMemory = bytes;
  using Clock = std::chrono::steady_clock;
  Clock::duration fromPack{}, fromMemory{};
  for (auto _ : state) {
    const auto a = Clock::now();
    pack->fetch(key, bytes);
    tg::render::decodeTile(bytes, rgba, w, h);
    const auto b = Clock::now();
    tg::render::decodeTile(inMemory, rgba, w, h);
    const auto c = Clock::now();
    fromPack += b - a;
    fromMemory += c - b;
    benchmark::DoNotOptimize(rgba.data());
  }
  state.counters["pack_us"] =
      std::chrono::duration<double, std::micro>(fromPack).count() / state.iterations();
  state.counters["memory_us"] =
      std::chrono::duration<double, std::micro>(fromMemory).count() / state.iterations();
  state.counters["ratio"] = std::chrono::duration<double>(fromPack).count() /
                            std::chrono::duration<double>(fromMemory).count();
  state.counters["tile_bytes"] = static_cast<double>(inMemory.size());
}
BENCHMARK(BM_PackTileReadAndDecode)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
