// Script commands of the camera subsystem:
//   load-scene N|NAME                      loads a scene at once, as if a button had asked
//   turn ORIENTATION                       the system turns the screen
//   expect camera DEVICE capturing|stopped whether a texture on the device captures now

#include "app/runner_api.h"
#include "platform/screen.h"
#include "services/camera_service.h"

namespace tg::app {

namespace {

void loadScene(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 2) RunnerApi::malformed("usage: load-scene N|NAME");
  const auto* entry = api.engine().catalogue().byRef(w[1]);
  if (!entry) RunnerApi::malformed("no scene " + w[1]);
  if (entry->index >= 0)
    api.engine().load(entry->index);
  else
    api.engine().load(entry->name);
  api.frames(1);
}

void turn(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 2) RunnerApi::malformed("usage: turn ORIENTATION");
  for (Orientation o : {Orientation::Portrait, Orientation::LandscapeLeft,
                        Orientation::LandscapeRight, Orientation::PortraitUpsideDown})
    if (orientationName(o) == w[1]) {
      api.engine().context().screen.setOrientation(o);
      return;
    }
  RunnerApi::malformed(
      "turn needs portrait, landscape-left, landscape-right or "
      "portrait-upside-down, not " +
      w[1]);
}

void expectCamera(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 4 || (w[3] != "capturing" && w[3] != "stopped"))
    RunnerApi::malformed("usage: expect camera DEVICE capturing|stopped");
  auto* cameras = dynamic_cast<CameraService*>(api.engine().services().find<Cameras>());
  if (!cameras) RunnerApi::expected("the camera service", "none");
  bool listed = false;
  for (const auto& d : cameras->devices()) listed = listed || d.name == w[2];
  if (!listed) RunnerApi::expected("a camera named " + w[2], "none");
  const bool capturing = cameras->capturing(w[2]);
  if (capturing != (w[3] == "capturing"))
    RunnerApi::expected("camera " + w[2] + " " + w[3], capturing ? "capturing" : "stopped");
}

}  // namespace

void addCameraCommands(std::vector<RunnerCommand>& commands) {
  commands.push_back({"load-scene", loadScene});
  commands.push_back({"turn", turn});
  commands.push_back({"expect camera", expectCamera});
}

}  // namespace tg::app
