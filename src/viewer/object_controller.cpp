/*
 * Turns gaze events into calls on the viewer controller: entering a target starts a fill and
 * leaving it cancels the fill, with one handler for the view button and another for the exit
 * button. The remaining handlers deal with the targets that share this object's parent, or with
 * head tracking.
 */
#include "viewer/object_controller.h"

#include <algorithm>

#include "platform/gaze.h"
#include "platform/headset.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/rotation.h"

namespace tg {

void ObjectController::describe(TypeBuilder<ObjectController>& t) {
  t.field("startingPosition", &ObjectController::startingPosition)
      .field("demoSceneManager", &ObjectController::demoSceneManager)
      .handler("SetGazedAt", &ObjectController::SetGazedAt)
      .handler("SetGazedAtExit", &ObjectController::SetGazedAtExit)
      .handler("Reset", &ObjectController::Reset)
      .handler("Recenter", &ObjectController::Recenter)
      .handler("TeleportRandomly", &ObjectController::TeleportRandomly);
}

void ObjectController::onStart() {
  // Kept in the parent's space, because Reset gives it to the siblings as a local position.
  startingPosition = gameObject().transform().localPosition;
}

void ObjectController::SetGazedAt(bool gazedAt) {
  context().log.write("SetGazedAt");
  if (!demoSceneManager) return;
  if (gazedAt) {
    demoSceneManager->CursorButtonView();
  } else {
    demoSceneManager->OutCursorButton();
  }
}

void ObjectController::SetGazedAtExit(bool gazedAt) {
  context().log.write("SetGazedAt");
  if (!demoSceneManager) return;
  if (gazedAt) {
    demoSceneManager->CursorButtonExit();
  } else {
    demoSceneManager->OutCursorButton();
  }
}

void ObjectController::Reset() {
  const GameObject parent = gameObject().parent();
  if (!parent) return;
  const std::size_t own = gameObject().siblingIndex();
  for (std::size_t i = 0; i < parent.childCount(); ++i) {
    const GameObject sibling = parent.child(i);
    // All siblings go to this object's starting position, not to their own, and only this object
    // stays active.
    sibling.setLocalPosition(startingPosition);
    sibling.setActive(i == own);
  }
}

void ObjectController::Recenter() {
  // Only a running headset has head tracking to recentre.
  if (!context().headset.enabled()) return;
  if (auto* tracking = context().services.find<HeadTracking>()) tracking->recenter();
}

void ObjectController::TeleportRandomly(std::int32_t pointerButton) {
  if (pointerButton != 0) return;
  const GameObject parent = gameObject().parent();
  // An only child has no sibling to hand over to, and the range of offsets below would be empty.
  if (!parent || parent.childCount() < 2) return;
  const auto count = static_cast<int>(parent.childCount());
  const int own = static_cast<int>(gameObject().siblingIndex());
  // The offset is at least 1 and less than count, so the object never picks itself. With four
  // children, own index 3 and an offset of 2, the result is (3 + 2) % 4 = 1.
  const GameObject next =
      parent.child(static_cast<std::size_t>((own + context().random.range(1, count - 1)) % count));
  const float turn = static_cast<float>(context().random.range(-90, 89));
  // A random value of 0.5 gives a distance of 2.5; with a turn of 0 the target then lands at (0,
  // 0, 2.5) before its height is set.
  const float distance = 1.5f + 2.0f * context().random.value();
  Vec3 at = Quat::euler(0, turn, 0).rotate({0, 0, 1}) * distance;
  // The turn about the vertical leaves y at 0, so the sibling's own height is put back within
  // limits: a height of 5 becomes 4.
  at.y = std::clamp(next.transform().localPosition.y, -1.2f, 4.0f);
  next.setLocalPosition(at);
  next.setActive(true);
  gameObject().setActive(false);
  // This target has just been hidden, so the fill it may have started is cancelled here without
  // waiting for the gaze to leave.
  SetGazedAt(false);
}

}  // namespace tg
