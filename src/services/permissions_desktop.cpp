/*
 * Answers permission checks from a fixed deny list; names other than the two known ones are
 * refused, and a request changes no answer.
 */
#include "services/permissions_desktop.h"

#include <algorithm>

namespace tg {

bool DesktopPermissions::granted(std::string_view permission) const {
  if (permission != kFineLocation && permission != kCamera) return false;
  return std::find(denied_.begin(), denied_.end(), permission) == denied_.end();
}

void DesktopPermissions::request(std::string_view permission) {
  trace_.record("permission-request " + std::string(permission));
}

}  // namespace tg
