// Script commands of the render layer.

#include "app/runner_api.h"

namespace tg::app {

void addRenderCommands(std::vector<RunnerCommand>& commands) {
  (void)commands;
}

}  // namespace tg::app
