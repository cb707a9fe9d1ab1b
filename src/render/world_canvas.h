#pragma once
// World-space canvases (the headset's gaze buttons) drawn as flat panels in the 3D view, and
// the gaze reticle on the headset camera's centre ray. Both are drawn in each eye.

#include <epoxy/gl.h>

#include <glm/mat4x4.hpp>

#include "engine/component_list.h"
#include "platform/gaze.h"
#include "platform/ui.h"
#include "render/gl_objects.h"
#include "render/headset_eye.h"
#include "render/renderer.h"
#include "render/text_texture.h"

namespace tg::render {

class WorldCanvasRenderer final : public Renderer3D {
 public:
  // Needs a current OpenGL 3.3 context; pictures and fonts come from the renderer.
  explicit WorldCanvasRenderer(Renderer& renderer);
  WorldCanvasRenderer(const WorldCanvasRenderer&) = delete;
  WorldCanvasRenderer& operator=(const WorldCanvasRenderer&) = delete;

  void draw(const View3D& view) override;
  bool drawsEdges(detail::Engine& engine) override;

 private:
  void panel(const glm::mat4& mvp, float x0, float y0, float x1, float y1, GLuint texture,
             Color colour, float u1 = 1, int mode = 0);
  void drawNode(detail::Engine& engine, const detail::Node* n, const detail::ScreenRect& r,
                const glm::mat4& mvp);
  void drawReticle(detail::Engine& engine, const View3D& view);

  Renderer& renderer_;
  GlProgram program_;
  GlVertexArray vao_;
  GlBuffer vbo_;
  GlTexture white_;
  GLint uMvp_ = -1, uRect_ = -1, uUv_ = -1, uColour_ = -1, uMode_ = -1;
  detail::ComponentList<Canvas> canvases_;
  detail::ComponentList<GazeReticle> reticles_;
  HeadsetEye headsetEye_;
  TextTextures<const Text*> labels_;
};

}  // namespace tg::render
