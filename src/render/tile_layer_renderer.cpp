/*
 * Draws map tiles as textured squares and brings their pictures from encoded bytes to the GPU. For
 * a listed tile, draw asks texture(); a picture not resident goes through decoded() into queue_,
 * work() decodes it on the worker thread, and a later frame collects the pixels and uploads them.
 * queue_, decoding_ and stopping_ are shared with the worker and guarded by mutex_, while
 * resident_ and the GL calls stay on the drawing thread. Entries carry the number of the frame
 * that last used or asked for them, which evict and forgetUnasked go by.
 */
#include "render/tile_layer_renderer.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "platform/tile_image.h"
#include "render/gl_program.h"
#include "render/text_layout.h"

namespace tg::render {

namespace {

// aUnit.y = 0 lands on z0, the south edge, and so takes v1, because v counts from the picture's
// north edge.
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

// Tiles decode on a thread of their own; the browser build has none and decodes at upload.
#ifdef __EMSCRIPTEN__
constexpr bool kDecodeThread = false;
#else
constexpr bool kDecodeThread = true;
#endif
// Pictures waiting for or done with decoding at once.
constexpr std::size_t kDecodingAtOnce = 6;

// Above the ground quad, below the streets' old height and the markers' rings.
constexpr float kBaseHeight = 0.15f;

}  // namespace

bool decodeTile(const std::string& bytes, std::string& rgba, int& width, int& height) {
  if (!tileProblem(bytes).empty()) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return false;
  // The 1 makes IMG_Load_RW close rw, on failure too, so the early return has nothing to release.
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
  if (width > kMaxTileSide || height > kMaxTileSide) {
    if (c != s) SDL_FreeSurface(c);
    SDL_FreeSurface(s);
    return false;
  }
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  // Surface rows may be padded up to pitch, while the upload reads rows packed tightly, so each
  // row is copied on its own.
  for (int y = 0; y < height; ++y)
    std::copy_n(static_cast<const char*>(c->pixels) + static_cast<std::ptrdiff_t>(y) * c->pitch,
                width * 4, rgba.data() + static_cast<std::ptrdiff_t>(y) * width * 4);
  // c is s itself when no conversion was needed; freeing both then would free one surface twice.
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
  if (kDecodeThread) worker_ = std::thread([this] { work(); });
}

TileLayerRenderer::~TileLayerRenderer() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the worker cannot miss it between testing its condition and going to
    // sleep. A decode already running finishes before join returns.
    stopping_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

GLuint TileLayerRenderer::texture(detail::TileLayer& layer, const detail::TileDraw& d) {
  const Key key{d.source, d.picture};
  if (auto it = resident_.find(key); it != resident_.end()) {
    it->second.used = frame_;
    return it->second.texture;
  }
  if (uploads_ >= 1 || !d.bytes) return 0;
  Decoded& picture = uploading_;
  if (!decoded(key, *d.bytes, picture)) return 0;
  if (!picture.ok) {
    layer.markBroken(d.picture);
    return 0;
  }
  ++uploads_;
  ++counters().uploads;
  // Empties the errors left by earlier calls, so that the check after glTexImage2D does not blame
  // this picture for them.
  while (glGetError() != GL_NO_ERROR) {
  }
  GlTexture t = newTexture();
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, picture.rgba.data());
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    // Out of GPU memory, say: the parent stands in rather than a black square.
    layer.refuse(d.picture, "could not be sent to the GPU (error " + std::to_string(error) + ")");
    return 0;
  }
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const GLuint id = t;
  resident_[key] = {std::move(t), frame_};
  return id;
}

// True hands over a finished result, which may be a failed decode with out.ok false; false means
// the caller should ask again in a later frame. An entry stays in decoding_ from queueing until it
// is collected here or forgotten, so waiting, running and finished pictures all count towards
// kDecodingAtOnce.
bool TileLayerRenderer::decoded(const Key& key, const std::string& bytes, Decoded& out) {
  if (!kDecodeThread) {
    out.ok = decodeTile(bytes, out.rgba, out.width, out.height);
    return true;
  }
  {
    std::lock_guard lock(mutex_);
    if (auto it = decoding_.find(key); it != decoding_.end()) {
      it->second.asked = frame_;
      if (!it->second.done) return false;
      out = std::move(it->second);
      decoding_.erase(it);
      return true;
    }
    // A few at a time: the view asks again next frame for what did not fit.
    if (decoding_.size() >= kDecodingAtOnce) return false;
    decoding_.emplace(key, Decoded{}).first->second.asked = frame_;
    // The bytes are copied into the queue, so the worker does not depend on the layer keeping
    // them.
    queue_.emplace_back(key, bytes);
  }
  changed_.notify_one();
  return false;
}

