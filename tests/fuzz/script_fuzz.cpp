// A script for the headless runner, read from the buffer, on the demo province; a frame
// budget keeps "frames 1000000" from stalling the fuzzer.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "app/script_runner.h"

namespace fs = std::filesystem;

namespace {
struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  static NullBuffer nothing;
  static std::ostream out(&nothing);
  const fs::path dataDir =
      fs::temp_directory_path() / ("tg-fuzz-script-" + std::to_string(getpid()));
  fs::remove_all(dataDir);
  tg::app::RunnerConfig config;
  config.session.contentDir = TG_CONTENT_DIR;
  config.session.dataDir = dataDir;
  config.session.cameras = {"test"};
  config.session.offline = true;
  config.session.virtualTime = true;
  config.maxFrames = 600;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  tg::app::runScript(in, "fuzz.script", config, out, out);
  return 0;
}
