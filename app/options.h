#pragma once
// Command-line options of the tourguide executable.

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
};

// Parses argv; on a bad option returns none and sets error.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
const char* usage();

}  // namespace tg::app
