// Script commands that let a person (or a test sending X events) take part in a scripted run:
//   where REF [DX DY DZ]  prints REF's centre in window points, origin top-left, for the
//                    current window size (a scene object where it, or the point DX DY DZ world
//                    units from it, appears through the main camera)
//   where REF corners  prints `where REF corners: LEFT TOP RIGHT BOTTOM`, the part of REF's
//                    rectangle a person can see (cut to the scroll views around it) in window
//                    points, origin top-left, or `where REF corners: none` when it is out of
//                    sight
//   input SECONDS    hands the window to a person for at most SECONDS of real-time frames:
//                    their clicks, drags and keys reach the runtime; headless it runs the
//                    frames. A program that drives the window (a test sending X events) talks
//                    to it through standard input meanwhile, one line at a time, each answered
//                    by one line starting with "input: ":
//                      sync         answered ("input: synced") once two frames have run after
//                                   it, so every event sent before it has been handled and
//                                   the frame after it drawn
//                      await COND   answered ("input: awaited COND") in the first frame in
//                                   which `expect COND` holds; the script fails when the time
//                                   runs out first
//                      end          ends the input now ("input: ended")
//                      any other script command, run between frames ("input: ok")
//                    Each line is printed as "driver: LINE" before it is acted on.
//   print REF        prints a text element's text, or a Component.field's value
//   buttons          prints every button of the screen's canvases that a press at its middle
//                    reaches (shown, interactable, not under a page or a cover) as
//                    `button PATH: LEFT TOP RIGHT BOTTOM`, as `where PATH corners` gives it;
//                    one scrolled out of sight is left out

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "app/runner_api.h"
#include "platform/raycast.h"
#include "platform/ui.h"

namespace tg::app {

namespace {

// The part of o's rectangle a person can see, in screen pixels: cut to the scroll views
// whose content holds it (a scroll view's other children are not clipped); none when o is
// not on a screen canvas or is scrolled out of sight.
std::optional<detail::ScreenRect> visibleRect(RunnerApi& api, GameObject o) {
  const detail::UiLayout& layout = api.engine().layout();
  auto rect = layout.screenRect(o);
  GameObject below;
  for (GameObject a = o; a && rect; below = a, a = a.parent()) {
    // The gaze's canvases stand in the 3D view, not over the screen.
    if (const Canvas* canvas = a.get<Canvas>(); canvas && canvas->worldSpace) return std::nullopt;
    const ScrollView* scroll = a == o ? nullptr : a.get<ScrollView>();
    if (!scroll || scroll->content != below) continue;
    if (const auto view = layout.screenRect(a)) {
      rect->min = {std::max(rect->min.x, view->min.x), std::max(rect->min.y, view->min.y)};
      rect->max = {std::min(rect->max.x, view->max.x), std::min(rect->max.y, view->max.y)};
    }
  }
  if (!rect || rect->max.x <= rect->min.x || rect->max.y <= rect->min.y) return std::nullopt;
  return rect;
}

void printRect(RunnerApi& api, const std::string& what, const detail::ScreenRect& r) {
  int left = 0, top = 0, right = 0, bottom = 0;
  api.session().backend().windowPoint({r.min.x, r.max.y}, left, top);
  api.session().backend().windowPoint({r.max.x, r.min.y}, right, bottom);
  std::cout << "    " << what << ": " << left << " " << top << " " << right << " " << bottom
            << std::endl;
}

// `where REF corners`: the part of REF's rectangle a person can see.
void corners(RunnerApi& api, const std::string& ref) {
  const GameObject o = api.object(ref);
  if (!api.engine().layout().screenRect(o))
    RunnerApi::expected(ref + " on a canvas", "an object without a screen rectangle");
  if (const auto r = visibleRect(api, o))
    printRect(api, "where " + ref + " corners", *r);
  else
    std::cout << "    where " << ref << " corners: none" << std::endl;
}

void where(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() == 3 && w[2] == "corners") return corners(api, w[1]);
  if (w.size() != 2 && w.size() != 5) RunnerApi::malformed("usage: where REF [DX DY DZ|corners]");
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

void buttons(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 1) RunnerApi::malformed("usage: buttons");
  for (Component* c : api.engine().world().components()) {
    auto* button = dynamic_cast<Button*>(c);
    if (!button || !button->gameObject().activeInHierarchy()) continue;
    const auto r = visibleRect(api, button->gameObject());
    // Under a page or a cover a button is not there for the person.
    if (!r || api.engine().layout().buttonAt(r->centre()) != button) continue;
    printRect(api, "button " + button->gameObject().path(), *r);
  }
}

// Lines from standard input, read without blocking a frame; a terminal's typing is left alone.
class DriverLines {
 public:
  DriverLines() : open_(isatty(STDIN_FILENO) == 0) {}

  std::optional<std::string> next() {
    while (true) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      if (!open_) return std::nullopt;
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP)) == 0) return std::nullopt;
      char chunk[4096];
      const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
      if (n <= 0) {
        open_ = false;
        return std::nullopt;
      }
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  bool open_;
  std::string buffer_;
};

void answer(const std::string& text) {
  std::cout << "    input: " << text << std::endl;
}

// Whether `expect COND` holds now; other stops (a malformed condition) end the script.
bool holds(RunnerApi& api, const std::string& condition, std::string& found) {
  try {
    api.runLine("expect " + condition, "");
    return true;
  } catch (const RunnerStop& stop) {
    if (stop.code != 1) throw;
    found = stop.message;
    return false;
  }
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
  DriverLines driver;
  int syncFrames = -1;  // frames still to run before "synced"; -1 when none was asked for
  std::string awaited, found;
  backend.setLive(true);
  bool running = true;
  while (running && Clock::now() < until) {
    // One request at a time: the next line is read once the last one has been answered.
    if (syncFrames < 0 && awaited.empty()) {
      if (auto line = driver.next()) {
        if (*line == "sync") {
          syncFrames = 2;
        } else if (line->starts_with("await ")) {
          awaited = line->substr(6);
          std::cout << "    driver: " << *line << std::endl;
        } else if (*line == "end") {
          answer("ended");
          break;
        } else {
          api.runLine(*line, "    driver");
          answer("ok");
          continue;
        }
      }
    }
    if (!awaited.empty() && holds(api, awaited, found)) {
      answer("awaited " + awaited);
      awaited.clear();
      continue;
    }
    const auto now = Clock::now();
    const double dt = std::min(std::chrono::duration<double>(now - last).count(), 0.25);
    last = now;
    running = api.frame(dt > 0 ? dt : api.dt());
    if (syncFrames > 0 && --syncFrames == 0) {
      answer("synced");
      syncFrames = -1;
    }
    std::this_thread::sleep_until(now + std::chrono::milliseconds(16));
  }
  backend.setLive(false);
  if (syncFrames >= 0) answer("the time ran out");
  if (!awaited.empty()) RunnerApi::expected(awaited + " within the input's " + w[1] + " s", found);
  if (!running) answer("the app ended");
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
  commands.push_back({"buttons", buttons});
}

}  // namespace tg::app
