#include "render/jpeg_codec.h"
#include "render/usable_cpus.h"

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>
#include <turbojpeg.h>
#include <cstdio>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>

namespace tg::render {

namespace {

struct EncodeFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void failEncoding(j_common_ptr c) {
  auto* f = reinterpret_cast<EncodeFailure*>(c->err);
  (*c->err->format_message)(c, f->message);
  std::longjmp(f->jump, 1);
}

// Where a baseline JPEG's restart intervals start and end, and how they map onto rows.
struct RestartLayout {
  int width = 0, height = 0;
  int mcuHeight = 0;  // pixel rows per row of blocks
  int mcusPerRow = 0;
  int interval = 0;                     // blocks per restart interval
  int rowStep = 0;                      // rows of blocks between two restarts that begin a row
  std::size_t sofHeight = 0;            // offset of the frame header's height
  std::size_t scanData = 0;             // first byte of the compressed data
  std::vector<std::size_t> begin, end;  // of each interval's compressed data
};

int blockRows(const RestartLayout& l) {
  return (l.height + l.mcuHeight - 1) / l.mcuHeight;
}

int be16(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] << 8 | b[at + 1];
}

// Reads the headers and finds every restart marker; false when the file cannot be split at
// rows (progressive, several scans, no or unaligned restart markers, or damaged).
bool findRestarts(const std::vector<unsigned char>& b, RestartLayout& l) {
  const std::size_t n = b.size();
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  std::size_t p = 2;
  int components = 0, hMax = 1, vMax = 1;
  bool oneToOne = true;
  for (;;) {
    if (p + 4 > n || b[p] != 0xFF) return false;
    while (p < n && b[p] == 0xFF) ++p;
    if (p + 3 > n) return false;
    const int marker = b[p++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9) return false;
    const std::size_t length = static_cast<std::size_t>(be16(b, p));
    if (length < 2 || p + length > n) return false;
    if (marker == 0xC0 || marker == 0xC1) {
      if (length < 8) return false;
      l.sofHeight = p + 3;
      l.height = be16(b, p + 3);
      l.width = be16(b, p + 5);
      components = b[p + 7];
      if (components < 1 || length < 8 + 3u * components) return false;
      for (int c = 0; c < components; ++c) {
        const int h = b[p + 9 + 3 * c] >> 4, v = b[p + 9 + 3 * c] & 15;
        if (h < 1 || v < 1) return false;
        hMax = std::max(hMax, h);
        vMax = std::max(vMax, v);
        oneToOne = oneToOne && h == 1 && v == 1;
      }
    } else if ((marker >= 0xC2 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 &&
               marker != 0xCC) {
      return false;  // progressive, lossless or arithmetic coding
    } else if (marker == 0xDD) {
      if (length < 4) return false;
      l.interval = be16(b, p + 2);
    } else if (marker == 0xDA) {
      if (length < 3 || components == 0 || b[p + 2] != components) return false;
      l.scanData = p + length;
      break;
    }
    p += length;
  }
  // A single-component scan has one block per unit, whatever its sampling factors say.
  if (components == 1 && !oneToOne) return false;
  if (l.width <= 0 || l.height <= 0 || l.interval <= 0) return false;
  const int mcuWidth = 8 * (components == 1 ? 1 : hMax);
  l.mcuHeight = 8 * (components == 1 ? 1 : vMax);
  l.mcusPerRow = (l.width + mcuWidth - 1) / mcuWidth;
  l.rowStep = l.interval / std::gcd(l.interval, l.mcusPerRow);
  const long long rows = (l.height + l.mcuHeight - 1) / l.mcuHeight;
  const long long intervals = (rows * l.mcusPerRow + l.interval - 1) / l.interval;

  // A 0xFF in compressed data is followed by 0x00 (a data byte) or a marker.
  l.begin.push_back(l.scanData);
  for (p = l.scanData; p + 1 < n;) {
    const void* hit = std::memchr(b.data() + p, 0xFF, n - p - 1);
    if (!hit) return false;
    p = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - b.data());
    const unsigned char next = b[p + 1];
    if (next == 0x00 || next == 0xFF) {
      p += next == 0x00 ? 2 : 1;
    } else if (next >= 0xD0 && next <= 0xD7) {
      l.end.push_back(p);
      l.begin.push_back(p + 2);
      p += 2;
    } else {
      l.end.push_back(p);
      break;
    }
  }
  return l.end.size() == l.begin.size() && static_cast<long long>(l.begin.size()) == intervals;
}

// The decoder's scale for a picture of w x h fitted into maxSize; 1/1 when no limit.
tjscalingfactor scaleFor(int w, int h, int maxSize) {
  tjscalingfactor best{1, 1};
  if (maxSize <= 0 || (w <= maxSize && h <= maxSize)) return best;
  const double k = std::min(static_cast<double>(maxSize) / w, static_cast<double>(maxSize) / h);
  const int wantW = std::max(1, static_cast<int>(w * k));
  const int wantH = std::max(1, static_cast<int>(h * k));
  int count = 0, bestW = w;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  for (int i = 0; i < count; ++i) {
    const int fw = TJSCALED(w, factors[i]), fh = TJSCALED(h, factors[i]);
    if (fw < wantW || fh < wantH || fw > w) continue;
    if (fw < bestW) {
      bestW = fw;
      best = factors[i];
    }
  }
  return best;
}

unsigned decoderThreads() {
  return std::clamp(usableCpus(), 1u, 8u);
}

// Strips of whole restart groups, taken in order by the threads: a few per thread, so the rows
// from the top are complete early and an uneven strip holds no thread up. None when the file
// cannot be split.
// The rows of blocks between two restarts that begin a row, as strips of the picture at scale f;
// 0 when strips would not start at whole rows of the scaled picture.
int restartGroups(const RestartLayout& l, tjscalingfactor f) {
  if ((l.mcuHeight * l.rowStep * f.num) % f.denom != 0) return 0;
  return (blockRows(l) + l.rowStep - 1) / l.rowStep;
}

int stripCount(const RestartLayout& l, tjscalingfactor f) {
  const int groups = restartGroups(l, f);
  if (decoderThreads() < 2 || groups < 2) return 0;
  return std::min(groups, 64);
}

// A complete JPEG of the rows of blocks [row0, row1): the same headers with the strip's height,
// its restart intervals renumbered from 0, and an end marker.
std::vector<unsigned char> stripFile(const std::vector<unsigned char>& b, const RestartLayout& l,
                                     int row0, int row1, int& pixelRows) {
  const long long mcus = static_cast<long long>(l.mcusPerRow);
  const auto first = static_cast<std::size_t>(row0 * mcus / l.interval);
  const auto last = std::min(l.begin.size(),
                             static_cast<std::size_t>((row1 * mcus + l.interval - 1) / l.interval));
  pixelRows = std::min(l.height, row1 * l.mcuHeight) - row0 * l.mcuHeight;
  std::size_t size = l.scanData + 2 * (last - first) + 2;
  for (std::size_t i = first; i < last; ++i) size += l.end[i] - l.begin[i];
  std::vector<unsigned char> out;
  out.reserve(size);
  out.insert(out.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(l.scanData));
  out[l.sofHeight] = static_cast<unsigned char>(pixelRows >> 8);
  out[l.sofHeight + 1] = static_cast<unsigned char>(pixelRows & 0xFF);
  for (std::size_t i = first; i < last; ++i) {
    if (i > first) {
      out.push_back(0xFF);
      out.push_back(static_cast<unsigned char>(0xD0 + ((i - first - 1) & 7)));
    }
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(l.begin[i]),
               b.begin() + static_cast<std::ptrdiff_t>(l.end[i]));
  }
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

// A skybox is sampled bilinearly from far away: the fast transform and upsampling cost nothing
// visible, and without fancy upsampling no row depends on its neighbour strip.
constexpr int kFlags = TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE;

// Decodes one whole file into rows of out; the error text when it fails for good.
bool decodeWhole(const unsigned char* data, std::size_t size, std::uint8_t* out, int width,
                 int height, std::string& error) {
  tjhandle tj = tjInitDecompress();
  if (!tj) {
    error = tjGetErrorStr();
    return false;
  }
  const int rc = tjDecompress2(tj, data, static_cast<unsigned long>(size), out, width, 0, height,
                               TJPF_RGBA, kFlags);
  // A warning (a truncated but mostly readable file) still gives a picture; its text is told
  // all the same, so the caller can say the file is broken.
  const bool ok = rc == 0 || tjGetErrorCode(tj) != TJERR_FATAL;
  if (rc != 0) error = tjGetErrorStr2(tj);
  tjDestroy(tj);
  return ok;
}

// The first pixel row of block row blockRow in the picture at scale f.
int scaledRow(const RestartLayout& l, int blockRow, tjscalingfactor f) {
  return static_cast<int>(static_cast<long long>(blockRow) * l.mcuHeight * f.num / f.denom);
}

// Decodes block rows [row0, row1) (whole restart groups) into their rows of image, which holds
// the picture at scale f.
bool decodeBlockRows(const std::vector<unsigned char>& bytes, const RestartLayout& l, int row0,
                     int row1, tjscalingfactor f, RgbaImage& image, std::string& error) {
  int pixelRows = 0;
  const std::vector<unsigned char> file = stripFile(bytes, l, row0, row1, pixelRows);
  const std::size_t pitch = static_cast<std::size_t>(image.width) * 4;
  return decodeWhole(file.data(), file.size(),
                     image.pixels.data() + static_cast<std::size_t>(scaledRow(l, row0, f)) * pitch,
                     image.width, TJSCALED(pixelRows, f), error);
}

// Fresh memory for a picture, its pages touched by several threads at once: a fault per 4 KiB
// page of a 128 MB picture adds a third to its decoding when one thread takes them all.
void makeRoom(PixelBuffer& pixels, std::size_t size, bool touch) {
  if (pixels.capacity() >= size) {
    pixels.resize(size);
    return;
  }
  pixels = PixelBuffer();
  pixels.resize(size);
  const unsigned threads = decoderThreads();
  if (!touch || size < (8u << 20) || threads == 1) return;
  std::vector<std::thread> workers;
  const std::size_t part = (size + threads - 1) / threads;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&pixels, part, size, t] {
      const std::size_t from = part * t, to = std::min(size, from + part);
      for (std::size_t i = from; i < to; i += 4096) pixels[i] = 0;
    });
  for (auto& w : workers) w.join();
}

