#include "content/button_route_info.h"

#include "shell/popup_slide.h"

namespace tg {

void ButtonRouteInfo::describe(TypeBuilder<ButtonRouteInfo>& t) {
  t.field("indexInfo", &ButtonRouteInfo::indexInfo)
      .field("indexRoute", &ButtonRouteInfo::indexRoute)
      .field("popupInfo", &ButtonRouteInfo::popupInfo)
      .field("soundButton", &ButtonRouteInfo::soundButton)
      .handler("OnButtonInfo", &ButtonRouteInfo::OnButtonInfo);
}

// FIXME: the entry's pages, slideshow and 360 buttons are not handed to the popup yet.
void ButtonRouteInfo::OnButtonInfo() {
  if (soundButton) soundButton->play();
  popupInfo.setActive(true);
  start(AnimationPopup(popupInfo, 2781, 0, 0.2f));
}

void ButtonRouteInfo::OnButtonInfoWithoutAnimation() {
  popupInfo.setActive(true);
}

Routine ButtonRouteInfo::AnimationPopup(GameObject myPopup, float start, float target,
                                        float duration) {
  return slidePopup(context(), myPopup, start, target, duration, {});
}

}  // namespace tg
