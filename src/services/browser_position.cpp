/*
 * Turns raw browser readings and error codes into location fixes and a status, keeping no state
 * between calls.
 */
#include "services/browser_position.h"

#include <cmath>

namespace tg {

std::optional<LocationFix> fixFromBrowserPosition(const BrowserPosition& p, double timestamp,
                                                  double unknownAccuracy) {
  // Needed before the range test, because NaN > 90 is false and would pass it. The limits
  // themselves are valid: 180 gives a fix, 180.5 none.
  if (!std::isfinite(p.latitude) || !std::isfinite(p.longitude)) return std::nullopt;
  if (std::fabs(p.latitude) > 90 || std::fabs(p.longitude) > 180) return std::nullopt;
  LocationFix fix;
  fix.latitude = p.latitude;
  fix.longitude = p.longitude;
  fix.altitude = std::isfinite(p.altitude) ? p.altitude : 0.0;
  fix.horizontalAccuracy =
      std::isfinite(p.accuracy) && p.accuracy >= 0 ? p.accuracy : unknownAccuracy;
  fix.timestamp = timestamp;
  return fix;
}

LocationStatus statusAfterBrowserError(int code, LocationStatus current) {
  // Any other code, even an unknown one, returns the current status, so a failed service stays
  // failed.
  return code == static_cast<int>(BrowserPositionError::PermissionDenied) ? LocationStatus::Failed
                                                                          : current;
}

}  // namespace tg
