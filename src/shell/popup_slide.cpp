/*
 * Slides a popup by elapsed time rather than by a count of frames, so a slow frame makes a larger
 * step, not a longer slide. The cover raised meanwhile also makes CanvasManager ignore the back
 * key.
 */
#include "shell/popup_slide.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/scenes.h"
#include "shell/canvas_manager.h"

namespace tg {

void setVerticalOffsets(GameObject object, float y) {
  if (RectTransform* r = object.rect()) {
    r->setLowerLeftOffset({r->lowerLeftOffset().x, y});
    r->setUpperRightOffset({r->upperRightOffset().x, y});
  }
}

Routine slidePopup(Context& context, GameObject popup, float start, float target, float duration,
                   GameObject hideAtEnd) {
  GameObject blocker;
  if (GameObject canvas = context.scenes.findWithTag("MainCanvas"))
    if (auto* manager = canvas.get<CanvasManager>()) blocker = manager->blockImage;
  blocker.setActive(true);
  float elapsed = 0;
  // A duration of zero or less skips the loop and puts the popup straight at its target.
  while (elapsed < duration) {
    const float fraction = std::clamp(elapsed / duration, 0.0f, 1.0f);
    const float v = start + (target - start) * fraction;
    // Truncation toward zero keeps the popup on whole canvas units while it moves.
    setVerticalOffsets(popup, -static_cast<float>(static_cast<int>(v)));
    co_await nextFrame();
    elapsed += static_cast<float>(context.clock.deltaTime());
  }
  // Inside the loop the fraction stays below 1, so the end position has to be set here.
  setVerticalOffsets(popup, -target);
  blocker.setActive(false);
  hideAtEnd.setActive(false);
}

}  // namespace tg
