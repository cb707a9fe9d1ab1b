#pragma once
// The 3D pass for camera pictures painted onto a mesh: every shown "quad" mesh whose surface
// material holds a main texture is drawn as a textured plane.

#include <epoxy/gl.h>

#include "engine/component_list.h"
#include "platform/camera.h"
#include "render/gl_objects.h"
#include "render/renderer.h"

namespace tg::render {

class CameraSurfaces final : public Renderer3D {
 public:
  // Needs the renderer's OpenGL context to be current.
  explicit CameraSurfaces(Renderer& renderer);
  CameraSurfaces(const CameraSurfaces&) = delete;
  CameraSurfaces& operator=(const CameraSurfaces&) = delete;

  void draw(const View3D& view) override;
  bool drawsEdges(detail::Engine& engine) override;
  // Planes drawn in the last pass, for checks.
  int drawn() const { return drawn_; }

 private:
  Renderer& renderer_;
  GlProgram program_;
  GlVertexArray vao_;
  GlBuffer vbo_;
  GLint uMvp_ = -1, uColour_ = -1;
  int drawn_ = 0;
  detail::ComponentList<MeshRenderer> meshes_;
};

}  // namespace tg::render
