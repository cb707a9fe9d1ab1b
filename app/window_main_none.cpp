// A build without a window (the headless runner for node): the window and the content
// check, which reads pictures with the window's image loader, say so and stop.

#include <ostream>

#include "app/content_check.h"
#include "app/window_main.h"

namespace tg::app {

int runWindow(const Options&, RunnerConfig, std::ostream&, std::ostream& err) {
  err << "tourguide: this build has no window; run it with --headless --script FILE\n";
  return 2;
}

int checkContent(const Options&, const SessionConfig&, std::ostream& out) {
  out << "tourguide: this build has no content check; run it from the native build\n";
  return 2;
}

}  // namespace tg::app
