/*
 * Draws world-space canvases and the gaze ring as flat rectangles with one shader program and one
 * shared square. draw() sets up the GL state, walks the scene until it meets a world-space canvas,
 * and hands that subtree to drawNode(), which paints a parent before its children; the reticle
 * comes last. Both paths end in panel(), which relies on the program, vertex array and texture
 * unit that draw() has bound. The depth test is off, so paint order alone decides what covers
 * what.
 */
#include "render/world_canvas.h"
#include "render/gl_program.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/gaze.h"
#include "platform/ui.h"
#include "render/stereo.h"

namespace tg::render {

namespace {

// Blends between the rectangle's corners, so one vertex buffer serves panels of different sizes:
// with uRect (10, 0, 30, 20), aPos (0.5, 1) lands at (20, 20). vLocal runs from -1 to 1 across the
// panel whatever its size, which gives the ring its radius.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
uniform mat4 uMvp;
uniform vec4 uRect;
uniform vec4 uUv;
out vec2 vUv;
out vec2 vLocal;
void main() {
  vUv = mix(uUv.xy, uUv.zw, aPos);
  vLocal = aPos * 2.0 - 1.0;
  gl_Position = uMvp * vec4(mix(uRect.xy, uRect.zw, aPos), 0.0, 1.0);
}
)";

// Mode 1 draws a ring (the reticle) instead of the picture, outlined in dark on both edges so it
// shows against a bright sky as well as a dark one.
const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec2 vLocal;
uniform sampler2D uTex;
uniform vec4 uColour;
uniform int uMode;
out vec4 outColour;
void main() {
  if (uMode == 1) {
    float r = length(vLocal);
    if (r > 1.0 || r < 0.5) discard;
    outColour = (r < 0.62 || r > 0.88) ? vec4(0.0, 0.0, 0.0, 0.8) : uColour;
    return;
  }
  outColour = texture(uTex, vUv) * uColour;
}
)";

// The canvas's own rectangle about its pivot, in canvas units, as the gaze ray sees it.
detail::ScreenRect rootRect(const detail::Node* canvas) {
  if (!canvas->rect) return {{-50, -50}, {50, 50}};
  // A size of 200 by 100 with pivot (0.5, 0) spans (-100, 0) to (100, 100): the pivot is the
  // origin, which placed() then moves to the canvas's world position.
  const RectTransform& r = *canvas->rect;
  return {Vec2{0, 0} - r.size * r.pivot, r.size * (Vec2{1, 1} - r.pivot)};
}

// Scales first, then turns, then moves. glm's quaternion constructor takes w before x, y and z.
glm::mat4 placed(Vec3 p, Quat q, float scale) {
  return glm::translate(glm::mat4(1), glm::vec3(p.x, p.y, p.z)) *
         glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z)) * glm::scale(glm::mat4(1), glm::vec3(scale));
}

}  // namespace

WorldCanvasRenderer::WorldCanvasRenderer(Renderer& renderer)
    : renderer_(renderer), labels_(renderer.fonts(), [] {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      }) {
  program_ = renderer_.programs().build(kVertex, kFragment, "world canvas");
  uMvp_ = glGetUniformLocation(program_, "uMvp");
  uRect_ = glGetUniformLocation(program_, "uRect");
  uUv_ = glGetUniformLocation(program_, "uUv");
  uColour_ = glGetUniformLocation(program_, "uColour");
  uMode_ = glGetUniformLocation(program_, "uMode");
  makeUnitSquare(vao_, vbo_);
  white_ = makeWhiteTexture();
}

