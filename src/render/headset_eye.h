#pragma once
// Which camera the headset looks through (defined with the stereo drawing in stereo.cpp).

#include "engine/component_list.h"
#include "engine/engine.h"
#include "platform/camera.h"
#include "platform/gaze.h"

namespace tg::render {

// The camera object the headset looks through, asked in every pass of every frame: each pass
// that asks keeps one, which finds the scene's gaze module again only when the scene's
// components changed.
class HeadsetEye {
 public:
  // The eye of the scene's gaze module (the module's own object when it names none); null when
  // the scene has no module.
  GameObject of(detail::Engine& engine);
  // True when this camera is drawn in stereo this frame.
  bool drawsInStereo(detail::Engine& engine, const Camera& camera);

 private:
  detail::ComponentList<GazeInputModule> modules_;
};

}  // namespace tg::render
