#pragma once
// Runtime permissions, by the operating system's names ("android.permission.CAMERA").

#include <string_view>

namespace tg {

class Permissions {
 public:
  virtual ~Permissions() = default;
  // Whether the user has granted the permission.
  virtual bool granted(std::string_view permission) const = 0;
  // Asks the user (a system dialog) and returns at once; the answer comes later, or never.
  virtual void request(std::string_view permission) = 0;
};

}  // namespace tg
