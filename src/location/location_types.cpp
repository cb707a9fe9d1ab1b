/*
 * Enters eight types in the registry it is given, one registerType call for each. A type added to
 * the subsystem needs a line in this function, and its header must be among the includes above.
 */
#include "location/location_types.h"

#include "location/go_coordinates_raycast.h"
#include "location/go_drop_features.h"
#include "location/load_data_location.h"
#include "location/location_avatar.h"
#include "location/location_manager.h"
#include "location/save_location_data.h"
#include "location/timeline_control.h"

namespace tg {

void registerLocationTypes(TypeRegistry& registry) {
  registry.registerType<LoadDataLocation>();
  registry.registerType<LocationManager>();
  registry.registerType<GODropFeatures>();
  registry.registerType<LocationAvatar>();
  registry.registerType<GOCoordinatesRaycast>();
  registry.registerType<TimelineControl>();
  registry.registerType<SaveLocationData>();
  registry.registerType<ClickChain>();
}

}  // namespace tg
