#pragma once
// The headless backend: a 1080x1920 portrait screen, no sound, no window. Every platform
// effect goes to the trace, so scripts and tests can assert on it.

#include <functional>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/headset.h"
#include "platform/log.h"
#include "platform/screen.h"
#include "platform/text_input.h"

namespace tg::detail {

// Lines kept in memory and handed to a listener (the runner prints them).
class MemoryLog final : public Log {
 public:
  void write(std::string_view line) override;
  void take(std::string line) override;
  const std::vector<std::string>& lines() const { return lines_; }
  std::function<void(std::string_view)> listener;

 private:
  std::vector<std::string> lines_;
};

class MemoryTrace final : public Trace {
 public:
  void record(std::string_view event) override;
  const std::vector<std::string>& events() const { return events_; }
  std::function<void(std::string_view)> listener;

 private:
  std::vector<std::string> events_;
};

class HeadlessScreen final : public Screen {
 public:
  HeadlessScreen(Trace& trace, int portraitWidth = 1080, int portraitHeight = 1920)
      : trace_(trace), w_(portraitWidth), h_(portraitHeight) {}
  int width() const override { return portrait() ? w_ : h_; }
  int height() const override { return portrait() ? h_ : w_; }
  Orientation orientation() const override { return orientation_; }
  void setOrientation(Orientation o) override;

 private:
  bool portrait() const {
    return orientation_ == Orientation::Portrait || orientation_ == Orientation::PortraitUpsideDown;
  }
  Trace& trace_;
  int w_;
  int h_;
  Orientation orientation_ = Orientation::Portrait;
};

// The app's own settings on any backend: the frame rate asked for and a normal exit asked for,
// both recorded; the loop that runs the frames reads them. Both backends use it.
class RuntimeApplication final : public Application {
 public:
  RuntimeApplication(Trace& trace, PlatformKind kind) : trace_(trace), kind_(kind) {}
  void setTargetFrameRate(int fps) override;
  int targetFrameRate() const override { return fps_; }
  PlatformKind platformKind() const override { return kind_; }
  void quit() override;
  bool quitRequested() const override { return quit_; }

 private:
  Trace& trace_;
  PlatformKind kind_;
  int fps_ = -1;
  bool quit_ = false;
};
using HeadlessApplication = RuntimeApplication;

// The runtime's stand-in for the head-mounted kit (no machine here has one): a device load
// is applied on the next frame, as on a phone. Both backends use it.
class SimulatedHeadset final : public Headset {
 public:
  explicit SimulatedHeadset(Trace& trace) : trace_(trace) {}
  // The frame counter that decides when a load takes effect (the runtime's clock).
  void useClock(const Clock& clock) { clock_ = &clock; }
  void loadDevice(std::string_view name) override;
  std::string loadedDevice() const override;
  void setEnabled(bool enabled) override;
  bool enabled() const override { return enabled_; }

 private:
  Trace& trace_;
  const Clock* clock_ = nullptr;
  std::string device_;
  std::string requested_;
  std::uint64_t requestFrame_ = 0;
  bool enabled_ = false;
};
using HeadlessHeadset = SimulatedHeadset;

// Text entry without a keyboard to show: only whether it is open.
class HeadlessTextInput final : public TextInput {
 public:
  void begin() override { active_ = true; }
  void end() override { active_ = false; }
  bool active() const override { return active_; }

 private:
  bool active_ = false;
};

class HeadlessAudio final : public Audio {
 public:
  explicit HeadlessAudio(Trace& trace) : trace_(trace) {}
  void play(std::string_view clip) override;

 private:
  Trace& trace_;
};

}  // namespace tg::detail
