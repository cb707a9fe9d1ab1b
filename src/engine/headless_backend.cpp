/*
 * Stands in for device services by keeping their state in memory and recording each requested
 * effect as a line of trace text.
 */
#include "engine/headless_backend.h"

namespace tg::detail {

void MemoryLog::write(std::string_view line) {
  lines_.emplace_back(line);
  if (listener) listener(line);
}

void MemoryLog::take(std::string line) {
  lines_.push_back(std::move(line));
  // The argument has been moved from, so the listener gets the stored line.
  if (listener) listener(lines_.back());
}

void MemoryTrace::record(std::string_view event) {
  events_.emplace_back(event);
  if (listener) listener(event);
}

void HeadlessScreen::setOrientation(Orientation o) {
  orientation_ = o;
  trace_.record("orientation " + std::string(orientationName(o)));
}

void RuntimeApplication::setTargetFrameRate(int fps) {
  fps_ = fps;
  trace_.record("frame-rate " + std::to_string(fps));
}

void RuntimeApplication::quit() {
  // Repeated calls leave a single quit in the trace.
  if (quit_) return;
  quit_ = true;
  trace_.record("quit");
}

void SimulatedHeadset::loadDevice(std::string_view name) {
  requested_ = name;
  requestFrame_ = clock_ ? clock_->frameCount() : 0;
  // Without a clock there is no next frame to wait for, so the load applies at once.
  if (!clock_) device_ = requested_;
  trace_.record("headset-device \"" + std::string(name) + "\"");
}

std::string SimulatedHeadset::loadedDevice() const {
  // For a load requested at frame count 7, count 7 still gives device_ and count 8 the requested
  // name.
  return clock_ && clock_->frameCount() > requestFrame_ ? requested_ : device_;
}

void SimulatedHeadset::setEnabled(bool enabled) {
  enabled_ = enabled;
  trace_.record(enabled ? "headset on" : "headset off");
}

void HeadlessAudio::play(std::string_view clip) {
  trace_.record("sound " + std::string(clip));
}

}  // namespace tg::detail
