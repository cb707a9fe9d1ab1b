// tourguide: the tour guide of the demo province, in a window or headless.

#include <iostream>

#include "app/options.h"
#include "app/script_runner.h"
#include "app/window_main.h"
#include "services/data_dir.h"

#ifndef TG_CONTENT_DIR
#define TG_CONTENT_DIR "data"
#endif

int main(int argc, char** argv) {
  using namespace tg::app;
  std::string error;
  auto options = parseOptions(argc, argv, error);
  if (!options) {
    std::cerr << "tourguide: " << error << "\n" << usage();
    return 2;
  }
  if (options->help) {
    std::cout << usage();
    return 0;
  }
  RunnerConfig config;
  config.dt = options->dt;
  config.session.contentDir = options->contentDir.empty() ? TG_CONTENT_DIR : options->contentDir;
  config.session.dataDir = options->dataDir.empty() ? tg::defaultDataDir() : options->dataDir;
  config.session.platform = options->platform.value_or(tg::PlatformKind::Mobile);
  config.session.settings = options->settings;
  config.session.cameras = options->cameras;
  config.session.deniedPermissions = options->deniedPermissions;
  config.session.gyroscope = options->gyroscope;
  config.session.offline = options->offline;
  // Scripted frames outrun real time; the network keeps pace with them instead of the clock.
  config.session.virtualTime = options->headless || !options->script.empty();
  config.session.netFrames = options->netFrames;
  if (options->checkContent) return checkContent(*options, config.session, std::cout);
  if (!options->headless) return runWindow(*options, config, std::cout, std::cerr);
  if (options->script.empty()) {
    std::cerr << "tourguide: --headless needs --script FILE\n" << usage();
    return 2;
  }
  return runScript(options->script, config, std::cout, std::cerr);
}
