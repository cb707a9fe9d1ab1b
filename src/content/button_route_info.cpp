/*
 * Hands one topic entry's content to the InfoPanelManager on the shared popup and has it build the
 * text pages, the slideshow and the 360 buttons. Both ways of opening activate the popup and start
 * DelayCreateInfo, which copies the lists through SetInfo, waits for the end of the frame and then
 * calls the panel's three builders. The panel works on its own copies, so building and closing
 * leave this entry's lists intact.
 */
#include "content/button_route_info.h"

#include "content/info_panel_manager.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "shell/language.h"
#include "shell/popup_slide.h"

namespace tg {

void ButtonRouteInfo::describe(TypeBuilder<ButtonRouteInfo>& t) {
  t.field("indexInfo", &ButtonRouteInfo::indexInfo)
      .field("indexRoute", &ButtonRouteInfo::indexRoute)
      .field("popupInfo", &ButtonRouteInfo::popupInfo)
      .field("soundButton", &ButtonRouteInfo::soundButton)
      .field("spriteInfoTH", &ButtonRouteInfo::spriteInfoTH)
      .field("spriteInfoEN", &ButtonRouteInfo::spriteInfoEN)
      .field("spriteSlideShow", &ButtonRouteInfo::spriteSlideShow)
      .field("spriteButton", &ButtonRouteInfo::spriteButton)
      .field("positionYInfoPopup", &ButtonRouteInfo::positionYInfoPopup)
      .field("positionXImageSlideShow", &ButtonRouteInfo::positionXImageSlideShow)
      .field("nameIamge360", &ButtonRouteInfo::nameIamge360)
      .field("pathMap", &ButtonRouteInfo::pathMap)
      .field("spriteSlideShowEN", &ButtonRouteInfo::spriteSlideShowEN)
      .field("spriteButtonEN", &ButtonRouteInfo::spriteButtonEN)
      .handler("OnButtonInfo", &ButtonRouteInfo::OnButtonInfo);
}

InfoPanelManager* ButtonRouteInfo::panel() const {
  return popupInfo.get<InfoPanelManager>();
}

void ButtonRouteInfo::OnButtonInfo() {
  if (soundButton) soundButton->play();
  popupInfo.setActive(true);
  // Runs side by side with DelayCreateInfo: the popup slides from 2781 to 0 in 0.2 seconds, and
  // the content is built meanwhile.
  start(AnimationPopup(popupInfo, 2781, 0, 0.2f));
  start(DelayCreateInfo());
}

void ButtonRouteInfo::OnButtonInfoWithoutAnimation() {
  popupInfo.setActive(true);
  start(DelayCreateInfo());
}

Routine ButtonRouteInfo::AnimationPopup(GameObject myPopup, float start, float target,
                                        float duration) {
  return slidePopup(context(), myPopup, start, target, duration, {});
}

Routine ButtonRouteInfo::DelayCreateInfo() {
  // Must come before the builders: they receive bare counts and read the pictures, gaps and names
  // from the panel's own arrays. SetInfo returns silently without a panel; the check after the
  // wait logs that case.
  SetInfo();
  co_await endOfFrame();
  InfoPanelManager* p = panel();
  if (p == nullptr) {
    context().log.write("Error: information popup " + popupInfo.path() +
                        " has no InfoPanelManager");
    co_return;
  }
  p->CreateImage2D(static_cast<std::int32_t>(spriteSlideShow.size()));
  // The Thai list sets the page count in both languages. With 3 Thai and 2 English pages, English
  // asks for 3; the panel logs the shortfall and builds 2.
  p->CreateInfoPopup(static_cast<std::int32_t>(spriteInfoTH.size()));
  p->SetButton360(static_cast<std::int32_t>(spriteButton.size()));
}

void ButtonRouteInfo::SetInfo() {
  InfoPanelManager* p = panel();
  if (p == nullptr) return;
  // Only the current language's pages are handed over; the other array keeps empty slots.
  p->spriteInfoTH.assign(spriteInfoTH.size(), {});
  p->spriteInfoEN.assign(spriteInfoEN.size(), {});
  p->pathMap = pathMap;
  p->sumClickImage = 0;
  p->indexInfo = indexInfo;

  p->spriteImage = spriteSlideShow;
  p->spriteButton = spriteButton;
  p->positionYInfoPopup = positionYInfoPopup;
  p->positionXImage = positionXImageSlideShow;
  // Appended, not replaced: the list is emptied only when the popup closes.
  p->nameImage360.insert(p->nameImage360.end(), nameIamge360.begin(), nameIamge360.end());

  const auto language = StoredLanguage(context().prefs);
  if (language == Translate::TH) {
    p->spriteInfoTH = spriteInfoTH;
  } else if (language == Translate::EN) {
    p->spriteInfoEN = spriteInfoEN;
    // The panel is asked for spriteSlideShow.size() pictures, so an English list must cover that
    // count: with 5 base and 4 English pictures the base list stays.
    if (!spriteSlideShowEN.empty() && spriteSlideShowEN.size() >= spriteSlideShow.size())
      p->spriteImage = spriteSlideShowEN;
    if (!spriteButtonEN.empty() && spriteButtonEN.size() >= spriteButton.size())
      p->spriteButton = spriteButtonEN;
  }
}

}  // namespace tg
