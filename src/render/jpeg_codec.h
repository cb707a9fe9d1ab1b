#pragma once
// JPEG pictures in and out. Written here, a picture carries a restart marker after every row of
// blocks, so its strips can be decoded on several threads at once; a JPEG without usable
// restart markers is decoded on one thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/rgba_image.h"

namespace tg::render {

// Compresses RGBA pixels (alpha ignored; rows top first, pitch bytes apart) as a baseline 4:2:0
// JPEG of the given quality with a restart marker after every row of blocks. Empty with the
// reason when it fails.
std::vector<unsigned char> encodeJpeg(const std::uint8_t* rgba, int width, int height,
                                      std::size_t pitch, int quality, std::string& error);

// Told from a decoding thread, in order, how many rows from the top of image are complete; the
// pixels stay where they are until decodeJpeg returns. Only pictures decoded in strips tell.
using DecodeProgress = std::function<void(const RgbaImage& image, int rows)>;

// Decodes to RGBA at the smallest of the decoder's scale factors that keeps both sides at
// least as large as fitting into maxSize calls for (0: full size); the caller shrinks the rest.
// The pixels go into recycled's memory when it is large enough. Empty with the reason when the
// picture cannot be read (its memory, if any, still in it); a damaged but mostly readable
// picture still decodes.
RgbaImage decodeJpeg(const std::vector<unsigned char>& bytes, int maxSize, std::string& error,
                     PixelBuffer recycled = {}, const DecodeProgress& progress = {});

// Decodes a JPEG on the calling thread a strip at a time (a build without threads decodes
// between frames): each step decodes strips of whole restart intervals while its time lasts,
// at least one. A picture that cannot be split (no usable restart markers) decodes whole in its
// first step. The pixels are those decodeJpeg gives, at the same scale.
class JpegSlices {
 public:
  JpegSlices(std::vector<unsigned char> bytes, int maxSize, PixelBuffer recycled = {});
  ~JpegSlices();
  JpegSlices(const JpegSlices&) = delete;
  JpegSlices& operator=(const JpegSlices&) = delete;

  // True once the picture is decoded or has failed.
  bool step(std::chrono::steady_clock::duration budget);
  bool finished() const { return finished_; }
  // Rows from the top of image() that are complete (final as they stand).
  int rows() const { return rows_; }
  const RgbaImage& image() const { return image_; }
  // The decoded picture, as decodeJpeg returns it: empty with the reason when it cannot be
  // read, with the decoder's warning when only part of it could be.
  RgbaImage take(std::string& error);

 private:
  struct Layout;
  void finish(bool ok, const std::string& error);
  std::vector<unsigned char> bytes_;
  std::unique_ptr<Layout> layout_;
  RgbaImage image_;
  int num_ = 1, denom_ = 1;  // the decoder's scale
  int strips_ = 0;           // 0: decoded whole
  int next_ = 0;             // the next strip
  int rows_ = 0;
  bool finished_ = false;
  std::string error_, warning_;
};

// How many threads decodeJpeg would use for this file (1 without usable restart markers).
int jpegDecodeThreads(const std::vector<unsigned char>& bytes);

}  // namespace tg::render
