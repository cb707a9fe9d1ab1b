#include "app/window_main.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <ctime>
#include <iostream>

#include "app/normal_exit.h"
#include "app/window_backend.h"

namespace tg::app {

namespace {

// The headless screen's pixels: a script sees the same screen in the window.
constexpr int kScriptScreenWidth = 1080;
constexpr int kScriptScreenHeight = 1920;

}  // namespace

int runWindow(const Options& options, RunnerConfig config, std::ostream& out, std::ostream& err) {
  const bool scripted = !options.script.empty();
  render::WindowConfig wc;
  wc.width = options.windowWidth;
  wc.height = options.windowHeight;
  if (scripted) {
    wc.screenWidth = kScriptScreenWidth;
    wc.screenHeight = kScriptScreenHeight;
  }
  wc.assetsDir = options.assetsDir;
  wc.fontFile = options.font;
  // A person's launches after the first load the shader programs the first one linked.
  if (!scripted) wc.programCacheDir = config.session.dataDir;
  std::string problem;
  auto window = render::Window::open(wc, problem);
  if (!window) {
    err << "tourguide: cannot open a window (" << problem
        << ").\nWithout a display, run it headless: tourguide --headless --script FILE\n";
    return 2;
  }
  WindowBackend backend(*window, scripted, config.session.gyroscope, config.session.platform);
  config.session.backend = &backend;
  if (scripted) {
    SDL_GL_SetSwapInterval(0);
    return runScript(options.script, config, out, err);
  }

  detail::TypeLibrary types;
  registerAllTypes(types);
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  log.listener = [&err](std::string_view l) { err << "log: " << l << "\n"; };
  std::vector<std::string> errors;
  auto session = Session::launch(config.session, types, log, trace, errors);
  if (!session) {
    for (const auto& e : errors) err << e << "\n";
    return 2;
  }
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  Uint64 last = SDL_GetPerformanceCounter();
  // For --frame-marks: milliseconds on the monotonic clock, which a launching program reads too.
  auto mark = [&out](const char* what) {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    char line[64];
    std::snprintf(line, sizeof line, "mark %s %.3f\n", what,
                  static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6);
    out << line << std::flush;
  };
  bool drawn = false, shown = false;
  const Application& app = session->engine().context().app;
  // Closing the window and the back key on the first screen are both a normal exit.
  while (window->pumpEvents(true) && !app.quitRequested()) {
    const Uint64 now = SDL_GetPerformanceCounter();
    // A stall (a dragged window, a debugger) counts as one long frame, not a jump in time.
    const double dt = std::min(static_cast<double>(now - last) / frequency, 0.25);
    last = now;
    session->frame(dt);
    if (options.frameMarks && !shown) {
      const render::Renderer& r = window->renderer();
      if (!drawn && r.framesDrawn() > 0) {
        drawn = true;
        glFinish();
        mark("first-frame");
      }
      if (r.framesDrawn() > 0 && !r.lastFrameWasCover()) {
        shown = true;
        glFinish();
        mark("content");
      }
    }
    const int fps = session->engine().context().app.targetFrameRate();
    const double budget = 1.0 / (fps > 0 ? fps : 60);
    // The rest of the frame's time is waited out in short steps that look for a close, so
    // closing the window never waits for the next frame.
    const Uint64 next = now + static_cast<Uint64>(budget * frequency);
    for (Uint64 t = SDL_GetPerformanceCounter(); t < next; t = SDL_GetPerformanceCounter()) {
      SDL_PumpEvents();
      if (SDL_HasEvent(SDL_QUIT)) break;
      SDL_Delay(std::min<Uint32>(4, static_cast<Uint32>((next - t) * 1000 / frequency) + 1));
    }
  }
  finishNormalExit(*session, out, err);
  return 0;
}

}  // namespace tg::app
