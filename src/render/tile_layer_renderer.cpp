#include "render/tile_layer_renderer.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "render/gl_program.h"
#include "render/text_layout.h"

namespace tg::render {

namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aUnit;
uniform mat4 uMvp;
uniform vec4 uRect;  // x0, z0, x1, z1: west, south, east, north
uniform vec4 uUv;    // u0, v0, u1, v1 of the picture, v from the north edge
uniform float uHeight;
out vec2 vUv;
void main() {
  vec2 p = mix(uRect.xy, uRect.zw, aUnit);
  vUv = vec2(mix(uUv.x, uUv.z, aUnit.x), mix(uUv.w, uUv.y, aUnit.y));
  gl_Position = uMvp * vec4(p.x, uHeight, p.y, 1.0);
}
)";

const char* kFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTex;
out vec4 outColour;
void main() {
  vec4 c = texture(uTex, vUv);
  if (c.a < 0.01) discard;
  outColour = c;
}
)";

// Above the ground quad, below the streets' old height and the markers' rings.
constexpr float kBaseHeight = 0.15f;
constexpr float kLabelHeight = 0.3f;

}  // namespace

bool decodeTile(const std::string& bytes, std::string& rgba, int& width, int& height) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return false;
  SDL_Surface* s = IMG_Load_RW(rw, 1);
  if (!s) return false;
  SDL_Surface* c = s->format->format == SDL_PIXELFORMAT_RGBA32
                       ? s
                       : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  if (!c) {
    SDL_FreeSurface(s);
    return false;
  }
  width = c->w;
  height = c->h;
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    std::copy_n(static_cast<const char*>(c->pixels) + static_cast<std::ptrdiff_t>(y) * c->pitch,
                width * 4, rgba.data() + static_cast<std::ptrdiff_t>(y) * width * 4);
  if (c != s) SDL_FreeSurface(c);
  SDL_FreeSurface(s);
  return width > 0 && height > 0;
}

TileLayerRenderer::TileLayerRenderer(ProgramCache& programs) {
  program_ = programs.build(kVertex, kFragment, "map tiles");
  uMvp_ = glGetUniformLocation(program_, "uMvp");
  uRect_ = glGetUniformLocation(program_, "uRect");
  uUv_ = glGetUniformLocation(program_, "uUv");
  uHeight_ = glGetUniformLocation(program_, "uHeight");
  makeUnitSquare(vao_, vbo_);
  glBindVertexArray(0);
}

TileLayerRenderer::~TileLayerRenderer() {
  for (auto& [key, r] : resident_) glDeleteTextures(1, &r.texture);
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(program_);
}

GLuint TileLayerRenderer::texture(detail::TileLayer& layer, const detail::TileDraw& d) {
  const Key key{d.source, d.picture};
  if (auto it = resident_.find(key); it != resident_.end()) {
    it->second.used = frame_;
    return it->second.texture;
  }
  if (uploads_ >= 1 || !d.bytes) return 0;
  // Kept between frames so a steady stream of uploads allocates nothing new.
  static thread_local std::string rgba;
  int w = 0, h = 0;
  if (!decodeTile(*d.bytes, rgba, w, h)) {
    layer.markBroken(d.layer, d.picture);
    return 0;
  }
  ++uploads_;
  ++counters().uploads;
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  resident_[key] = {t, frame_};
  return t;
}

void TileLayerRenderer::evict(std::size_t limit) {
  while (resident_.size() > limit) {
    auto oldest = resident_.end();
    for (auto it = resident_.begin(); it != resident_.end(); ++it)
      if (it->second.used != frame_ &&
          (oldest == resident_.end() || it->second.used < oldest->second.used))
        oldest = it;
    if (oldest == resident_.end()) return;  // everything is on screen
    glDeleteTextures(1, &oldest->second.texture);
    resident_.erase(oldest);
  }
}

int TileLayerRenderer::draw(detail::TileLayer& layer, const glm::mat4& viewProjection) {
  ++frame_;
  uploads_ = 0;
  const auto& draws = layer.drawList();
  if (draws.empty()) return 0;
  glUseProgram(program_);
  glBindVertexArray(vao_);
  glActiveTexture(GL_TEXTURE0);
  glUniformMatrix4fv(uMvp_, 1, GL_FALSE, glm::value_ptr(viewProjection));
  int drawn = 0;
  // Flat on the ground: nothing above them may be hidden by them, so they keep no depth.
  glDepthMask(GL_FALSE);
  for (int pass = 0; pass < 2; ++pass) {
    const auto kind = static_cast<detail::TileLayerKind>(pass);
    if (pass == 1) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glUniform1f(uHeight_, pass == 0 ? kBaseHeight : kLabelHeight);
    for (const detail::TileDraw& d : draws) {
      if (d.layer != kind) continue;
      GLuint t = texture(layer, d);
      float u0 = d.u0, v0 = d.v0, u1 = d.u1, v1 = d.v1;
      // Not on the GPU yet: the nearest parent that is, its part over this tile.
      for (TileKey p = d.picture; !t && p.z > 0 && d.shown.z - p.z < 8;) {
        p = p.parent();
        const auto it = resident_.find({d.source, p});
        if (it == resident_.end()) continue;
        it->second.used = frame_;
        t = it->second.texture;
        const float n = static_cast<float>(1 << (d.shown.z - p.z));
        u0 = (static_cast<float>(d.shown.x) - static_cast<float>(p.x) * n) / n;
        v0 = (static_cast<float>(d.shown.y) - static_cast<float>(p.y) * n) / n;
        u1 = u0 + 1 / n;
        v1 = v0 + 1 / n;
      }
      if (!t) continue;
      glBindTexture(GL_TEXTURE_2D, t);
      glUniform4f(uRect_, d.ground.x0, d.ground.z0, d.ground.x1, d.ground.z1);
      glUniform4f(uUv_, u0, v0, u1, v1);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      ++drawn;
    }
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  evict(std::max<std::size_t>(layer.settings().gpuTiles, 8));
  glBindVertexArray(0);
  return drawn;
}

}  // namespace tg::render
