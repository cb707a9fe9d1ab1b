/*
 * Gives pointer events a time from the window system where there is one, and SDL's own stamp
 * otherwise. In a browser, page listeners keep the latest time of each kind and seconds() reads
 * it. On X11, note() stores the time of the raw event and seconds() uses it up, so note() must see
 * the raw event before seconds() is asked about SDL's translation.
 */
#include "render/event_times.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <SDL_syswm.h>
#endif

namespace tg::render {

#ifdef __EMSCRIPTEN__
// The latest pointerdown, pointermove and pointerup of the page, in milliseconds on its
// performance.now() clock; caught before SDL's own handlers, which turn each into its event.
// clang-format off
EM_JS(void, tg_pointer_times_listen, (), {
  if (Module.tgPointerTimes) return;
  var times = Module.tgPointerTimes = [-1, -1, -1];
  var note = function(kind) {
    return function(e) { times[kind] = e.timeStamp; };
  };
  window.addEventListener('pointerdown', note(0), {capture: true, passive: true});
  window.addEventListener('pointermove', note(1), {capture: true, passive: true});
  window.addEventListener('pointerup', note(2), {capture: true, passive: true});
  window.addEventListener('pointercancel', note(2), {capture: true, passive: true});
});
// Gives -1 before listening starts or before the first event of that kind; seconds() then falls
// back.
EM_JS(double, tg_pointer_time, (int kind), {
  var times = Module.tgPointerTimes;
  return times ? times[kind] : -1;
});
// clang-format on
#endif

void PointerTimes::listen() {
#ifdef __EMSCRIPTEN__
  tg_pointer_times_listen();
#else
  // SDL leaves these events off by default, and note() would receive none.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

PointerTimes::Kind PointerTimes::kindOf(std::uint32_t sdlType) {
  // Wheel events count as motion.
  return sdlType == SDL_MOUSEBUTTONDOWN ? kDown : sdlType == SDL_MOUSEBUTTONUP ? kUp : kMove;
}

void PointerTimes::note(const SDL_Event& e) {
#if !defined(__EMSCRIPTEN__) && defined(SDL_VIDEO_DRIVER_X11)
  if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = e.syswm.msg->msg.x11.event;
  std::uint32_t time = 0;
  if (x.type == ButtonPress || x.type == ButtonRelease) {
    time = static_cast<std::uint32_t>(x.xbutton.time);
    // Buttons 4 and 5 are wheel notches, which SDL turns into no press.
    if (x.xbutton.button == Button1) fresh_[x.type == ButtonPress ? kDown : kUp] = time;
  } else if (x.type == MotionNotify) {
    time = static_cast<std::uint32_t>(x.xmotion.time);
    fresh_[kMove] = time;
  } else {
    return;
  }
  // Other buttons refresh this too. X time 50000 at tick 1200 gives 48800, so an untimed event at
  // tick 1300 reads as 50.1 s.
  offset_ = std::int64_t{time} - std::int64_t{e.common.timestamp};
#else
  (void)e;
#endif
}

double PointerTimes::seconds(const SDL_Event& e) {
  const Kind kind = kindOf(e.type);
#ifdef __EMSCRIPTEN__
  if (const double ms = tg_pointer_time(static_cast<int>(kind)); ms >= 0) return ms / 1000.0;
#endif
  if (std::optional<std::uint32_t>& t = fresh_[kind]) {
    const double s = *t / 1000.0;
    // Used once, so a later event of this kind cannot inherit an old time.
    t.reset();
    return s;
  }
  return static_cast<double>(std::int64_t{e.common.timestamp} + offset_.value_or(0)) / 1000.0;
}

}  // namespace tg::render
