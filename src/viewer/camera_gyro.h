#pragma once
// Keeps the object's scene rotation and adds the change of the phone's attitude since the scene
// started.

#include "platform/reflect.h"

namespace tg {

class CameraGyro : public Component {
 public:
  static constexpr std::string_view kTypeName = "CameraGyro";
  static void describe(TypeBuilder<CameraGyro>& t) { t.field("offset", &CameraGyro::offset); }

  Quat offset;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  // The sensor's frame to the scene's: (x, y, -z, -w).
  static Quat GyroToScene(Quat q) { return {q.x, q.y, -q.z, -q.w}; }

 private:
  Quat attitude() const;
};

}  // namespace tg
