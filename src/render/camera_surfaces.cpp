/*
 * Paints camera pictures into the 3D view by drawing one shared unit quad once per qualifying
 * mesh. The constructor builds the shader program and the quad; draw() reuses both and changes
 * only the matrix, colour and texture between planes. drawsEdges() applies the same mesh test but
 * ignores textures, so it can answer true for a scene in which draw() paints nothing.
 */
#include "render/camera_surfaces.h"
#include "render/gl_program.h"

#include <SDL2/SDL.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include "platform/camera.h"
#include "platform/ui_extra.h"

namespace tg::render {

namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
uniform mat4 uMvp;
out vec2 vUv;
void main() {
  // The picture's first row is its top: local +y.
  vUv = vec2(aPos.x + 0.5, 0.5 - aPos.y);
  gl_Position = uMvp * vec4(aPos, 0.0, 1.0);
}
)";

const char* kFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColour;
out vec4 outColour;
void main() { outColour = texture(uTex, vUv) * uColour; }
)";

// Position, turn and the scale of every ancestor, as the scene places the object.
glm::mat4 modelOf(const GameObject& o) {
  // Multiplies the local scales up the parent chain, the object's own included: width 2 under a
  // parent scaled by 3 gives 6. Turns between levels are left out, so the matrix never shears.
  Vec3 scale{1, 1, 1};
  for (GameObject p = o; p; p = p.parent()) {
    const Vec3 s = p.transform().localScale;
    scale = {scale.x * s.x, scale.y * s.y, scale.z * s.z};
  }
  const Vec3 pos = o.worldPosition();
  const Quat q = o.worldRotation();
  glm::mat4 m = glm::translate(glm::mat4(1), glm::vec3(pos.x, pos.y, pos.z));
  // glm's quaternion constructor takes w first. Points are scaled, then turned, then moved.
  m *= glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
  return glm::scale(m, glm::vec3(scale.x, scale.y, scale.z));
}

}  // namespace

CameraSurfaces::CameraSurfaces(Renderer& renderer) : renderer_(renderer) {
  program_ = renderer_.programs().build(kVertex, kFragment, "camera surface");
  uMvp_ = glGetUniformLocation(program_, "uMvp");
  // uTex is never set: a sampler starts at unit 0, the unit draw() binds to.
  uColour_ = glGetUniformLocation(program_, "uColour");
  // A unit quad about the object's origin in its local x-y plane.
  const float quad[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  vao_ = newVertexArray();
  glBindVertexArray(vao_);
  vbo_ = newBuffer();
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // Records the buffer bound at this moment in the vertex array, so both must be bound before it.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindVertexArray(0);
}

bool CameraSurfaces::drawsEdges(detail::Engine& engine) {
  for (const MeshRenderer* mesh : meshes_.of(engine.world()))
    if (mesh->enabled && mesh->mesh == "quad" && mesh->gameObject().activeInHierarchy())
      return true;
  return false;
}

void CameraSurfaces::draw(const View3D& view) {
  drawn_ = 0;
  if (!view.engine) return;
  // State is set at the first plane to draw; a view with none leaves it untouched.
  bool bound = false;
  for (const MeshRenderer* mesh : meshes_.of(view.engine->world())) {
    if (!mesh->enabled || mesh->mesh != "quad") continue;
    const GameObject o = mesh->gameObject();
    if (!o.activeInHierarchy()) continue;
    auto* material = o.get<SurfaceMaterial>();
    const TextureRef picture = material ? material->mainTexture() : nullptr;
    const GpuTexture* t = renderer_.liveTexture(picture);
    if (!t) continue;
    if (!bound) {
      glUseProgram(program_);
      glBindVertexArray(vao_);
      glActiveTexture(GL_TEXTURE0);
      // A plane is seen from both sides; a mirrored scale turns its winding.
      glDisable(GL_CULL_FACE);
      glDisable(GL_BLEND);
      bound = true;
    }
    const glm::mat4 mvp = view.projection * view.view * modelOf(o);
    glUniformMatrix4fv(uMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
    glUniform4f(uColour_, mesh->color.r, mesh->color.g, mesh->color.b, mesh->color.a);
    glBindTexture(GL_TEXTURE_2D, t->id);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++drawn_;
  }
  // Culling and blending stay off for whatever draws next.
  if (bound) glBindVertexArray(0);
}

}  // namespace tg::render
