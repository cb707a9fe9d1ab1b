#include "app/browser_orientation.h"

#include <emscripten.h>

#include "engine/device_orientation.h"

// The newest reading waits in the page until the frame takes it. iOS sends readings only once
// DeviceOrientationEvent.requestPermission() was granted from a tap, which the page's start
// button asks for; the listener itself may be added at any time.
// clang-format off
EM_JS(int, tg_orient_listen, (), {
  if (typeof window === "undefined" || !("DeviceOrientationEvent" in window)) return 0;
  if (!Module.tgOrient) {
    const state = Module.tgOrient = {reading: null, listeners: 0};
    state.handler = function(e) {
      if (e.beta === null && e.gamma === null) return;
      const orNaN = function(v) { return v === null || v === undefined ? NaN : v; };
      state.reading = [orNaN(e.alpha), orNaN(e.beta), orNaN(e.gamma)];
    };
    window.addEventListener("deviceorientation", state.handler);
  }
  Module.tgOrient.listeners++;
  return 1;
});

EM_JS(void, tg_orient_unlisten, (), {
  const state = Module.tgOrient;
  if (!state || --state.listeners > 0) return;
  window.removeEventListener("deviceorientation", state.handler);
  delete Module.tgOrient;
});

// The newest reading with the screen's turn as it is now: a phone turned without a new reading
// still has the screen's turn taken out anew.
EM_JS(int, tg_orient_take, (double* out), {
  const state = Module.tgOrient;
  if (!state || !state.reading) return 0;
  const o = window.screen && window.screen.orientation;
  const angle = o && typeof o.angle === "number" ? o.angle :
      (typeof window.orientation === "number" ? window.orientation : 0);
  if (state.taken === state.reading && state.takenAngle === angle) return 0;
  state.taken = state.reading;
  state.takenAngle = angle;
  HEAPF64[(out >> 3) + 0] = state.reading[0];
  HEAPF64[(out >> 3) + 1] = state.reading[1];
  HEAPF64[(out >> 3) + 2] = state.reading[2];
  HEAPF64[(out >> 3) + 3] = angle;
  return 1;
});
// clang-format on

namespace tg {

BrowserOrientation::BrowserOrientation(detail::SimulatedGyroscope& gyro)
    : gyro_(gyro), listening_(tg_orient_listen() != 0) {
  // In a page the device has a gyroscope only once it reports a turn (a desktop never does).
  if (listening_) gyro_.setSupported(false);
}

BrowserOrientation::~BrowserOrientation() {
  if (listening_) tg_orient_unlisten();
}

void BrowserOrientation::poll() {
  if (!listening_) return;
  double angles[4];
  if (!tg_orient_take(angles)) return;
  const auto attitude =
      detail::attitudeFromDeviceOrientation({angles[0], angles[1], angles[2], angles[3]});
  if (!attitude) return;
  gyro_.setSupported(true);
  gyro_.setAttitude(*attitude);
}

}  // namespace tg
