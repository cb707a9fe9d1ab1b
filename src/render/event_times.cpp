#include "render/event_times.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace tg::render {

#ifdef __EMSCRIPTEN__
// The latest pointerdown, pointermove and pointerup of the page, in milliseconds on its
// performance.now() clock; caught before SDL's own handlers, which turn each into its event.
// clang-format off
EM_JS(void, tg_pointer_times_listen, (), {
  if (Module.tgPointerTimes) return;
  var times = Module.tgPointerTimes = {down: -1, move: -1, up: -1};
  var note = function(kind) {
    return function(e) { times[kind] = e.timeStamp; };
  };
  window.addEventListener('pointerdown', note('down'), {capture: true, passive: true});
  window.addEventListener('pointermove', note('move'), {capture: true, passive: true});
  window.addEventListener('pointerup', note('up'), {capture: true, passive: true});
  window.addEventListener('pointercancel', note('up'), {capture: true, passive: true});
});
EM_JS(double, tg_pointer_time, (int kind), {
  var times = Module.tgPointerTimes;
  if (!times) return -1;
  return kind === 0 ? times.down : kind === 1 ? times.move : times.up;
});
// clang-format on
#endif

double pointerEventSeconds(const SDL_Event& e) {
#ifdef __EMSCRIPTEN__
  const int kind = e.type == SDL_MOUSEBUTTONDOWN ? 0 : e.type == SDL_MOUSEMOTION ? 1 : 2;
  if (const double ms = tg_pointer_time(kind); ms >= 0) return ms / 1000.0;
#endif
  return static_cast<double>(e.common.timestamp) / 1000.0;
}

void notePointerEventTimes() {
#ifdef __EMSCRIPTEN__
  tg_pointer_times_listen();
#endif
}

}  // namespace tg::render
