#pragma once
// The platform a launch runs on. One interface supplies every platform service the runtime and
// the controllers reach; siblings implement all of it, the headless backend (scripts and tests),
// the window backend (a person at a desktop) and the web backend (a phone's browser), the last
// two over one windowed base, chosen when the app starts. Input of each enters through the
// runtime's input state, so a script and a person drive the same path.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/application.h"
#include "platform/audio.h"
#include "platform/headset.h"
#include "platform/links.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/quality.h"
#include "platform/screen.h"
#include "platform/text_input.h"

namespace tg::detail {

class Engine;
class SimulatedGyroscope;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::string_view name() const = 0;

  // Readies every service for a new launch, which reads its events and log lines from trace
  // and log. A backend serves one launch at a time and may serve many in turn.
  virtual void begin(Trace& trace, Log& log) = 0;
  virtual Screen& screen() = 0;
  virtual Application& application() = 0;
  virtual Audio& audio() = 0;
  virtual Headset& headset() = 0;
  virtual Links& links() = 0;
  virtual Quality& quality() = 0;
  // The phone's attitude: no machine here has the sensor, so both backends simulate it (the
  // script sets it, a person turns it with the arrow keys).
  virtual SimulatedGyroscope& gyroscope() = 0;
  virtual TextInput& textInput() = 0;
  // The launch's runtime is built: the backend serves it from now on.
  virtual void attach(Engine& engine) = 0;
  // The launch's runtime is about to end: the backend lets go of it, unless it already serves
  // a newer launch (one made before the old one ended).
  virtual void detach(Engine& engine) = 0;
  // Whether the backend shows frames at all: the runtime builds its draw list only for one that
  // does.
  virtual bool draws() const = 0;
  // Shows the frame just run, in the frame's drawing step.
  virtual void present() = 0;
  // Where a screen pixel (origin lower-left) lies in the window, in points with the origin at
  // the top-left corner, as a person's pointer or an X event gives it; the headless screen is
  // its own window.
  virtual void windowPoint(Vec2 screenPixel, int& x, int& y) const = 0;
  // While live, a scripted window passes a person's input to the runtime.
  virtual void setLive(bool live) = 0;
  // A PNG of what the backend shows now; false with the reason when it shows nothing.
  virtual bool screenshot(const std::filesystem::path& file, std::string& error) = 0;
};

}  // namespace tg::detail
