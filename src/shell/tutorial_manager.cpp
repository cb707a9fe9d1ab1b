/*
 * Decides at start, by whether the tutorial key exists, if the tutorial pages show or the app goes
 * straight on to the main menu. The last page, the skip button and an earlier finished run all
 * leave through DelayLoadScene, which stores the key and raises the cover.
 */
#include "shell/tutorial_manager.h"

#include "platform/application.h"
#include "platform/input.h"

#include "platform/prefs.h"
#include "platform/scenes.h"
#include "platform/screen.h"
#include "shell/scene_names.h"
#include "shell/stored_keys.h"

namespace tg {

void TutorialManager::describe(TypeBuilder<TutorialManager>& t) {
  t.field("indexPage", &TutorialManager::indexPage)
      .field("pageTutorials", &TutorialManager::pageTutorials)
      .field("blackImage", &TutorialManager::blackImage)
      .handler("OnButtonNext", &TutorialManager::OnButtonNext)
      .handler("OnButtonSkip", &TutorialManager::OnButtonSkip);
}

void TutorialManager::onCreate() {
  context().screen.setOrientation(Orientation::Portrait);
}

void TutorialManager::onStart() {
  Prefs& prefs = context().prefs;
  if (!prefs.hasKey(stored::kTutorial)) {
    blackImage.setActive(false);
    return;
  }
  // A launch past the tutorial forgets which popup to reopen and whether the guide popup was
  // settled; the save in DelayLoadScene makes both deletions durable.
  prefs.deleteKey(stored::kIndexInfo);
  prefs.deleteKey(stored::kPopupVGuide);
  start(DelayLoadScene());
}

void TutorialManager::onFrame() {
  // Not while the cover is up: the app is on its way to the main menu.
  if (context().input.backKeyReleased() && !(blackImage && blackImage.activeInHierarchy()))
    context().app.quit();
}

void TutorialManager::OnButtonNext() {
  ++indexPage;
  // With three pages, Next on index 2 gives 3, which leaves instead of showing a page.
  if (indexPage >= static_cast<std::int32_t>(pageTutorials.size())) {
    start(DelayLoadScene());
    return;
  }
  for (std::size_t i = 0; i < pageTutorials.size(); ++i) {
    pageTutorials[i].setActive(false);
    if (static_cast<std::int32_t>(i) == indexPage) pageTutorials[i].setActive(true);
  }
}

void TutorialManager::OnButtonSkip() {
  start(DelayLoadScene());
}

Routine TutorialManager::DelayLoadScene() {
  Prefs& prefs = context().prefs;
  prefs.setInt(stored::kTutorial, 1);
  prefs.save();
  blackImage.setActive(true);
  // Gives the cover a frame to be drawn before the load begins.
  co_await endOfFrame();
  context().scenes.load(scene::kMainMenu);
}

}  // namespace tg
