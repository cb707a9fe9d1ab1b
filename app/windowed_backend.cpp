#include "app/windowed_backend.h"

namespace tg::app {

void WindowedBackend::begin(Trace& trace, Log& log) {
  trace_ = &trace;
  log_ = &log;
  headset_ = std::make_unique<detail::SimulatedHeadset>(trace);
  links_ = openLinks(log, trace);
  gyro_ = std::make_unique<detail::SimulatedGyroscope>(trace, gyroscope_);
  window_.screen().bind(&trace);
  app_ = std::make_unique<detail::RuntimeApplication>(trace, platform_);
  // Every launch starts at the configured level, as headless; controllers may set another
  // while the first scene starts.
  window_.quality().bind(&trace);
  window_.quality().restart();
  window_.textInput().end();
}

void WindowedBackend::attach(detail::Engine& engine) {
  engine_ = &engine;
  window_.attach(&engine, log_, trace_);
  headset_->useClock(engine.context().clock);
}

void WindowedBackend::detach(detail::Engine& engine) {
  if (engine_ != &engine) return;
  engine_ = nullptr;
  window_.attach(nullptr, nullptr, nullptr);
}

}  // namespace tg::app
