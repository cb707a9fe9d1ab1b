#include "render/skybox_renderer.h"

#include <SDL2/SDL.h>

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <set>

#include "platform/skybox.h"

namespace tg::render {

namespace {

// One triangle covering the screen; the far plane's corners give the view directions.
const char* kVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Longitude and latitude per fragment, so the ±180° line is exact; a single mip level with an
// explicit level of detail, so the jump of the longitude there leaves no filtering artefact.
// Heading 0 (+z) is the middle of the picture, heading 90° (+x) three quarters across.
const char* kFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverse;
uniform float uRotation;
uniform sampler2D uTex;
out vec4 outColour;
const float PI = 3.14159265358979;
void main() {
  vec4 far = uInverse * vec4(vNdc, 1.0, 1.0);
  vec3 d = normalize(far.xyz / far.w);
  float lon = atan(d.x, d.z) - radians(uRotation);
  float lat = asin(clamp(d.y, -1.0, 1.0));
  vec2 uv = vec2(lon / (2.0 * PI) + 0.5, 0.5 - lat / PI);
  outColour = vec4(textureLod(uTex, uv, 0.0).rgb, 1.0);
}
)";

GLuint compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    SDL_Log("skybox shader: %s", log);
  }
  return s;
}

}  // namespace

SkyboxRenderer::SkyboxRenderer(std::filesystem::path assetsDir) : loader_(std::move(assetsDir)) {
  program_ = glCreateProgram();
  const GLuint vs = compile(GL_VERTEX_SHADER, kVertex);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragment);
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  uInverse_ = glGetUniformLocation(program_, "uInverse");
  uRotation_ = glGetUniformLocation(program_, "uRotation");
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "uTex"), 0);
  glUseProgram(0);
  // The core profile draws nothing without a vertex array, even one with no attributes.
  glGenVertexArrays(1, &vao_);
}

SkyboxRenderer::~SkyboxRenderer() {
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(program_);
}

void SkyboxRenderer::beginFrame(detail::Engine& engine) {
  const Skybox* sky = engine.context().services.find<Skybox>();
  const Texture wanted = sky ? sky->material().texture("_Tex") : Texture{};
  loader_.pump();
  if (wanted.empty()) {
    shown_.clear();
    texture_ = nullptr;
    loading_ = false;
  } else if (const GpuTexture* t = loader_.texture(wanted.name)) {
    shown_ = wanted.name;
    shownRotation_ = sky->material().getFloat("_Rotation");
    texture_ = t;
    loading_ = false;
  } else {
    // Until the new one is ready (or for good, when it is broken) the old one stays.
    loading_ = loader_.state(wanted.name) == PanoramaLoader::State::Loading;
  }
  std::set<std::string, std::less<>> keep{shown_, wanted.name};
  loader_.keepOnly(keep);
  if (!shown_.empty()) texture_ = loader_.texture(shown_);
}

void SkyboxRenderer::draw(const View3D& view) {
  if (!texture_) return;
  // Only the camera's turn matters: the sky is infinitely far.
  const glm::mat4 turn(glm::mat3(view.view));
  const glm::mat4 inverse = glm::inverse(view.projection * turn);
  const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
  const GLboolean blend = glIsEnabled(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glUseProgram(program_);
  glUniformMatrix4fv(uInverse_, 1, GL_FALSE, glm::value_ptr(inverse));
  glUniform1f(uRotation_, shownRotation_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_->id);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls_;
  glDepthMask(GL_TRUE);
  if (depth) glEnable(GL_DEPTH_TEST);
  if (blend) glEnable(GL_BLEND);
}

}  // namespace tg::render