// Holds the lock except while waiting and while decoding, so a slow picture does not block the
// drawing thread. The key and bytes are moved out of the queue before unlocking.
void TileLayerRenderer::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    auto [key, bytes] = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    Decoded d;
    d.ok = decodeTile(bytes, d.rgba, d.width, d.height);
    d.done = true;
    lock.lock();
    // Let go while it was decoded: nobody wants it any more.
    if (auto it = decoding_.find(key); it != decoding_.end()) {
      // Frames may have asked again during the decode. Keeping the 0 of the new Decoded could make
      // forgetUnasked drop a picture the current frame wants.
      d.asked = it->second.asked;
      it->second = std::move(d);
    }
  }
}

void TileLayerRenderer::forgetUnasked() {
  std::lock_guard lock(mutex_);
  for (auto it = decoding_.begin(); it != decoding_.end();) {
    const bool queued =
        !it->second.done && std::any_of(queue_.begin(), queue_.end(),
                                        [&](const auto& q) { return q.first == it->first; });
    // An entry neither done nor queued is in the worker's hands and stays until it finishes. A
    // queued one leaves the queue as well as the map, so that it is not decoded for nothing.
    if (it->second.asked == frame_ || (!it->second.done && !queued)) {
      ++it;
      continue;
    }
    if (queued)
      queue_.erase(std::find_if(queue_.begin(), queue_.end(),
                                [&](const auto& q) { return q.first == it->first; }));
    it = decoding_.erase(it);
  }
}

// Textures used this frame are spared even above the limit: with a limit of 8 and 10 in use, all
// 10 stay.
void TileLayerRenderer::evict(std::size_t limit) {
  while (resident_.size() > limit) {
    auto oldest = resident_.end();
    for (auto it = resident_.begin(); it != resident_.end(); ++it)
      if (it->second.used != frame_ &&
          (oldest == resident_.end() || it->second.used < oldest->second.used))
        oldest = it;
    if (oldest == resident_.end()) return;  // everything is on screen
    resident_.erase(oldest);
  }
}

int TileLayerRenderer::draw(detail::TileLayer& layer, const glm::mat4& viewProjection) {
  // Advanced before any lookup, because texture() and the parent search stamp entries with it.
  // evict and forgetUnasked compare against those stamps and so must run after the loop.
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
  glUniform1f(uHeight_, kBaseHeight);
  for (const detail::TileDraw& d : draws) {
    GLuint t = texture(layer, d);
    float u0 = d.u0, v0 = d.v0, u1 = d.u1, v1 = d.v1;
    // Not on the GPU yet: the nearest parent that is, its part over this tile.
    for (TileKey p = d.picture; !t && p.z > 0 && d.shown.z - p.z < 8;) {
      // Parents are only looked up among resident textures, never requested here. Stamping the one
      // found keeps evict from removing it this frame.
      p = p.parent();
      const auto it = resident_.find({d.source, p});
      if (it == resident_.end()) continue;
      it->second.used = frame_;
      t = it->second.texture;
      // n is how many shown tiles fit along one side of the parent. Shown x = 5 at z = 3 over
      // parent x = 1 at z = 1 gives n = 4 and u from (5 - 4) / 4 = 0.25 to 0.5.
      const float n = static_cast<float>(1 << (d.shown.z - p.z));
      u0 = (static_cast<float>(d.shown.x) - static_cast<float>(p.x) * n) / n;
      v0 = (static_cast<float>(d.shown.y) - static_cast<float>(p.y) * n) / n;
      u1 = u0 + 1 / n;
      v1 = v0 + 1 / n;
    }
    // With neither the picture nor a parent resident, the tile is left out and not counted.
    if (!t) continue;
    glBindTexture(GL_TEXTURE_2D, t);
    glUniform4f(uRect_, d.ground.x0, d.ground.z0, d.ground.x1, d.ground.z1);
    glUniform4f(uUv_, u0, v0, u1, v1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++drawn;
  }
  // Depth writes end up on and blending off, whatever they were on entry.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  // A gpuTiles setting below 8 is raised to 8.
  evict(std::max<std::size_t>(layer.settings().gpuTiles, 8));
  if (kDecodeThread) forgetUnasked();
  glBindVertexArray(0);
  return drawn;
}

}  // namespace tg::render
