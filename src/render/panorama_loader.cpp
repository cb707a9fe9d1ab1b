#include "render/panorama_loader.h"

#include <SDL2/SDL_image.h>
#include <malloc.h>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "render/jpeg_codec.h"

namespace tg::render {

namespace {

// The file is opened at its end, so the first tellg gives its size. An empty file counts as read
// and leaves bytes empty; callers check the length themselves.
bool readFile(const std::filesystem::path& file, std::vector<unsigned char>& bytes) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size)) || size == 0;
}

RgbaImage decodeOther(const std::filesystem::path& file, std::string& error) {
  RgbaImage image;
  SDL_Surface* raw = IMG_Load(file.c_str());
  if (!raw) {
    error = IMG_GetError();
    return image;
  }
  // This format has the bytes in the order R, G, B, A on any machine, which is what the GL_RGBA
  // upload expects.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!rgba || rgba->w <= 0 || rgba->h <= 0) {
    error = SDL_GetError();
    if (rgba) SDL_FreeSurface(rgba);
    return image;
  }
  image.width = rgba->w;
  image.height = rgba->h;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  // Rows are copied one by one because a surface's pitch may be larger than width * 4, while
  // RgbaImage holds its rows without padding.
  for (int y = 0; y < image.height; ++y)
    std::copy_n(
        static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
        static_cast<std::size_t>(image.width) * 4,
        image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4);
  SDL_FreeSurface(rgba);
  return image;
}

// Texture names come from scene files: only a plain name is looked up inside the assets dir,
// never a path that climbs out of it.
bool plainName(const std::string& name) {
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name != "." && name != "..";
}

}  // namespace

