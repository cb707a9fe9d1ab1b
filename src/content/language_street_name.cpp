/*
 * Reads the stored language when the component is created and writes the matching label setting
 * into the map on the same object. A value other than exactly "TH" or "EN" changes nothing.
 */
#include "content/language_street_name.h"

#include "platform/log.h"
#include "platform/map_kit.h"
#include "platform/prefs.h"
#include "shell/stored_keys.h"

namespace tg {

void LanguageStreetName::onCreate() {
  MapView* map = gameObject().get<MapView>();
  if (map == nullptr) {
    // Scene data fault: the labels simply keep their language.
    context().log.write("LanguageStreetName: no map on " + gameObject().path());
    return;
  }
  const std::string language = context().prefs.getString(stored::kLanguage);
  if (language == "TH") {
    map->labelLanguage = kInternationalNames;
  } else if (language == "EN") {
    map->labelLanguage = kEnglishNames;
  }
}

}  // namespace tg
