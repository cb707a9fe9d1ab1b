#pragma once
// The app in its window (interactive, or driven by a script), and the content checker.

#include <iosfwd>

#include "app/options.h"
#include "app/script_runner.h"

namespace tg::app {

// Where the generated pictures and sounds are: --assets, else the build tree's.
std::filesystem::path assetsDirFor(const Options& options);

// Opens the window and runs the app until it is closed (or runs the script in it). Exit 2
// with a hint to use --headless when no display opens.
int runWindow(const Options& options, RunnerConfig config, std::ostream& out, std::ostream& err);

// Loads every scene file and asset; prints one line per problem; 1 when any was found.
int checkContent(const Options& options, const SessionConfig& session, std::ostream& out);

}  // namespace tg::app