// Takes the smaller of the two ratios so that both sides fit: 8192x4096 with a limit of 4096 gives
// 0.5 and so 4096x2048. A picture that already fits, or a limit of 0 or less, returns the same
// pixels without a copy.
RgbaImage fitInto(RgbaImage image, int maxSize) {
  if (image.empty() || maxSize <= 0 || (image.width <= maxSize && image.height <= maxSize))
    return image;
  const double k = std::min(static_cast<double>(maxSize) / image.width,
                            static_cast<double>(maxSize) / image.height);
  RgbaImage out;
  // The lower clamp matters for very long pictures: 10000x1 at a limit of 4096 would otherwise get
  // a height of 0.
  out.width = std::clamp(static_cast<int>(image.width * k), 1, maxSize);
  out.height = std::clamp(static_cast<int>(image.height * k), 1, maxSize);
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  // Gives the source pixels a up to but not including b that output pixel i averages. Shrinking 5
  // pixels to 2 gives 0 to 2 and 2 to 5, so spans meet without gap or overlap and each source
  // pixel counts once. A span holds at least one pixel, which keeps the divisor n above zero.
  auto span = [](int i, int from, int to, int& a, int& b) {
    a = static_cast<int>(static_cast<long long>(i) * from / to);
    b = std::max(a + 1, static_cast<int>(static_cast<long long>(i + 1) * from / to));
  };
  for (int oy = 0; oy < out.height; ++oy) {
    int y0, y1;
    span(oy, image.height, out.height, y0, y1);
    for (int ox = 0; ox < out.width; ++ox) {
      int x0, x1;
      span(ox, image.width, out.width, x0, x1);
      std::uint32_t sum[4] = {};
      for (int y = y0; y < y1; ++y) {
        const std::uint8_t* p =
            image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x0) * 4;
        for (int x = x0; x < x1; ++x, p += 4)
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
      }
      const std::uint32_t n = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
      std::uint8_t* q = out.pixels.data() + (static_cast<std::size_t>(oy) * out.width + ox) * 4;
      // Adding half of n rounds to the nearest value instead of down: a sum of 7 over 2 pixels
      // gives 4, not 3.
      for (int c = 0; c < 4; ++c) q[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

RgbaImage decodePicture(const std::filesystem::path& file, int maxSize, std::string& error,
                        PixelBuffer recycled, const DecodeProgress& progress) {
  std::vector<unsigned char> bytes;
  if (!readFile(file, bytes)) {
    error = "cannot be read";
    return {};
  }
  if (bytes.size() < 4) {
    error = "too short for a picture";
    return {};
  }
  // The first bytes choose the decoder, not the extension, so JPEG data in a .png file still goes
  // to decodeJpeg.
  const bool jpeg = bytes[0] == 0xFF && bytes[1] == 0xD8;
  // Rows are final as they are decoded only when no shrinking follows.
  const DecodeProgress told = [&](const RgbaImage& partial, int rows) {
    // When the picture is still too big, fitInto replaces the buffer with a smaller one, so a
    // pointer told here would outlive its pixels and have the wrong size.
    if (progress && (maxSize <= 0 || (partial.width <= maxSize && partial.height <= maxSize)))
      progress(partial, rows);
  };
  RgbaImage image = jpeg ? decodeJpeg(bytes, maxSize, error, std::move(recycled), told)
                         : decodeOther(file, error);
  if (image.empty()) {
    if (error.empty()) error = "not a picture";
    // The memory goes back on the caller's thread: rows told may still be read there.
    image.width = image.height = 0;
    return image;
  }
  return fitInto(std::move(image), maxSize);
}

PanoramaLoader::PanoramaLoader(std::filesystem::path assetsDir) : assetsDir_(std::move(assetsDir)) {
#ifdef __GLIBC__
  // Pictures and the driver's copies of their bands are blocks of megabytes: each is mapped for
  // itself and unmapped when freed, so a panorama let go gives its memory back at once. (Left
  // alone, glibc raises its threshold after the first such block is freed and keeps the later
  // ones in its heaps, where a panorama of another size cannot reuse them.)
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  glMaxSize_ = max > 0 ? max : 4096;
  maxSize_ = glMaxSize_;
}

PanoramaLoader::~PanoramaLoader() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PanoramaLoader::release(Entry& e) {
  e.texture = {};
}

// Zero or less means the GPU's own limit, and larger values are cut to it. Names still in the
// queue get the new limit too, since it is read when their decode starts.
void PanoramaLoader::setMaxSize(int size) {
  std::lock_guard lock(mutex_);
  maxSize_ = size > 0 ? std::min(size, glMaxSize_) : glMaxSize_;
}

int PanoramaLoader::maxSize() {
  std::lock_guard lock(mutex_);
  return maxSize_;
}

// With neither file there the .jpg path is returned all the same; it is then the file that
// decodeSlices asks onDemand_ for and that pump names in the log.
std::filesystem::path PanoramaLoader::fileFor(std::string_view name) const {
  std::error_code ec;
  const auto jpeg = assetsDir_ / (std::string(name) + ".jpg");
  if (std::filesystem::exists(jpeg, ec)) return jpeg;
  const auto png = assetsDir_ / (std::string(name) + ".png");
  if (std::filesystem::exists(png, ec)) return png;
  return jpeg;
}

void PanoramaLoader::work() {
  for (;;) {
    std::string name;
    int maxSize = 0;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || !queue_.empty() || !trash_.empty(); });
      if (quit_) return;
      if (!trash_.empty()) {
        std::vector<PixelBuffer> gone;
        gone.swap(trash_);
        freeing_ = true;
        lock.unlock();
        gone.clear();
#ifdef __GLIBC__
        // The decoding threads' scratch memory sits in their own heaps; hand it back too.
        malloc_trim(0);
#endif
        lock.lock();
        freeing_ = false;
        continue;
      }
      name = std::move(queue_.front());
      queue_.pop_front();
      maxSize = maxSize_;
    }
    Done d;
    d.name = name;
    if (!plainName(name))
      d.error = "not a picture name";
    else
      d.image = decodePicture(
          fileFor(name), maxSize, d.error, {}, [this, &name](const RgbaImage& image, int rows) {
            std::lock_guard lock(mutex_);
            partial_[name] = {image.pixels.data(), image.width, image.height, rows};
          });
    std::lock_guard lock(mutex_);
    partial_.erase(name);
    done_.push_back(std::move(d));
  }
}

const PanoramaTexture* PanoramaLoader::texture(std::string_view name) {
  if (name.empty()) return nullptr;
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    it = entries_.emplace(std::string(name), Entry{}).first;
    it->second.state = State::Loading;
    {
      std::lock_guard lock(mutex_);
      queue_.emplace_back(name);
    }
    if (external_) {
      // Polled in pump: the outside decoder fetches the file itself.
      std::lock_guard lock(mutex_);
      queue_.pop_back();
      return nullptr;
    }
    if (!inFrames_ && !thread_.joinable()) thread_ = std::thread([this] { work(); });
    wake_.notify_one();
    return nullptr;
  }
  if (Entry& e = it->second; e.state == State::Unfetched && external_) {
    // Fetched again once the back-off allows (the visitor may be back online).
    if (external_->decode(fileFor(name), maxSize()).stage != ExternalPictures::Stage::Failed)
      e.state = State::Loading;
  } else if (e.state == State::Unfetched && onDemand_) {
    std::string why;
    if (onDemand_->want(fileFor(name), why) != OnDemandFiles::State::Failed) {
      e.state = State::Loading;
      std::lock_guard lock(mutex_);
      queue_.emplace_back(name);
    }
  }
  return it->second.state == State::Ready ? &it->second.texture : nullptr;
}

