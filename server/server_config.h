#pragma once
// The server's settings: a configuration file of `key = value` lines (# starts a comment),
// then the command line over it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "province_server.h"

namespace tg::server {

struct CommandLine {
  ServerSettings settings;
  std::optional<std::filesystem::path> config;
  std::string addStaff;
  bool check = false;
  bool help = false;
};

inline constexpr const char* kUsage =
    "usage: tourguide-server --province OUT [--config FILE] [--address ADDR] [--port N]\n"
    "                        [--database FILE|postgresql://...] [--threads N]\n"
    "       tourguide-server --add-staff NAME [--province OUT | --database ...] [--config FILE]\n"
    "       tourguide-server --check [--config FILE] [--province OUT] [--database ...]\n";

// Reads the file's settings into `settings`; every problem is "FILE:LINE: ...".
bool readConfigFile(const std::filesystem::path& file, ServerSettings& settings,
                    std::vector<std::string>& problems);

// The command line; the configuration file it names is read first, so options win over it.
std::optional<CommandLine> parseCommandLine(int argc, char** argv,
                                            std::vector<std::string>& problems);

}  // namespace tg::server
