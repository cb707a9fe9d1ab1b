#pragma once
// The builder on the shared information popup: a column of text pages in the current
// language, a slideshow with previous and next buttons, and the popup's 360 buttons, made from
// the content an information button hands over.

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/links.h"
#include "platform/reflect.h"
#include "platform/routine.h"
#include "platform/ui.h"
#include "shell/menu_contracts.h"

namespace tg {

class InfoPanelManager : public Component, public InfoPanel {
 public:
  static constexpr std::string_view kTypeName = "InfoPanelManager";
  static void describe(TypeBuilder<InfoPanelManager>& t);

  Ref<Image> infoIm;
  Ref<Image> image2D;
  GameObject contentInfo;
  GameObject contentImage;
  Ref<ScrollBar> scrollbarImage;
  Ref<ScrollBar> scrollbarInfo;
  std::vector<std::string> spriteInfoTH;
  std::vector<std::string> spriteInfoEN;
  std::vector<std::string> spriteImage;
  std::vector<std::string> spriteButton;
  GameObject buttonPre;
  GameObject buttonNext;
  std::vector<Ref<Button>> button360;
  std::vector<float> positionYInfoPopup;
  std::vector<float> positionXImage;
  std::int32_t sumClickImage = 0;
  std::vector<std::string> nameImage360;
  std::int32_t indexInfo = 0;
  std::string pathMap;
  float valueScrollImage = 0;
  float sumYInfo = 0;
  float sumXImage = 0;
  std::vector<Ref<Image>> imageInfo;
  std::vector<Ref<Image>> imageSlideShow;
  // Shown for a few seconds when no application could open the map link: an object whose text
  // (on it or its first child with one) says so in the stored language. Optional.
  GameObject linkMessage;
  std::string linkMessageTH;
  std::string linkMessageEN;

  void onFrame() override;

  void CreateInfoPopup(std::int32_t numInfoPopup);
  void CreateImage2D(std::int32_t numImage);
  void SetButton360(std::int32_t numButton);
  void OnButtonGMap();
  void NextImage();
  void PrevImage();
  void DestroyImage() override;
  // Tells the visitor, for a few seconds, that the link found no application.
  Routine ShowLinkMessage(std::shared_ptr<LinkOpening> opening);

  // Slideshow step between neighbouring pictures; 0 with fewer than two.
  float slideStep() const;

 private:
  // A drag released between two pictures settles on the nearest one, which the previous and
  // next buttons then count from; a value set by code stays where it is.
  void snapAfterDrag();
  // A clone of the template under the container, shown, at scale 1; null when either is gone.
  Image* cloneUnder(const Ref<Image>& original, GameObject parent);
  // The native size of a picture, logging a missing one (once per entry and slot).
  std::optional<Vec2> pictureSize(const std::string& sprite, const char* array, std::size_t i);
  void logShort(const char* what, std::size_t wanted, const char* array, std::size_t holds);

  std::set<std::tuple<std::int32_t, std::string, std::size_t>> reportedMissing_;
};

}  // namespace tg
