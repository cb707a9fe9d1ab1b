#pragma once
// Cameras and drawn meshes of 3D scenes. The renderer draws through the enabled cameras on
// shown objects; an object's forward axis (+z) is where its camera looks.

#include <string>

#include "platform/component.h"
#include "platform/reflect.h"

namespace tg {

class Camera : public Component {
 public:
  static constexpr std::string_view kTypeName = "Camera";
  static void describe(TypeBuilder<Camera>& t) {
    t.field("enabled", &Camera::enabled).field("fieldOfView", &Camera::fieldOfView, 1.0f, 179.0f);
  }
  bool enabled = true;
  // Vertical, in degrees.
  float fieldOfView = 60;
};

class MeshRenderer : public Component {
 public:
  static constexpr std::string_view kTypeName = "MeshRenderer";
  static void describe(TypeBuilder<MeshRenderer>& t) {
    t.field("enabled", &MeshRenderer::enabled)
        .field("mesh", &MeshRenderer::mesh)
        .field("color", &MeshRenderer::color);
  }
  bool enabled = true;
  // A built-in shape the renderer knows ("ring", "quad", "sphere").
  std::string mesh = "quad";
  Color color;
};

}  // namespace tg
