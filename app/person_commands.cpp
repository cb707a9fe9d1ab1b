// Script commands that let a person (or a test sending X events) take part in a scripted run:
//   where REF [DX DY DZ]  prints REF's centre in window points, origin top-left, for the
//                    current window size (a scene object where it, or the point DX DY DZ world
//                    units from it, appears through the main camera)
//   input SECONDS    hands the window to a person for SECONDS of real-time frames: their
//                    clicks, drags and keys reach the runtime; headless it runs the frames
//   print REF        prints a text element's text, or a Component.field's value

#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

#include "app/runner_api.h"
#include "platform/raycast.h"
#include "platform/ui.h"

namespace tg::app {

namespace {

void where(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 2 && w.size() != 5) RunnerApi::malformed("usage: where REF [DX DY DZ]");
  const GameObject o = api.object(w[1]);
  Vec3 offset;
  if (w.size() == 5)
    offset = {static_cast<float>(RunnerApi::number(w[2], "where")),
              static_cast<float>(RunnerApi::number(w[3], "where")),
              static_cast<float>(RunnerApi::number(w[4], "where"))};
  Vec2 at;
  const auto rect = api.engine().layout().screenRect(o);
  if (rect && w.size() == 2) {
    at = rect->centre();
  } else {
    const Physics* physics = api.engine().services().find<Physics>();
    const auto p = physics ? physics->worldToScreenPoint(o.worldPosition() + offset) : std::nullopt;
    if (!p) RunnerApi::expected(w[1] + " on a canvas or in front of the main camera", "neither");
    at = *p;
  }
  int x = 0, y = 0;
  api.session().backend().windowPoint(at, x, y);
  std::cout << "    where " << w[1] << (w.size() == 5 ? " " + w[2] + " " + w[3] + " " + w[4] : "")
            << ": " << x << " " << y << std::endl;
}

void input(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 2) RunnerApi::malformed("usage: input SECONDS");
  const double seconds = RunnerApi::number(w[1], "input");
  if (seconds < 0) RunnerApi::malformed("input needs seconds not below 0");
  detail::Backend& backend = api.session().backend();
  if (backend.name() == "headless") {
    api.frames(static_cast<long>(std::ceil(seconds / api.dt() - 1e-6)));
    return;
  }
  // The line tells whoever drives the window that it listens now.
  std::cout << "    input: the window takes input for " << w[1] << " s" << std::endl;
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  auto last = Clock::now();
  backend.setLive(true);
  bool running = true;
  while (running && Clock::now() < until) {
    const auto now = Clock::now();
    const double dt = std::min(std::chrono::duration<double>(now - last).count(), 0.25);
    last = now;
    running = api.frame(dt > 0 ? dt : api.dt());
    std::this_thread::sleep_until(now + std::chrono::milliseconds(16));
  }
  backend.setLive(false);
}

void print(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 2) RunnerApi::malformed("usage: print REF");
  std::string shown;
  const bool field = w[1].find('.') != std::string::npos && w[1].find('/') == std::string::npos;
  const GameObject o = field ? GameObject{} : api.object(w[1]);
  if (const Text* text = o ? o.get<Text>() : nullptr) {
    shown = "\"" + text->text + "\"";
  } else if (field) {
    const FieldValue v = api.value(w[1]);
    if (const auto* t = std::get_if<std::string>(&v.v))
      shown = "\"" + *t + "\"";
    else if (const auto* d = std::get_if<double>(&v.v))
      shown = std::to_string(*d);
    else if (const auto* i = std::get_if<std::int64_t>(&v.v))
      shown = std::to_string(*i);
    else if (const auto* b = std::get_if<bool>(&v.v))
      shown = *b ? "true" : "false";
    else if (const auto* g = std::get_if<GameObject>(&v.v)) {
      const Text* t = *g ? g->get<Text>() : nullptr;
      shown = t ? "\"" + t->text + "\"" : (*g ? g->path() : "none");
    } else
      shown = "(a list or binding)";
  } else {
    RunnerApi::expected(w[1] + " with a text element", "none");
  }
  std::cout << "    " << w[1] << " = " << shown << std::endl;
}

}  // namespace

void addPersonCommands(std::vector<RunnerCommand>& commands) {
  commands.push_back({"where", where});
  commands.push_back({"input", input});
  commands.push_back({"print", print});
}

}  // namespace tg::app
