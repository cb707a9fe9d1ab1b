#pragma once
// The device's gyroscope: whether there is one, and its attitude. Found through
// context().services.find<Gyroscope>(); no service means no gyroscope.

#include "platform/math.h"
#include "platform/services.h"

namespace tg {

class Gyroscope {
 public:
  virtual ~Gyroscope() = default;
  virtual bool supported() const = 0;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
  // The device attitude as the sensor reports it (identity when there is none).
  virtual Quat attitude() const = 0;
};

}  // namespace tg
