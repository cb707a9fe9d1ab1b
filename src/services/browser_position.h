#pragma once
// What a browser's Geolocation API reports (a position of `watchPosition`, or an error), turned
// into the location source's fixes and status. Pure, so the web build's source and the native
// tests share it.

#include <cmath>
#include <optional>

#include "platform/location_service.h"

namespace tg {

// A position's coordinates as the browser gives them; NaN stands for a value left null.
struct BrowserPosition {
  double latitude = 0;
  double longitude = 0;
  double altitude = NAN;
  double accuracy = NAN;  // metres, at a 95% confidence
};

// The fix a position gives, stamped `timestamp` (seconds since the launch). A missing altitude
// reads as 0 and a missing or negative accuracy as `unknownAccuracy`; coordinates that are not
// finite or out of range give no fix.
std::optional<LocationFix> fixFromBrowserPosition(const BrowserPosition& p, double timestamp,
                                                  double unknownAccuracy);

// The Geolocation API's error codes.
enum class BrowserPositionError { PermissionDenied = 1, PositionUnavailable = 2, Timeout = 3 };

// The status after an error: a refused permission fails the service; a position not found yet
// or late leaves it as it is, since the browser's watch keeps trying.
LocationStatus statusAfterBrowserError(int code, LocationStatus current);

}  // namespace tg
