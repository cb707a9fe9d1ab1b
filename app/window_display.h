#pragma once
// Lends a window to launches: its screen and audio replace the headless ones and it draws
// every frame of the launch attached to it.

#include "app/session.h"
#include "render/window.h"

namespace tg::app {

class WindowDisplay final : public SessionDisplay {
 public:
  // A scripted run pumps the window's events each frame but gives the input to the script.
  WindowDisplay(render::Window& window, bool scripted) : window_(window), scripted_(scripted) {}

  Screen& screen(Trace& trace, Log& log) override {
    trace_ = &trace;
    log_ = &log;
    window_.screen().bind(&trace);
    // Every launch starts at the configured level, as headless; controllers may set another
    // while the first scene starts.
    window_.quality().bind(&trace);
    window_.quality().restart();
    return window_.screen();
  }
  Audio& audio() override { return window_.audio(); }
  void attach(detail::Engine* engine) override {
    window_.attach(engine, log_, trace_);
    if (!engine) return;
    engine->onRender = [this] {
      // A script owns the input; the window still answers its system's events.
      if (scripted_) window_.pumpEvents(false);
      window_.draw();
      window_.present();
    };
  }
  Quality* quality() override { return &window_.quality(); }
  bool screenshot(const std::filesystem::path& file, std::string& error) override {
    return window_.screenshot(file, error);
  }

 private:
  render::Window& window_;
  bool scripted_;
  Trace* trace_ = nullptr;
  Log* log_ = nullptr;
};

}  // namespace tg::app
