#pragma once
// The web backend: the app in a browser tab. The same window and renderer as the desktop's,
// on SDL2 over a canvas that fills the page (WebGL2, an OpenGL ES 3.0 context), taps, drags
// and pinches through the window's input, sounds through Web Audio, and links handed to the
// browser. The browser's animation frames drive the launch (web_main.cpp).
//
// What the browser's own sensors give reaches the launch through the services the runtime
// already has: gyroscope() is the simulated gyroscope whose attitude a device-orientation
// handler sets, and the session's location source (Session::gps()) takes fixes fed to it.

#include <memory>

#include "engine/backend.h"
#include "engine/headless_backend.h"
#include "engine/simulated_gyroscope.h"
#include "platform/links.h"
#include "render/window.h"

namespace tg::app {

// Links through window.open: web pages and map positions only; anything else is refused and
// logged, as on the desktop.
class BrowserLinkOpener final : public Links {
 public:
  BrowserLinkOpener(Log& log, Trace& trace) : log_(log), trace_(trace) {}
  void open(std::string_view url) override;

 private:
  Log& log_;
  Trace& trace_;
};

class WebBackend final : public detail::Backend {
 public:
  WebBackend(render::Window& window, bool gyroscope = true)
      : window_(window), gyroscope_(gyroscope) {}

  std::string_view name() const override { return "web"; }
  void begin(Trace& trace, Log& log) override;
  Screen& screen() override { return window_.screen(); }
  Application& application() override { return *app_; }
  Audio& audio() override { return window_.audio(); }
  Headset& headset() override { return *headset_; }
  Links& links() override { return *links_; }
  Quality& quality() override { return window_.quality(); }
  detail::SimulatedGyroscope& gyroscope() override { return *gyro_; }
  TextInput& textInput() override { return window_.textInput(); }
  void attach(detail::Engine& engine) override;
  void detach(detail::Engine& engine) override;
  bool draws() const override { return true; }
  // Draws the frame when it differs from the last; the browser shows the canvas when the
  // animation frame returns.
  void present() override;
  void windowPoint(Vec2 p, int& x, int& y) const override { window_.toWindow(p, x, y); }
  void setLive(bool) override {}
  bool screenshot(const std::filesystem::path& file, std::string& error) override {
    return window_.screenshot(file, error);
  }

  // Takes the page's events (touches, the mouse, keys, a new page size); once per animation
  // frame, before the launch's frame.
  void pumpEvents() {
    window_.pumpEvents(engine_ != nullptr);
    window_.audio().poll();
  }
  render::Window& window() { return window_; }

 private:
  render::Window& window_;
  bool gyroscope_;
  Trace* trace_ = nullptr;
  Log* log_ = nullptr;
  detail::Engine* engine_ = nullptr;
  std::unique_ptr<detail::RuntimeApplication> app_;
  std::unique_ptr<detail::SimulatedHeadset> headset_;
  std::unique_ptr<BrowserLinkOpener> links_;
  std::unique_ptr<detail::SimulatedGyroscope> gyro_;
};

}  // namespace tg::app
