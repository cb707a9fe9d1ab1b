#pragma once
// Time keeping of the timeline player, kept apart so it can be checked on its own.

#include "platform/timeline.h"

namespace tg::detail {

struct TimelineStep {
  double time = 0;
  // The end was reached and the wrap mode stops the player.
  bool stopped = false;
};

// The time after dt seconds of play from t on an asset of the duration.
TimelineStep advanceTimeline(double t, double dt, double duration, WrapMode mode);

}  // namespace tg::detail
