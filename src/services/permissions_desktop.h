#pragma once
// Runtime permissions on the desktop: nothing asks the user; location and camera count as
// granted unless the launch denies them, so the refused paths can be run. Every request is
// recorded as the platform event "permission-request NAME".

#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/permissions.h"

namespace tg {

class DesktopPermissions final : public Permissions {
 public:
  static constexpr std::string_view kFineLocation = "android.permission.ACCESS_FINE_LOCATION";
  static constexpr std::string_view kCamera = "android.permission.CAMERA";

  DesktopPermissions(Trace& trace, std::vector<std::string> denied)
      : trace_(trace), denied_(std::move(denied)) {}
  bool granted(std::string_view permission) const override;
  void request(std::string_view permission) override;

 private:
  Trace& trace_;
  std::vector<std::string> denied_;
};

}  // namespace tg
