#pragma once
// World-space canvases (the headset's gaze buttons) drawn as flat panels in the 3D view, and
// the gaze reticle on the headset camera's centre ray. Both are drawn in each eye.

#include <epoxy/gl.h>

#include <glm/mat4x4.hpp>
#include <string>
#include <unordered_map>

#include "engine/component_list.h"
#include "platform/gaze.h"
#include "platform/ui.h"
#include "render/renderer.h"

namespace tg::render {

class WorldCanvasRenderer final : public Renderer3D {
 public:
  // Needs a current OpenGL 3.3 context; pictures and fonts come from the renderer.
  explicit WorldCanvasRenderer(Renderer& renderer);
  ~WorldCanvasRenderer() override;
  WorldCanvasRenderer(const WorldCanvasRenderer&) = delete;
  WorldCanvasRenderer& operator=(const WorldCanvasRenderer&) = delete;

  void draw(const View3D& view) override;
  bool drawsEdges(detail::Engine& engine) override;

 private:
  struct Label {
    std::string text;
    int size = 0;
    GpuTexture texture;
  };
  void panel(const glm::mat4& mvp, float x0, float y0, float x1, float y1, GLuint texture,
             Color colour, float u1 = 1, int mode = 0);
  void drawNode(detail::Engine& engine, const detail::Node* n, const detail::ScreenRect& r,
                const glm::mat4& mvp);
  void drawReticle(detail::Engine& engine, const View3D& view);

  Renderer& renderer_;
  GLuint program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0;
  GLint uMvp_ = -1, uRect_ = -1, uUv_ = -1, uColour_ = -1, uMode_ = -1;
  detail::ComponentList<Canvas> canvases_;
  detail::ComponentList<GazeReticle> reticles_;
  std::unordered_map<const void*, Label> labels_;
};

}  // namespace tg::render
