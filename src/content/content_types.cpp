/*
 * Hands the five content components to the type registry; RouteInfo is among them, though its
 * class sits in the header of ButtonRouteInfo.
 */
#include "content/content_types.h"

#include "content/button_route_info.h"
#include "content/info_panel_manager.h"
#include "content/language_street_name.h"
#include "content/passport_manager.h"

namespace tg {

void registerContentTypes(TypeRegistry& registry) {
  registry.registerType<ButtonRouteInfo>();
  registry.registerType<RouteInfo>();
  registry.registerType<InfoPanelManager>();
  registry.registerType<PassportManager>();
  registry.registerType<LanguageStreetName>();
}

}  // namespace tg
