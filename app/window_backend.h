#pragma once
// The window backend: a person's phone-shaped SDL2 window with OpenGL drawing, sound through
// SDL_mixer, links through the desktop's opener and the input method for typed text. It lends
// itself to launch after launch (a script's restart keeps the window).

#include "app/windowed_backend.h"
#include "services/link_opener.h"

namespace tg::app {

class WindowBackend final : public WindowedBackend {
 public:
  // A scripted run pumps the window's events each frame but gives the input to the script.
  WindowBackend(render::Window& window, bool scripted, bool gyroscope = true,
                PlatformKind platform = PlatformKind::Mobile)
      : WindowedBackend(window, gyroscope, platform), scripted_(scripted) {}

  std::string_view name() const override { return "window"; }
  void present() override;
  void setLive(bool live) override { live_ = live; }
  bool scripted() const { return scripted_; }

 private:
  std::unique_ptr<Links> openLinks(Log& log, Trace& trace) override {
    return std::make_unique<DesktopLinkOpener>(log, trace);
  }
  bool scripted_;
  bool live_ = false;
};

}  // namespace tg::app
