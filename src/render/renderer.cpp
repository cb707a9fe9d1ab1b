/*
 * Turns the engine's draw list into OpenGL calls, one frame per call of draw. A frame first fixes
 * the drawing's size and scale, then finds the commands hidden under opaque rectangles, and either
 * clears the window to one colour or draws the rest in list order. 3D passes go to the sky and the
 * registered hooks, while 2D commands become textured quads through one small shader. Drawing
 * lands in the window or in an offscreen target that is resolved into it at the end. Pictures are
 * loaded when first drawn and kept until the quality changes, and the flags they raise while
 * loading decide whether a spinner or a notice goes on top.
 */
#include "render/renderer.h"
#include "render/gl_program.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/camera.h"
#include "platform/ui.h"
#include "render/skybox_renderer.h"
#include "render/stereo.h"

namespace tg::render {

namespace {

// The unit square's corner picks between the two ends of uRect and uUv, so one vertex buffer
// serves any rectangle. At aPos (0,0) the vertex takes the xy halves, at (1,1) the zw halves.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
uniform vec4 uRect;
uniform vec4 uUv;
out vec2 vUv;
void main() {
  vUv = mix(uUv.xy, uUv.zw, aPos);
  gl_Position = vec4(mix(uRect.xy, uRect.zw, aPos), 0.0, 1.0);
}
)";

// A rectangle of one opaque colour (the white texture times a colour of full alpha): it replaces
// whatever lies below it.
bool plainOpaque(const detail::DrawCommand& d) {
  // Grey is not tested, since a grey rectangle hides what lies below just as well; solidCover,
  // which needs the exact colour, tests it itself.
  return d.kind == detail::DrawCommand::Kind::Rect && d.sprite.empty() && !d.live &&
         d.colour.a >= 1.0f;
}

// Pictures decoded ahead on threads of their own; the browser build has none and decodes each
// when it is first drawn.
#ifdef __EMSCRIPTEN__
constexpr int kPrefetchWorkers = 0;
#else
constexpr int kPrefetchWorkers = 2;
#endif

// Grey is taken after the tint. The three weights add up to 1, so white stays white, and alpha is
// left as it was.
const char* kFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColour;
uniform int uGrey;
out vec4 outColour;
void main() {
  vec4 c = texture(uTex, vUv) * uColour;
  if (uGrey == 1) c.rgb = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
  outColour = c;
}
)";

}  // namespace

// Needs a current OpenGL context, as the body builds programs and textures. The members after
// assetsDir_ read the member, because the parameter has been moved from. The callback given to
// texts_ acts on whichever texture is bound when it runs.
Renderer::Renderer(std::filesystem::path assetsDir, std::filesystem::path fontFile,
                   std::filesystem::path programCacheDir)
    : assetsDir_(std::move(assetsDir)),
      fonts_(std::move(fontFile)),
      programs_(std::move(programCacheDir)),
      prefetch_(assetsDir_, kPrefetchWorkers),
      texts_(fonts_, [this] {
        applyFilter(true);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      }) {
  program_ = programs_.build(kVertex, kFragment, "ui");
  uRect_ = glGetUniformLocation(program_, "uRect");
  uUv_ = glGetUniformLocation(program_, "uUv");
  uColour_ = glGetUniformLocation(program_, "uColour");
  uGrey_ = glGetUniformLocation(program_, "uGrey");

  // One unit square for every quad: a steady frame sends uniforms, never vertex data.
  makeUnitSquare(vao_, vbo_);

  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
  {
    // The window's own colour buffer: with no alpha, a target resolved into it has none either.
#ifdef __EMSCRIPTEN__
    constexpr GLenum kBack = GL_BACK;
#else
    constexpr GLenum kBack = GL_BACK_LEFT;
#endif
    // Preset, because a query that fails leaves the variable untouched; the format then comes out
    // as GL_RGBA8.
    GLint alpha = 8;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, kBack,
                                          GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
    windowFormat_ = alpha > 0 ? GL_RGBA8 : GL_RGB8;
    // Empties the error queue, so that the single glGetError in resolveTarget does not take an
    // error of this query for one of its blit.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  texts_.setMaxSize(maxTextureSize_);
  skybox_ = std::make_unique<SkyboxRenderer>(assetsDir_, programs_);
  skybox_->loader().setMaxSize(quality_.maxTextureSize);

  // Plain rectangles sample this white pixel, so their colour comes from the tint alone. The same
  // surface, refilled with zeros, becomes pending_, which leaves the target unchanged under
  // begin2D's blending.
  SDL_Surface* w = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(w, nullptr, SDL_MapRGBA(w->format, 255, 255, 255, 255));
  white_ = upload(w, false);
  SDL_FillRect(w, nullptr, SDL_MapRGBA(w->format, 0, 0, 0, 0));
  pending_ = upload(w, false);
  SDL_FreeSurface(w);
  // Magenta and black squares: impossible to mistake for artwork.
  SDL_Surface* p = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      SDL_Rect px{x, y, 1, 1};
      // Squares of two pixels: at (2,0) the sum is 1, so dark; at (2,2) it is 2, so magenta.
      const bool on = ((x / 2) + (y / 2)) % 2 == 0;
      SDL_FillRect(
          p, &px,
          on ? SDL_MapRGBA(p->format, 255, 0, 255, 255) : SDL_MapRGBA(p->format, 20, 20, 20, 255));
    }
  placeholder_ = upload(p, false);
  SDL_FreeSurface(p);
}

