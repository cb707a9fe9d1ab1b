#pragma once
// The device location from gpsd (through libgps), read without blocking once per frame, or from
// fixes fed in by a script. Once a fix has been fed in, the fed fixes are the source until the
// object ends: the daemon is no longer read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/location_service.h"
#include "platform/services.h"

namespace tg {

struct GpsSettings {
  std::string host = "localhost";
  std::string port = "2947";
  // Accuracy given to a fix whose error the receiver does not report, metres.
  double unknownAccuracy = 10'000;
  // Upper bound on gpsd messages taken per frame, so a flood never stalls a frame.
  int maxReadsPerPoll = 64;
};

class GpsLocation final : public LocationService, public FrameService {
 public:
  explicit GpsLocation(const Clock& clock, GpsSettings settings = {});
  ~GpsLocation() override;
  GpsLocation(const GpsLocation&) = delete;
  GpsLocation& operator=(const GpsLocation&) = delete;

  // Connects to gpsd without waiting for it: Initializing while the connection is being made
  // or no fix has come, Failed when no daemon answers (a refused loopback connection is known
  // at once, so status() is Failed when start() returns).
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
  struct Daemon;
  void beginConnect();
  void checkConnect();
  void openStream();
  void readStream();
  void disconnect();

  const Clock& clock_;
  GpsSettings settings_;
  LocationStatus status_ = LocationStatus::Stopped;
  std::optional<LocationFix> fix_;
  bool injected_ = false;
  std::uint64_t starts_ = 0;
  bool switchedOff_ = false;
  // Receiver time of the last daemon fix taken, to tell a repeated report from a new fix
  // (kept across reconnections, which make the daemon report its latest fix again).
  std::int64_t lastSec_ = 0;
  std::int64_t lastNsec_ = 0;
  bool haveTime_ = false;
  int probe_ = -1;  // socket of a connection attempt still in progress
  std::unique_ptr<Daemon> daemon_;
};

}  // namespace tg
