#include "app/window_backend.h"

namespace tg::app {

void WindowBackend::present() {
  // A script owns the input, unless it hands the window to a person for a while; the window
  // always answers its system's events (a resize, a close).
  if (scripted_) window_.pumpEvents(live_);
  // A person's window draws only frames that differ from the last; a script's draws each one,
  // so that every screenshot and swap is of the frame just run.
  if (!scripted_ && !window_.changedSinceLastDraw()) return;
  window_.draw();
  window_.present();
}

}  // namespace tg::app