// Defaulted in this file, where SkyboxRenderer is a complete type, as destroying a unique_ptr to
// it requires.
Renderer::~Renderer() = default;

// The hooks are plain pointers that draw3D and drawsEdges call, so a renderer has to be taken out
// before it is destroyed. One that is not in the list changes nothing.
void Renderer::removeRenderer3D(Renderer3D& r) {
  hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), &r), hooks_.end());
}

// Sends a surface to the graphics card, shrunk to a cap: the quality level's with limit set,
// otherwise the card's own. With a quality limit of 4096 on a card that takes 16384, the cap is
// 4096 or 16384. The surface stays the caller's. The result is empty when the conversion fails.
SizedTexture Renderer::upload(SDL_Surface* surface, bool smooth, bool limit) {
  const int cap =
      std::max(1, std::min(limit ? quality_.maxTextureSize : maxTextureSize_, maxTextureSize_));
  SDL_Surface* rgba = rgbaWithin(surface, cap);
  if (!rgba) return {};
  SizedTexture t = uploadRgba(*rgba);
  // Filter and wrapping go to the bound texture, which here is the one uploadRgba has just made.
  if (smooth) {
    applyFilter(true);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // rgbaWithin may hand back the surface it was given, which belongs to the caller; a converted
  // copy is freed here.
  if (rgba != surface) SDL_FreeSurface(rgba);
  return t;
}

// Looks in the cache, then asks for a file that is not on disk, then takes the picture decoded
// ahead or reads the file now. The reference points into the cache or at a member, so it must not
// be kept past dropTextures.
const GpuTexture& Renderer::sprite(std::string_view name) {
  auto it = sprites_.find(name);
  if (it != sprites_.end()) return it->second.shown;
  std::filesystem::path file = pictureFile(assetsDir_, name);
  std::error_code ec;
  if (onDemand_ && !std::filesystem::exists(file, ec)) {
    std::string why;
    auto state = onDemand_->want(file, why);
    // Neither kind is at hand: a PNG is asked for first, and a JPEG (a pack's own photo) once
    // there is no PNG of that name.
    if (state == OnDemandFiles::State::Failed && file.extension() == ".png") {
      // The path is replaced only when the JPEG may still come. If both fail, the log line and its
      // once-only check keep the PNG's path.
      std::filesystem::path jpeg = file;
      jpeg.replace_extension(".jpg");
      state = onDemand_->want(jpeg, why);
      if (state != OnDemandFiles::State::Failed) file = std::move(jpeg);
    }
    if (state == OnDemandFiles::State::Coming) {
      // Drawn as nothing and not kept: the next frame asks again and loads it once it is here.
      picturesComing_ = true;
      return pending_.shown;
    }
    if (state == OnDemandFiles::State::Failed) {
      // Not kept either: it is fetched again once the back-off is over (back online).
      if (reported_.insert(file.string()).second && log_)
        log_->write("Missing picture: " + file.string() + " (" + why + ")");
      unfetched_ = true;
      return placeholder_.shown;
    }
  }
  SizedTexture t;
  // Decoded ahead when it was hidden under a cover.
  SDL_Surface* s = prefetch_.take(name);
  // Reached when the picture was not asked for ahead or its decoding failed. Either way the
  // surface is now this method's to free.
  if (!s) s = IMG_Load(file.c_str());
  if (s) {
    t = upload(s, true, true);
    SDL_FreeSurface(s);
  }
  // The entry is stored even on failure, so an unreadable file is not read again every frame;
  // dropTextures gives it another try.
  if (!t.gl) {
    // The placeholder stands in; it stays the renderer's own.
    t.shown = placeholder_.shown;
    if (reported_.insert(file.string()).second && log_)
      log_->write("Missing picture: " + file.string());
  }
  return sprites_.emplace(std::string(name), std::move(t)).first->second.shown;
}

// Takes pixels with y upwards and maps them to clip space: at a width of 800, x of 0, 400 and 800
// become -1, 0 and 1. The caller must have program_ and vao_ bound. Empty or fully transparent
// quads send nothing.
void Renderer::quad(const Quad& q, const GpuTexture& t, Color c, bool grey) {
  if (c.a <= 0 || q.x1 <= q.x0 || q.y1 <= q.y0) return;
  const float sx = 2.0f / static_cast<float>(width_);
  const float sy = 2.0f / static_cast<float>(height_);
  glUniform4f(uRect_, q.x0 * sx - 1, q.y0 * sy - 1, q.x1 * sx - 1, q.y1 * sy - 1);
  glUniform4f(uUv_, q.u0, q.v0, q.u1, q.v1);
  glUniform4f(uColour_, c.r, c.g, c.b, c.a);
  glUniform1i(uGrey_, grey ? 1 : 0);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Works on the bound texture, whose pixels must already be there when mipmaps are built. Trilinear
// without mipmaps stays at plain linear, because a mipmap filter on a texture without its smaller
// levels makes it incomplete.
void Renderer::applyFilter(bool mipmaps) {
  GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR;
  if (quality_.filter == TextureFilter::Nearest) minFilter = magFilter = GL_NEAREST;
  if (quality_.filter == TextureFilter::Trilinear && mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
    minFilter = GL_LINEAR_MIPMAP_LINEAR;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}

void Renderer::setQuality(const QualitySettings& settings) {
  // Compared before quality_ is overwritten. Size limit and filter are fixed in a texture when it
  // is made, so a change there drops the textures; samples and scale are read anew by each draw.
  const bool textures =
      settings.maxTextureSize != quality_.maxTextureSize || settings.filter != quality_.filter;
  quality_ = settings;
  skybox_->loader().setMaxSize(settings.maxTextureSize);
  if (textures) dropTextures();
}

// Whatever is still needed is made again when next drawn. The white, pending and placeholder
// textures stay, as they were made without the quality's filter and limit. reported_ stays too, so
// a picture that is still missing is not logged twice.
void Renderer::dropTextures() {
  sprites_.clear();
  texts_.clear();
  dynamic_.clear();
  ++textureGeneration_;
}

// Returns the offscreen framebuffer, reusing the last one while size, samples and layer are
// unchanged. A return of 0 means the caller draws into the window. The reused one is not bound
// here, so draw binds it itself.
GLuint Renderer::beginTarget(int w, int h, int samples, bool layer) {
  const bool same = target_.width == w && target_.height == h && target_.samples == samples &&
                    target_.layer == layer;
  if (target_.fbo && same) return target_.fbo;
  releaseTarget();
  target_.width = w;
  target_.height = h;
  target_.samples = samples;
  target_.layer = layer;
  // Resolved straight into the window, the samples must be in the window's own format.
  const GLenum format = layer || !directResolve_ ? GL_RGBA8 : windowFormat_;
  target_.fbo = newFramebuffer();
  glBindFramebuffer(GL_FRAMEBUFFER, target_.fbo);
  target_.colour = newRenderbuffer();
  glBindRenderbuffer(GL_RENDERBUFFER, target_.colour);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target_.colour);
  target_.depth = newRenderbuffer();
  glBindRenderbuffer(GL_RENDERBUFFER, target_.depth);
  // The sample count has to equal the colour buffer's, or the framebuffer is incomplete.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            target_.depth);
  // With 4 samples in a drawing of the window's size and no layer, no second framebuffer is made
  // and resolveTarget goes straight to the window. A layer gets one, because it is blended over
  // the sky and a blit cannot blend.
  if (samples > 0 && (layer || !directResolve_ || w != windowW_ || h != windowH_)) {
    // Samples are resolved at the drawing's own size before it is scaled or composited.
    target_.resolveFbo = newFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, target_.resolveFbo);
    // A texture rather than a renderbuffer, so that resolveTarget can draw the layer from it as a
    // quad.
    target_.resolveColour = newTexture();
    glBindTexture(GL_TEXTURE_2D, target_.resolveColour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           target_.resolveColour, 0);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // The completeness check looks at the bound framebuffer, which may be the resolve's at this
  // point.
  glBindFramebuffer(GL_FRAMEBUFFER, target_.fbo);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // Drawing straight into the window beats drawing nothing.
    if (log_ && reported_.insert("offscreen target").second)
      log_->write("Offscreen drawing unavailable; drawing at full size without multisampling");
    // With the handle gone, the next frame builds the target again instead of reusing a broken
    // one; the log line still appears once.
    releaseTarget();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return 0;
  }
  return target_.fbo;
}

// Brings the offscreen target to the window in one of three ways: samples resolved directly, a
// layer blended over the sky, or a blit that may scale. Must come after all drawing of the frame.
void Renderer::resolveTarget(int windowWidth, int windowHeight) {
  GLuint read = target_.fbo;
  // The scissor test would clip the blits too.
  glDisable(GL_SCISSOR_TEST);
  if (target_.samples > 0 && !target_.resolveFbo) {
    // The window is the resolve's target: one blit.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, target_.width, target_.height, 0, 0, windowWidth, windowHeight,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!resolveChecked_) {
      // Asked once: a driver that wants identical formats where ours differ says so here, and
      // the frames after this one resolve through a texture of their own.
      resolveChecked_ = true;
      if (glGetError() == GL_INVALID_OPERATION) {
        // The target must go as well: beginTarget would otherwise find it unchanged and reuse it
        // without a resolve texture.
        directResolve_ = false;
        releaseTarget();
      }
    }
    return;
  }
  if (target_.samples > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_.resolveFbo);
    // A multisampled blit may not scale, so both rectangles have the drawing's size and any
    // scaling is left to the last blit.
    glBlitFramebuffer(0, 0, target_.width, target_.height, 0, 0, target_.width, target_.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    read = target_.resolveFbo;
  }
  if (target_.layer) {
    // The layer holds colours already multiplied by their coverage: laid over the sky.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // White at half alpha is stored in the empty layer as colour 0.5 with alpha 0.5. Over a sky of
    // 0.2 this gives 0.5 + 0.2 * 0.5 = 0.6, the same as drawing it on the sky directly.
    // Multiplying by source alpha again would darken it.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE0);
    const GpuTexture layer{target_.resolveColour, target_.width, target_.height};
    quad({0, 0, static_cast<float>(width_), static_cast<float>(height_), 0, 0, 1, 1}, layer,
         Color{1, 1, 1, 1});
    return;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  const bool same = target_.width == windowWidth && target_.height == windowHeight;
  glBlitFramebuffer(0, 0, target_.width, target_.height, 0, 0, windowWidth, windowHeight,
                    GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Assigning an empty target also zeroes the remembered size and handles, which makes beginTarget
// build a new one.
void Renderer::releaseTarget() {
  target_ = {};
}

// The order matters: sizes come before the scale, the scale before the covered marks, and those
// before the solid cover test. The loading flags are reset here, raised by sprite during the
// drawing, and read after it.
void Renderer::draw(detail::Engine& engine, int pixelWidth, int pixelHeight) {
  ++frame_;
  picturesComing_ = false;
  unfetched_ = false;
  ++counters().frames;
  const int windowWidth = std::max(pixelWidth, 1);
  const int windowHeight = std::max(pixelHeight, 1);
  // A window of 1920x1080 at a scale of 0.5 is drawn at 960x540. The clamp and the minimum of 1
  // keep the later divisions by width_ and height_ away from zero.
  const float k = std::clamp(quality_.resolutionScale, 0.1f, 1.0f);
  width_ = std::max(1, static_cast<int>(std::lround(windowWidth * k)));
  height_ = std::max(1, static_cast<int>(std::lround(windowHeight * k)));
  const Screen& screen = engine.context().screen;
  auto scaleTo = [&] {
    viewScale_ = {static_cast<float>(width_) / static_cast<float>(std::max(screen.width(), 1)),
                  static_cast<float>(height_) / static_cast<float>(std::max(screen.height(), 1))};
  };
  scaleTo();
  skybox_->setLog(log_);
  skybox_->beginFrame(engine);
  const detail::DrawList& list = engine.drawList();
  markCovered(list);
  if (const detail::DrawCommand* cover = solidCover(list)) {
    // One colour fills the screen (a scene change's cover): at any size and number of samples
    // that is a clear of the window, without the offscreen target and its resolve.
    framebuffer_ = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    // A clear is cut to the scissor box, and the last frame's 2D drawing may have left one set.
    glDisable(GL_SCISSOR_TEST);
    const Color& c = cover->colour;
    glClearColor(c.r, c.g, c.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Needed on this path too: markCovered has just asked for the hidden pictures, and this ends
    // the frame for those wants.
    prefetch_.endFrame();
    coverFrame_ = true;
    return;
  }
  coverFrame_ = false;
  const int samples = std::min(quality_.samples, maxSamples_);
  const bool scaled = width_ != windowWidth || height_ != windowHeight;
  // Samples only where something has edges to smooth; the sky, one pass that fills the view,
  // goes straight into the window beneath a layer of the rest when both show.
  const int edgeSamples = samples > 0 && drawsEdges(engine, list) ? samples : 0;
  std::size_t passes = 0;
  for (const detail::DrawCommand& d : list.commands())
    passes += d.kind == detail::DrawCommand::Kind::Pass3D ? 1 : 0;
  // The sky may go beneath everything else only with a single 3D pass, as a second pass's sky
  // belongs above the first one's objects. It is drawn directly into the window, so the drawing
  // must have the window's size.
  const bool layer = edgeSamples > 0 && !scaled && passes == 1 && skybox_->showing();
  // Set before beginTarget, which compares the target's size with them.
  windowW_ = windowWidth;
  windowH_ = windowHeight;
  GLuint fbo = 0;
  if (edgeSamples > 0 || scaled)
    fbo = beginTarget(width_, height_, edgeSamples, layer);
  else
    releaseTarget();
  // The offscreen target could not be made, so the frame is drawn at the window's full size. The
  // covered marks were worked out in pixels of the smaller drawing and have to be redone.
  if (!fbo && scaled) {
    width_ = windowWidth;
    height_ = windowHeight;
    scaleTo();
    markCovered(list);
  }
  layered_ = fbo && layer;
  if (layered_) {
    framebuffer_ = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // This pass draws just the sky; the objects of the same camera follow in the main loop, into
    // the layer.
    for (const detail::DrawCommand& d : list.commands())
      if (d.kind == detail::DrawCommand::Kind::Pass3D) draw3D(engine, *d.camera, Part::Sky);
  }
  framebuffer_ = fbo;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);

  glViewport(0, 0, width_, height_);
  glDisable(GL_SCISSOR_TEST);
  // Alpha 0 in a layer lets the sky through wherever nothing is drawn.
  glClearColor(0, 0, 0, layered_ ? 0 : 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Tells whether begin2D's state still holds. A 3D pass changes depth test, blending and program,
  // so the next 2D command sets them again.
  bool in2D = false;
  bool spinning = false;
  for (std::size_t i = 0; i < list.commands().size(); ++i) {
    const detail::DrawCommand& d = list.commands()[i];
    if (d.kind == detail::DrawCommand::Kind::Pass3D) {
      // The clip box of an earlier 2D command would otherwise cut the pass and its depth clear.
      glDisable(GL_SCISSOR_TEST);
      draw3D(engine, *d.camera, layered_ ? Part::Objects : Part::All);
      in2D = false;
      continue;
    }
    // Noted before the covered test, so a spinner in the list counts even when it is hidden, and
    // no second one is added.
    spinning = spinning || d.kind == detail::DrawCommand::Kind::Spinner;
    if (covered_[i]) continue;
    if (!in2D) begin2D();
    in2D = true;
    draw2D(d);
  }
  // Tested after the loop, because sprite sets picturesComing_ while the commands are drawn.
  if ((skybox_->loading() || picturesComing_) && !spinning) {
    if (!in2D) begin2D();
    const detail::ScreenRect whole{
        {0, 0}, {static_cast<float>(screen.width()), static_cast<float>(screen.height())}};
    draw2D(detail::spinner(whole, engine.context().clock.sinceStart()));
    in2D = true;
  }
  // Each frame that still meets an unfetched file moves the end forward, so the notice stays for
  // kNoticeSeconds after the last such frame.
  if (unfetched_ || skybox_->unfetched())
    noticeUntil_ = engine.context().clock.sinceStart() + kNoticeSeconds;
  noticeShown_ = onDemand_ && engine.context().clock.sinceStart() < noticeUntil_;
  if (noticeShown_) {
    if (!in2D) begin2D();
    drawNotice(engine);
  }
  glDisable(GL_SCISSOR_TEST);
  if (frame_ % 120 == 0) evictText();
  prefetch_.endFrame();
  if (fbo) resolveTarget(windowWidth, windowHeight);
}

// Rounds outwards, so pixels the clip touches in part are kept: 10.2 to 20.7 becomes 10 to 21, the
// upper end exclusive.
Renderer::PixelBox Renderer::clipBox(const detail::DrawCommand& d) const {
  const detail::ScreenRect clip = toPixels(d.clip);
  const int x = static_cast<int>(std::floor(clip.min.x));
  const int y = static_cast<int>(std::floor(clip.min.y));
  return {x, y, static_cast<int>(std::ceil(clip.max.x)), static_cast<int>(std::ceil(clip.max.y))};
}

void Renderer::markCovered(const detail::DrawList& list) {
  // A 2D command wholly under a later opaque plain rectangle (a full-screen cover, a page's
  // background panel) would be painted over pixel for pixel: it is not drawn, so neither are
  // the pictures and texts it would have loaded and shaped.
  constexpr std::size_t kCovers = 8;
  const auto& commands = list.commands();
  covered_.assign(commands.size(), false);
  covers_.clear();
  using K = detail::DrawCommand::Kind;
  // Goes from the last command to the first, so covers_ holds just rectangles painted later than
  // the one being tested.
  for (std::size_t i = commands.size(); i-- > 0;) {
    const detail::DrawCommand& d = commands[i];
    if (d.kind == K::Pass3D) continue;
    const PixelBox box = clipBox(d);
    // One cover has to hold the whole box; two that hide it together do not count. With at most
    // eight covers the cost stays linear in the number of commands.
    for (const PixelBox& c : covers_)
      if (c.x0 <= box.x0 && c.y0 <= box.y0 && c.x1 >= box.x1 && c.y1 >= box.y1) {
        covered_[i] = true;
        break;
      }
    // What is hidden now is likely shown soon (the cover lifts): its picture is decoded
    // meanwhile, and fetched first where it is not at hand (the web app's).
    if (covered_[i] && d.kind == K::Rect && !d.sprite.empty() && !d.live &&
        sprites_.find(d.sprite) == sprites_.end()) {
      prefetch_.want(d.sprite);
      if (onDemand_) {
        const std::filesystem::path file = pictureFile(assetsDir_, d.sprite);
        std::error_code ec;
        std::string why;
        if (!std::filesystem::exists(file, ec)) onDemand_->want(file, why);
      }
    }
    // A covered rectangle adds nothing as a cover, since the one above it already hides at least
    // as much.
    if (covered_[i] || covers_.size() == kCovers) continue;
    if (!plainOpaque(d)) continue;
    // Rounded inwards, the opposite of clipBox: 10.2 to 20.7 covers 11 to 20. A pixel the
    // rectangle fills in part thus does not count as hidden.
    const detail::ScreenRect px = toPixels(d.rect);
    // Only the pixels whose centres the quad surely holds, inside its clip.
    const PixelBox c{std::max(box.x0, static_cast<int>(std::ceil(px.min.x))),
                     std::max(box.y0, static_cast<int>(std::ceil(px.min.y))),
                     std::min(box.x1, static_cast<int>(std::floor(px.max.x))),
                     std::min(box.y1, static_cast<int>(std::floor(px.max.y)))};
    if (c.x1 > c.x0 && c.y1 > c.y0) covers_.push_back(c);
  }
}

// Returns the one command that paints the whole drawing in a single colour, or null. It reads
// covered_, so markCovered must have run on the same list. A 3D pass is not a plain rectangle and
// rules the shortcut out.
const detail::DrawCommand* Renderer::solidCover(const detail::DrawList& list) const {
  if (skybox_->loading()) return nullptr;  // its spinner goes on top
  const detail::DrawCommand* cover = nullptr;
  const auto& commands = list.commands();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (covered_[i]) continue;
    const detail::DrawCommand& d = commands[i];
    // Exactly one command shows, a plain opaque rectangle (in its own colour) over every pixel.
    if (cover || !plainOpaque(d) || d.grey) return nullptr;
    cover = &d;
  }
  if (!cover) return nullptr;
  // Both must reach every edge: the clip may cut a large rectangle, and a wide clip does not
  // enlarge a small one.
  const PixelBox box = clipBox(*cover);
  const detail::ScreenRect px = toPixels(cover->rect);
  const bool whole = box.x0 <= 0 && box.y0 <= 0 && box.x1 >= width_ && box.y1 >= height_ &&
                     px.min.x <= 0 && px.min.y <= 0 && px.max.x >= static_cast<float>(width_) &&
                     px.max.y >= static_cast<float>(height_);
  return whole ? cover : nullptr;
}

// Sets the state that draw2D and quad rely on; needed before the first 2D command and again after
// each 3D pass.
void Renderer::begin2D() {
  glViewport(0, 0, width_, height_);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // Alpha is added up as coverage rather than multiplied by itself: 0.5 over 0.5 gives 0.5 + 0.5 *
  // 0.5 = 0.75. Compositing a layer in resolveTarget depends on it.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glBindVertexArray(vao_);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_SCISSOR_TEST);
  // Overwrites the remembered box, because draw2D skips glScissor when a command's box equals it.
  scissor_[0] = -1;
}

void Renderer::draw2D(const detail::DrawCommand& d) {
  const PixelBox b = clipBox(d);
  const int box[4] = {b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
  // Leaving here also spares loading a picture or shaping a text that the clip hides entirely.
  if (box[2] <= 0 || box[3] <= 0) return;
  if (!std::equal(box, box + 4, scissor_)) {
    glScissor(box[0], box[1], box[2], box[3]);
    std::copy(box, box + 4, scissor_);
  }
  const detail::ScreenRect px = toPixels(d.rect);
  using K = detail::DrawCommand::Kind;
  if (d.kind == K::Text) {
    drawText(d, px);
  } else if (d.kind == K::Spinner) {
    drawSpinner(d, px);
  } else {
    const GpuTexture* live = d.live ? dynamicTexture(d.live) : nullptr;
    // A live picture without any frame yet draws nothing, instead of falling through to a white
    // rectangle.
    if (d.live && !live) return;
    const GpuTexture& t = live ? *live : d.sprite.empty() ? white_.shown : sprite(d.sprite);
    quad({px.min.x, px.min.y, px.max.x, px.max.y, d.u0, d.v0, d.u1, d.v1}, t, d.colour, d.grey);
  }
}

// Built from ordinary commands, so clipping and scaling work as for the rest. On a 1000x600 screen
// the bar spans 50 to 950 across and 258 to 342 in height, with text of size 24. Needs onDemand_,
// which draw checks first.
void Renderer::drawNotice(detail::Engine& engine) {
  // A dark bar across the middle of the screen, its text in the visitor's language.
  const auto& screen = engine.context().screen;
  const float w = static_cast<float>(screen.width()), h = static_cast<float>(screen.height());
  const float side = std::min(w, h);
  detail::DrawCommand bar;
  bar.rect = {{w * 0.05f, h * 0.5f - side * 0.07f}, {w * 0.95f, h * 0.5f + side * 0.07f}};
  bar.clip = {{0, 0}, {w, h}};
  bar.colour = {0.1f, 0.1f, 0.1f, 0.85f};
  draw2D(bar);
  // The text lives in a member, so the address that drawText hands to texts_ is the same in every
  // frame.
  notice_.text = onDemand_->unavailableNotice();
  notice_.color = {1, 1, 1, 1};
  detail::DrawCommand text = bar;
  text.kind = detail::DrawCommand::Kind::Text;
  text.text = &notice_;
  text.pixelSize = side * 0.04f;
  text.colour = notice_.color;
  draw2D(text);
}

void Renderer::drawSpinner(const detail::DrawCommand& d, const detail::ScreenRect& px) {
  // Eight dots in a ring; the strongest goes round, the ones behind it fade.
  const Vec2 c = px.centre();
  const float size = px.max.x - px.min.x;
  // A turn of 0.25 gives lead 2. Dot 2 is then drawn at full strength, dot 1 at 1 - 1/8.5 = 0.88,
  // and dot 3, seven behind, at 0.18.
  const int lead = static_cast<int>(d.turn * 8) % 8;
  for (int k = 0; k < 8; ++k) {
    // Dot 0 is at the top, and the angle falls with k, so the ring runs clockwise.
    const float a = 3.14159265f / 2 - static_cast<float>(k) * 3.14159265f / 4;
    const float r = size * 0.32f, dot = size * 0.09f;
    const Vec2 p{c.x + std::cos(a) * r, c.y + std::sin(a) * r};
    const int behind = (lead - k + 8) % 8;
    const Color colour{d.colour.r, d.colour.g, d.colour.b,
                       d.colour.a * (1.0f - static_cast<float>(behind) / 8.5f)};
    quad({p.x - dot, p.y - dot, p.x + dot, p.y + dot}, white_.shown, colour);
  }
}

void Renderer::drawText(const detail::DrawCommand& d, const detail::ScreenRect& px) {
  const Text& text = *d.text;
  if ((text.text.empty() && !d.caret) || text.color.a <= 0) return;
  // The smaller of the two scales, so that text does not outgrow its box when the drawing is
  // stretched more one way than the other.
  const int size = std::max(
      1, static_cast<int>(std::lround(d.pixelSize * std::min(viewScale_.x, viewScale_.y))));
  const int width = std::max(1, static_cast<int>(px.max.x - px.min.x));
  const Align align = alignFrom(text.align);
  const GpuTexture& shown = texts_.get(&text, text.text, {size, text.color, width, align}, frame_);
  if (!shown.id && !d.caret) return;
  // An empty field's caret stands where its first letter would.
  const float w = static_cast<float>(shown.width);
  const float h = shown.id ? static_cast<float>(shown.height) : std::ceil(size * 1.3f);
  // Whole pixels keep the text's texels on the screen's pixels. In a box from 100 to 300, a text
  // 80 wide starts at 160 when centred, 100 at the left and 220 at the right.
  float x = std::floor((px.min.x + px.max.x - w) / 2);
  if (align == Align::Left) x = std::floor(px.min.x);
  if (align == Align::Right) x = std::floor(px.max.x - w);
  const std::string_view a = text.align;
  float y = std::floor((px.min.y + px.max.y - h) / 2);
  // With y upwards, the top edge is the larger y. An alignment that names neither top nor bottom
  // stays in the vertical middle.
  if (a.find("upper") != a.npos || a.find("Upper") != a.npos || a.find("top") != a.npos)
    y = std::floor(px.max.y - h);
  if (a.find("lower") != a.npos || a.find("Lower") != a.npos || a.find("bottom") != a.npos)
    y = std::floor(px.min.y);
  if (shown.id) quad({x, y, x + w, y + h}, shown, Color{1, 1, 1, text.color.a});
  if (d.caret) {
    const float thick = std::max(2.0f, std::round(static_cast<float>(size) / 14));
    // Held inside the box, so the caret stays visible when the text fills or overruns the width.
    const float cx = std::min(x + w + 1, px.max.x - thick);
    quad({cx, y + h * 0.1f, cx + thick, y + h * 0.9f}, white_.shown, text.color);
  }
}

// Gives the texture of a picture that changes while it runs, sending pixels only when its frame
// number has moved on. Null when there has been no usable frame yet.
const GpuTexture* Renderer::dynamicTexture(const TextureRef& ref) {
  DynamicTexture& source = *ref;
  DynamicEntry& e = dynamic_[ref.get()];
  // Another texture at the address of a dead one starts afresh.
  if (e.source.lock() != ref) {
    e.source = ref;
    // Marks that nothing of the new source has been sent; its frame number could otherwise match
    // the dead one's and leave the old picture showing.
    e.frameNumber = ~0ull;
  }
  // A reference into the entry, so the checks and binds below see the id and size assigned further
  // down.
  const GpuTexture& shown = e.texture.shown;
  if (shown.id && e.frameNumber == source.frameNumber()) return &shown;
  const auto pixels = source.pixels();
  const int w = source.width(), h = source.height();
  // Too few bytes for four per pixel would make the upload read past the buffer, so the last
  // picture stays instead. The cast comes first, which makes the whole product size_t.
  if (w <= 0 || h <= 0 || pixels.size() < static_cast<std::size_t>(w) * h * 4)
    return shown.id ? &shown : nullptr;
  // Storage is allocated anew only when the size changes; other frames overwrite it in place.
  if (!shown.id || shown.width != w || shown.height != h) {
    e.texture.gl = newTexture();
    e.texture.shown = {e.texture.gl.id(), w, h};
    glBindTexture(GL_TEXTURE_2D, shown.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // A new picture every frame: no mipmaps to rebuild each time.
    applyFilter(false);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glBindTexture(GL_TEXTURE_2D, shown.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  ++counters().uploads;
  e.frameNumber = source.frameNumber();
  return &shown;
}

// Frees the textures of live pictures whose source is gone, then lets texts_ drop old ones by
// frame number. Erasing returns the next entry, as the erased iterator is no longer valid.
void Renderer::evictText() {
  for (auto it = dynamic_.begin(); it != dynamic_.end();) {
    if (it->second.source.expired()) {
      it = dynamic_.erase(it);
    } else {
      ++it;
    }
  }
  texts_.evict(frame_, 120);
}

// Asks the hooks once, at the first 3D pass, since their answer does not depend on the camera. A
// list without such a pass gets no samples, however many the quality level allows.
bool Renderer::drawsEdges(detail::Engine& engine, const detail::DrawList& list) {
  for (const detail::DrawCommand& d : list.commands())
    if (d.kind == detail::DrawCommand::Kind::Pass3D) {
      for (Renderer3D* h : hooks_)
        if (h->drawsEdges(engine)) return true;
      return false;
    }
  return false;
}

// Draws one camera's view into the framebuffer that is bound. The part chooses the sky, the
// objects or both, which lets draw split one pass between the window and the layer.
void Renderer::draw3D(detail::Engine& engine, const Camera& cam, Part part) {
  const GameObject o = cam.gameObject();
  const Vec3 p = o.worldPosition();
  const Quat q = o.worldRotation();
  const Vec3 f = q.rotate({0, 0, 1});
  const Vec3 u = q.rotate({0, 1, 0});
  View3D v;
  v.camera = &cam;
  v.eye = {p.x, p.y, p.z};
  // The scene is left-handed with +z forward.
  v.view = glm::lookAtLH(v.eye, v.eye + glm::vec3(f.x, f.y, f.z), glm::vec3(u.x, u.y, u.z));
  // The field of view is the vertical one, in degrees; the width follows from the drawing's aspect
  // ratio. Depth maps to -1 to 1, as OpenGL expects.
  v.projection = glm::perspectiveLH_NO(glm::radians(cam.fieldOfView),
                                       static_cast<float>(width_) / static_cast<float>(height_),
                                       0.1f, 5000.0f);
  v.viewportWidth = width_;
  v.viewportHeight = height_;
  v.framebuffer = framebuffer_;
  v.engine = &engine;
  glViewport(0, 0, width_, height_);
  glEnable(GL_DEPTH_TEST);
  // Each pass starts with fresh depth, so a later camera's objects are not hidden by those of an
  // earlier one.
  glClear(GL_DEPTH_BUFFER_BIT);
  // The sky comes first, so the hooks draw over it.
  auto drawView = [&](const View3D& view) {
    if (part != Part::Objects) skybox_->draw(view);
    if (part != Part::Sky)
      for (Renderer3D* h : hooks_) h->draw(view);
  };
  if (headsetEye_.drawsInStereo(engine, cam)) {
    // Each eye draws the sky and the objects into its own viewport; the full one is put back
    // afterwards for what follows.
    for (const View3D& e : eyeViews(v, width_, height_)) {
      glViewport(e.viewportX, e.viewportY, e.viewportWidth, e.viewportHeight);
      drawView(e);
    }
    glViewport(0, 0, width_, height_);
    return;
  }
  drawView(v);
}

}  // namespace tg::render
