#pragma once
// Wraps the object in a parent "Camera Con" turned to E(90, 90, 0) and sets the object's rotation
// inside it from the phone's attitude, followed by Rz(180).

#include "platform/gyroscope.h"
#include "platform/reflect.h"

namespace tg {

class GyroControl : public Component {
 public:
  static constexpr std::string_view kTypeName = "GyroControl";
  static void describe(TypeBuilder<GyroControl>& t) {
    t.field("gyroEnable", &GyroControl::gyroEnable)
        .field("cameraCon", &GyroControl::cameraCon)
        .field("rot", &GyroControl::rot);
  }

  Gyroscope* gyro = nullptr;
  bool gyroEnable = false;
  GameObject cameraCon;
  Quat rot;

  void onStart() override;
  void onFrame() override;
  bool EnableGyro();
};

}  // namespace tg