// Corners are in the space mvp maps from, y up. The v coordinate runs from 1 at y0 to 0 at y1, so
// a texture's first row ends up on top.
void WorldCanvasRenderer::panel(const glm::mat4& mvp, float x0, float y0, float x1, float y1,
                                GLuint texture, Color c, float u1, int mode) {
  if (c.a <= 0 || x1 <= x0 || y1 <= y0) return;
  glUniformMatrix4fv(uMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
  glUniform4f(uRect_, x0, y0, x1, y1);
  glUniform4f(uUv_, 0, 1, u1, 0);
  glUniform4f(uColour_, c.r, c.g, c.b, c.a);
  glUniform1i(uMode_, mode);
  glBindTexture(GL_TEXTURE_2D, texture);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void WorldCanvasRenderer::drawNode(detail::Engine& engine, const detail::Node* n,
                                   const detail::ScreenRect& r, const glm::mat4& mvp) {
  if (!n->activeInHierarchy) return;
  for (Component* c : n->components) {
    if (auto* img = dynamic_cast<const Image*>(c)) {
      const GLuint t = img->sprite.empty() ? white_ : renderer_.sprite(img->sprite).id;
      // Fills from the left by cropping, not squeezing: at 0.25 a panel 100 wide is drawn 25 wide
      // and shows the left quarter of its picture. At 0 the rectangle is empty and panel() skips
      // it.
      const float fill = std::clamp(img->fillAmount, 0.0f, 1.0f);
      panel(mvp, r.min.x, r.min.y, r.min.x + (r.max.x - r.min.x) * fill, r.max.y, t, img->color,
            fill);
    }
    if (auto* text = dynamic_cast<const Text*>(c); text && !text->text.empty()) {
      // One texel per canvas unit: the panels are read from arm's length.
      const int size = std::max(1, static_cast<int>(text->fontSize));
      const int width = std::max(1, static_cast<int>(r.max.x - r.min.x));
      const GpuTexture& label =
          labels_.get(text, text->text, {size, text->color, width, Align::Center}, 0);
      if (label.id) {
        const Vec2 m = r.centre();
        const float w = static_cast<float>(label.width) / 2;
        const float h = static_cast<float>(label.height) / 2;
        panel(mvp, m.x - w, m.y - h, m.x + w, m.y + h, label.id, {1, 1, 1, text->color.a});
      }
    }
  }
  // A child without a rectangle passes its parent's on. The matrix stays the canvas's own, so a
  // child's place comes from layout alone.
  for (const detail::Node* k : n->children)
    drawNode(engine, k, k->rect ? detail::layoutChild(r, *k->rect) : r, mvp);
}

void WorldCanvasRenderer::drawReticle(detail::Engine& engine, const View3D& view) {
  const GameObject eye = headsetEye_.of(engine);
  if (!eye) return;
  for (const GazeReticle* reticle : reticles_.of(engine.world())) {
    if (!reticle->gameObject().activeInHierarchy()) continue;
    const auto* mesh = reticle->gameObject().get<MeshRenderer>();
    if (!mesh || !mesh->enabled) continue;
    // On the control under the gaze, else floating at its rest distance; always facing the eye.
    const float distance =
        engine.gaze().hit() ? engine.gaze().hitDistance() : reticle->restDistance;
    const Quat q = eye.worldRotation();
    const Vec3 at = eye.worldPosition() + q.rotate({0, 0, 1}) * std::max(distance - 0.01f, 0.1f);
    // The ring's radius grows with distance, so it looks equally large near and far: 0.03 at
    // distance 2, 0.06 at 4. The position above is pulled 0.01 towards the eye and kept at least
    // 0.1 away.
    const glm::mat4 mvp = view.projection * view.view * placed(at, q, distance * 0.015f);
    panel(mvp, -1, -1, 1, 1, white_, mesh->color, 1, 1);
  }
}

// Looks at activity only, so it can say yes when draw() paints nothing, for instance for a reticle
// whose mesh is disabled.
bool WorldCanvasRenderer::drawsEdges(detail::Engine& engine) {
  for (const Canvas* c : canvases_.of(engine.world()))
    if (c->worldSpace && c->gameObject().activeInHierarchy()) return true;
  for (const GazeReticle* r : reticles_.of(engine.world()))
    if (r->gameObject().activeInHierarchy()) return true;
  return false;
}

void WorldCanvasRenderer::draw(const View3D& view) {
  if (!view.engine) return;
  detail::Engine& engine = *view.engine;
  const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
  const GLboolean blend = glIsEnabled(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: a half-clear panel over alpha
  // 1 gives 0.5 + 0.5 = 1, where the colour factors would leave 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glBindVertexArray(vao_);
  glActiveTexture(GL_TEXTURE0);
  auto visit = [&](auto&& self, const detail::Node* n) -> void {
    if (!n->activeInHierarchy) return;
    if (const Canvas* c = detail::canvasOf(n); c && c->worldSpace) {
      if (c->worldUnitsPerUnit > 0) {
        const GameObject o = engine.world().handle(n);
        const glm::mat4 mvp = view.projection * view.view *
                              placed(o.worldPosition(), o.worldRotation(), c->worldUnitsPerUnit);
        drawNode(engine, n, rootRect(n), mvp);
      }
      // Stops here even when the scale ruled out drawing: drawNode() has covered the subtree, and
      // walking on would draw a nested world-space canvas a second time.
      return;
    }
    for (const detail::Node* k : n->children) self(self, k);
  };
  // A scene without world-space canvases (the map of many markers) is not walked at all.
  const auto& canvases = canvases_.of(engine.world());
  if (std::any_of(canvases.begin(), canvases.end(), [](const Canvas* c) { return c->worldSpace; }))
    for (const detail::Node* r : engine.world().roots()) visit(visit, r);
  drawReticle(engine, view);
  if (depth) glEnable(GL_DEPTH_TEST);
  if (!blend) glDisable(GL_BLEND);
}

}  // namespace tg::render
