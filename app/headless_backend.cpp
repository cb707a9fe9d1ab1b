/*
 * Builds a fresh set of simulated devices for each launch and answers the window questions without
 * a window. The header's accessors dereference pointers that are null until begin has run, so
 * begin must come before attach, windowPoint and those accessors.
 */
#include "app/headless_backend.h"

#include <cmath>

#include "engine/engine.h"

namespace tg::app {

void HeadlessBackend::begin(Trace& trace, Log& log) {
  // Each launch starts from a new phone: portrait, no headset, the gyroscope level.
  screen_ = std::make_unique<detail::HeadlessScreen>(trace, screenWidth_, screenHeight_);
  app_ = std::make_unique<detail::HeadlessApplication>(trace, platform_);
  headset_ = std::make_unique<detail::SimulatedHeadset>(trace);
  audio_ = std::make_unique<detail::HeadlessAudio>(trace);
  links_ = std::make_unique<HeadlessLinkOpener>(log, trace);
  quality_ = std::make_unique<HeadlessQuality>(trace);
  gyro_ = std::make_unique<detail::SimulatedGyroscope>(trace, gyroscope_);
  // Held by value, so it outlives a launch and is ended here instead of rebuilt.
  textInput_.end();
}

void HeadlessBackend::attach(detail::Engine& engine) {
  headset_->useClock(engine.context().clock);
}

void HeadlessBackend::windowPoint(Vec2 p, int& x, int& y) const {
  x = static_cast<int>(std::lround(p.x));
  // Flips y against the height: at 1920, y 1900.4 becomes lround(19.6) = 20.
  y = static_cast<int>(std::lround(static_cast<float>(screen_->height()) - p.y));
}

bool HeadlessBackend::screenshot(const std::filesystem::path&, std::string& error) {
  error = "no window";
  return false;
}

}  // namespace tg::app
