#include "location/location_types.h"

namespace tg {

void registerLocationTypes(TypeRegistry& registry) {
  (void)registry;
}

}  // namespace tg
