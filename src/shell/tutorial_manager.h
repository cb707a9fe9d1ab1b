#pragma once
// The start scene: the first-run tutorial pages, or straight on to the main menu.

#include <vector>

#include "platform/reflect.h"

namespace tg {

class TutorialManager : public Component {
 public:
  static constexpr std::string_view kTypeName = "TutorialManager";
  static void describe(TypeBuilder<TutorialManager>& t);

  std::int32_t indexPage = 0;
  std::vector<GameObject> pageTutorials;
  GameObject blackImage;

  void onCreate() override;
  void onStart() override;
  // The back key on the tutorial ends the app, as on a phone's first screen.
  void onFrame() override;
  void OnButtonNext();
  void OnButtonSkip();
  Routine DelayLoadScene();
};

}  // namespace tg