// The picture's size and the decoder's scale for maxSize; image gets the scaled size. False with
// the reason when the headers cannot be read.
bool readHeader(const std::vector<unsigned char>& bytes, int maxSize, RgbaImage& image, int& w,
                int& h, tjscalingfactor& f, std::string& error) {
  tjhandle tj = tjInitDecompress();
  if (!tj) {
    error = tjGetErrorStr();
    return false;
  }
  int sub = 0, colours = 0;
  const bool header =
      tjDecompressHeader3(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h, &sub,
                          &colours) == 0 &&
      w > 0 && h > 0;
  if (!header) error = tjGetErrorStr2(tj);
  tjDestroy(tj);
  if (!header) return false;
  // The decoder's own scaling is far cheaper than shrinking afterwards.
  f = scaleFor(w, h, maxSize);
  image.width = TJSCALED(w, f);
  image.height = TJSCALED(h, f);
  return true;
}

}  // namespace

std::vector<unsigned char> encodeJpeg(const std::uint8_t* rgba, int width, int height,
                                      std::size_t pitch, int quality, std::string& error) {
  jpeg_compress_struct c{};
  EncodeFailure failure{};
  c.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = failEncoding;
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  if (setjmp(failure.jump)) {
    jpeg_destroy_compress(&c);
    std::free(memory);
    error = failure.message;
    return {};
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &memory, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 4;
  c.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&c);  // YCbCr with 2x2 luma blocks: 4:2:0
  jpeg_set_quality(&c, quality, TRUE);
  c.restart_in_rows = 1;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgba + pitch * c.next_scanline);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<unsigned char> out(memory, memory + size);
  std::free(memory);
  return out;
}

