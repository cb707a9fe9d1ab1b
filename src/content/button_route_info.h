#pragma once
// The information button of a topic entry: opens the shared information popup with this
// entry's content.

#include "platform/reflect.h"
#include "platform/ui.h"
#include "shell/menu_contracts.h"

namespace tg {

class ButtonRouteInfo : public Component, public RouteInfoEntry {
 public:
  static constexpr std::string_view kTypeName = "ButtonRouteInfo";
  static void describe(TypeBuilder<ButtonRouteInfo>& t);

  std::int32_t indexInfo = 0;
  std::int32_t indexRoute = 0;
  GameObject popupInfo;
  Ref<AudioSource> soundButton;

  std::int32_t entryIndexInfo() const override { return indexInfo; }
  std::int32_t entryIndexRoute() const override { return indexRoute; }

  void OnButtonInfo();
  void OnButtonInfoWithoutAnimation() override;
  Routine AnimationPopup(GameObject myPopup, float start, float target, float duration);
};

}  // namespace tg
