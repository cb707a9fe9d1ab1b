#pragma once
// The main canvas of a scene: in the main menu it runs the language popup, the route menu and
// its topic pages, the information popup, the passport and the ways out to the map and the
// 360 viewer; in every scene it fixes the frame rate and the head-mounted mode at creation.

#include <optional>
#include <string>
#include <vector>

#include "platform/reflect.h"
#include "platform/ui.h"
#include "shell/language.h"
#include "shell/menu_contracts.h"

namespace tg {

class CanvasManager : public Component, public SceneCover {
 public:
  static constexpr std::string_view kTypeName = "CanvasManager";
  static void describe(TypeBuilder<CanvasManager>& t);

  // The language enumeration lives in shell/language.h, so its readers need not include the
  // menu; the menu's own name for it stays.
  using Translate = tg::Translate;

  Ref<AudioSource> soundButton;
  GameObject blockObj;
  GameObject popupChangeLanguage;
  GameObject popupRoute;
  GameObject popupPassport;
  GameObject popupNature;
  GameObject popupDino;
  GameObject popupSanctity;
  GameObject popupInfo;
  bool isMainMenu = true;
  bool isMainScene = true;
  std::vector<Ref<Image>> infoTH;
  std::vector<Ref<Image>> infoEN;
  std::vector<RouteInfoEntry*> buttonRouteInfos;
  GameObject blockImage;

  void onCreate() override;
  void onStart() override;
  // Shows blockObj (when the scene sets one).
  void showCover() override;
  // The back key of the main menu, as on a phone: closes the topmost open layer the way its
  // own close button does; on the base page it ends the app.
  void onFrame() override;

  void OnButtonStartAR();
  void OnButtonStartVR();
  void OnButtonRoute();
  void OnButtonRouteNoSound();
  void OnButtonChangeLanguage();
  void OnButtonPassport();
  void OnButtonRouteTopic(std::int32_t index);
  void OnButtonRouteTopicNoSound(std::int32_t index);
  void OnButtonHome(std::int32_t indexLayer);
  void ChangeLanguageApp(std::int32_t index);

  static void ActiveLanguage(const std::vector<Ref<Image>>& info, bool enable);
  void EnableVR();
  void DisableVR();
  Routine GoToVRScene();
  Routine LoadDevice(std::string newDevice, bool enable);
  Routine AnimationPopup(GameObject myPopup, float start, float target, float duration);

 private:
  void click();
  void closeTopLayer();
  GameObject topicPage(std::int32_t index) const;
};

}  // namespace tg
