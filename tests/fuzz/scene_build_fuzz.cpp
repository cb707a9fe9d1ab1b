// A scene file's text built, as --check-content builds scenes, into a runtime that is never
// launched, with every component type of the app; what was built is discarded each time.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/scene_loader.h"

namespace fs = std::filesystem;

namespace {

// Builds each input as scene text in one engine that lives as long as the process. Runtime writes
// a small catalogue naming a single scene and gives the engine in-memory logs and headless
// services. The entry function then builds into that shared world and discards the roots that were
// added, so that inputs do not pile up.
struct Runtime {
  Runtime() {
    tg::app::registerAllTypes(types);
    const fs::path dir = fs::temp_directory_path() / ("tg-fuzz-build-" + std::to_string(getpid()));
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "scenes.json")
        << R"({"build": [{"name": "Fuzz", "file": "fuzz.json"}]})";
    std::string problem;
    store = tg::PreferenceStore::open(dir / "data", nullptr);
    engine = std::make_unique<tg::detail::Engine>(
        tg::detail::BackendServices{*store, log, trace, screen, app, headset, audio}, types,
        std::move(*tg::detail::SceneCatalogue::read(dir, problem)));
    engine->world().setLive(false);
  }
  tg::detail::TypeLibrary types;
  tg::detail::MemoryLog log;
  tg::detail::MemoryTrace trace;
  std::unique_ptr<tg::PreferenceStore> store;
  tg::detail::HeadlessScreen screen{trace};
  tg::detail::HeadlessApplication app{trace, tg::PlatformKind::Mobile};
  tg::detail::HeadlessHeadset headset{trace};
  tg::detail::HeadlessAudio audio{trace};
  // Declared last so that it is destroyed first, while the services and types handed to it still
  // exist.
  std::unique_ptr<tg::detail::Engine> engine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Runtime rt;
  auto& world = rt.engine->world();
  // Marks where this input's roots begin; takeRoots() is given this count after the build, even
  // when the build reported errors.
  const std::size_t before = world.roots().size();
  std::vector<std::string> errors;
  tg::detail::buildSceneText(world, rt.types, "fuzz.json",
                             std::string(reinterpret_cast<const char*>(data), size), {}, errors);
  world.discard(world.takeRoots(before));
  return 0;
}
