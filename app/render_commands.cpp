// Script commands of the render layer.

#include <iostream>

#include "app/runner_api.h"

namespace tg::app {

void addRenderCommands(std::vector<RunnerCommand>& commands) {
  // screenshot FILE: a PNG of the window as it is now; a headless run has no window and
  // skips it, so one script serves both.
  commands.push_back({"screenshot", [](RunnerApi& api, const std::vector<std::string>& w) {
                        if (w.size() != 2) RunnerApi::malformed("usage: screenshot FILE");
                        detail::Backend& backend = api.session().backend();
                        if (backend.name() == "headless") {
                          std::cout << "    screenshot skipped: no window\n";
                          return;
                        }
                        std::string error;
                        if (!backend.screenshot(w[1], error))
                          RunnerApi::expected("a screenshot in " + w[1], error);
                      }});
}

}  // namespace tg::app
