/*
 * Hands the four camera components to the type registry one by one; a further component of this
 * folder would need its own line here.
 */
#include "camera/camera_types.h"

#include "camera/camera_controller.h"
#include "camera/camera_view_navigator.h"
#include "camera/device_camera_controller.h"
#include "camera/test_camera.h"

namespace tg {

void registerCameraTypes(TypeRegistry& registry) {
  registry.registerType<DeviceCameraController>();
  registry.registerType<CameraController>();
  registry.registerType<TestCamera>();
  registry.registerType<CameraViewNavigator>();
}

}  // namespace tg
