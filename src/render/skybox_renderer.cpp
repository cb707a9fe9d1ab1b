#include "render/skybox_renderer.h"
#include "render/gl_program.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <iterator>
#include <set>
#include <string>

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
// Heading 0 (+z) is the middle of the picture, heading 90° (+x) three quarters across. A band's
// sampler is chosen by a branch per band: samplers may only be indexed by constants.
std::string fragmentSource() {
  constexpr int n = PanoramaTexture::kMaxBands;
  std::string s = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverse;
uniform float uRotation;
uniform int uBands;
uniform float uHeight;     // image rows
uniform float uBandRows;   // rows each band covers
)";
  s += "uniform sampler2D uBand[" + std::to_string(n) + "];\n";
  s += "uniform float uFirstRow[" + std::to_string(n) + "];    // image row of each band's first\n";
  s += "uniform float uBandHeight[" + std::to_string(n) + "];  // rows each band texture holds\n";
  s += R"(out vec4 outColour;
const float PI = 3.14159265358979;
void main() {
  vec4 far = uInverse * vec4(vNdc, 1.0, 1.0);
  vec3 d = normalize(far.xyz / far.w);
  float lon = atan(d.x, d.z) - radians(uRotation);
  float lat = asin(clamp(d.y, -1.0, 1.0));
  float u = lon / (2.0 * PI) + 0.5;
  float row = (0.5 - lat / PI) * uHeight;
  int b = clamp(int(row / uBandRows), 0, uBands - 1);
  vec3 c = vec3(0.0);
)";
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    s += std::string(i ? "  else " : "  ") + (i + 1 < n ? "if (b == " + k + ") " : "") +
         "c = textureLod(uBand[" + k + "], vec2(u, (row - uFirstRow[" + k + "]) / uBandHeight[" +
         k + "]), 0.0).rgb;\n";
  }
  s += "  outColour = vec4(c, 1.0);\n}\n";
  return s;
}

}  // namespace

SkyboxRenderer::SkyboxRenderer(std::filesystem::path assetsDir, ProgramCache& programs)
    : loader_(std::move(assetsDir)) {
  program_ = programs.build(kVertex, fragmentSource().c_str(), "skybox");
  uInverse_ = glGetUniformLocation(program_, "uInverse");
  uRotation_ = glGetUniformLocation(program_, "uRotation");
  uBands_ = glGetUniformLocation(program_, "uBands");
  uHeight_ = glGetUniformLocation(program_, "uHeight");
  uBandRows_ = glGetUniformLocation(program_, "uBandRows");
  uFirstRow_ = glGetUniformLocation(program_, "uFirstRow");
  uBandHeight_ = glGetUniformLocation(program_, "uBandHeight");
  glUseProgram(program_);
  GLint units[PanoramaTexture::kMaxBands];
  for (int i = 0; i < PanoramaTexture::kMaxBands; ++i) units[i] = i;
  glUniform1iv(glGetUniformLocation(program_, "uBand"), PanoramaTexture::kMaxBands, units);
  glUseProgram(0);
  // The core profile draws nothing without a vertex array, even one with no attributes.
  vao_ = newVertexArray();
}

void SkyboxRenderer::beginFrame(detail::Engine& engine) {
  const Skybox* sky = engine.context().services.find<Skybox>();
  const Texture wanted = sky ? sky->material().texture("_Tex") : Texture{};
  loader_.pump();
  unfetched_ = false;
  if (wanted.empty()) {
    shown_.clear();
    texture_ = nullptr;
    loading_ = false;
  } else if (const PanoramaTexture* t = loader_.texture(wanted.name)) {
    shown_ = wanted.name;
    shownRotation_ = sky->material().getFloat("_Rotation");
    texture_ = t;
    loading_ = false;
  } else {
    // Until the new one is ready (or for good, when it is broken) the old one stays.
    loading_ = loader_.state(wanted.name) == PanoramaLoader::State::Loading;
    unfetched_ = loader_.state(wanted.name) == PanoramaLoader::State::Unfetched;
  }
  loader_.keepOnly(shown_, wanted.name);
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
  const PanoramaTexture& p = *texture_;
  float first[PanoramaTexture::kMaxBands] = {}, rows[PanoramaTexture::kMaxBands];
  std::fill(std::begin(rows), std::end(rows), 1.0f);
  // Every unit the shader samples holds one of this panorama's bands (those past its last band
  // are never read): a software driver compiles the shader anew for each mix of bound and
  // unbound units, a frame's worth of work for each panorama of another band count.
  for (int i = 0; i < PanoramaTexture::kMaxBands; ++i) {
    const int b = std::min(i, p.bands - 1);
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, p.band[b].shown.id);
    first[i] = static_cast<float>(p.firstRow[b]);
    rows[i] = static_cast<float>(p.band[b].shown.height);
  }
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(uBands_, p.bands);
  glUniform1f(uHeight_, static_cast<float>(p.height));
  glUniform1f(uBandRows_, static_cast<float>(p.bandRows));
  glUniform1fv(uFirstRow_, PanoramaTexture::kMaxBands, first);
  glUniform1fv(uBandHeight_, PanoramaTexture::kMaxBands, rows);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls_;
  glDepthMask(GL_TRUE);
  if (depth) glEnable(GL_DEPTH_TEST);
  if (blend) glEnable(GL_BLEND);
}

}  // namespace tg::render
