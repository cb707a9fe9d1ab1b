#pragma once
// The browser's Geolocation API as the web build's location source reads it: a position watch
// (high accuracy, the browser's own permission prompt at the first start), read once a frame
// without waiting. Only the web build has it.

#include "services/browser_position.h"

namespace tg::detail {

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

}  // namespace tg::detail
