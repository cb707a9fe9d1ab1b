/*
 * Keeps one current fix and status, filled either by a device that poll() reads while it is open
 * or by fixes pushed in through feed(). The first feed() or switchOff() closes the device and sets
 * injected_, which nothing here clears, so later starts only work out the status again. Each way
 * of ending the device's use passes through closeDevice(), which does nothing when the device is
 * already closed.
 */
#include "services/gps_location.h"

#ifdef __EMSCRIPTEN__
#include "services/browser_geolocation.h"
#else
#include "services/gpsd_device.h"
#endif

namespace tg {

namespace {

std::unique_ptr<LocationDevice> buildDevice(const GpsSettings& settings) {
#ifdef __EMSCRIPTEN__
  return std::make_unique<BrowserLocationDevice>(settings);
#else
  return std::make_unique<GpsdDevice>(settings);
#endif
}

}  // namespace

GpsLocation::GpsLocation(const Clock& clock, GpsSettings settings)
    : GpsLocation(clock, buildDevice(settings)) {}

GpsLocation::GpsLocation(const Clock& clock, std::unique_ptr<LocationDevice> device)
    : clock_(clock), device_(std::move(device)) {}

GpsLocation::~GpsLocation() {
  closeDevice();
}

void GpsLocation::start(double, double) {
  ++starts_;
  // The device reports every fix; the accuracy and distance filters are the map's to apply.
  if (injected_) {
    // stop() leaves fix_ in place, so a restart after feed() is Running at once.
    status_ = switchedOff_ || !fix_ ? LocationStatus::Stopped : LocationStatus::Running;
    return;
  }
  if (deviceOpen_) return;  // already opening or reading
  status_ = LocationStatus::Initializing;
  deviceOpen_ = device_->open();
  if (!deviceOpen_) status_ = LocationStatus::Failed;
}

void GpsLocation::poll() {
  if (!deviceOpen_) return;
  bool lost = false;
  if (auto fix = device_->read(lost)) {
    fix->timestamp = clock_.sinceStart();
    fix_ = fix;
    status_ = LocationStatus::Running;
  }
  if (lost) {
    // A lost device has closed itself, so only the flag is cleared. A fix from the same read is
    // kept, but the status ends as Failed.
    deviceOpen_ = false;
    status_ = LocationStatus::Failed;
  }
}

void GpsLocation::closeDevice() {
  if (deviceOpen_) device_->close();
  deviceOpen_ = false;
}

void GpsLocation::stop() {
  closeDevice();
  status_ = LocationStatus::Stopped;
}

void GpsLocation::feed(LocationFix fix) {
  closeDevice();
  injected_ = true;
  switchedOff_ = false;
  fix.timestamp = clock_.sinceStart();
  fix_ = fix;
  status_ = LocationStatus::Running;
}

void GpsLocation::switchOff() {
  closeDevice();
  injected_ = true;
  switchedOff_ = true;
  fix_.reset();
  status_ = LocationStatus::Stopped;
}

}  // namespace tg
