#pragma once
// An on-screen mode button of the viewer: a press switches the viewing mode and swaps the button
// for its partner (the gyroscope pair: off shows on, on shows off).

#include <string>

#include "platform/reflect.h"
#include "viewer/demo_scene_manager.h"

namespace tg {

class ModeButton : public Component {
 public:
  static constexpr std::string_view kTypeName = "ModeButton";
  static void describe(TypeBuilder<ModeButton>& t) {
    t.field("demoSceneManager", &ModeButton::demoSceneManager)
        .field("mode", &ModeButton::mode)
        .field("showOnPress", &ModeButton::showOnPress)
        .field("hideOnPress", &ModeButton::hideOnPress)
        .handler("OnButtonMode", &ModeButton::OnButtonMode);
  }
  Ref<DemoSceneManager> demoSceneManager;
  std::string mode;
  GameObject showOnPress;
  GameObject hideOnPress;

  void OnButtonMode() {
    if (demoSceneManager) demoSceneManager->SwitchMode(mode);
    showOnPress.setActive(true);
    hideOnPress.setActive(false);
  }
};

}  // namespace tg
