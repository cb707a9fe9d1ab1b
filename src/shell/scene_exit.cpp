/*
 * Leaves a scene by one path for both the button and the back key, asking for portrait before it
 * loads the scene numbered targetScene.
 */
#include "shell/scene_exit.h"

#include "platform/input.h"
#include "platform/scenes.h"
#include "platform/screen.h"

namespace tg {

void SceneExit::describe(TypeBuilder<SceneExit>& t) {
  t.field("targetScene", &SceneExit::targetScene).handler("OnButtonBack", &SceneExit::OnButtonBack);
}

void SceneExit::onFrame() {
  if (context().input.backKeyReleased()) OnButtonBack();
}

void SceneExit::OnButtonBack() {
  context().screen.setOrientation(Orientation::Portrait);
  context().scenes.load(targetScene);
}

}  // namespace tg