PanoramaLoader::State PanoramaLoader::state(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? State::Unknown : it->second.state;
}

void PanoramaLoader::layOut(Entry& e, int width, int height) {
  PanoramaTexture& p = e.texture;
  if (p.width == width && p.height == height) return;
  release(e);
  p.width = width;
  p.height = height;
  // As many rows as go up within the budget at the rate measured (at least one band a frame
  // is sent, so more bands than that only cost draw-time branches).
  const double budgetBytes = std::chrono::duration<double>(budget_).count() * rate_;
  const double rowBytes = static_cast<double>(width) * 4;
  const int fit = std::max(1, static_cast<int>(budgetBytes / rowBytes) - 2);
  p.bands = std::clamp((height + fit - 1) / fit, 1, std::min(PanoramaTexture::kMaxBands, height));
  p.bandRows = (p.height + p.bands - 1) / p.bands;
  p.bands = (p.height + p.bandRows - 1) / p.bandRows;
  e.uploadBand = 0;
}

bool PanoramaLoader::upload(const std::string& name, Entry& e, Clock::time_point start,
                            bool& sent) {
  PanoramaTexture& p = e.texture;
  const bool decoded = e.external || !e.pending.empty();
  const std::uint8_t* pixels = decoded ? e.pending.pixels.data() : e.partial.pixels;
  const int rows = decoded ? p.height : e.partial.rows;
  if (!pixels && !e.external) return true;
  const std::size_t row = static_cast<std::size_t>(p.width) * 4;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  while (e.uploadBand < p.bands) {
    const int b = e.uploadBand;
    const int first = std::max(0, b * p.bandRows - 1);
    const int last = std::min(p.height, (b + 1) * p.bandRows + 1);
    if (last > rows) return true;  // still decoding
    // At least one band a frame, another while the frame's time allows one more like the last.
    if (sent && Clock::now() - start + lastBand_ > budget_) return true;
    const Clock::time_point t0 = Clock::now();
    SizedTexture& t = p.band[b];
    t.gl = newTexture();
    t.shown = {t.gl.id(), p.width, last - first};
    glBindTexture(GL_TEXTURE_2D, t.gl);
    // Allocated with its pixels: an empty allocation first would be filled with zeros for
    // nothing, which costs a software driver more than the copy itself.
    if (!e.external) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, last - first, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   pixels + row * static_cast<std::size_t>(first));
    } else if (!external_->upload(fileFor(name), t.gl, first, last - first)) {
      if (log_)
        log_->write("Broken panorama: " + fileFor(name).string() + ": its picture was lost");
      release(e);
      e.external = false;
      e.state = State::Failed;
      return false;
    }
    // One level only: the skybox never needs mipmaps, and building them would stall a frame.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Longitude wraps around, so bilinear filtering blends across the ±180° line.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    p.firstRow[b] = first;
    ++counters().uploads;
    ++e.uploadBand;
    sent = true;
    lastBand_ = Clock::now() - t0;
    // The next bands' size follows what this driver did: a slow band lowers the rate at once,
    // a quick one raises it gently.
    const double seconds = std::chrono::duration<double>(lastBand_).count();
    if (seconds > 0) {
      const double measured = static_cast<double>(row) * (last - first) / seconds;
      rate_ = measured < rate_ ? (rate_ + measured) / 2 : rate_ + (measured - rate_) / 4;
    }
  }
  if (!decoded) return true;
  if (e.external) {
    external_->release(fileFor(name));
    e.external = false;
    e.state = State::Ready;
    return false;
  }
  // The driver holds its own copy now: the decoded picture's memory goes back at once, on the
  // loader thread, since unmapping 128 MB takes a frame's while (without one, here).
  if (thread_.joinable()) {
    std::lock_guard lock(mutex_);
    trash_.push_back(std::move(e.pending.pixels));
  }
  wake_.notify_one();
  e.pending = {};
  e.partial = {};
  e.state = State::Ready;
  return false;
}

