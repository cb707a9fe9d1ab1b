#pragma once
// Opening a link outside the app (browser, map application).

#include <string_view>

namespace tg {

class Links {
 public:
  virtual ~Links() = default;
  // Hands the link to the desktop's opener; links the app does not open are logged and dropped.
  virtual void open(std::string_view url) = 0;
};

}  // namespace tg
