#pragma once
// A way back from a scene that has no controller of its own yet: its back button and the
// back key load the target scene.

#include "platform/reflect.h"

namespace tg {

class SceneExit : public Component {
 public:
  static constexpr std::string_view kTypeName = "SceneExit";
  static void describe(TypeBuilder<SceneExit>& t);

  std::int32_t targetScene = 1;

  void onFrame() override;
  void OnButtonBack();
};

}  // namespace tg
