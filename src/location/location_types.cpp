#include "location/location_types.h"

#include "location/go_drop_features.h"
#include "location/load_data_location.h"
#include "location/location_manager.h"

namespace tg {

void registerLocationTypes(TypeRegistry& registry) {
  registry.registerType<LoadDataLocation>();
  registry.registerType<LocationManager>();
  registry.registerType<GODropFeatures>();
}

}  // namespace tg
