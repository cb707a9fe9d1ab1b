#pragma once
// The information button of a topic entry: carries the entry's whole content and opens the
// shared information popup with it.

#include <string>
#include <vector>

#include "platform/reflect.h"
#include "platform/ui.h"
#include "shell/menu_contracts.h"

namespace tg {

class InfoPanelManager;

class ButtonRouteInfo : public Component, public RouteInfoEntry {
 public:
  static constexpr std::string_view kTypeName = "ButtonRouteInfo";
  static void describe(TypeBuilder<ButtonRouteInfo>& t);

  std::int32_t indexInfo = 0;
  std::int32_t indexRoute = 0;
  GameObject popupInfo;
  Ref<AudioSource> soundButton;
  std::vector<std::string> spriteInfoTH;
  std::vector<std::string> spriteInfoEN;
  std::vector<std::string> spriteSlideShow;
  std::vector<std::string> spriteButton;
  std::vector<float> positionYInfoPopup;
  std::vector<float> positionXImageSlideShow;
  std::vector<std::string> nameIamge360;
  std::string pathMap;
  // English pictures of the slideshow and the 360 buttons, whose captions are in the picture;
  // when a list is empty or shorter, the one above serves both languages.
  std::vector<std::string> spriteSlideShowEN;
  std::vector<std::string> spriteButtonEN;

  std::int32_t entryIndexInfo() const override { return indexInfo; }
  std::int32_t entryIndexRoute() const override { return indexRoute; }

  void OnButtonInfo();
  void OnButtonInfoWithoutAnimation() override;
  Routine AnimationPopup(GameObject myPopup, float start, float target, float duration);
  Routine DelayCreateInfo();
  void SetInfo();

 private:
  InfoPanelManager* panel() const;
};

// Pictures of the route buttons per language; kept for the scenes that set them, read by
// nothing.
class RouteInfo : public Component {
 public:
  static constexpr std::string_view kTypeName = "RouteInfo";
  static void describe(TypeBuilder<RouteInfo>& t) {
    t.field("imageButtonRoute", &RouteInfo::imageButtonRoute)
        .field("spriteButtonTH", &RouteInfo::spriteButtonTH)
        .field("spriteButtonEN", &RouteInfo::spriteButtonEN);
  }
  std::vector<Ref<Image>> imageButtonRoute;
  std::vector<std::string> spriteButtonTH;
  std::vector<std::string> spriteButtonEN;
};

}  // namespace tg
