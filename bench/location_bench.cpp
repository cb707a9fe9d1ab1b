// The map's point feed and proximity pass: parsing a 10 MB main point list beside a plain
// split-and-convert baseline, and the location manager's frame step over 10,000 pins, with the
// heap allocations of a steady frame.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "alloc_counter.h"
#include "app/session.h"
#include "app/window_backend.h"
#include "bench/bench_window.h"
#include "location/load_data_location.h"
#include "location/location_manager.h"

namespace {

namespace fs = std::filesystem;
constexpr double kDt = 1.0 / 60.0;

// Pins on a grid around the demo province's origin, about 40 bytes each.
std::string mainList(int pins) {
  std::string text = "14.090878;99.304575";
  text.reserve(static_cast<std::size_t>(pins) * 42 + 32);
  char buf[64];
  for (int i = 0; i < pins; ++i) {
    const double lat = 14.08 + (i % 500) * 0.00005;
    const double lon = 99.29 + (i / 500) * 0.00005;
    const int n = std::snprintf(buf, sizeof buf, ";Pin_%06d;%.7f;%.7f;0.025", i, lat, lon);
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

const std::string& bigList() {
  static const std::string text = mainList(250'000);
  return text;
}

void BM_ParseMainList(benchmark::State& state) {
  const std::string& text = bigList();
  // The feed shares the response body it parses, as the map does; the baseline reads it too.
  const auto body = std::make_shared<const std::string>(text);
  for (auto _ : state) {
    const tg::MainPointList list = tg::readMainPointList(body);
    if (list.pins() != 250'000) state.SkipWithError("wrong pin count");
    benchmark::DoNotOptimize(list.radii.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseMainList)->Unit(benchmark::kMillisecond);

// The least a parser must do: split at ";" with memchr, keep the names, convert the numbers.
void BM_ParseBaseline(benchmark::State& state) {
  const std::string& text = bigList();
  for (auto _ : state) {
    std::vector<std::string> names;
    std::vector<float> lat, lon, dis;
    const char* p = text.data();
    const char* end = p + text.size();
    int k = 0;
    float v = 0;
    while (p <= end) {
      const auto* hit =
          static_cast<const char*>(std::memchr(p, ';', static_cast<std::size_t>(end - p)));
      const char* stop = hit ? hit : end;
      if (k >= 2) {
        const int f = (k - 2) % 4;
        if (f == 0) {
          names.emplace_back(p, stop);
        } else {
          std::from_chars(p, stop, v);
          (f == 1 ? lat : f == 2 ? lon : dis).push_back(v);
        }
      } else {
        std::from_chars(p, stop, v);
      }
      ++k;
      p = stop + 1;
      if (!hit) break;
    }
    if (dis.size() != 250'000) state.SkipWithError("wrong pin count");
    benchmark::DoNotOptimize(dis.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseBaseline)->Unit(benchmark::kMillisecond);

// What the drawn map adds, as the demo map has it.
constexpr const char* kDrawnGround = R"({"name": "Ground", "components": [
        {"type": "MeshRenderer", "mesh": "quad", "color": [0.82, 0.88, 0.78, 1]},
        {"type": "BoxCollider", "size": [4000, 1, 4000], "center": [0, -0.5, 0]}]},)";
constexpr const char* kDrawnAvatar = R"(, "position": [0, 1, 0], "components": [
        {"type": "MeshRenderer", "mesh": "sphere", "color": [0.2, 0.45, 0.9, 1]},
        {"type": "LocationAvatar", "locationManager": "Map/LocationManager"}],
       "children": [{"name": "MainCamera", "tag": "MainCamera",
        "components": [{"type": "Camera", "fieldOfView": 60}],
        "position": [0, 400, -300], "rotation": [50, 0, 0]}])";
constexpr const char* kDrawnRing =
    R"(, {"type": "MeshRenderer", "mesh": "ring", "color": [0.95, 0.55, 0.15, 1]})";

// A content dir whose scene 0 is a map with N pins, one template each, the avatar source. Drawn,
// it has the demo map's ground, the avatar with its camera and markers with rings.
fs::path mapContent(int pins, bool drawn = false) {
  const fs::path dir =
      fs::temp_directory_path() / ("tg-location-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  fs::create_directories(dir / "location");
  fs::create_directories(dir / "timelines");
  std::ofstream(dir / "location" / "mainpoint.txt") << mainList(pins);
  std::ofstream(dir / "location" / "envipoint.txt") << "tree01;14.09;99.30";
  std::ofstream(dir / "timelines" / "figure.json")
      << R"({"duration": 390, "tracks": [{"kind": "sprite", "target": "Figure",
            "frames": [{"time": 0, "sprite": "a"}, {"time": 6, "sprite": "b"}]}]})";
  std::ofstream(dir / "scenes" / "scenes.json")
      << R"({"build": [{"name": "Map", "file": "map.json"}]})";
  std::string prefabs;
  for (int i = 0; i < pins; ++i) prefabs += std::string(i ? "," : "") + "\"Templates/Pin\"";
  std::ofstream(dir / "scenes" / "map.json") << R"({"objects": [
    {"name": "Map", "components": [{"type": "MapView", "locationManager": "Map/LocationManager"}],
     "children": [
      )" + std::string(drawn ? kDrawnGround : "") + R"(
      {"name": "LocationManager", "components": [{"type": "LocationManager",
        "motionMode": "Avatar", "demoLocation": "KlangMueangSquare", "avatar": "Map/Avatar",
        "dropFeatures": "Features", "latlonText": "LatLon", "distanceText": "Distance"}]},
      {"name": "Avatar")" + std::string(drawn ? kDrawnAvatar : "") +
                                                    R"(}]},
    {"name": "Features", "components": [
      {"type": "LoadDataLocation", "pathMainpoint": "content:location/mainpoint.txt",
       "pathEnvipoint": "content:location/envipoint.txt"},
      {"type": "GODropFeatures", "map": "Map", "tagPin": "Pin", "pinPrefab": [)" +
                                                    prefabs + R"(]}]},
    {"name": "Templates", "active": false, "children": [
      {"name": "Pin", "components": [{"type": "TimelinePlayer", "asset": "figure"})" +
                                                    std::string(drawn ? kDrawnRing : "") + R"(],
       "children": [{"name": "Figure", "components": [{"type": "Image"}]}]}]},
    {"name": "LatLon", "components": [{"type": "Text"}]},
    {"name": "Distance", "components": [{"type": "Text"}]}]})";
  return dir;
}

struct MapLaunch {
  tg::detail::TypeLibrary types;
  tg::detail::MemoryLog log;
  tg::detail::MemoryTrace trace;
  std::unique_ptr<tg::app::Session> session;
  tg::LocationManager* manager = nullptr;
  double launchSeconds = 0;  // the launch itself: scene file, feed, objects
  double placeSeconds = 0;   // the longest frame of the first 4 s: the markers' placement

  explicit MapLaunch(int pins, tg::app::WindowBackend* display = nullptr) {
    tg::app::registerAllTypes(types);
    tg::app::SessionConfig c;
    c.backend = display;
    c.contentDir = mapContent(pins, display != nullptr);
    c.dataDir = c.contentDir / "data";
    std::vector<std::string> errors;
    const auto t0 = std::chrono::steady_clock::now();
    session = tg::app::Session::launch(c, types, log, trace, errors);
    launchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!session) std::abort();
    // Past the placement at 2 s and the guide popup decision at 3 s.
    for (int i = 0; i < 240; ++i) {
      const auto f0 = std::chrono::steady_clock::now();
      session->frame(kDt);
      placeSeconds =
          std::max(placeSeconds,
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - f0).count());
    }
    for (tg::Component* comp : session->engine().world().components())
      if (auto* m = dynamic_cast<tg::LocationManager*>(comp)) manager = m;
  }
};

constexpr int kPins = 10'000;

void BM_LocationFrameStep(benchmark::State& state) {
  MapLaunch app(kPins);
  if (!app.manager || app.manager->disBetween.size() != kPins ||
      app.manager->isNearPin.size() != kPins) {
    state.SkipWithError("the map did not place its pins");
    return;
  }
  app.manager->onFrame();
  const long before = tg::bench::allocations();
  for (auto _ : state) app.manager->onFrame();
  const auto n = static_cast<double>(state.iterations());
  state.counters["allocs/step"] = static_cast<double>(tg::bench::allocations() - before) / n;
  state.counters["ns/pin"] =
      benchmark::Counter(n * kPins, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LocationFrameStep)->Unit(benchmark::kMicrosecond);

// The whole headless frame of the map with N markers standing (target at 100,000: 2 ms), and
// what a steady frame allocates; the visitor stands still, as between two location fixes.
// Nanoseconds per pin of each frame run.
benchmark::Counter perPin(const benchmark::State& state) {
  return benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MapFrame(benchmark::State& state) {
  MapLaunch app(static_cast<int>(state.range(0)));
  app.session->frame(kDt);
  const long before = tg::bench::allocations();
  for (auto _ : state) app.session->frame(kDt);
  state.counters["allocs/frame"] = static_cast<double>(tg::bench::allocations() - before) /
                                   static_cast<double>(state.iterations());
  state.counters["ns/pin"] = perPin(state);
}

// The same frame while the visitor walks: the location changes every frame, so every distance
// is measured again.
void BM_MapFrameWalking(benchmark::State& state) {
  MapLaunch app(static_cast<int>(state.range(0)));
  app.session->frame(kDt);
  tg::Coordinates at = app.manager->currentLocation;
  for (auto _ : state) {
    at.latitude += 1e-7;
    app.manager->currentLocation = at;
    app.session->frame(kDt);
  }
  state.counters["ns/pin"] = perPin(state);
}

// 100 to 100,000 pins, to show how the cost grows.
void pinCounts(benchmark::internal::Benchmark* b) {
  b->ArgName("pins")->Arg(100)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(
      benchmark::kMicrosecond);
}
// The same frame drawn in a window (after the headless frame's cost, what drawing the markers
// adds), with the window's drawing work per frame.
void BM_MapFrameInWindow(benchmark::State& state) {
  std::string error;
  auto window = tg::bench::openBenchWindow(error);
  if (!window) return state.SkipWithError(("no display: " + error).c_str());
  tg::app::WindowBackend display(*window, true);
  {
    MapLaunch app(static_cast<int>(state.range(0)), &display);
    app.session->frame(kDt);
    for (auto _ : state) {
      app.session->frame(kDt);
      glFinish();
    }
    state.counters["ns/pin"] = perPin(state);
  }
}
BENCHMARK(BM_MapFrame)->Apply(pinCounts);
BENCHMARK(BM_MapFrameInWindow)->Apply(pinCounts);
BENCHMARK(BM_MapFrameWalking)->Apply(pinCounts);

// Launching the map and placing its N markers (target at 100,000: 1 s for the placement):
// launch_ms is the launch, place_ms the frame that places the markers.
void BM_PlaceMarkers(benchmark::State& state) {
  double launch = 0, place = 0;
  for (auto _ : state) {
    MapLaunch app(static_cast<int>(state.range(0)));
    if (!app.manager || app.manager->disBetween.size() != static_cast<std::size_t>(state.range(0)))
      return state.SkipWithError("the map did not place its pins");
    launch += app.launchSeconds;
    place += app.placeSeconds;
    state.SetIterationTime(app.launchSeconds + app.placeSeconds);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["launch_ms"] = launch * 1000 / n;
  state.counters["place_ms"] = place * 1000 / n;
}
BENCHMARK(BM_PlaceMarkers)
    ->Apply(pinCounts)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A list of 1.5 million pins (63 MB, under the 64 MiB body cap) arriving from a loopback server
// in a running map feed, frames in real time: the longest frame from the request to the last
// pin, beside the time the same parse takes in one piece on the main thread (what one frame
// cost when it ran there).
void BM_LargeListArrival(benchmark::State& state) {
  constexpr int kBigPins = 1'500'000;
  const fs::path dir =
      fs::temp_directory_path() / ("tg-location-bench-big-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  const std::string text = mainList(kBigPins);
  httplib::Server server;
  server.Get("/mainpoint.txt", [&text](const httplib::Request&, httplib::Response& res) {
    // A type the server does not compress: compressing 63 MB would time the server, not the
    // feed.
    res.set_content(text, "application/octet-stream");
  });
  server.Get("/envipoint.txt", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("tree01;14.09;99.30", "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  std::ofstream(dir / "scenes" / "scenes.json")
      << R"({"build": [{"name": "Feed", "file": "feed.json"}]})";
  std::ofstream(dir / "scenes" / "feed.json")
      << R"({"objects": [{"name": "Features", "components": [{"type": "LoadDataLocation",
        "pathMainpoint": ")" +
             base + R"(/mainpoint.txt", "pathEnvipoint": ")" + base + R"(/envipoint.txt"}]}]})";
  double longest = 0, inlineMs = 0;
  for (auto _ : state) {
    tg::detail::TypeLibrary types;
    tg::app::registerAllTypes(types);
    tg::detail::MemoryLog log;
    tg::detail::MemoryTrace trace;
    tg::app::SessionConfig c;
    c.contentDir = dir;
    c.dataDir = dir / "data";
    c.cameras = {"none"};
    std::vector<std::string> errors;
    auto session = tg::app::Session::launch(c, types, log, trace, errors);
    if (!session) {
      state.SkipWithError("the feed did not launch");
      break;
    }
    const tg::LoadDataLocation* feed = nullptr;
    for (tg::Component* comp : session->engine().world().components())
      if (auto* f = dynamic_cast<tg::LoadDataLocation*>(comp)) feed = f;
    for (int frame = 0; frame < 3000 && feed->pinCount() < kBigPins; ++frame) {
      const auto start = std::chrono::steady_clock::now();
      session->frame(kDt);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      longest = std::max(longest, ms);
      // Frames at the pace of a 60 Hz screen, so the worker runs beside them as in the app.
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    if (feed->pinCount() != kBigPins) {
      for (const auto& l : log.lines()) std::fprintf(stderr, "%.200s\n", l.c_str());
      state.SkipWithError("the pins did not all arrive");
    }
    const auto start = std::chrono::steady_clock::now();
    const tg::MainPointList inlineRead =
        tg::readMainPointList(std::make_shared<const std::string>(text));
    benchmark::DoNotOptimize(inlineRead.radii.data());
    inlineMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["longest_frame_ms"] = longest;
  state.counters["inline_parse_ms"] = inlineMs;
  server.stop();
  serving.join();
  fs::remove_all(dir);
}
BENCHMARK(BM_LargeListArrival)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
