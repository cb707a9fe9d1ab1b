#pragma once
// Command-line options of the tourguide executable.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/application.h"

namespace tg::app {

struct FieldSetting {
  std::string scene;      // build index or scene name
  std::string component;  // component type
  std::string field;
  std::string value;
};

struct Options {
  bool headless = false;
  bool help = false;
  std::filesystem::path script;
  std::filesystem::path dataDir;
  std::filesystem::path contentDir;
  double dt = 1.0 / 60.0;
  std::optional<PlatformKind> platform;
  std::vector<FieldSetting> settings;
  // --window WxH: the window's size in portrait.
  int windowWidth = 540;
  int windowHeight = 960;
  // --screen WxH: the headless screen's size in pixels in portrait.
  int screenWidth = 1080;
  int screenHeight = 1920;
  // --assets DIR: the generated pictures and sounds (default: the build tree's).
  std::filesystem::path assetsDir;
  // --font FILE: the Thai-capable font (default: found through fontconfig).
  std::filesystem::path font;
  // --check-content: validate scene files and assets, print every problem.
  bool checkContent = false;
  // --camera SPEC (repeatable): "v4l2" (the machine's cameras, the default), "none", or a
  // test-pattern device "test[:WxH][:rotN][:mirrored][:broken]".
  std::vector<std::string> cameras;
  // --deny PERMISSION (repeatable): a runtime permission the desktop reports as refused.
  std::vector<std::string> deniedPermissions;
  // --no-gyro: the device reports no gyroscope.
  bool gyroscope = true;
  // --offline: the device reports no internet connection.
  bool offline = false;
  // --staff: staff mode on from this launch on (the stored "StaffMode").
  bool staff = false;
  // --seed N: the seed of the launch's random numbers (the same seed, the same choices).
  std::uint32_t seed = 1;
  // --province OUT: a built province pack; its content, assets and map pack stand for
  // --content, --assets and --map-pack where those are not given.
  std::filesystem::path province;
  // --map-pack DIR: the offline map pack (default: the build tree's).
  std::filesystem::path mapPack;
  // --gps-trace FILE: an NMEA or GPX walk replayed as the device location, --gps-speed X times
  // real time.
  std::filesystem::path gpsTrace;
  double gpsSpeed = 1;
  // --net-frames K: in scripted runs a web answer arrives K frames after the frame it was
  // sent in would have had it.
  int netFrames = 0;
};

// Parses argv; on a bad option returns none and sets error.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
const char* usage();

}  // namespace tg::app
