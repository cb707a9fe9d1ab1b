/*
 * Hands the viewer's components to the type registry in one call. Each of them brings its own
 * kTypeName and describe, so this list holds no names or fields; a new component of the viewer is
 * added here.
 */
#include "viewer/viewer_types.h"

#include "viewer/button_image_control.h"
#include "viewer/camera_gyro.h"
#include "viewer/camera_rotate.h"
#include "viewer/camera_touch_rotate.h"
#include "viewer/demo_scene_manager.h"
#include "viewer/gyro_control.h"
#include "viewer/mode_button.h"
#include "viewer/object_controller.h"

namespace tg {

void registerViewerTypes(TypeRegistry& registry) {
  registry.registerType<ButtonImageControl>();
  registry.registerType<CameraTouchRotate>();
  registry.registerType<CameraRotate>();
  registry.registerType<CameraGyro>();
  registry.registerType<GyroControl>();
  registry.registerType<DemoSceneManager>();
  registry.registerType<ObjectController>();
  registry.registerType<ModeButton>();
}

}  // namespace tg
