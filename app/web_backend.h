#pragma once
// The web backend: the app in a browser tab. The same window and renderer as the desktop's,
// on SDL2 over a canvas that fills the page (WebGL2, an OpenGL ES 3.0 context), taps, drags
// and pinches through the window's input, sounds through Web Audio, and links handed to the
// browser. The browser's animation frames drive the launch (web_main.cpp).
//
// What the browser's own sensors give reaches the launch through the services the runtime
// already has: gyroscope() is the simulated gyroscope whose attitude a device-orientation
// handler sets, and the session's location source (Session::gps()) takes fixes fed to it.

#include "app/windowed_backend.h"

namespace tg::app {

// Links through window.open: web pages and map positions only; anything else is refused and
// logged, as on the desktop.
class BrowserLinkOpener final : public Links {
 public:
  BrowserLinkOpener(Log& log, Trace& trace) : log_(log), trace_(trace) {}
  std::shared_ptr<LinkOpening> open(std::string_view url) override;

 private:
  Log& log_;
  Trace& trace_;
};

class WebBackend final : public WindowedBackend {
 public:
  // A phone: the page is touched, and the location comes from the browser.
  WebBackend(render::Window& window, bool gyroscope = true)
      : WindowedBackend(window, gyroscope, PlatformKind::Mobile) {}

  std::string_view name() const override { return "web"; }
  // Draws the frame when it differs from the last; the browser shows the canvas when the
  // animation frame returns.
  void present() override {
    if (window_.changedSinceLastDraw()) window_.draw();
  }
  void setLive(bool) override {}

  // Takes the page's events (touches, the mouse, keys, a new page size) and starts the sounds
  // whose files arrived; once per animation frame, before the launch's frame.
  void pumpEvents() {
    window_.pumpEvents(attached());
    window_.audio().poll();
  }

 private:
  std::unique_ptr<Links> openLinks(Log& log, Trace& trace) override {
    return std::make_unique<BrowserLinkOpener>(log, trace);
  }
};

}  // namespace tg::app
