#pragma once
// What the desktop window and the browser tab share as backends: the window's screen, audio,
// quality levels, text input and drawing, and the simulated headset and gyroscope, readied
// afresh at each launch. Each lends itself to launch after launch.

#include <memory>

#include "engine/backend.h"
#include "engine/headless_backend.h"
#include "engine/simulated_gyroscope.h"
#include "platform/links.h"
#include "render/window.h"

namespace tg::app {

class WindowedBackend : public detail::Backend {
 public:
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
  void windowPoint(Vec2 p, int& x, int& y) const override { window_.toWindow(p, x, y); }
  bool screenshot(const std::filesystem::path& file, std::string& error) override {
    return window_.screenshot(file, error);
  }

  render::Window& window() { return window_; }
  // The platform kind the next launches see.
  void setPlatform(PlatformKind platform) { platform_ = platform; }

 protected:
  WindowedBackend(render::Window& window, bool gyroscope, PlatformKind platform)
      : window_(window), gyroscope_(gyroscope), platform_(platform) {}
  // The link opener of a launch.
  virtual std::unique_ptr<Links> openLinks(Log& log, Trace& trace) = 0;
  // Whether the launch is attached (its input may go to it).
  bool attached() const { return engine_ != nullptr; }

  render::Window& window_;

 private:
  bool gyroscope_;
  PlatformKind platform_;
  Trace* trace_ = nullptr;
  Log* log_ = nullptr;
  detail::Engine* engine_ = nullptr;
  std::unique_ptr<detail::RuntimeApplication> app_;
  std::unique_ptr<detail::SimulatedHeadset> headset_;
  std::unique_ptr<Links> links_;
  std::unique_ptr<detail::SimulatedGyroscope> gyro_;
};

}  // namespace tg::app
