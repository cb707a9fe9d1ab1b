/*
 * Picks out the camera that the headset mode doubles, and turns one mono view into a left and a
 * right one. Both eyes come from the same mono view, so they differ only in sideways shift and
 * viewport.
 */
#include "render/stereo.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/headset.h"

namespace tg::render {

GameObject HeadsetEye::of(detail::Engine& engine) {
  // The loop returns on its first pass, so the first module found decides. With no module the
  // result is empty, and drawsInStereo answers false.
  for (const GazeInputModule* module : modules_.of(engine.world()))
    return module->eye ? module->eye : module->gameObject();
  return {};
}

bool HeadsetEye::drawsInStereo(detail::Engine& engine, const Camera& camera) {
  if (!engine.context().headset.enabled()) return false;
  const GameObject eye = of(engine);
  return eye && eye == camera.gameObject();
}

std::array<View3D, 2> eyeViews(const View3D& mono, int width, int height, float separation) {
  std::array<View3D, 2> eyes{mono, mono};
  const int half = std::max(width / 2, 1);
  const float fov = mono.camera ? mono.camera->fieldOfView : 60.0f;
  for (int i = 0; i < 2; ++i) {
    View3D& v = eyes[i];
    const float side = i == 0 ? -0.5f : 0.5f;
    // In view space x is the camera's right: moving the eye right moves the world left.
    v.view = glm::translate(glm::mat4(1), glm::vec3(-side * separation, 0, 0)) * mono.view;
    const glm::mat4 toWorld = glm::inverse(v.view);
    v.eye = glm::vec3(toWorld[3]);
    v.viewportX = i == 0 ? 0 : half;
    v.viewportY = 0;
    // The right half takes the odd pixel: a width of 1281 gives 640 and 641.
    v.viewportWidth = i == 0 ? half : std::max(width - half, 1);
    v.viewportHeight = std::max(height, 1);
    v.projection = glm::perspectiveLH_NO(
        glm::radians(fov),
        static_cast<float>(v.viewportWidth) / static_cast<float>(v.viewportHeight), 0.1f, 5000.0f);
    v.stereoEye = i;
  }
  return eyes;
}

}  // namespace tg::render
