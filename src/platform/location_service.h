#pragma once
// The device location service: started and stopped by the map, read once per location check.

#include <optional>

namespace tg {

enum class LocationStatus { Stopped, Initializing, Running, Failed };

struct LocationFix {
  double latitude = 0;
  double longitude = 0;
  double altitude = 0;
  // Metres; smaller is better.
  double horizontalAccuracy = 0;
  // Seconds since the application started when the fix arrived; a new fix has a later stamp.
  double timestamp = 0;
};

class LocationService {
 public:
  virtual ~LocationService() = default;
  // desiredAccuracy and updateDistance are in metres.
  virtual void start(double desiredAccuracy, double updateDistance) = 0;
  virtual void stop() = 0;
  virtual LocationStatus status() const = 0;
  virtual std::optional<LocationFix> lastFix() const = 0;
};

}  // namespace tg
