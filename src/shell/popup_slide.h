#pragma once

#include "platform/component.h"

namespace tg {

// Slides a popup vertically from start to target canvas units below its rest position over
// duration seconds, behind the main canvas's blockImage. Offsets stay whole numbers while
// moving and land exactly on -target. hideAtEnd, when set, is hidden once the slide ends.
Routine slidePopup(Context& context, GameObject popup, float start, float target, float duration,
                   GameObject hideAtEnd);

// Sets the vertical component of both corner offsets, leaving the horizontal ones.
void setVerticalOffsets(GameObject object, float y);

}  // namespace tg