int jpegDecodeThreads(const std::vector<unsigned char>& bytes) {
  RestartLayout l;
  if (!findRestarts(bytes, l)) return 1;
  const int strips = stripCount(l, {1, 1});
  return strips ? std::min(strips, static_cast<int>(decoderThreads())) : 1;
}

RgbaImage decodeJpeg(const std::vector<unsigned char>& bytes, int maxSize, std::string& error,
                     PixelBuffer recycled, const DecodeProgress& progress) {
  RgbaImage image;
  int w = 0, h = 0;
  tjscalingfactor f{1, 1};
  if (!readHeader(bytes, maxSize, image, w, h, f, error)) return image;
  image.pixels = std::move(recycled);
  const std::size_t pitch = static_cast<std::size_t>(image.width) * 4;

  RestartLayout l;
  const int strips = findRestarts(bytes, l) && l.width == w && l.height == h ? stripCount(l, f) : 0;
  makeRoom(image.pixels, pitch * image.height, strips == 0);
  if (strips == 0) {
    if (!decodeWhole(bytes.data(), bytes.size(), image.pixels.data(), image.width, image.height,
                     error))
      image = {};
    return image;
  }
  // Each thread decodes strips into their own rows (and faults in their pages), taking the
  // next strip from the top as it finishes one.
  const int rows = blockRows(l);
  const int groups = restartGroups(l, f);
  auto firstRow = [&](int s) { return groups * s / strips * l.rowStep; };
  auto scaledTop = [&](int s) { return scaledRow(l, firstRow(s), f); };
  std::vector<std::string> errors(static_cast<std::size_t>(strips));
  std::vector<char> ok(static_cast<std::size_t>(strips), 0), finished(ok);
  std::atomic<int> next{0};
  std::mutex told;
  int complete = 0;  // strips finished from the top
  auto work = [&] {
    for (int s; (s = next.fetch_add(1)) < strips;) {
      const auto i = static_cast<std::size_t>(s);
      ok[i] = decodeBlockRows(bytes, l, firstRow(s), std::min(rows, firstRow(s + 1)), f, image,
                              errors[i]);
      if (!progress) continue;
      std::lock_guard lock(told);
      finished[i] = 1;
      const int before = complete;
      while (complete < strips && finished[static_cast<std::size_t>(complete)] &&
             ok[static_cast<std::size_t>(complete)])
        ++complete;
      if (complete > before)
        progress(image, complete == strips ? image.height : scaledTop(complete));
    }
  };
  std::vector<std::thread> workers;
  const int threads = std::min(strips, static_cast<int>(decoderThreads()));
  for (int t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (auto& t : workers) t.join();
  for (int s = 0; s < strips; ++s)
    if (!ok[static_cast<std::size_t>(s)]) {
      error = errors[static_cast<std::size_t>(s)];
      // Empty, but the memory stays with the caller: rows told may still be read.
      image.width = image.height = 0;
      return image;
    }
  // A strip that decoded with a warning still gave its rows; the first warning is told.
  for (const std::string& warning : errors)
    if (!warning.empty()) {
      error = warning;
      break;
    }
  return image;
}

struct JpegSlices::Layout : RestartLayout {};

JpegSlices::JpegSlices(std::vector<unsigned char> bytes, int maxSize, PixelBuffer recycled)
    : bytes_(std::move(bytes)), layout_(std::make_unique<Layout>()) {
  int w = 0, h = 0;
  tjscalingfactor f{1, 1};
  if (!readHeader(bytes_, maxSize, image_, w, h, f, error_)) {
    image_ = {};
    finished_ = true;
    return;
  }
  num_ = f.num;
  denom_ = f.denom;
  image_.pixels = std::move(recycled);
  makeRoom(image_.pixels, static_cast<std::size_t>(image_.width) * 4 * image_.height, false);
  const RestartLayout& l = *layout_;
  if (findRestarts(bytes_, *layout_) && l.width == w && l.height == h)
    strips_ = restartGroups(l, f);
  // Unsplittable: one strip, the whole file.
  if (strips_ < 2) strips_ = 0;
}

JpegSlices::~JpegSlices() = default;

bool JpegSlices::step(std::chrono::steady_clock::duration budget) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  if (!finished_ && strips_ == 0) {
    std::string error;
    const bool ok = decodeWhole(bytes_.data(), bytes_.size(), image_.pixels.data(), image_.width,
                                image_.height, error);
    finish(ok, error);
    if (ok) rows_ = image_.height;
  }
  const RestartLayout& l = *layout_;
  const int rows = strips_ ? blockRows(l) : 0;
  const tjscalingfactor f{num_, denom_};
  Clock::duration last{};
  const int begun = next_;
  while (!finished_ && next_ < strips_) {
    // At least one strip a step, another while the time allows one more like the last.
    if (next_ > begun && Clock::now() - start + last > budget) return false;
    const Clock::time_point t0 = Clock::now();
    const int row0 = next_ * l.rowStep, row1 = std::min(rows, row0 + l.rowStep);
    std::string error;
    const bool ok = decodeBlockRows(bytes_, l, row0, row1, f, image_, error);
    if (!error.empty() && warning_.empty()) warning_ = error;
    ++next_;
    if (!ok) {
      finish(false, error);
      break;
    }
    rows_ = next_ == strips_ ? image_.height : scaledRow(l, row1, f);
    if (next_ == strips_) finish(true, {});
    last = Clock::now() - t0;
  }
  return finished_;
}

void JpegSlices::finish(bool ok, const std::string& error) {
  finished_ = true;
  if (!ok) {
    error_ = error;
    // Empty, but the memory stays: rows told may still be read until the picture is taken.
    image_.width = image_.height = 0;
    return;
  }
  error_ = error.empty() ? warning_ : error;
}

RgbaImage JpegSlices::take(std::string& error) {
  error = error_;
  return std::move(image_);
}

}  // namespace tg::render
