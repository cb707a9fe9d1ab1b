// What both location sources (the daemon's on the desktop, the browser's in the web build) do
// alike: stopping, and the fixes a script feeds in or a switched-off device, which replace the
// device's own until the next launch.

#include "services/gps_location.h"

namespace tg {

void GpsLocation::stop() {
  disconnect();
  status_ = LocationStatus::Stopped;
}

void GpsLocation::feed(LocationFix fix) {
  disconnect();
  injected_ = true;
  switchedOff_ = false;
  fix.timestamp = clock_.sinceStart();
  fix_ = fix;
  status_ = LocationStatus::Running;
}

void GpsLocation::switchOff() {
  disconnect();
  injected_ = true;
  switchedOff_ = true;
  fix_.reset();
  status_ = LocationStatus::Stopped;
}

}  // namespace tg
