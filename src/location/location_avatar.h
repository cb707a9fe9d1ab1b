#pragma once
// The visitor's marker on the map: kept at the current location while the location comes from
// the GPS (in Avatar mode the marker is the source of the location and is left alone). The map
// camera rides on it, so the map in the window stays centred on the visitor.

#include "location/location_manager.h"
#include "platform/reflect.h"

namespace tg {

class LocationAvatar : public Component {
 public:
  static constexpr std::string_view kTypeName = "LocationAvatar";
  static void describe(TypeBuilder<LocationAvatar>& t) {
    t.field("locationManager", &LocationAvatar::locationManager);
  }

  Ref<LocationManager> locationManager;

  void onAfterFrame() override;
};

}  // namespace tg
