#pragma once
// When a pointer event happened, on the input clock the runtime times touches with.

#include <SDL.h>

namespace tg::render {

// Seconds: SDL's own timestamp of the event, or in a browser the page's timeStamp of the
// pointer event behind it (a phone's browser hands touches over on frame boundaries, and SDL
// stamps them only then, so a quick tap on a slow page would seem to last a frame or two).
double pointerEventSeconds(const SDL_Event& e);
// In a browser, starts noting the page's pointer event times; elsewhere nothing.
void notePointerEventTimes();

}  // namespace tg::render
