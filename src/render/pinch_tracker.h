#pragma once
// Two fingers on a touch screen, as SDL reports them one by one: how much their distance
// changed with each move, for the map's pinch zoom.

#include <SDL2/SDL_events.h>

#include <cmath>

namespace tg::render {

class PinchTracker {
 public:
  // The fingers' distance now over before for a move of one of two fingers down; 0 otherwise.
  float handle(const SDL_TouchFingerEvent& e, Uint32 type) {
    int slot = e.fingerId == ids_[0] && down_[0] ? 0 : e.fingerId == ids_[1] && down_[1] ? 1 : -1;
    if (type == SDL_FINGERDOWN) {
      if (slot < 0) slot = !down_[0] ? 0 : !down_[1] ? 1 : -1;
      if (slot < 0) return 0;
      ids_[slot] = e.fingerId;
      down_[slot] = true;
      x_[slot] = e.x, y_[slot] = e.y;
      return 0;
    }
    if (slot < 0) return 0;
    if (type == SDL_FINGERUP) {
      down_[slot] = false;
      return 0;
    }
    const float before = distance();
    x_[slot] = e.x, y_[slot] = e.y;
    const float after = distance();
    return down_[0] && down_[1] && before > 1e-4f ? after / before : 0;
  }

 private:
  float distance() const { return std::hypot(x_[0] - x_[1], y_[0] - y_[1]); }
  SDL_FingerID ids_[2] = {-1, -1};
  bool down_[2] = {false, false};
  float x_[2] = {0, 0}, y_[2] = {0, 0};
};

}  // namespace tg::render
