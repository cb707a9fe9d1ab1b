// The window's clock for pointer events: the X server's own times of a press, a motion and a
// release, whenever SDL pumped them.

#include "render/event_times.h"

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool) would break its names.
#include <SDL_syswm.h>

namespace {

using tg::render::PointerTimes;

// What SDL queues ahead of its own translation of an X event: the X event itself.
struct XMessage {
  SDL_SysWMmsg msg{};
  SDL_Event event{};
  XMessage(int type, unsigned long serverMs, Uint32 pumpedAt) {
    msg.subsystem = SDL_SYSWM_X11;
    XEvent& x = msg.msg.x11.event;
    x.type = type;
    if (type == MotionNotify) {
      x.xmotion.time = serverMs;
    } else {
      x.xbutton.time = serverMs;
      x.xbutton.button = Button1;
    }
    event.type = SDL_SYSWMEVENT;
    event.syswm.timestamp = pumpedAt;
    event.syswm.msg = &msg;
  }
};

SDL_Event sdl(Uint32 type, Uint32 pumpedAt) {
  SDL_Event e{};
  e.type = type;
  e.common.timestamp = pumpedAt;
  return e;
}

TEST(PointerTimes, APressLastsAsTheXServerSaysHoweverLateItWasPumped) {
  PointerTimes times;
  // Pressed at 10.000 s and released at 10.200 s of the server's clock, pumped 0.6 s apart.
  const XMessage press(ButtonPress, 10000, 500);
  times.note(press.event);
  const double down = times.seconds(sdl(SDL_MOUSEBUTTONDOWN, 500));
  const XMessage release(ButtonRelease, 10200, 1100);
  times.note(release.event);
  const double up = times.seconds(sdl(SDL_MOUSEBUTTONUP, 1100));
  EXPECT_NEAR(up - down, 0.2, 1e-9);
  // An event with no X event of its own before it counts on the same clock: the server's time
  // at the last noted event plus SDL's ticks since.
  EXPECT_DOUBLE_EQ(times.seconds(sdl(SDL_MOUSEMOTION, 1300)), 10.4);
  // A noted time is taken once.
  EXPECT_DOUBLE_EQ(times.seconds(sdl(SDL_MOUSEBUTTONUP, 1400)), 10.5);
}

TEST(PointerTimes, WithoutTheWindowSystemsTimesSDLsOwnServe) {
  PointerTimes times;
  EXPECT_DOUBLE_EQ(times.seconds(sdl(SDL_MOUSEBUTTONDOWN, 2500)), 2.5);
}

}  // namespace
