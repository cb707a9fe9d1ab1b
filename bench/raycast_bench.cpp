// The map's tap ray test against 10,000 pin markers (boxes scaled by 30 and turned about the
// vertical axis, under one parent, as the markers stand), beside a baseline that only slab-tests
// precomputed axis-aligned boxes; ns per collider and the heap allocations of a ray test.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "alloc_counter.h"
#include "app/session.h"
#include "engine/physics_raycast.h"
#include "platform/physics.h"

namespace {

constexpr int kMarkers = 10'000;

struct Markers {
  tg::detail::TypeLibrary types;
  tg::detail::MemoryLog log;
  tg::detail::MemoryTrace trace;
  std::unique_ptr<tg::app::Session> session;
  std::unique_ptr<tg::detail::PhysicsWorld> physics;
  std::vector<tg::Vec3> centres;

  Markers() {
    tg::app::registerAllTypes(types);
    tg::app::SessionConfig c;
    c.contentDir = TG_CONTENT_DIR;
    c.dataDir = std::filesystem::temp_directory_path() / "tg-raycast-bench";
    std::vector<std::string> errors;
    session = tg::app::Session::launch(c, types, log, trace, errors);
    if (!session) std::abort();
    auto& engine = session->engine();
    const tg::ComponentType* box = types.find("BoxCollider");
    const tg::GameObject parent = engine.create("Features", {});
    for (int i = 0; i < kMarkers; ++i) {
      const tg::GameObject m = engine.create(std::to_string(i), parent);
      const tg::Vec3 p{static_cast<float>(i % 100) * 50.0f, 0, static_cast<float>(i / 100) * 50.0f};
      m.setLocalPosition(p);
      m.setLocalScale({30, 30, 30});
      m.setLocalRotation(tg::Quat::axisAngle({0, 1, 0}, static_cast<float>(i * 37 % 360)));
      m.setLayer(8);
      engine.world().addComponent(m, *box);
      centres.push_back(p);
    }
    physics = std::make_unique<tg::detail::PhysicsWorld>(engine.world(), engine.context().screen);
  }
};

// Straight down onto one marker among the 10,000, as a tap does.
const tg::Ray kRay{{2500, 400, 2500}, {0, -1, 0}};

void BM_RaycastMarkers(benchmark::State& state) {
  Markers m;
  const std::int32_t mask = 1 << 8;
  if (!m.physics->raycast(kRay, mask)) state.SkipWithError("the ray hit no marker");
  const long before = tg::bench::allocations();
  for (auto _ : state) {
    auto hit = m.physics->raycast(kRay, mask);
    benchmark::DoNotOptimize(hit);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["allocs/ray"] = static_cast<double>(tg::bench::allocations() - before) / n;
  state.counters["ns/collider"] =
      benchmark::Counter(n * kMarkers, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaycastMarkers)->Unit(benchmark::kMicrosecond);

// The least a ray test can do: world-space boxes known in advance, one slab test each.
void BM_RaycastBaseline(benchmark::State& state) {
  Markers m;
  const float half = 15 * 1.4142136f;
  for (auto _ : state) {
    float best = std::numeric_limits<float>::infinity();
    for (const tg::Vec3& c : m.centres) {
      const tg::Vec3 o = kRay.origin - c;
      if (auto t = tg::detail::rayEntersBox(o, kRay.direction, {half, half, half}))
        best = std::min(best, *t);
    }
    benchmark::DoNotOptimize(best);
  }
  state.counters["ns/collider"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kMarkers,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaycastBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
