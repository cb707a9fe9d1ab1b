// Script commands of the services layer.

#include "app/runner_api.h"

namespace tg::app {

void addServicesCommands(std::vector<RunnerCommand>& commands) {
  (void)commands;
}

}  // namespace tg::app
