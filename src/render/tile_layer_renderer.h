#pragma once
// The map's tiles on the ground of the 3D map: the tile layer's draw list, each tile a textured
// square. Pictures are decoded off the frame (on a worker thread where there are threads) and
// uploaded at most one a frame, so panning never stalls; a tile not uploaded yet shows the part
// of a parent already on the GPU. The GPU keeps a bounded number of tile pictures, the least
// recently drawn out first.

#include <epoxy/gl.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <glm/mat4x4.hpp>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "engine/tile_layer.h"
#include "render/gl_objects.h"
#include "render/gl_program.h"

namespace tg::render {

class TileLayerRenderer {
 public:
  // Needs a current OpenGL 3.3 core context.
  explicit TileLayerRenderer(ProgramCache& programs);
  ~TileLayerRenderer();
  TileLayerRenderer(const TileLayerRenderer&) = delete;
  TileLayerRenderer& operator=(const TileLayerRenderer&) = delete;

  // Draws the layer's tiles just above the ground. Returns how many tiles were drawn.
  int draw(detail::TileLayer& layer, const glm::mat4& viewProjection);

  std::size_t residentTiles() const { return resident_.size(); }
  int uploadsLastFrame() const { return uploads_; }

 private:
  struct Key {
    std::uint64_t source = 0;
    TileKey tile;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return TileKeyHash{}(k.tile) ^ static_cast<std::size_t>(k.source) * 0x9e3779b97f4a7c15ull;
    }
  };
  struct Resident {
    GlTexture texture;
    std::uint64_t used = 0;
  };

  struct Decoded {
    bool done = false;
    // The frame that last asked for it: what no frame asks for any more is let go.
    std::uint64_t asked = 0;
    bool ok = false;
    std::string rgba;
    int width = 0;
    int height = 0;
  };

  // The picture's texture, uploading it when decoded and the frame's budget allows; 0 when not
  // here.
  GLuint texture(detail::TileLayer& layer, const detail::TileDraw& d);
  // Queues the picture's bytes for decoding (at most a few at a time); the finished picture
  // when there is one, handed over.
  bool decoded(const Key& key, const std::string& bytes, Decoded& out);
  void work();
  // Lets go of decodings no tile of this frame asked for.
  void forgetUnasked();
  void evict(std::size_t limit);

  GlProgram program_;
  GlVertexArray vao_;
  GlBuffer vbo_;
  GLint uMvp_ = -1, uRect_ = -1, uUv_ = -1, uHeight_ = -1;
  std::unordered_map<Key, Resident, KeyHash> resident_;
  std::uint64_t frame_ = 0;
  int uploads_ = 0;
  // The picture being uploaded, kept between frames so a steady stream of uploads allocates
  // little that is new.
  Decoded uploading_;
  // Decoding: what waits, what is done; guarded by mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<Key, std::string>> queue_;
  std::unordered_map<Key, Decoded, KeyHash> decoding_;
  bool stopping_ = false;
  std::thread worker_;
};

// Decodes a PNG or JPEG tile to RGBA (for the window and its benchmark); false when it cannot,
// or when its header claims more than a tile's size.
bool decodeTile(const std::string& bytes, std::string& rgba, int& width, int& height);

}  // namespace tg::render
