// A scene file as the launch's scene 0 of a headless session, run for a few frames: what its
// controllers do with whatever the file sets up.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/session.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / ("tg-fuzz-launch-" + std::to_string(getpid()));
    fs::create_directories(d / "scenes");
    std::ofstream(d / "scenes" / "scenes.json")
        << R"({"build": [{"name": "Fuzz", "file": "fuzz.json"}]})";
    return d;
  }();
  static const tg::detail::TypeLibrary types = [] {
    tg::detail::TypeLibrary t;
    tg::app::registerAllTypes(t);
    return t;
  }();
  std::ofstream(dir / "scenes" / "fuzz.json", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  tg::app::SessionConfig config;
  config.contentDir = dir;
  config.dataDir = dir / "data";
  config.cameras = {"none"};
  config.offline = true;
  config.virtualTime = true;
  tg::detail::MemoryLog log;
  tg::detail::MemoryTrace trace;
  std::vector<std::string> errors;
  auto session = tg::app::Session::launch(config, types, log, trace, errors);
  if (session) {
    for (int i = 0; i < 5; ++i) session->frame(1.0 / 60.0);
  }
  return 0;
}
