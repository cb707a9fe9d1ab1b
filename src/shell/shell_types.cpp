/*
 * Registers the shell's component types with the given registry in one call; a new shell component
 * needs its own line here, beside its header's include, to be registered with them.
 */
#include "shell/shell_types.h"

#include "shell/canvas_manager.h"
#include "shell/my_fps.h"
#include "shell/permission_android_request.h"
#include "shell/scene_exit.h"
#include "shell/staff_mode.h"
#include "shell/tutorial_manager.h"

namespace tg {

void registerShellTypes(TypeRegistry& registry) {
  registry.registerType<TutorialManager>();
  registry.registerType<CanvasManager>();
  registry.registerType<SceneExit>();
  registry.registerType<MyFPS>();
  registry.registerType<PermissionAndroidRequest>();
  registry.registerType<StaffTools>();
  registry.registerType<StaffSwitch>();
}

}  // namespace tg
