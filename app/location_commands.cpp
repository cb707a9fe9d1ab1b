// Script commands of the location subsystem.

#include "app/runner_api.h"

namespace tg::app {

void addLocationCommands(std::vector<RunnerCommand>& commands) {
  (void)commands;
}

}  // namespace tg::app
