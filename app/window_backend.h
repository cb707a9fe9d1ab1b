#pragma once
// The window backend: a person's phone-shaped SDL2 window with OpenGL drawing, sound through
// SDL_mixer, links through the desktop's opener and the input method for typed text. It lends
// itself to launch after launch (a script's restart keeps the window).

#include <memory>

#include "engine/backend.h"
#include "engine/headless_backend.h"
#include "engine/simulated_gyroscope.h"
#include "render/window.h"
#include "services/link_opener.h"

namespace tg::app {

class WindowBackend final : public detail::Backend {
 public:
  // A scripted run pumps the window's events each frame but gives the input to the script.
  WindowBackend(render::Window& window, bool scripted, bool gyroscope = true,
                PlatformKind platform = PlatformKind::Mobile)
      : window_(window), scripted_(scripted), gyroscope_(gyroscope), platform_(platform) {}

  std::string_view name() const override { return "window"; }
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
  void present() override;
  void windowPoint(Vec2 p, int& x, int& y) const override { window_.toWindow(p, x, y); }
  void setLive(bool live) override { live_ = live; }
  bool screenshot(const std::filesystem::path& file, std::string& error) override {
    return window_.screenshot(file, error);
  }

  render::Window& window() { return window_; }
  bool scripted() const { return scripted_; }
  // The platform kind the next launches see.
  void setPlatform(PlatformKind platform) { platform_ = platform; }

 private:
  render::Window& window_;
  bool scripted_;
  bool live_ = false;
  bool gyroscope_;
  PlatformKind platform_;
  Trace* trace_ = nullptr;
  Log* log_ = nullptr;
  detail::Engine* engine_ = nullptr;
  std::unique_ptr<detail::RuntimeApplication> app_;
  std::unique_ptr<detail::SimulatedHeadset> headset_;
  std::unique_ptr<DesktopLinkOpener> links_;
  std::unique_ptr<detail::SimulatedGyroscope> gyro_;
};

}  // namespace tg::app
