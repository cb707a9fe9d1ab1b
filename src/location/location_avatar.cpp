/*
 * Each frame puts this object at the manager's current location, once an origin is set.
 */
#include "location/location_avatar.h"

namespace tg {

void LocationAvatar::onAfterFrame() {
  LocationManager* manager = locationManager.get();
  if (!manager || !manager->originSet || manager->motionMode == MotionMode::Avatar) return;
  manager->dropAt(gameObject(), manager->currentLocation);
}

}  // namespace tg
