#pragma once
// A gaze target of the headset mode: passes the gaze's enter and exit on to the viewer
// controller, which fills the button; also the kit's sample target moves (reset, recentre,
// teleport).

#include "platform/reflect.h"
#include "viewer/demo_scene_manager.h"

namespace tg {

class ObjectController : public Component {
 public:
  static constexpr std::string_view kTypeName = "ObjectController";
  static void describe(TypeBuilder<ObjectController>& t);

  Vec3 startingPosition;
  Ref<DemoSceneManager> demoSceneManager;

  void onStart() override;
  void SetGazedAt(bool gazedAt);
  void SetGazedAtExit(bool gazedAt);
  void Reset();
  void Recenter();
  // The pointer button of the press that asks for it; 0 is the primary one.
  void TeleportRandomly(std::int32_t pointerButton);
};

}  // namespace tg
