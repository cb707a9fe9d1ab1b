#include "app/runner_api.h"

namespace tg::app {

std::vector<RunnerCommand> extraRunnerCommands() {
  std::vector<RunnerCommand> commands;
  return commands;
}

}  // namespace tg::app
