// Script commands of the viewer subsystem.

#include "app/runner_api.h"

namespace tg::app {

void addViewerCommands(std::vector<RunnerCommand>& commands) {
  (void)commands;
}

}  // namespace tg::app
