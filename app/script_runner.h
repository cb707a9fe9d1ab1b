#pragma once
// Runs a scenario line by line against headless launches of the app. Exit codes: 0 every
// expectation held; 1 the first failed expectation ("FILE:LINE: expected ..., found ...");
// 2 a malformed line, an unknown reference, or a launch that failed.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/session.h"

namespace tg::app {

struct RunnerConfig {
  SessionConfig session;
  double dt = 1.0 / 60.0;
  // Frames a script may run in all (0: no limit); past it the script stops with code 2.
  long maxFrames = 0;
};

int runScript(const std::filesystem::path& script, const RunnerConfig& config, std::ostream& out,
              std::ostream& err);
// The same over a script held elsewhere (a buffer); name stands for the file in messages.
int runScript(std::istream& in, const std::filesystem::path& name, const RunnerConfig& config,
              std::ostream& out, std::ostream& err);
// The name of every command a script may use, the runner's own and the subsystems'
// ("frames", "expect scene", "tap REF", ...).
std::vector<std::string> scriptCommandNames();

}  // namespace tg::app
