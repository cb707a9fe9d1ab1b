#pragma once
// The app in its window (interactive, or driven by a script).

#include <iosfwd>

#include "app/options.h"
#include "app/script_runner.h"

namespace tg::app {

// Opens the window and runs the app until it is closed (or runs the script in it). Exit 2
// with a hint to use --headless when no display opens.
int runWindow(const Options& options, RunnerConfig config, std::ostream& out, std::ostream& err);

}  // namespace tg::app
