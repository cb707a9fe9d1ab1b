#pragma once
// Pictures decoded outside the program: the browser fetches and decodes a panorama with its own
// image decoder, off the page's main thread, and sends rows of it straight into textures, so
// the pixels never pass through the program's memory (which a browser never gives back).

#include <epoxy/gl.h>

#include <filesystem>
#include <string>

namespace tg::render {

class ExternalPictures {
 public:
  enum class Stage { Coming, Ready, Failed };
  struct Picture {
    Stage stage = Stage::Coming;
    int width = 0, height = 0;  // once ready: the picture as it will be sent
    std::string error;          // once failed: why
    bool unfetched = false;     // the failure is the fetch's (offline), not the picture's
  };
  virtual ~ExternalPictures() = default;
  // Starts fetching and decoding file, shrunk to fit maxSize on either side (0: no limit), or
  // tells how it goes. A failure is told once; asked for again, the file is fetched again,
  // unless its fetch failed too recently (then it fails at once, unfetched).
  virtual Picture decode(const std::filesystem::path& file, int maxSize) = 0;
  // Allocates texture (a 2D texture name) with rows [firstRow, firstRow + rows) of the decoded
  // picture, top first, as RGBA8; false when the picture is not (or no longer) decoded.
  virtual bool upload(const std::filesystem::path& file, GLuint texture, int firstRow,
                      int rows) = 0;
  // The decoded picture is let go.
  virtual void release(const std::filesystem::path& file) = 0;
};

}  // namespace tg::render
