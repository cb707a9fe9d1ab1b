#pragma once
// The device location, the same in every build: one source that the map starts and stops, over
// a device that only reads fixes: gpsd on the desktop (gpsd_device.h), the browser's position
// watch in the web build (browser_geolocation.h). Fixes fed in by a script (or a replayed walk)
// replace the device's own: once one has been fed in, the device is no longer read until the
// object ends.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/location_service.h"
#include "platform/services.h"

namespace tg {

struct GpsSettings {
  // Where gpsd listens (the desktop's device).
  std::string host = "localhost";
  std::string port = "2947";
  // Accuracy given to a fix whose error the device does not report, metres.
  double unknownAccuracy = 10'000;
  // Upper bound on messages taken per frame, so a flood never stalls a frame.
  int maxReadsPerPoll = 64;
};

// Reads a device's fixes, once a frame, never waiting.
class LocationDevice {
 public:
  virtual ~LocationDevice() = default;
  // Begins reading without waiting; false when there is no such device here at all (no daemon
  // answers at once, no Geolocation API), and the device is then closed.
  virtual bool open() = 0;
  // The newest fix since the last call, if one came (unstamped: the source stamps it); lost is
  // set when the device has gone, and it is then closed.
  virtual std::optional<LocationFix> read(bool& lost) = 0;
  virtual void close() = 0;
};

class GpsLocation final : public LocationService, public FrameService {
 public:
  // Over this build's device.
  explicit GpsLocation(const Clock& clock, GpsSettings settings = {});
  GpsLocation(const Clock& clock, std::unique_ptr<LocationDevice> device);
  ~GpsLocation() override;
  GpsLocation(const GpsLocation&) = delete;
  GpsLocation& operator=(const GpsLocation&) = delete;

  // Opens the device without waiting for it: Initializing until a fix comes, Failed when the
  // device cannot be reached (known at once for a refused loopback daemon, so status() is
  // Failed when start() returns) or goes away later; the last fix stays readable.
  void start(double desiredAccuracy, double updateDistance) override;
  void stop() override;
  LocationStatus status() const override { return status_; }
  std::optional<LocationFix> lastFix() const override { return fix_; }

  void poll() override;
  // How many times the map has started the service (a replayed walk waits for the first).
  std::uint64_t starts() const { return starts_; }

  // A fix from a script, stamped with the runtime clock: status becomes Running.
  void feed(LocationFix fix);
  // The device's location is switched off: Stopped, and no fix, until the next feed().
  void switchOff();

 private:
  void closeDevice();

  const Clock& clock_;
  std::unique_ptr<LocationDevice> device_;
  bool deviceOpen_ = false;
  LocationStatus status_ = LocationStatus::Stopped;
  std::optional<LocationFix> fix_;
  bool injected_ = false;
  bool switchedOff_ = false;
  std::uint64_t starts_ = 0;
};

}  // namespace tg
