// Script commands for taps on the 3D scene (the map's markers and ground):
//   tap REF                a touch of one frame where REF's scene position appears on the
//                          screen through the main camera
//   touch X Y SECONDS      a touch held for SECONDS at pixel X Y (lower-left origin)
// Off the phone (--platform desktop) both are presses and releases of the mouse button.

#include <charconv>
#include <cmath>

#include "app/runner_api.h"
#include "platform/raycast.h"

namespace tg::app {

namespace {

// Down now, up after the held frames (at least one, so the press and the release each have
// a frame of their own), then the frame that sees the release.
void touchFor(RunnerApi& api, Vec2 at, long heldFrames) {
  const bool touch = api.engine().context().app.platformKind() == PlatformKind::Mobile;
  using T = detail::InputEvent::Type;
  api.engine().input().push({T::PointerDown, at, touch});
  api.frames(std::max(1L, heldFrames));
  api.engine().input().push({T::PointerUp, at, touch});
  api.frames(1);
}

void tapRef(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 2) RunnerApi::malformed("usage: tap REF");
  const GameObject o = api.object(w[1]);
  const Physics* physics = api.engine().services().find<Physics>();
  if (!physics) RunnerApi::expected("a physics service", "none");
  const auto at = physics->worldToScreenPoint(o.worldPosition());
  if (!at) RunnerApi::expected(w[1] + " in front of the main camera", "no camera or behind it");
  touchFor(api, *at, 1);
}

void touchHeld(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 4) RunnerApi::malformed("usage: touch X Y SECONDS");
  const double x = RunnerApi::number(w[1], "touch");
  const double y = RunnerApi::number(w[2], "touch");
  const double s = RunnerApi::number(w[3], "touch");
  if (s < 0) RunnerApi::malformed("touch needs seconds not below 0");
  const long held = static_cast<long>(std::ceil(s / api.dt() - 1e-6));
  touchFor(api, {static_cast<float>(x), static_cast<float>(y)}, held);
}

}  // namespace

void addTapCommands(std::vector<RunnerCommand>& commands) {
  commands.push_back({"tap REF", tapRef});
  commands.push_back({"touch", touchHeld});
}

}  // namespace tg::app
