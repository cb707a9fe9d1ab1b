#pragma once
// Gaze input of the head-mounted mode: every frame, in the input phase, a ray from the centre of
// the enabled gaze module's eye into the shown world-space canvases finds the topmost control
// under it. The nearest GazeEvents at or above that control gets pointer enter and exit as the
// gaze moves; a press of the screen while gazing presses the control's button.

#include <optional>

#include "engine/input_state.h"
#include "engine/world.h"
#include "platform/gaze.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace tg::detail {

class GazeInput final : public HeadTracking {
 public:
  GazeInput(World& world, const InputState& input, Trace& trace)
      : world_(world), input_(input), trace_(trace) {}

  void update();

  // The enabled module on a shown object, if any.
  GazeInputModule* activeModule() const;
  // The object whose centre casts the ray (the module's eye, or the module's own object).
  GameObject eye() const;
  // The control under the gaze after the last update, and how far away it is.
  GameObject hit() const { return world_.handle(world_.nodeOf(hit_)); }
  float hitDistance() const { return hitDistance_; }
  // The gaze target that last got pointer enter and has not had its exit yet.
  GameObject target() const { return current_.gameObject(); }

  // While blind, the gaze hits nothing whatever the eye looks at.
  void setBlind(bool blind) { blind_ = blind; }
  bool blind() const { return blind_; }

  // World position of the centre of an object's rectangle on a world-space canvas; its world
  // position when it is on none.
  Vec3 worldCentre(GameObject object) const;

  void recenter() override;

 private:
  struct Hit {
    GameObject object;
    float distance = 0;
  };
  std::optional<Hit> cast(Vec3 origin, Vec3 direction) const;
  void trackHead();
  void invoke(const HandlerBinding& binding, const char* what);
  void press();

  // The gaze modules among the components, looked for again only when components change.
  const std::vector<GazeInputModule*>& modules() const;
  World& world_;
  mutable std::vector<GazeInputModule*> modules_;
  mutable std::uint64_t modulesVersion_ = ~std::uint64_t{0};
  const InputState& input_;
  Trace& trace_;
  GameObject hit_;
  float hitDistance_ = 0;
  Ref<GazeEvents> current_;
  bool blind_ = false;
  bool tracking_ = false;
  Quat lastView_;
};

}  // namespace tg::detail
