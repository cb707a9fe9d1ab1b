// Script commands of the camera subsystem.

#include "app/runner_api.h"

namespace tg::app {

void addCameraCommands(std::vector<RunnerCommand>& commands) {
  (void)commands;
}

}  // namespace tg::app
