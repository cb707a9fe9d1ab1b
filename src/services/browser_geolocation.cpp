/*
 * Runs a browser position watch and hands its readings to the location source by polling. The
 * browser's callbacks only fill a slot in a page-side table; read() empties it, turning a position
 * into a fix and an error into a decision whether the device is lost. The integer id ties the two
 * sides together, with 0 meaning no watch.
 */
#include "services/browser_geolocation.h"

#include <emscripten.h>

// The watch's readings wait in a table of the page, one slot per watch, until the frame polls
// them: the browser calls back between frames, and nothing crosses into the app meanwhile.
// clang-format off
EM_JS(int, tg_geo_watch, (), {
  if (typeof navigator === "undefined" || !navigator.geolocation) return 0;
  const slots = Module.tgGeoSlots || (Module.tgGeoSlots = {next: 1});
  const id = slots.next++;
  const slot = {position: null, error: 0, watch: 0};
  slots[id] = slot;
  slot.watch = navigator.geolocation.watchPosition(
      function(p) { slot.position = p.coords; },
      function(e) { slot.error = e.code; },
      {enableHighAccuracy: true, maximumAge: 0});
  return id;
});

// Deleting the slot also disarms a late callback: it still writes to its own slot object, which no
// id reaches any more.
EM_JS(void, tg_geo_clear, (int id), {
  const slots = Module.tgGeoSlots;
  if (!slots || !slots[id]) return;
  navigator.geolocation.clearWatch(slots[id].watch);
  delete slots[id];
});

// Empties the slot, so a reading is handed over once. `out` is a byte address while HEAPF64 counts
// in doubles, hence the shift: address 1024 is index 128.
EM_JS(int, tg_geo_take_position, (int id, double* out), {
  const slot = Module.tgGeoSlots && Module.tgGeoSlots[id];
  if (!slot || !slot.position) return 0;
  const c = slot.position;
  slot.position = null;
  const orNaN = function(v) { return v === null || v === undefined ? NaN : v; };
  HEAPF64[(out >> 3) + 0] = c.latitude;
  HEAPF64[(out >> 3) + 1] = c.longitude;
  HEAPF64[(out >> 3) + 2] = orNaN(c.altitude);
  HEAPF64[(out >> 3) + 3] = orNaN(c.accuracy);
  return 1;
});

EM_JS(int, tg_geo_take_error, (int id), {
  const slot = Module.tgGeoSlots && Module.tgGeoSlots[id];
  if (!slot) return 0;
  const code = slot.error;
  slot.error = 0;
  return code;
});
// clang-format on

namespace tg::detail {

// Calling it again while watching keeps the same watch; after stop() a new one begins.
bool BrowserGeolocation::start() {
  if (id_ == 0) id_ = tg_geo_watch();
  return id_ > 0;
}

void BrowserGeolocation::stop() {
  if (id_ > 0) tg_geo_clear(id_);
  id_ = 0;
}

bool BrowserGeolocation::takePosition(BrowserPosition& out) {
  if (id_ <= 0) return false;
  double v[4];
  if (!tg_geo_take_position(id_, v)) return false;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

int BrowserGeolocation::takeError() {
  return id_ > 0 ? tg_geo_take_error(id_) : 0;
}

}  // namespace tg::detail

namespace tg {

std::optional<LocationFix> BrowserLocationDevice::read(bool& lost) {
  lost = false;
  std::optional<LocationFix> fix;
  BrowserPosition p;
  // Stamped by the source.
  if (watch_.takePosition(p)) fix = fixFromBrowserPosition(p, 0, unknownAccuracy_);
  if (const int error = watch_.takeError();
      statusAfterBrowserError(error, LocationStatus::Running) == LocationStatus::Failed) {
    // Stopping resets the id, so a later open() can ask again. A fix taken above is still returned
    // along with the loss.
    watch_.stop();
    lost = true;
  }
  return fix;
}

}  // namespace tg
