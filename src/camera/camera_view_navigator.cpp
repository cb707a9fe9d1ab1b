/*
 * Loads scenes by name from two triggers: a button handler that receives the name, and a per-frame
 * check of the back key that passes backScene to the same handler.
 */
#include "camera/camera_view_navigator.h"

#include "platform/input.h"
#include "platform/scenes.h"

namespace tg {

void CameraViewNavigator::describe(TypeBuilder<CameraViewNavigator>& t) {
  t.field("backScene", &CameraViewNavigator::backScene)
      .handler("OnButtonOpen", &CameraViewNavigator::OnButtonOpen);
}

void CameraViewNavigator::onFrame() {
  if (!backScene.empty() && context().input.backKeyReleased()) OnButtonOpen(backScene);
}

void CameraViewNavigator::OnButtonOpen(const std::string& sceneName) {
  context().scenes.load(sceneName);
}

}  // namespace tg
