#pragma once
// A 360 button of the information popup: records the panorama and the entry it came from, then
// leaves for the 360 viewer behind a black cover, turning the screen on the way.

#include <string>

#include "platform/reflect.h"
#include "shell/menu_contracts.h"

namespace tg {

class ButtonImageControl : public Component, public PanoramaButton {
 public:
  static constexpr std::string_view kTypeName = "ButtonImageControl";
  static void describe(TypeBuilder<ButtonImageControl>& t);

  std::string nameImage;
  std::int32_t indexInfo = 0;
  GameObject blackImage;

  void showPanorama(std::int32_t index, std::string name) override;
  void OnButton360();
  Routine DelayLoadScene();
};

}  // namespace tg
