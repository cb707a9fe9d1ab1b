#pragma once
// Gaze input of the head-mounted mode: a ray from the centre of the headset camera into the
// world-space canvases. The control under the ray gets pointer enter and exit, and a press of
// the screen (the headset's trigger) presses it.

#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/services.h"

namespace tg {

// Turns the gaze into pointer events while enabled and shown.
class GazeInputModule : public Component {
 public:
  static constexpr std::string_view kTypeName = "GazeInputModule";
  static void describe(TypeBuilder<GazeInputModule>& t) {
    t.field("enabled", &GazeInputModule::enabled).field("eye", &GazeInputModule::eye);
  }
  bool enabled = true;
  // The headset camera whose centre casts the ray; this object itself when unset.
  GameObject eye;
};

// The reticle drawn at the gaze point; its mesh is a MeshRenderer on the same object.
class GazeReticle : public Component {
 public:
  static constexpr std::string_view kTypeName = "GazeReticle";
  static void describe(TypeBuilder<GazeReticle>& t) {
    t.field("restDistance", &GazeReticle::restDistance);
  }
  // Where the reticle floats, in world units, while the gaze hits nothing.
  float restDistance = 10;
};

// Pointer events of a gaze target, bound in the scene like a button's press.
class GazeEvents : public Component {
 public:
  static constexpr std::string_view kTypeName = "GazeEvents";
  static void describe(TypeBuilder<GazeEvents>& t) {
    t.field("onPointerEnter", &GazeEvents::onPointerEnter)
        .field("onPointerExit", &GazeEvents::onPointerExit)
        .field("onPointerClick", &GazeEvents::onPointerClick);
  }
  HandlerBinding onPointerEnter;
  HandlerBinding onPointerExit;
  HandlerBinding onPointerClick;
};

// The headset's head tracking; found through context().services.find<HeadTracking>().
class HeadTracking {
 public:
  virtual ~HeadTracking() = default;
  // Makes the current head direction the forward one.
  virtual void recenter() = 0;
};

}  // namespace tg
