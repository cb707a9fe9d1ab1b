#pragma once
// Panorama textures by name. A texture is decoded on a loader thread the first time it is
// asked for (JPEG straight to RGBA at the scale the size limit calls for; other formats through
// SDL_image), shrunk to the size limit (the GPU's or the quality level's) when bigger, and then
// uploaded a band or more per frame within a time budget, so no frame stalls on it. A file that
// cannot be decoded is logged once and never tried again. Without threads (the browser), the
// frame decodes a JPEG's strips itself within the same budget, and the file may first have to
// be fetched; nothing ever waits for a thread to finish.

#include <epoxy/gl.h>

#include <chrono>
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
#include <utility>
#include <vector>

#include "platform/log.h"
#include "render/external_pictures.h"
#include "render/gl_objects.h"
#include "render/jpeg_codec.h"
#include "render/on_demand_files.h"
#include "render/renderer.h"
#include "render/rgba_image.h"

namespace tg::render {

// Decodes a picture file no larger than maxSize on either side (0: no limit); an empty image
// with the reason when it cannot be read; a picture with the decoder's warning when only part
// of it could be (a truncated file). Safe on any thread.
// The pixels go into recycled's memory when it is large enough: touching fresh pages of a
// 128 MB picture costs as much as a third of decoding it.
// Rows of a JPEG decoded in strips are told as they are complete (see decodeJpeg) when no
// shrinking follows.
RgbaImage decodePicture(const std::filesystem::path& file, int maxSize, std::string& error,
                        PixelBuffer recycled = {}, const DecodeProgress& progress = {});
// Shrinks by area averaging so both sides fit in maxSize, keeping the aspect ratio.
RgbaImage fitInto(RgbaImage image, int maxSize);

// A panorama on the GPU as horizontal bands, each its own texture allocated with its pixels:
// one texture of 8192x4096 would stall a frame for longer than a frame may take, and so would
// an empty allocation (a software driver fills it with zeros first). A band is as large as the
// driver sends within a frame's upload budget, at the rate measured on the bands before it.
// Each band holds one row more on either side than it covers, so filtering across a band edge
// is seamless.
struct PanoramaTexture {
  static constexpr int kMaxBands = 16;
  int width = 0;
  int height = 0;
  int bandRows = 1;  // rows covered per band (the last may cover fewer)
  int bands = 0;
  SizedTexture band[kMaxBands];
  int firstRow[kMaxBands] = {};  // image row of each texture's first row
};

class PanoramaLoader {
 public:
  // Unfetched: its file could not be fetched (offline); asked for again, it is fetched again
  // once the fetches' back-off allows.
  enum class State { Unknown, Loading, Ready, Failed, Unfetched };

  // Needs a current OpenGL context; the loader thread starts with the first texture asked for.
  explicit PanoramaLoader(std::filesystem::path assetsDir);
  ~PanoramaLoader();
  PanoramaLoader(const PanoramaLoader&) = delete;
  PanoramaLoader& operator=(const PanoramaLoader&) = delete;

  void setLog(Log* log) { log_ = log; }
  // Decodes in the frame's own pump, a strip at a time within the budget, instead of on a
  // thread (the browser build, which has no threads, always does); before the first texture.
  void decodeInFrames() { inFrames_ = true; }
  // Where missing files come from (null: they are missing).
  void setOnDemand(OnDemandFiles* files) { onDemand_ = files; }
  // Who fetches and decodes panoramas instead of this loader (the browser, whose pictures go
  // to the GPU without passing through the program's memory); before the first texture.
  void setExternal(ExternalPictures* pictures) { external_ = pictures; }
  // A frame's time for uploads: bands go up until it is spent (at least one band a frame), and
  // a band is sized to fit in it.
  void setUploadBudget(std::chrono::microseconds budget) { budget_ = budget; }
  // The driver's upload rate in bytes a second, as measured on the bands sent so far (a guess
  // before the first).
  double uploadRate() const { return rate_; }
  // Limits the side of a panorama decoded from now on below the GPU's own limit (the quality
  // level's picture size limit).
  void setMaxSize(int size);
  int maxSize();

  // The texture once it is fully uploaded; null while it loads or when it failed. The first
  // call for a name starts its decoding; a call for one that could not be fetched asks for
  // its file again.
  const PanoramaTexture* texture(std::string_view name);
  State state(std::string_view name) const;
  // Once per frame: takes finished decodes and uploads the next strip. True while there is
  // work left (a decode running or bands waiting).
  bool pump();
  // Whether nothing is left to do: no decode asked for or running, no memory waiting to be
  // given back on the loader thread.
  bool idle();
  // Keeps the textures of these two names (one may be empty) and frees the others' GPU memory.
  void keepOnly(std::string_view a, std::string_view b);

  // The file a texture name stands for in the assets dir (.jpg first, then .png).
  std::filesystem::path fileFor(std::string_view name) const;

 private:
  struct Entry {
    State state = State::Unknown;
    PanoramaTexture texture;
    RgbaImage pending;  // decoded, bands still to upload
    // Rows complete while it still decodes: bands go up before the rest is decoded. The
    // memory is the decoder's, freed only on this thread once the decoded picture arrives.
    struct Partial {
      const std::uint8_t* pixels = nullptr;
      int width = 0, height = 0, rows = 0;
    } partial;
    int uploadBand = 0;     // the next band to upload
    bool external = false;  // decoded outside, bands sent from there
  };
  using Clock = std::chrono::steady_clock;
  // Bands for a picture of this size (keeping those already sent when it is the same).
  void layOut(Entry& e, int width, int height);
  void work();
  // Without threads: the next strip(s) of the decode in progress, or the start of the next one.
  void decodeSlices(Clock::time_point start);
  void release(Entry& e);
  // Uploads bands while the frame's budget since start lasts; true while some remain.
  bool upload(const std::string& name, Entry& e, Clock::time_point start, bool& sent);
  // Asks the outside decoder how the pictures it decodes are coming.
  struct Done;
  void pollExternal(std::vector<Done>& finished);

  std::filesystem::path assetsDir_;
  Log* log_ = nullptr;
  // About what a 60 Hz frame leaves beside drawing; the last band's time predicts the next.
  Clock::duration budget_ = std::chrono::milliseconds(8);
  Clock::duration lastBand_{};
  // Bytes a second the driver takes; a software driver's under load until measured.
  double rate_ = 1e9;
  int glMaxSize_ = 0;
  int maxSize_ = 0;  // guarded by mutex_
  std::map<std::string, Entry, std::less<>> entries_;
  std::set<std::string, std::less<>> unfetchedLogged_;

  // Shared with the loader thread.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> queue_;
  struct Done {
    std::string name;
    RgbaImage image;
    std::string error;
    bool unfetched = false;  // the error is the fetch's, not the picture's
  };
  std::deque<Done> done_;
  std::vector<Done> finished_;  // taken from done_ by the frame, kept for its memory
  std::map<std::string, Entry::Partial, std::less<>> partial_;  // of the decode running
  std::vector<PixelBuffer> trash_;  // uploaded pictures' memory, freed on the loader thread
  bool freeing_ = false;
  bool quit_ = false;
  std::thread thread_;

#ifdef __EMSCRIPTEN__
  bool inFrames_ = true;
#else
  bool inFrames_ = false;
#endif
  OnDemandFiles* onDemand_ = nullptr;
  ExternalPictures* external_ = nullptr;
  // The decode in progress without threads.
  std::string slicing_;
  std::unique_ptr<JpegSlices> slices_;
  int slicesMaxSize_ = 0;
};

}  // namespace tg::render
