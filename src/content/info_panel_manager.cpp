/*
 * Builds the popup's content by cloning one template per text page and per slideshow picture, and
 * drives the slideshow, the map link and the closing. An information button first fills the public
 * lists, then calls the three builders, which cut the requested count to what the lists hold and
 * log a shortfall. The running sums sumYInfo and sumXImage place each clone behind the previous
 * one. While the popup lives, onFrame keeps scroll position, picture index and arrows in step.
 * DestroyImage has to run before the next entry is built, as it removes the clones and resets the
 * sums.
 */
#include "content/info_panel_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/assets.h"
#include "platform/input.h"
#include "platform/links.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "platform/services.h"
#include "shell/language.h"

namespace tg {

// CreateInfoPopup looks up the handler "OnButtonGMap" by this name, so both strings must change
// together.
void InfoPanelManager::describe(TypeBuilder<InfoPanelManager>& t) {
  t.field("infoIm", &InfoPanelManager::infoIm)
      .field("image2D", &InfoPanelManager::image2D)
      .field("contentInfo", &InfoPanelManager::contentInfo)
      .field("contentImage", &InfoPanelManager::contentImage)
      .field("scrollbarImage", &InfoPanelManager::scrollbarImage)
      .field("scrollbarInfo", &InfoPanelManager::scrollbarInfo)
      .field("spriteInfoTH", &InfoPanelManager::spriteInfoTH)
      .field("spriteInfoEN", &InfoPanelManager::spriteInfoEN)
      .field("spriteImage", &InfoPanelManager::spriteImage)
      .field("spriteButton", &InfoPanelManager::spriteButton)
      .field("buttonPre", &InfoPanelManager::buttonPre)
      .field("buttonNext", &InfoPanelManager::buttonNext)
      .field("button360", &InfoPanelManager::button360)
      .field("positionYInfoPopup", &InfoPanelManager::positionYInfoPopup)
      .field("positionXImage", &InfoPanelManager::positionXImage)
      .field("sumClickImage", &InfoPanelManager::sumClickImage)
      .field("nameImage360", &InfoPanelManager::nameImage360)
      .field("indexInfo", &InfoPanelManager::indexInfo)
      .field("pathMap", &InfoPanelManager::pathMap)
      .field("valueScrollImage", &InfoPanelManager::valueScrollImage)
      .field("sumYInfo", &InfoPanelManager::sumYInfo)
      .field("sumXImage", &InfoPanelManager::sumXImage)
      .field("imageInfo", &InfoPanelManager::imageInfo)
      .field("imageSlideShow", &InfoPanelManager::imageSlideShow)
      .field("linkMessage", &InfoPanelManager::linkMessage)
      .field("linkMessageTH", &InfoPanelManager::linkMessageTH)
      .field("linkMessageEN", &InfoPanelManager::linkMessageEN)
      .handler("OnButtonGMap", &InfoPanelManager::OnButtonGMap)
      .handler("NextImage", &InfoPanelManager::NextImage)
      .handler("PrevImage", &InfoPanelManager::PrevImage);
}

// [SECTION] Helpers

void InfoPanelManager::logShort(const char* what, std::size_t wanted, const char* array,
                                std::size_t holds) {
  context().log.write("Error: information popup " + std::to_string(indexInfo) + ": " +
                      std::to_string(wanted) + " " + what + " asked, " + array + " holds " +
                      std::to_string(holds));
}

// Returns nothing when the asset service is absent, the name is empty or the picture is unknown;
// the caller then leaves the size of the clone as the template gave it. Just the last two cases
// are logged.
std::optional<Vec2> InfoPanelManager::pictureSize(const std::string& sprite, const char* array,
                                                  std::size_t i) {
  const Assets* assets = context().services.find<Assets>();
  if (assets == nullptr) return std::nullopt;
  if (auto size = sprite.empty() ? std::nullopt : assets->spriteSize(sprite)) return size;
  // The window draws its placeholder for it; the log names the slot once per scene.
  if (reportedMissing_.emplace(indexInfo, array, i).second)
    context().log.write("Error: information popup " + std::to_string(indexInfo) + ": " + array +
                        "[" + std::to_string(i) + "] has no picture \"" + sprite + "\"");
  return std::nullopt;
}

Image* InfoPanelManager::cloneUnder(const Ref<Image>& original, GameObject parent) {
  if (!original || !parent) return nullptr;
  GameObject copy = context().scenes.instantiate(original.gameObject(), parent);
  // Activated explicitly, so the template itself may stay hidden in the scene.
  copy.setActive(true);
  copy.setLocalScale({1, 1, 1});
  return copy.get<Image>();
}

// [SECTION] Building

void InfoPanelManager::CreateInfoPopup(std::int32_t numInfoPopup) {
  // Without a stored language pages stays null: the clones are still made, but keep the template's
  // picture, and the number of gaps alone limits the count.
  const auto language = StoredLanguage(context().prefs);
  const std::vector<std::string>* pages = nullptr;
  const char* pagesName = "";
  if (language == Translate::TH) {
    pages = &spriteInfoTH;
    pagesName = "spriteInfoTH";
  } else if (language == Translate::EN) {
    pages = &spriteInfoEN;
    pagesName = "spriteInfoEN";
  }
  // Clamped before the cast, because -1 turned into an unsigned size would ask for a gigantic
  // number of pages.
  const auto asked = static_cast<std::size_t>(std::max(numInfoPopup, 0));
  std::size_t count = asked;
  // The smallest of the requested count, the gaps and the pages wins, which keeps both index
  // accesses in the loop within range. asked stays unchanged so that the log can name the original
  // request.
  if (positionYInfoPopup.size() < count) {
    logShort("text pages", asked, "positionYInfoPopup", positionYInfoPopup.size());
    count = positionYInfoPopup.size();
  }
  if (pages != nullptr && pages->size() < count) {
    logShort("text pages", asked, pagesName, pages->size());
    count = pages->size();
  }
  for (std::size_t i = 0; i < count; ++i) {
    Image* page = cloneUnder(infoIm, contentInfo);
    if (page == nullptr) {
      context().log.write("Error: information popup " + std::to_string(indexInfo) +
                          ": no page template or container");
      return;
    }
    // Named by position, so scripts and the log can tell the pages from their template.
    page->gameObject().setName("Page" + std::to_string(imageInfo.size()));
    imageInfo.emplace_back(page);
    if (pages != nullptr) page->sprite = (*pages)[i];
    RectTransform* r = page->gameObject().rect();
    if (r == nullptr) continue;
    // The native size has to be set before the sums below, since the page's height decides where
    // the next one starts.
    if (auto native = pictureSize(page->sprite, pages ? pagesName : "infoIm", i)) r->size = *native;
    const float gap = positionYInfoPopup[i];
    // Pages run downwards, hence the negative y. With gaps 20 and 10 and heights 300 and 200, the
    // first page lies at -20 and leaves the sum at 320; the second lies at -330 and leaves 530.
    // The container ends up 580 high, with 50 units of room below the last page.
    r->anchoredPosition = {0, -(sumYInfo + gap)};
    sumYInfo += r->size.y + gap;
    if (RectTransform* c = contentInfo.rect()) c->size = {c->size.x, sumYInfo + 50};
    // count is already cut to what the lists hold, so the link goes to the last page really built.
    // A button already on the template is reused and its click action replaced.
    if (i + 1 == count) {
      // The last page is the way to the entry's map.
      Button* link = page->gameObject().get<Button>();
      if (link == nullptr) link = context().scenes.addComponent<Button>(page->gameObject());
      if (link != nullptr)
        link->onClick = {Ref<Component>(this), type().handler("OnButtonGMap"), {}};
    }
  }
}

void InfoPanelManager::CreateImage2D(std::int32_t numImage) {
  const auto asked = static_cast<std::size_t>(std::max(numImage, 0));
  std::size_t count = asked;
  if (spriteImage.size() < count) {
    logShort("slideshow pictures", asked, "spriteImage", spriteImage.size());
    count = spriteImage.size();
  }
  // A picture without a gap can't be placed, so the shorter of the two lists limits the slideshow.
  if (positionXImage.size() < count) {
    logShort("slideshow pictures", asked, "positionXImage", positionXImage.size());
    count = positionXImage.size();
  }
  for (std::size_t i = 0; i < count; ++i) {
    Image* picture = cloneUnder(image2D, contentImage);
    if (picture == nullptr) {
      context().log.write("Error: information popup " + std::to_string(indexInfo) +
                          ": no slideshow template or container");
      return;
    }
    picture->gameObject().setName("Picture" + std::to_string(imageSlideShow.size()));
    imageSlideShow.emplace_back(picture);
    picture->sprite = spriteImage[i];
    // Every picture keeps the template's size; the lookup only reports a missing one.
    pictureSize(picture->sprite, "spriteImage", i);
    RectTransform* r = picture->gameObject().rect();
    if (r == nullptr) continue;
    const float gap = positionXImage[i];
    // Pictures run to the right. With gaps of 10 and a width of 400 the first lies at 10 and
    // leaves the sum at 410, the second lies at 420 and leaves 820, which becomes the container's
    // width.
    r->anchoredPosition = {sumXImage + gap, 0};
    sumXImage += r->size.x + gap;
    if (RectTransform* c = contentImage.rect()) c->size = {sumXImage, r->size.y};
  }
}

void InfoPanelManager::SetButton360(std::int32_t numButton) {
  // More buttons requested than the popup has is cut without a log line; missing faces or panorama
  // names are logged below. With 4 buttons, 3 requested and 2 names, 2 buttons are shown.
  const std::size_t shown =
      std::min(static_cast<std::size_t>(std::max(numButton, 0)), button360.size());
  std::size_t usable = shown;
  if (spriteButton.size() < usable) {
    logShort("360 buttons", shown, "spriteButton", spriteButton.size());
    usable = spriteButton.size();
  }
  if (nameImage360.size() < usable) {
    logShort("360 buttons", shown, "nameImage360", nameImage360.size());
    usable = nameImage360.size();
  }
  // Runs over all the popup's buttons, not just the usable ones, so buttons left visible by a
  // previous entry are hidden.
  for (std::size_t k = 0; k < button360.size(); ++k) {
    const GameObject button = button360[k].gameObject();
    button.setActive(false);
    if (k >= usable) continue;
    button.setActive(true);
    if (auto* face = button.get<Image>()) {
      face->sprite = spriteButton[k];
      pictureSize(face->sprite, "spriteButton", k);
    }
    if (auto* launcher = button.get<PanoramaButton>())
      launcher->showPanorama(indexInfo, nameImage360[k]);
  }
}

// [SECTION] Map link and slideshow

void InfoPanelManager::OnButtonGMap() {
  if (Links* links = context().services.find<Links>()) {
    // Handed over as a named value: GCC 12 builds a coroutine's by-value parameter from a
    // temporary argument wrongly and frees it before the routine's body reads it.
    std::shared_ptr<LinkOpening> opening = links->open(pathMap);
    start(ShowLinkMessage(opening));
  } else {
    context().log.write("Error: no link opener for " + pathMap);
  }
}

// Waits until the opening is settled and shows the message just when it failed. The shared pointer
// keeps the opening alive across the wait, even after OnButtonGMap has returned.
Routine InfoPanelManager::ShowLinkMessage(std::shared_ptr<LinkOpening> opening) {
  // The wait's predicate is made before the first suspension and owns its own reference:
  // GCC 12 frees a coroutine's by-value parameter early when a lambda in the co_await
  // expression copies it.
  std::function<bool()> settled = [opening] { return opening->settled(); };
  const bool ready = settled();
  if (!ready) co_await until(std::move(settled));
  if (opening->opened() || !linkMessage) co_return;
  Text* text = linkMessage.get<Text>();
  // The object's own text is preferred; otherwise its direct children are searched in order and
  // the first text found is used.
  for (std::size_t i = 0; text == nullptr && i < linkMessage.childCount(); ++i)
    text = linkMessage.child(i).get<Text>();
  if (text != nullptr)
    text->text = StoredLanguage(context().prefs) == Translate::TH ? linkMessageTH : linkMessageEN;
  linkMessage.setActive(true);
  co_await seconds(4);
  linkMessage.setActive(false);
}

float InfoPanelManager::slideStep() const {
  // Scroll positions run from 0 to 1, so 5 pictures have 4 intervals and a step of 0.25.
  const std::size_t n = spriteImage.size();
  // With one picture or none there is nowhere to step to.
  return n < 2 ? 0.0f : 1.0f / static_cast<float>(n - 1);
}

void InfoPanelManager::NextImage() {
  const auto n = static_cast<std::int32_t>(spriteImage.size());
  if (sumClickImage >= n) return;
  // The scrollbar moves by one step from valueScrollImage, which onFrame refreshes from the bar:
  // with 5 pictures, 0.25 becomes 0.5 while the index goes from 1 to 2. At the end of the bar just
  // the index changes.
  if (scrollbarImage && scrollbarImage->value() < 1) {
    valueScrollImage += slideStep();
    scrollbarImage->setValue(valueScrollImage);
  }
  ++sumClickImage;
}

void InfoPanelManager::PrevImage() {
  if (sumClickImage <= 0) return;
  if (scrollbarImage && scrollbarImage->value() > 0) {
    valueScrollImage -= slideStep();
    scrollbarImage->setValue(valueScrollImage);
  }
  --sumClickImage;
}

void InfoPanelManager::snapAfterDrag() {
  const float step = slideStep();
  // A step of 0 would be divided by below, so fewer than two pictures end here.
  if (!scrollbarImage || step <= 0) return;
  const Input& in = context().input;
  const bool released =
      in.mouseButtonReleased() || (in.touchCount() > 0 && in.touch(0).phase == TouchPhase::Ended);
  if (!released) return;
  const float v = scrollbarImage->value();
  // With 5 pictures and a release at 0.6, 0.6 / 0.25 = 2.4 rounds to 2: the bar settles at 0.5 and
  // the index becomes 2. The tolerance leaves a bar that already rests on a picture untouched
  // despite rounding errors.
  const float k = std::round(v / step);
  if (std::fabs(v - k * step) < 1e-4f) return;
  scrollbarImage->setValue(k * step);
  sumClickImage = static_cast<std::int32_t>(k);
}

void InfoPanelManager::onFrame() {
  // Snapping comes first, so that valueScrollImage below takes over the settled position and not
  // the one where the drag ended.
  snapAfterDrag();
  // A drag by the visitor is the base of the next step.
  if (scrollbarImage) valueScrollImage = scrollbarImage->value();
  const auto n = static_cast<std::int32_t>(spriteImage.size());
  bool showPre = true;
  bool showNext = true;
  if (n < 2) {
    showPre = showNext = false;
  } else if (sumClickImage == 0) {
    showPre = false;
  } else if (sumClickImage == n - 1) {
    showNext = false;
  }
  buttonPre.setActive(showPre);
  buttonNext.setActive(showNext);
}

// [SECTION] Closing

void InfoPanelManager::DestroyImage() {
  // Closes the entry's content. The clones are destroyed before their references are dropped, and
  // the picture names are emptied while the lists keep their length until SetInfo assigns new
  // ones.
  if (scrollbarImage) scrollbarImage->setValue(0);
  if (scrollbarInfo) scrollbarInfo->setValue(1);
  for (std::size_t k = 0; k < imageInfo.size(); ++k) {
    context().scenes.destroy(imageInfo[k].gameObject());
    if (k < spriteInfoTH.size()) spriteInfoTH[k].clear();
  }
  for (std::size_t k = 0; k < imageSlideShow.size(); ++k) {
    context().scenes.destroy(imageSlideShow[k].gameObject());
    if (k < spriteImage.size()) spriteImage[k].clear();
  }
  for (auto& face : spriteButton) face.clear();
  // Without this reset the next entry's first page and picture would be placed behind the space of
  // the removed ones.
  sumYInfo = 0;
  sumXImage = 0;
  imageInfo.clear();
  imageSlideShow.clear();
  // SetInfo appends to this list, so leftover names would give the next entry's buttons the wrong
  // panoramas.
  nameImage360.clear();
  valueScrollImage = 0;
}

}  // namespace tg
