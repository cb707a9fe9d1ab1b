#pragma once

#include <string>
#include <string_view>

namespace tg {

// Head-mounted viewing. A device load takes effect by the next frame.
class Headset {
 public:
  virtual ~Headset() = default;
  // The empty name selects no device.
  virtual void loadDevice(std::string_view name) = 0;
  virtual std::string loadedDevice() const = 0;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
};

}  // namespace tg
