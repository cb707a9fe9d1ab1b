#pragma once
// The web build's location device: the browser's Geolocation API as a position watch (high
// accuracy, the browser's own permission prompt at the first start), read once a frame without
// waiting. Only the web build has it.

#include <memory>
#include <optional>

#include "services/browser_position.h"
#include "services/gps_location.h"

namespace tg {

namespace detail {

class BrowserGeolocation {
 public:
  // Starts watching; false when the runtime has no Geolocation API (node).
  bool start();
  void stop();
  bool watching() const { return id_ > 0; }
  // The newest position since the last call, if one came.
  bool takePosition(BrowserPosition& out);
  // The last error since the last call (a BrowserPositionError code), 0 when none came.
  int takeError();

  BrowserGeolocation() = default;
  ~BrowserGeolocation() { stop(); }
  BrowserGeolocation(const BrowserGeolocation&) = delete;
  BrowserGeolocation& operator=(const BrowserGeolocation&) = delete;

 private:
  int id_ = 0;
};

}  // namespace detail

// Where the runtime has no Geolocation API (node) the device cannot open, as the desktop's
// cannot when no daemon answers.
class BrowserLocationDevice final : public LocationDevice {
 public:
  explicit BrowserLocationDevice(const GpsSettings& settings)
      : unknownAccuracy_(settings.unknownAccuracy) {}
  // The browser asks the visitor at the first watch; fixes come once they allow it.
  bool open() override { return watch_.start(); }
  // A refused permission loses the device; a position not found yet, or late, does not: the
  // watch keeps trying.
  std::optional<LocationFix> read(bool& lost) override;
  void close() override { watch_.stop(); }

 private:
  double unknownAccuracy_;
  detail::BrowserGeolocation watch_;
};

}  // namespace tg
