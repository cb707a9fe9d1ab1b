#pragma once
// The skybox behind every 3D view: the Skybox service's "_Tex" panorama, sampled per pixel
// from the view direction and turned by "_Rotation" degrees about the vertical axis. A
// panorama still loading, or one that cannot be decoded, leaves the previous one showing.

#include <epoxy/gl.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "render/gl_objects.h"
#include "render/panorama_loader.h"
#include "render/renderer.h"

namespace tg::render {

class SkyboxRenderer final : public Renderer3D {
 public:
  // Needs a current OpenGL 3.3 context.
  SkyboxRenderer(std::filesystem::path assetsDir, ProgramCache& programs);
  SkyboxRenderer(const SkyboxRenderer&) = delete;
  SkyboxRenderer& operator=(const SkyboxRenderer&) = delete;

  void setLog(Log* log) { loader_.setLog(log); }
  // Once per drawn frame, before the views: reads the material and moves the loading on.
  void beginFrame(detail::Engine& engine);
  void draw(const View3D& view) override;

  PanoramaLoader& loader() { return loader_; }
  // What is on screen: the texture's name ("" for none) and its turn in degrees.
  const std::string& shown() const { return shown_; }
  float shownRotation() const { return shownRotation_; }
  // Whether a panorama is drawn behind the views this frame.
  bool showing() const { return texture_ != nullptr; }
  // True while a wanted panorama is still decoding or uploading.
  bool loading() const { return loading_; }
  // The panorama wanted could not be fetched (offline): the visitor is told so.
  bool unfetched() const { return unfetched_; }
  std::uint64_t drawCalls() const { return drawCalls_; }

 private:
  PanoramaLoader loader_;
  GlProgram program_;
  GlVertexArray vao_;
  GLint uInverse_ = -1;
  GLint uRotation_ = -1;
  std::string shown_;
  float shownRotation_ = 0;
  GLint uBands_ = -1, uHeight_ = -1, uBandRows_ = -1, uFirstRow_ = -1, uBandHeight_ = -1;
  const PanoramaTexture* texture_ = nullptr;
  bool loading_ = false;
  bool unfetched_ = false;
  std::uint64_t drawCalls_ = 0;
};

}  // namespace tg::render
