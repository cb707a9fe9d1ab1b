#include "viewer/button_image_control.h"

#include <utility>

#include "platform/prefs.h"
#include "platform/scenes.h"
#include "platform/screen.h"
#include "shell/scene_names.h"
#include "shell/stored_keys.h"

namespace tg {

void ButtonImageControl::describe(TypeBuilder<ButtonImageControl>& t) {
  t.field("nameImage", &ButtonImageControl::nameImage)
      .field("indexInfo", &ButtonImageControl::indexInfo)
      .field("blackImage", &ButtonImageControl::blackImage)
      .handler("OnButton360", &ButtonImageControl::OnButton360);
}

void ButtonImageControl::showPanorama(std::int32_t index, std::string name) {
  indexInfo = index;
  nameImage = std::move(name);
}

void ButtonImageControl::OnButton360() {
  Prefs& prefs = context().prefs;
  prefs.setString(stored::kNameImage, nameImage);
  prefs.setInt(stored::kIndexInfo, indexInfo);
  // Durable before the scene change begins, so the way back finds the entry even after a crash.
  prefs.save();
  start(DelayLoadScene());
}

Routine ButtonImageControl::DelayLoadScene() {
  blackImage.setActive(true);
  // The turn and the load each come one frame later, so both happen behind the cover.
  co_await endOfFrame();
  context().screen.setOrientation(Orientation::LandscapeLeft);
  co_await endOfFrame();
  context().scenes.load(scene::kViewer);
}

}  // namespace tg
