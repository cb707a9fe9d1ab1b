// The location source of a build without gpsd (the web build's headless runner): only fixes
// fed in by a script. Started without one, it fails at once, as the desktop does when no
// daemon answers.

#include "services/gps_location.h"

namespace tg {

struct GpsLocation::Daemon {};

GpsLocation::GpsLocation(const Clock& clock, GpsSettings settings)
    : clock_(clock), settings_(std::move(settings)) {}

GpsLocation::~GpsLocation() = default;

void GpsLocation::start(double, double) {
  if (injected_) {
    status_ = switchedOff_ || !fix_ ? LocationStatus::Stopped : LocationStatus::Running;
    return;
  }
  status_ = LocationStatus::Failed;
}

void GpsLocation::stop() {
  status_ = LocationStatus::Stopped;
}

void GpsLocation::feed(LocationFix fix) {
  injected_ = true;
  switchedOff_ = false;
  fix.timestamp = clock_.sinceStart();
  fix_ = fix;
  status_ = LocationStatus::Running;
}

void GpsLocation::switchOff() {
  injected_ = true;
  switchedOff_ = true;
  fix_.reset();
  status_ = LocationStatus::Stopped;
}

void GpsLocation::poll() {}

}  // namespace tg
