// tourguide: the tour guide of the demo province, in a window or headless.

#include <iostream>

#include "app/content_check.h"
#include "app/install_dirs.h"
#include "app/options.h"
#include "app/script_runner.h"
#include "app/window_main.h"
#include "services/data_dir.h"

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
  if (!options->province.empty()) {
    // A built pack stands for the three directories; an explicit one still wins.
    const InstallDirs pack = provinceDirs(options->province);
    if (pack.content.empty()) {
      std::cerr << "tourguide: " << options->province.string()
                << " is not a built province pack (no content/scenes/scenes.json); build one with "
                   "tourguide-pack build DIR --out OUT\n";
      return 2;
    }
    if (options->contentDir.empty()) options->contentDir = pack.content;
    if (options->assetsDir.empty()) options->assetsDir = pack.assets;
    // A pack drawn without a map shows the grid, never another province's map.
    if (options->mapPack.empty()) options->mapPack = options->province / "map";
  }
  std::filesystem::path mapPack = options->mapPack;
  if (options->contentDir.empty() || options->assetsDir.empty() || mapPack.empty()) {
    const auto exe = runningExecutable(argc > 0 ? argv[0] : nullptr);
    const InstallDirs found = findInstallDirs(exe);
    if (mapPack.empty()) mapPack = found.map;
    if (options->contentDir.empty() && found.content.empty()) {
      std::cerr << "tourguide: no content found (looked in " << installDirsSearched(exe)
                << "); give it with --content DIR\n";
      return 2;
    }
    if (options->contentDir.empty()) options->contentDir = found.content;
    if (options->assetsDir.empty()) options->assetsDir = found.assets;
  }
  RunnerConfig config;
  config.dt = options->dt;
  config.session.contentDir = options->contentDir;
  config.session.dataDir = options->dataDir.empty() ? tg::defaultDataDir() : options->dataDir;
  // A person's window on a desktop is a desktop: the map starts at a demo place and the keys
  // walk the visitor (--platform mobile reads gpsd). Scripts see the phone in both backends,
  // so one script ends alike headless and in the window.
  // A recorded walk is the device's GPS, which only a phone reads.
  const bool person = !options->headless && options->script.empty() && !options->checkContent &&
                      options->gpsTrace.empty();
  config.session.platform =
      options->platform.value_or(person ? tg::PlatformKind::Desktop : tg::PlatformKind::Mobile);
  config.session.settings = options->settings;
  config.session.cameras = options->cameras;
  config.session.deniedPermissions = options->deniedPermissions;
  config.session.gyroscope = options->gyroscope;
  config.session.screenWidth = options->screenWidth;
  config.session.screenHeight = options->screenHeight;
  config.session.offline = options->offline;
  config.session.staff = options->staff;
  config.session.seed = options->seed;
  config.session.mapPackDir = mapPack;
  config.session.gpsTrace = options->gpsTrace;
  config.session.gpsSpeed = options->gpsSpeed;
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
