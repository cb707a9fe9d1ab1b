// Script commands of the content subsystem.

#include "app/runner_api.h"

namespace tg::app {

void addContentCommands(std::vector<RunnerCommand>& commands) {
  (void)commands;
}

}  // namespace tg::app
