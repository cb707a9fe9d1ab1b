/*
 * Runs the menu canvas: its popups, its language sets and the switch into and out of headset mode.
 * onCreate() starts the headset switch and, on the main scene, reopens the entry remembered in the
 * preferences; onStart() shows the stored language or asks for one. Button handlers open popups,
 * and OnButtonHome() closes them by layer, also for the back key. blockObj is the cover raised
 * before a scene change and lowered by LoadDevice(); while it shows, the back key does nothing.
 */
#include "shell/canvas_manager.h"

#include "platform/application.h"
#include "platform/input.h"

#include "platform/application.h"
#include "platform/headset.h"
#include "platform/scenes.h"
#include "platform/screen.h"
#include "shell/popup_slide.h"
#include "shell/scene_names.h"

namespace tg {

void CanvasManager::describe(TypeBuilder<CanvasManager>& t) {
  // The strings are separate from the C++ identifiers: renaming a member does not rename its
  // entry, and whatever looks it up by string depends on the old spelling.
  t.field("soundButton", &CanvasManager::soundButton)
      .field("blockObj", &CanvasManager::blockObj)
      .field("popupChangeLanguage", &CanvasManager::popupChangeLanguage)
      .field("popupRoute", &CanvasManager::popupRoute)
      .field("popupPassport", &CanvasManager::popupPassport)
      .field("popupNature", &CanvasManager::popupNature)
      .field("popupDino", &CanvasManager::popupDino)
      .field("popupSanctity", &CanvasManager::popupSanctity)
      .field("popupInfo", &CanvasManager::popupInfo)
      .field("isMainMenu", &CanvasManager::isMainMenu)
      .field("isMainScene", &CanvasManager::isMainScene)
      .field("infoTH", &CanvasManager::infoTH)
      .field("infoEN", &CanvasManager::infoEN)
      .field("blockImage", &CanvasManager::blockImage)
      .handler("OnButtonStartAR", &CanvasManager::OnButtonStartAR)
      .handler("OnButtonStartVR", &CanvasManager::OnButtonStartVR)
      .handler("OnButtonRoute", &CanvasManager::OnButtonRoute)
      .handler("OnButtonRouteNoSound", &CanvasManager::OnButtonRouteNoSound)
      .handler("OnButtonChangeLanguage", &CanvasManager::OnButtonChangeLanguage)
      .handler("OnButtonPassport", &CanvasManager::OnButtonPassport)
      .handler("OnButtonRouteTopic", &CanvasManager::OnButtonRouteTopic)
      .handler("OnButtonRouteTopicNoSound", &CanvasManager::OnButtonRouteTopicNoSound)
      .handler("OnButtonHome", &CanvasManager::OnButtonHome)
      .handler("ChangeLanguageApp", &CanvasManager::ChangeLanguageApp);
}

// The button may be unset. The NoSound handlers skip this call so that onCreate() can open the
// same popups silently.
void CanvasManager::click() {
  if (soundButton) soundButton->play();
}

// Any index other than 0 and 1, negative ones included, gives popupSanctity.
GameObject CanvasManager::topicPage(std::int32_t index) const {
  if (index == 0) return popupNature;
  if (index == 1) return popupDino;
  return popupSanctity;
}

// [SECTION] Start-up

void CanvasManager::onCreate() {
  context().app.setTargetFrameRate(60);
  if (isMainMenu) {
    DisableVR();
  } else {
    EnableVR();
  }
  if (!isMainScene) return;
  buttonRouteInfos = gameObject().getInChildren<RouteInfoEntry>(true);
  Prefs& prefs = context().prefs;
  for (RouteInfoEntry* entry : buttonRouteInfos) {
    // The key is looked up again for each entry because the first match deletes it below. So at
    // most one entry is opened, even if two share the same index.
    if (!prefs.hasKey(stored::kIndexInfo) ||
        prefs.getInt(stored::kIndexInfo) != entry->entryIndexInfo())
      continue;
    // Opens the topic page and the route popup as well as the entry, so closing the entry leads
    // back through the same layers as if the user had tapped through them.
    OnButtonRouteTopicNoSound(entry->entryIndexRoute());
    OnButtonRouteNoSound();
    entry->OnButtonInfoWithoutAnimation();
    prefs.deleteKey(stored::kIndexInfo);
  }
}

void CanvasManager::showCover() {
  if (blockObj) blockObj.setActive(true);
}

void CanvasManager::onStart() {
  Prefs& prefs = context().prefs;
  // With no stored language the popup opens and both image sets stay as they are until
  // ChangeLanguageApp() picks one.
  if (!prefs.hasKey(stored::kLanguage)) {
    if (popupChangeLanguage) popupChangeLanguage.setActive(true);
    return;
  }
  if (popupChangeLanguage) popupChangeLanguage.setActive(false);
  const auto language = StoredLanguage(prefs);
  if (language == Translate::TH) {
    // The other set goes off first, so an image listed in both sets ends up shown.
    ActiveLanguage(infoEN, false);
    ActiveLanguage(infoTH, true);
  } else if (language == Translate::EN) {
    ActiveLanguage(infoTH, false);
    ActiveLanguage(infoEN, true);
  }
}

// [SECTION] Buttons

void CanvasManager::onFrame() {
  // Only the main menu's own scene: the map's canvas shares its layers, and there the back
  // key belongs to the map, which goes back to the menu instead of ending the app.
  if (isMainMenu && isMainScene && context().input.backKeyReleased()) closeTopLayer();
}

// Closes one layer for each press, testing from the top down. With popupDino over popupRoute, the
// first press closes the topic page, the second the route popup, and the third quits. The order of
// the tests is the order of the layers, so a new popup needs its place here and in OnButtonHome().
void CanvasManager::closeTopLayer() {
  // While a cover is up a scene change or a slide is under way; the key waits for neither.
  auto shown = [](GameObject o) { return o && o.activeInHierarchy(); };
  if (shown(blockObj) || shown(blockImage)) return;
  if (shown(popupChangeLanguage) || shown(popupPassport)) {
    OnButtonHome(0);
  } else if (shown(popupInfo)) {
    OnButtonHome(2);
  } else if (shown(popupNature) || shown(popupDino) || shown(popupSanctity)) {
    OnButtonHome(1);
  } else if (shown(popupRoute)) {
    OnButtonHome(0);
  } else {
    context().app.quit();
  }
}

void CanvasManager::OnButtonStartAR() {
  click();
  // The cover goes up before the load, so closeTopLayer() ignores the back key from here on.
  blockObj.setActive(true);
  context().scenes.load(scene::kMap);
}

void CanvasManager::OnButtonStartVR() {
  click();
  blockObj.setActive(true);
  context().screen.setOrientation(Orientation::LandscapeLeft);
  // The load is left to a routine so that the cover and the new orientation are set before the
  // scene change is asked for.
  start(GoToVRScene());
}

void CanvasManager::OnButtonRoute() {
  click();
  OnButtonRouteNoSound();
}

void CanvasManager::OnButtonRouteNoSound() {
  popupRoute.setActive(true);
}

void CanvasManager::OnButtonChangeLanguage() {
  click();
  popupChangeLanguage.setActive(true);
}

void CanvasManager::OnButtonPassport() {
  click();
  popupPassport.setActive(true);
  // The stamps are set again at each opening, and the scroll bar returns to 1 rather than to where
  // it was left.
  if (auto* passport = popupPassport.get<PassportStamps>()) passport->SetImage();
  if (auto* bar = popupPassport.getFirstInChildren<ScrollBar>(true)) bar->setValue(1);
}

void CanvasManager::OnButtonRouteTopic(std::int32_t index) {
  click();
  OnButtonRouteTopicNoSound(index);
}

// Leaves exactly one of the three topic pages active. The route popup is not touched, so it stays
// open underneath.
void CanvasManager::OnButtonRouteTopicNoSound(std::int32_t index) {
  const GameObject shown = topicPage(index);
  shown.setActive(true);
  for (GameObject page : {popupNature, popupDino, popupSanctity})
    if (page != shown) page.setActive(false);
  if (auto* bar = shown.getFirstInChildren<ScrollBar>(true)) bar->setValue(1);
}

// Layer 0 closes the route, language and passport popups and falls through to the topic pages;
// layer 1 closes only the topic pages, leaving the route popup; layer 2 slides popupInfo away. Any
// other index just plays the click.
void CanvasManager::OnButtonHome(std::int32_t indexLayer) {
  click();
  switch (indexLayer) {
    case 0:
      popupRoute.setActive(false);
      popupChangeLanguage.setActive(false);
      popupPassport.setActive(false);
      [[fallthrough]];
    case 1:
      popupNature.setActive(false);
      popupDino.setActive(false);
      popupSanctity.setActive(false);
      break;
    case 2:
      if (auto* panel = popupInfo.get<InfoPanel>()) panel->DestroyImage();
      // popupInfo is not deactivated here; the slide runs as a routine after this handler has
      // returned.
      start(AnimationPopup(popupInfo, 0, 2781, 0.2f));
      break;
    default:
      break;
  }
}

void CanvasManager::ChangeLanguageApp(std::int32_t index) {
  click();
  Prefs& prefs = context().prefs;
  // Index 0 is English although Thai is value 0 of Translate: the popup lists English first.
  if (index != 0) {
    prefs.setString(stored::kLanguage, languageName(Translate::TH));
    // Once this key is stored, onStart() no longer opens the language popup. It is saved at once
    // rather than left for a later save.
    prefs.save();
    ActiveLanguage(infoEN, false);
    ActiveLanguage(infoTH, true);
  } else {
    prefs.setString(stored::kLanguage, languageName(Translate::EN));
    prefs.save();
    ActiveLanguage(infoTH, false);
    ActiveLanguage(infoEN, true);
  }
  popupChangeLanguage.setActive(false);
}

// [SECTION] Language sets and the head-mounted switch

void CanvasManager::ActiveLanguage(const std::vector<Ref<Image>>& info, bool enable) {
  // Unset entries are skipped, so a list may have gaps.
  for (const auto& image : info)
    if (image) image.gameObject().setActive(enable);
}

void CanvasManager::EnableVR() {
  start(LoadDevice("cardboard", true));
}

void CanvasManager::DisableVR() {
  start(LoadDevice("", false));
}

Routine CanvasManager::GoToVRScene() {
  // Lets the current frame finish with the cover up before the viewer scene is loaded.
  co_await endOfFrame();
  context().scenes.load(scene::kViewer);
}

// newDevice is taken by value because the routine outlives the call: a reference to the caller's
// temporary string would dangle after the first co_await.
Routine CanvasManager::LoadDevice(std::string newDevice, bool enable) {
  context().headset.loadDevice(newDevice);
  // setEnabled() comes a frame after loadDevice(); keep the two calls on separate frames.
  co_await nextFrame();
  context().headset.setEnabled(enable);
  if (enable) {
    // The cover stays for five more ends of frame after the switch, and the back key is ignored
    // for that time too.
    for (int i = 0; i < 5; ++i) co_await endOfFrame();
    blockObj.setActive(false);
  } else if (isMainMenu) {
    // Portrait is set only on the main menu and while the cover is still up, so the turn happens
    // behind it.
    context().screen.setOrientation(Orientation::Portrait);
    for (int i = 0; i < 5; ++i) co_await endOfFrame();
    blockObj.setActive(false);
  }
}

Routine CanvasManager::AnimationPopup(GameObject myPopup, float start, float target,
                                      float duration) {
  // Not a coroutine itself: it returns the routine that slidePopup() makes. popupInfo is passed
  // last whichever popup slides, and the parameter start hides the member function start() in this
  // body.
  return slidePopup(context(), myPopup, start, target, duration, popupInfo);
}

}  // namespace tg
