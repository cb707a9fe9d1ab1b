/*
 * Gathers the script commands of all subsystems into one list for the runner. The add functions
 * are declared here instead of in headers, so a new subsystem needs a declaration and a call in
 * this file, and a missing definition shows only when linking. The runner takes the first entry
 * with a matching name, so the call order decides between duplicates.
 */
#include "app/runner_api.h"

namespace tg::app {

void addLocationCommands(std::vector<RunnerCommand>& commands);
void addViewerCommands(std::vector<RunnerCommand>& commands);
void addCameraCommands(std::vector<RunnerCommand>& commands);
void addContentCommands(std::vector<RunnerCommand>& commands);
void addServicesCommands(std::vector<RunnerCommand>& commands);
void addRenderCommands(std::vector<RunnerCommand>& commands);
void addTapCommands(std::vector<RunnerCommand>& commands);
void addSurveyCommands(std::vector<RunnerCommand>& commands);
void addPersonCommands(std::vector<RunnerCommand>& commands);
void addMapCommands(std::vector<RunnerCommand>& commands);
void addCheckCommands(std::vector<RunnerCommand>& commands);

std::vector<RunnerCommand> extraRunnerCommands() {
  std::vector<RunnerCommand> commands;
  addLocationCommands(commands);
  addViewerCommands(commands);
  addCameraCommands(commands);
  addContentCommands(commands);
  addServicesCommands(commands);
  addRenderCommands(commands);
  addTapCommands(commands);
  addSurveyCommands(commands);
  addPersonCommands(commands);
  addMapCommands(commands);
  addCheckCommands(commands);
  return commands;
}

}  // namespace tg::app
