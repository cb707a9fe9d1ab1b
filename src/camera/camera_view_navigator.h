#pragma once
// The ways between the demo's camera views: buttons that open a scene by its name, and the back
// key that returns to the view's parent scene.

#include <string>

#include "platform/reflect.h"

namespace tg {

class CameraViewNavigator : public Component {
 public:
  static constexpr std::string_view kTypeName = "CameraViewNavigator";
  static void describe(TypeBuilder<CameraViewNavigator>& t);

  // Scene the back key loads, by name; empty: the back key does nothing here.
  std::string backScene;

  void onFrame() override;
  void OnButtonOpen(const std::string& sceneName);
};

}  // namespace tg
