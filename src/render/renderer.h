#pragma once
// OpenGL 3.3 drawing of what a frame produced, its draw list: 3D views through the enabled
// cameras (drawn by the Renderer3D hooks), then the shown canvases' rectangles, pictures and
// texts, each cut to its clip rectangle. Drawing never changes what the controllers see.

#include <epoxy/gl.h>

#include <cstdint>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "platform/camera.h"
#include "platform/ui.h"
#include "platform/ui_extra.h"
#include "render/gl_objects.h"
#include "render/gl_program.h"
#include "render/headset_eye.h"
#include "render/on_demand_files.h"
#include "render/picture_prefetch.h"
#include "render/quality_levels.h"
#include "render/text_layout.h"
#include "render/text_texture.h"

namespace tg::render {

// What a 3D pass sees of one camera.
struct View3D {
  glm::mat4 view{1};
  glm::mat4 projection{1};
  glm::vec3 eye{0};
  const Camera* camera = nullptr;
  int viewportWidth = 0;
  int viewportHeight = 0;
  // The framebuffer being drawn into (an offscreen one at some quality levels): a pass that
  // draws elsewhere binds this one again when done.
  GLuint framebuffer = 0;
  // The scene drawn, for passes that look for their own components.
  detail::Engine* engine = nullptr;
  // Where the view lies in the framebuffer (the right eye's half in stereo).
  int viewportX = 0;
  int viewportY = 0;
  // -1 outside stereo, else 0 for the left eye and 1 for the right.
  int stereoEye = -1;
};

// Draws part of the 3D scene (skybox, map ground, pins, guide figure) for each camera.
class Renderer3D {
 public:
  virtual ~Renderer3D() = default;
  virtual void draw(const View3D& view) = 0;
  // Whether this frame's scene gives the pass geometry whose edges multisampling smooths; a
  // pass with nothing to draw says no, and a frame of none needs no multisampled target.
  virtual bool drawsEdges(detail::Engine& engine) {
    (void)engine;
    return true;
  }
};

class SkyboxRenderer;

class Renderer {
 public:
  // Needs a current OpenGL 3.3 core context. Linked shader programs are kept in
  // programCacheDir between launches (none: compiled every time).
  Renderer(std::filesystem::path assetsDir, std::filesystem::path fontFile,
           std::filesystem::path programCacheDir = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Where missing pictures are reported (once per file).
  void setLog(Log* log) { log_ = log; }
  void addRenderer3D(Renderer3D& r) { hooks_.push_back(&r); }
  // A hook the renderer keeps and frees with itself, while the context is still current.
  void adoptRenderer3D(std::unique_ptr<Renderer3D> r) {
    hooks_.push_back(r.get());
    owned_.push_back(std::move(r));
  }
  void removeRenderer3D(Renderer3D& r);
  // The panorama behind every view, drawn before the hooks.
  SkyboxRenderer& skybox() { return *skybox_; }

  // Draws the engine's scene into the current framebuffer of pixelWidth x pixelHeight; the
  // layout's screen pixels are scaled to it.
  void draw(detail::Engine& engine, int pixelWidth, int pixelHeight);

  // A picture by sprite name; a missing or broken file gives the placeholder. A picture that
  // is being fetched draws as nothing until it arrives (see picturesComing), with the spinner
  // turning; one that cannot be fetched now draws as the placeholder, is asked for again while
  // it is drawn (after the fetches' back-off) and has the visitor told why for a while.
  const GpuTexture& sprite(std::string_view name);
  // Where pictures left out of the first download are fetched from (the web app's photos).
  void setOnDemand(OnDemandFiles* files) { onDemand_ = files; }
  // Whether the frame drawn last asked for a picture still on its way: the next frames must
  // be drawn even if nothing else changes, so it shows when it arrives.
  bool picturesComing() const { return picturesComing_; }
  // Whether the frame drawn last showed the notice of what cannot be fetched: frames go on
  // being drawn until it is gone.
  bool noticeShown() const { return noticeShown_; }
  bool isPlaceholder(const GpuTexture& t) const { return t.id == placeholder_.shown.id; }
  FontSet& fonts() { return fonts_; }
  // Where the drawing passes get their shader programs.
  ProgramCache& programs() { return programs_; }

  // Applies a quality level's settings; pictures and texts are uploaded again when the
  // texture size limit or filtering changed.
  void setQuality(const QualitySettings& settings);
  const QualitySettings& quality() const { return quality_; }
  // What the last frame was drawn at: the offscreen size (the window's without one) and its
  // samples per pixel, after the graphics card's limits. Samples are taken only in frames that
  // draw geometry with edges (map markers, world-space canvases, camera planes): the sky and
  // the screen's own rectangles have none, so a frame of them is drawn straight into the
  // window at every level.
  int renderWidth() const { return width_; }
  int renderHeight() const { return height_; }
  int samplesInUse() const { return target_.samples; }
  // Whether the last frame drew its sky straight into the window beneath a multisampled layer
  // of what has edges, composited over it.
  bool skyBeneathLayer() const { return layered_; }
  // Frames drawn so far, and whether the last one showed only a plain cover (one colour over
  // the whole window, as a scene change's).
  std::uint64_t framesDrawn() const { return frame_; }
  bool lastFrameWasCover() const { return coverFrame_; }
  // Grows whenever cached textures were dropped; a pass that keeps a texture id looks again.
  std::uint64_t textureGeneration() const { return textureGeneration_; }
  // A run-time picture (a camera image) as a texture, uploaded again when it has a new frame.
  const GpuTexture* liveTexture(const TextureRef& t) { return t ? dynamicTexture(t) : nullptr; }

 private:
  struct Quad {
    float x0, y0, x1, y1;                  // pixels, origin lower-left
    float u0 = 0, v0 = 1, u1 = 1, v1 = 0;  // v0 at the bottom edge
  };

  // A picture (limit set) is shrunk to the quality level's texture size limit.
  SizedTexture upload(SDL_Surface* surface, bool smooth, bool limit = false);
  void quad(const Quad& q, const GpuTexture& t, Color c, bool grey = false);
  // Integer pixels [x0, x1) x [y0, y1) of the framebuffer.
  struct PixelBox {
    int x0, y0, x1, y1;
  };
  PixelBox clipBox(const detail::DrawCommand& d) const;
  // Marks the 2D commands that later opaque rectangles hide entirely (covered_).
  void markCovered(const detail::DrawList& list);
  // The one plain opaque rectangle over the whole frame when nothing else shows, else null.
  const detail::DrawCommand* solidCover(const detail::DrawList& list) const;
  void begin2D();
  void draw2D(const detail::DrawCommand& d);
  void drawText(const detail::DrawCommand& d, const detail::ScreenRect& px);
  void drawSpinner(const detail::DrawCommand& d, const detail::ScreenRect& px);
  // What of a 3D pass to draw: all of it, only the sky, or all but the sky.
  enum class Part { All, Sky, Objects };
  void draw3D(detail::Engine& engine, const Camera& cam, Part part = Part::All);
  // Whether a 3D pass of the list draws geometry with edges this frame.
  bool drawsEdges(detail::Engine& engine, const detail::DrawList& list);
  detail::ScreenRect toPixels(const detail::ScreenRect& r) const {
    return {r.min * viewScale_, r.max * viewScale_};
  }
  void evictText();
  void dropTextures();
  void applyFilter(bool mipmaps);
  // The offscreen target of w x h pixels (multisampled when samples > 0); a layer (over a sky
  // drawn in the window) keeps alpha and is resolved into a texture.
  GLuint beginTarget(int w, int h, int samples, bool layer);
  // Into the window: a multisampled target of the window's size is resolved straight into it
  // (one blit); a scaled one is resolved first, then scaled; a layer is composited.
  void resolveTarget(int windowWidth, int windowHeight);
  void releaseTarget();
  const GpuTexture* dynamicTexture(const TextureRef& t);

  std::filesystem::path assetsDir_;
  FontSet fonts_;
  ProgramCache programs_;
  Log* log_ = nullptr;
  std::vector<Renderer3D*> hooks_;
  std::vector<std::unique_ptr<Renderer3D>> owned_;
  std::unique_ptr<SkyboxRenderer> skybox_;
  GlProgram program_;
  GlVertexArray vao_;
  GlBuffer vbo_;
  GLint uRect_ = -1, uUv_ = -1, uColour_ = -1, uGrey_ = -1;
  SizedTexture white_;
  SizedTexture placeholder_;
  SizedTexture pending_;  // clear: a picture on its way
  // Until when (seconds since start) the notice of what cannot be fetched shows; its text.
  double noticeUntil_ = -1;
  Text notice_;
  void drawNotice(detail::Engine& engine);
  // A picture that could not be loaded shows the placeholder, which it does not own.
  std::map<std::string, SizedTexture, std::less<>> sprites_;
  PicturePrefetch prefetch_;
  TextTextures<const Text*> texts_;
  struct DynamicEntry {
    std::weak_ptr<DynamicTexture> source;
    SizedTexture texture;
    std::uint64_t frameNumber = ~0ull;
  };
  std::unordered_map<const DynamicTexture*, DynamicEntry> dynamic_;
  std::set<std::string, std::less<>> reported_;
  OnDemandFiles* onDemand_ = nullptr;
  bool picturesComing_ = false;
  // The frame drawn last asked for a picture that cannot be fetched now.
  bool unfetched_ = false;
  bool noticeShown_ = false;
  static constexpr double kNoticeSeconds = 4;
  // Per command of the frame's list: hidden under a later opaque rectangle. Reused each frame.
  std::vector<bool> covered_;
  std::vector<PixelBox> covers_;
  HeadsetEye headsetEye_;
  std::uint64_t frame_ = 0;
  int width_ = 1;
  int height_ = 1;
  Vec2 viewScale_{1, 1};
  // The scissor box set last (framebuffer pixels); x = -1 when none is set yet.
  int scissor_[4] = {-1, 0, 0, 0};
  QualitySettings quality_ = qualityLevel(WindowQuality::kStartLevel);
  std::uint64_t textureGeneration_ = 0;
  GLuint framebuffer_ = 0;
  int maxSamples_ = 0;
  int maxTextureSize_ = 4096;
  struct Target {
    GlFramebuffer fbo;  // drawn into (multisampled or not)
    GlRenderbuffer colour, depth;
    // Multisampled and scaled, or a layer: resolved into this texture first.
    GlFramebuffer resolveFbo;
    GlTexture resolveColour;
    int width = 0, height = 0, samples = 0;
    bool layer = false;
  } target_;
  bool layered_ = false;
  bool coverFrame_ = false;
  int windowW_ = 0, windowH_ = 0;
  // The window's colour format, which a multisampled target matches so that it can be
  // resolved straight into the window; cleared when the driver refuses that all the same.
  GLenum windowFormat_ = GL_RGBA8;
  bool directResolve_ = true;
  bool resolveChecked_ = false;
};

}  // namespace tg::render
