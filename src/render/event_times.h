#pragma once
// When a pointer event happened, on the input clock the runtime times touches with. SDL stamps
// an event when the window's events are pumped, a frame late or more on a slow frame, so a
// quick tap could seem to last as long as the frames around it; the window system's own time
// of the event is taken instead where it can be had: the X server's time of a button press,
// release or motion, the browser's timeStamp of a pointer event.

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace tg::render {

class PointerTimes {
 public:
  // Starts listening: the X server's events reach SDL's queue beside their translations; a
  // browser notes the times of its pointer events.
  static void listen();
  // An SDL_SYSWMEVENT (the window system's own event) is noted; others are ignored.
  void note(const SDL_Event& e);
  // Seconds, for a mouse button, motion or wheel event SDL made.
  double seconds(const SDL_Event& e);

 private:
  enum Kind { kDown, kMove, kUp, kKinds };
  static Kind kindOf(std::uint32_t sdlType);
  // The X server's time (ms) of the latest press, motion and release not yet taken.
  std::optional<std::uint32_t> fresh_[kKinds];
  // X server time minus SDL's ticks at the latest noted event: the clock that events without a
  // noted time of their own are put on, so every pointer event counts on one clock.
  std::optional<std::int64_t> offset_;
};

}  // namespace tg::render
