#pragma once
// Asks for the precise location and, five frame ends later, the camera, each only when not yet
// granted; it neither waits for the answers nor reacts to a refusal.

#include "platform/reflect.h"

namespace tg {

class PermissionAndroidRequest : public Component {
 public:
  static constexpr std::string_view kTypeName = "PermissionAndroidRequest";
  static void describe(TypeBuilder<PermissionAndroidRequest>&) {}

  static constexpr std::string_view kFineLocation = "android.permission.ACCESS_FINE_LOCATION";
  static constexpr std::string_view kCamera = "android.permission.CAMERA";

  void onStart() override;
  Routine CheckPermission();
};

}  // namespace tg
