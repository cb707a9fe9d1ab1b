#include "app/window_backend.h"

namespace tg::app {

void WindowBackend::begin(Trace& trace, Log& log) {
  trace_ = &trace;
  log_ = &log;
  headset_ = std::make_unique<detail::SimulatedHeadset>(trace);
  links_ = std::make_unique<DesktopLinkOpener>(log, trace);
  gyro_ = std::make_unique<detail::SimulatedGyroscope>(trace, gyroscope_);
  window_.screen().bind(&trace);
  app_ = std::make_unique<detail::RuntimeApplication>(trace, platform_);
  // Every launch starts at the configured level, as headless; controllers may set another
  // while the first scene starts.
  window_.quality().bind(&trace);
  window_.quality().restart();
  window_.textInput().end();
}

void WindowBackend::attach(detail::Engine& engine) {
  engine_ = &engine;
  window_.attach(&engine, log_, trace_);
  headset_->useClock(engine.context().clock);
}

void WindowBackend::detach(detail::Engine& engine) {
  if (engine_ != &engine) return;
  engine_ = nullptr;
  window_.attach(nullptr, nullptr, nullptr);
}

void WindowBackend::present() {
  // A script owns the input, unless it hands the window to a person for a while; the window
  // always answers its system's events (a resize, a close).
  if (scripted_) window_.pumpEvents(live_);
  // A person's window draws only frames that differ from the last; a script's draws each one,
  // so that every screenshot and swap is of the frame just run.
  if (!scripted_ && !window_.changedSinceLastDraw()) return;
  window_.draw();
  window_.present();
}

}  // namespace tg::app
