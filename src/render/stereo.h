#pragma once
// Side-by-side stereo of the head-mounted mode: while the headset is enabled, the headset
// camera (the gaze module's eye) is drawn twice, once per half of the screen, from two eyes a
// small distance apart.

#include <array>

#include "render/headset_eye.h"
#include "render/renderer.h"

namespace tg::render {

// Distance between the eyes, in world units (the scenes use metres).
inline constexpr float kEyeSeparation = 0.064f;

// The two eyes of a view covering width x height: left half, then right half, each with the
// projection of its own half and the eye moved half the separation sideways.
std::array<View3D, 2> eyeViews(const View3D& mono, int width, int height,
                               float separation = kEyeSeparation);

}  // namespace tg::render
