#pragma once
// On-screen meter: the smoothed frame rate and the graphics quality level ("58 FPS = 2"), and
// the quality button that steps through the six levels and reloads "ARScene".

#include "platform/reflect.h"

namespace tg {

class MyFPS : public Component {
 public:
  static constexpr std::string_view kTypeName = "MyFPS";
  static void describe(TypeBuilder<MyFPS>& t);

  // Smoothed frames per second.
  float fps = 60;

  void onAfterFrame() override;
  void SetQulityLevel();
};

}  // namespace tg
