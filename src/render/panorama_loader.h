#pragma once
// Panorama textures by name. A texture is decoded on a loader thread the first time it is
// asked for (JPEG straight to RGBA; other formats through SDL_image), shrunk to the GPU's
// largest texture size when bigger, and then uploaded a strip of rows per frame so no frame
// stalls on it. A file that cannot be decoded is logged once and never tried again.

#include <epoxy/gl.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "render/renderer.h"

namespace tg::render {

// Decoded pixels, RGBA, rows top first.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  bool empty() const { return width <= 0 || height <= 0; }
};

// Decodes a picture file no larger than maxSize on either side (0: no limit); an empty image
// with the reason when it cannot be read. Safe on any thread.
RgbaImage decodePicture(const std::filesystem::path& file, int maxSize, std::string& error);
// Shrinks by area averaging so both sides fit in maxSize, keeping the aspect ratio.
RgbaImage fitInto(const RgbaImage& image, int maxSize);

class PanoramaLoader {
 public:
  enum class State { Unknown, Loading, Ready, Failed };

  // Needs a current OpenGL context; the loader thread starts at once and waits for work.
  explicit PanoramaLoader(std::filesystem::path assetsDir);
  ~PanoramaLoader();
  PanoramaLoader(const PanoramaLoader&) = delete;
  PanoramaLoader& operator=(const PanoramaLoader&) = delete;

  void setLog(Log* log) { log_ = log; }
  // Bytes sent to the GPU per frame at most (at least one row goes each frame).
  void setUploadBudget(std::size_t bytes) { budget_ = bytes; }
  // Limits the side of a texture below the GPU's own limit (tests of the shrinking).
  void setMaxSize(int size);
  int maxSize();

  // The texture once it is fully uploaded; null while it loads or when it failed. The first
  // call for a name starts its decoding.
  const GpuTexture* texture(std::string_view name);
  State state(std::string_view name) const;
  // Once per frame: takes finished decodes and uploads the next strip. True while there is
  // work left (a decode running or rows waiting).
  bool pump();
  // Keeps the textures of these names and frees the others' GPU memory.
  void keepOnly(const std::set<std::string, std::less<>>& names);

  // The file a texture name stands for in the assets dir (.jpg first, then .png).
  std::filesystem::path fileFor(std::string_view name) const;

 private:
  struct Entry {
    State state = State::Unknown;
    GpuTexture texture;
    RgbaImage pending;  // decoded, rows still to upload
    int uploadedRows = 0;
  };
  void work();

  std::filesystem::path assetsDir_;
  Log* log_ = nullptr;
  std::size_t budget_ = 4u << 20;
  int glMaxSize_ = 0;
  int maxSize_ = 0;  // guarded by mutex_
  std::map<std::string, Entry, std::less<>> entries_;

  // Shared with the loader thread.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> queue_;
  struct Done {
    std::string name;
    RgbaImage image;
    std::string error;
  };
  std::deque<Done> done_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace tg::render