void PanoramaLoader::decodeSlices(Clock::time_point start) {
  if (!slices_) {
    std::string name;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      name = queue_.front();
    }
    Done d;
    d.name = name;
    const auto file = fileFor(name);
    if (!plainName(name)) {
      d.error = "not a picture name";
    } else if (onDemand_) {
      const OnDemandFiles::State s = onDemand_->want(file, d.error);
      if (s == OnDemandFiles::State::Coming) return;
      if (s == OnDemandFiles::State::Failed) {
        d.unfetched = true;
        if (d.error.empty()) d.error = "cannot be fetched";
      }
    }
    std::vector<unsigned char> bytes;
    if (d.error.empty() && !readFile(file, bytes)) d.error = "cannot be read";
    if (d.error.empty()) {
      if (bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        slicesMaxSize_ = maxSize_;
        slices_ = std::make_unique<JpegSlices>(std::move(bytes), slicesMaxSize_);
        slicing_ = name;
      } else {
        d.image = decodePicture(file, maxSize_, d.error);
      }
    }
    std::lock_guard lock(mutex_);
    queue_.pop_front();
    if (!slices_) {
      done_.push_back(std::move(d));
      return;
    }
  }
  const bool finished = slices_->step(budget_ - (Clock::now() - start));
  const RgbaImage& image = slices_->image();
  std::lock_guard lock(mutex_);
  // Rows are final as they are decoded only when no shrinking follows.
  if (slicesMaxSize_ <= 0 || (image.width <= slicesMaxSize_ && image.height <= slicesMaxSize_))
    partial_[slicing_] = {image.pixels.data(), image.width, image.height, slices_->rows()};
  if (!finished) return;
  Done d;
  d.name = slicing_;
  d.image = slices_->take(d.error);
  if (!d.image.empty()) d.image = fitInto(std::move(d.image), slicesMaxSize_);
  if (d.image.empty() && d.error.empty()) d.error = "not a picture";
  partial_.erase(slicing_);
  done_.push_back(std::move(d));
  slices_.reset();
}

void PanoramaLoader::pollExternal(std::vector<Done>& finished) {
  const int limit = maxSize();
  for (auto& [name, e] : entries_) {
    if (e.state != State::Loading || e.external) continue;
    Done d;
    d.name = name;
    if (!plainName(name)) {
      d.error = "not a picture name";
      finished.push_back(std::move(d));
      continue;
    }
    const ExternalPictures::Picture picture = external_->decode(fileFor(name), limit);
    if (picture.stage == ExternalPictures::Stage::Coming) continue;
    if (picture.stage == ExternalPictures::Stage::Failed) {
      d.error = picture.error.empty() ? "not a picture" : picture.error;
      d.unfetched = picture.unfetched;
      finished.push_back(std::move(d));
      continue;
    }
    layOut(e, picture.width, picture.height);
    e.external = true;
  }
}

bool PanoramaLoader::pump() {
  const Clock::time_point start = Clock::now();
  // Reused each frame: a steady frame allocates nothing.
  std::vector<Done>& finished = finished_;
  finished.clear();
  if (external_)
    pollExternal(finished);
  else if (inFrames_)
    decodeSlices(start);
  {
    std::lock_guard lock(mutex_);
    for (Done& d : done_) finished.push_back(std::move(d));
    done_.clear();
    for (auto& [name, e] : entries_)
      if (auto it = partial_.find(name); it != partial_.end() && e.state == State::Loading)
        e.partial = it->second;
  }
  for (Done& d : finished) {
    auto it = entries_.find(d.name);
    if (it == entries_.end()) continue;  // forgotten meanwhile
    Entry& e = it->second;
    if (d.unfetched) {
      // Logged once a visit; the sky stays as it was and the visitor is told why.
      if (log_ && unfetchedLogged_.insert(d.name).second)
        log_->write("Panorama not fetched: " + fileFor(d.name).string() + ": " + d.error);
      release(e);
      e.state = State::Unfetched;
      e.partial = {};
      continue;
    }
    if (!d.error.empty() && log_)
      log_->write("Broken panorama: " + fileFor(d.name).string() + ": " + d.error);
    if (d.image.empty()) {
      release(e);
      e.state = State::Failed;
      e.partial = {};
      continue;
    }
    layOut(e, d.image.width, d.image.height);
    e.pending = std::move(d.image);
  }
  bool sent = false;
  bool waiting = false;
  for (auto& [name, e] : entries_) {
    if (e.state != State::Loading) continue;
    if (e.pending.empty() && e.partial.pixels) layOut(e, e.partial.width, e.partial.height);
    if (upload(name, e, start, sent)) waiting = true;
  }
  return waiting;
}

bool PanoramaLoader::idle() {
  for (const auto& [name, e] : entries_)
    if (e.state == State::Loading) return false;
  std::lock_guard lock(mutex_);
  return queue_.empty() && done_.empty() && trash_.empty() && !freeing_;
}

void PanoramaLoader::keepOnly(std::string_view a, std::string_view b) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // A failed name stays remembered, so it is logged once and not decoded again.
    if (it->first == a || it->first == b || it->second.state == State::Failed ||
        it->second.state == State::Loading) {
      ++it;
      continue;
    }
    release(it->second);
    it = entries_.erase(it);
  }
}

}  // namespace tg::render
