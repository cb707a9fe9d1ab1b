/*
 * Lists V4L2 capture devices, turns YUYV frames into RGBA and runs a camera on a thread of its
 * own. start() negotiates the format, maps the driver's buffers and launches capture(), which
 * converts each whole frame into back_ and swaps it with slot_. poll() swaps slot_ with front_,
 * the buffer pixels() shows, so the mutex covers swaps and flags and not the conversion. A lost
 * device is noted by the thread and cleaned up in poll(), since release() joins the thread.
 * release() undoes whatever start() reached, for failures and normal stops alike.
 */
#include "services/v4l2_camera.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#ifdef __SSE2__
#include <immintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tg {

namespace {

int xioctl(int fd, unsigned long request, void* arg) {
  int r = 0;
  do {
    r = ioctl(fd, request, arg);
  } while (r == -1 && errno == EINTR);
  return r;
}

inline std::uint8_t clampByte(int v) {
  return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Number of a "videoN" entry, or -1.
int videoNumber(const std::string& name) {
  // Requires at least one digit and nothing but digits: video10 gives 10, video and video1a give
  // -1. Testing n before the multiplication keeps it at 1000009 or less, well inside an int.
  if (name.size() <= 5 || name.compare(0, 5, "video") != 0) return -1;
  int n = 0;
  for (std::size_t i = 5; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || n > 100000) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

// capabilities describes the whole physical device and device_caps the opened node; one camera may
// have nodes that do not capture video, so the node's own flags are preferred when the driver
// gives them.
std::uint32_t captureCaps(const v4l2_capability& cap) {
  return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
}

}  // namespace

namespace {

// Two pixels share one U and V; coefficients are scaled by 256.
void convertPairs(const std::uint8_t* s, std::uint8_t* d, int pairs) {
  // The bytes come as Y0 U Y1 V. Y 81, U 90, V 240 gives a luma term of 298 * 65 + 128 = 19498;
  // red is (19498 + 45808) >> 8 = 255, green 2 >> 8 = 0, and blue -110 >> 8 = -1, clamped to 0.
  // The 128 makes the shift round to nearest.
  for (int i = 0; i < pairs; ++i) {
    const int y0 = 298 * (s[4 * i] - 16) + 128;
    const int u = s[4 * i + 1] - 128;
    const int y1 = 298 * (s[4 * i + 2] - 16) + 128;
    const int v = s[4 * i + 3] - 128;
    const int r = 409 * v;
    const int g = -100 * u - 208 * v;
    const int b = 516 * u;
    d[8 * i + 0] = clampByte((y0 + r) >> 8);
    d[8 * i + 1] = clampByte((y0 + g) >> 8);
    d[8 * i + 2] = clampByte((y0 + b) >> 8);
    d[8 * i + 3] = 255;
    d[8 * i + 4] = clampByte((y1 + r) >> 8);
    d[8 * i + 5] = clampByte((y1 + g) >> 8);
    d[8 * i + 6] = clampByte((y1 + b) >> 8);
    d[8 * i + 7] = 255;
  }
}

#ifdef __SSE2__
// Eight pixels at a time with the same integer arithmetic as convertPairs (so the results are
// identical): pairs of 16-bit terms multiplied and summed into 32 bits, saturating packs clamp.
int convertEights(const std::uint8_t* s, std::uint8_t* d, int pairs) {
  const __m128i low = _mm_set1_epi16(0xFF);
  const __m128i low32 = _mm_set1_epi32(0xFFFF);
  const __m128i y16 = _mm_set1_epi16(16);
  const __m128i c128 = _mm_set1_epi16(128);
  const __m128i one = _mm_set1_epi16(1);
  // Each 32-bit constant holds two 16-bit factors, the low one for the first value of an
  // interleaved pair: c * 298 + v * 409 here.
  const __m128i kR = _mm_set1_epi32((409 << 16) | 298);
  const __m128i kB = _mm_set1_epi32((516 << 16) | 298);
  const __m128i kG1 =
      _mm_set1_epi32(static_cast<int>((0xFFFFu & static_cast<unsigned>(-100)) << 16) | 298);
  // Green needs three products, so v is paired with the constant 1: v * -208 + 1 * 128 brings the
  // rounding along. Without the mask the sign bits of -208 would overwrite the 128.
  const __m128i kG2 = _mm_set1_epi32((128 << 16) | (0xFFFF & -208));
  const __m128i round = _mm_set1_epi32(128);
  const __m128i alpha = _mm_set1_epi8(static_cast<char>(255));
  int i = 0;
  for (; i + 4 <= pairs; i += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
    // In little-endian order the low byte of each 16-bit word is a Y and the high byte a U or V in
    // turn.
    const __m128i c = _mm_sub_epi16(_mm_and_si128(x, low), y16);
    const __m128i uv = _mm_srli_epi16(x, 8);
    // U sits in the low half of each 32-bit lane; copying it to the upper half gives both pixels
    // of the pair their own U.
    __m128i u = _mm_and_si128(uv, low32);
    u = _mm_sub_epi16(_mm_or_si128(u, _mm_slli_epi32(u, 16)), c128);
    __m128i v = _mm_srli_epi32(uv, 16);
    v = _mm_sub_epi16(_mm_or_si128(v, _mm_slli_epi32(v, 16)), c128);
    auto channel = [&](__m128i lo, __m128i hi, __m128i k) {
      return std::pair{_mm_madd_epi16(lo, k), _mm_madd_epi16(hi, k)};
    };
    auto [r0, r1] = channel(_mm_unpacklo_epi16(c, v), _mm_unpackhi_epi16(c, v), kR);
    auto [b0, b1] = channel(_mm_unpacklo_epi16(c, u), _mm_unpackhi_epi16(c, u), kB);
    auto [g0, g1] = channel(_mm_unpacklo_epi16(c, u), _mm_unpackhi_epi16(c, u), kG1);
    auto [h0, h1] = channel(_mm_unpacklo_epi16(v, one), _mm_unpackhi_epi16(v, one), kG2);
    // The channel values lie between -277 and 534, so packing to signed 16 bits loses nothing and
    // the later unsigned pack does the work of clampByte().
    const __m128i r = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(r0, round), 8),
                                      _mm_srai_epi32(_mm_add_epi32(r1, round), 8));
    const __m128i b = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(b0, round), 8),
                                      _mm_srai_epi32(_mm_add_epi32(b1, round), 8));
    const __m128i g = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(g0, h0), 8),
                                      _mm_srai_epi32(_mm_add_epi32(g1, h1), 8));
    const __m128i rg = _mm_unpacklo_epi8(_mm_packus_epi16(r, r), _mm_packus_epi16(g, g));
    const __m128i ba = _mm_unpacklo_epi8(_mm_packus_epi16(b, b), alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8 * i), _mm_unpacklo_epi16(rg, ba));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8 * i + 16), _mm_unpackhi_epi16(rg, ba));
  }
  return i;
}

// Pairs (a, b) of each pixel times the coefficient pair k, plus add, for both halves.
__attribute__((target("avx2"))) inline void madd256(const __m256i& a, const __m256i& b,
                                                    const __m256i& k, const __m256i& add,
                                                    __m256i& lo, __m256i& hi) {
  lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), k), add);
  hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), k), add);
}

// The same sixteen pixels at a time; each 128-bit half works as the SSE2 version does and the
// halves are put back in pixel order when stored.
__attribute__((target("avx2"))) int convertSixteens(const std::uint8_t* s, std::uint8_t* d,
                                                    int pairs) {
  const __m256i low = _mm256_set1_epi16(0xFF);
  const __m256i low32 = _mm256_set1_epi32(0xFFFF);
  const __m256i y16 = _mm256_set1_epi16(16);
  const __m256i c128 = _mm256_set1_epi16(128);
  const __m256i one = _mm256_set1_epi16(1);
  const __m256i kR = _mm256_set1_epi32((409 << 16) | 298);
  const __m256i kB = _mm256_set1_epi32((516 << 16) | 298);
  const __m256i kG1 =
      _mm256_set1_epi32(static_cast<int>((0xFFFFu & static_cast<unsigned>(-100)) << 16) | 298);
  const __m256i kG2 = _mm256_set1_epi32((128 << 16) | (0xFFFF & -208));
  const __m256i round = _mm256_set1_epi32(128);
  const __m256i alpha = _mm256_set1_epi8(static_cast<char>(255));
  int i = 0;
  for (; i + 8 <= pairs; i += 8) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
    const __m256i c = _mm256_sub_epi16(_mm256_and_si256(x, low), y16);
    const __m256i uv = _mm256_srli_epi16(x, 8);
    __m256i u = _mm256_and_si256(uv, low32);
    u = _mm256_sub_epi16(_mm256_or_si256(u, _mm256_slli_epi32(u, 16)), c128);
    __m256i v = _mm256_srli_epi32(uv, 16);
    v = _mm256_sub_epi16(_mm256_or_si256(v, _mm256_slli_epi32(v, 16)), c128);
    __m256i r0, r1, b0, b1, h0, h1, g0, g1;
    madd256(c, v, kR, round, r0, r1);
    madd256(c, u, kB, round, b0, b1);
    madd256(v, one, kG2, _mm256_setzero_si256(), h0, h1);
    madd256(c, u, kG1, _mm256_setzero_si256(), g0, g1);
    const __m256i r = _mm256_packs_epi32(_mm256_srai_epi32(r0, 8), _mm256_srai_epi32(r1, 8));
    const __m256i b = _mm256_packs_epi32(_mm256_srai_epi32(b0, 8), _mm256_srai_epi32(b1, 8));
    const __m256i g = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(g0, h0), 8),
                                         _mm256_srai_epi32(_mm256_add_epi32(g1, h1), 8));
    const __m256i rg = _mm256_unpacklo_epi8(_mm256_packus_epi16(r, r), _mm256_packus_epi16(g, g));
    const __m256i ba = _mm256_unpacklo_epi8(_mm256_packus_epi16(b, b), alpha);
    const __m256i lo = _mm256_unpacklo_epi16(rg, ba);
    const __m256i hi = _mm256_unpackhi_epi16(rg, ba);
    // Unpacking works inside each 128-bit half, so lo holds pixels 0-3 and 8-11 and hi 4-7 and
    // 12-15. 0x20 joins the two lower halves into 0-7, 0x31 the upper ones into 8-15.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 8 * i),
                        _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 8 * i + 32),
                        _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  return i;
}

// Asked of the processor at run time, because the target attribute compiles convertSixteens() even
// where the rest of the build does not assume AVX2; calling it on a processor without AVX2 would
// be an illegal instruction.
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

// Rows are read at yuyvStride, which may include padding, and written without gaps. width must be
// even, as the last column of an odd width would stay unwritten.
void convertYuyvToRgba(const std::uint8_t* yuyv, std::size_t yuyvStride, std::uint8_t* rgba,
                       int width, int height) {
  const int pairs = width / 2;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* s = yuyv + static_cast<std::size_t>(y) * yuyvStride;
    std::uint8_t* d = rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    int done = 0;
#ifdef __SSE2__
    // The widest routine goes first and the narrower ones take what is left: width 650 has 325
    // pairs, of which 320 go by sixteens, 4 by eights and 1 to convertPairs(). A pair is 4 bytes
    // in and 8 out.
    if (kHasAvx2) done = convertSixteens(s, d, pairs);
    done += convertEights(s + 4 * done, d + 8 * done, pairs - done);
#endif
    convertPairs(s + 4 * done, d + 8 * done, pairs - done);
  }
}

std::vector<V4l2DeviceInfo> listV4l2Devices(const std::filesystem::path& dir) {
  std::vector<std::pair<int, std::filesystem::path>> candidates;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const int n = videoNumber(e.path().filename().string());
    if (n >= 0) candidates.emplace_back(n, e.path());
  }
  // Sorted by number, so video2 comes before video10.
  std::sort(candidates.begin(), candidates.end());
  std::vector<V4l2DeviceInfo> out;
  for (const auto& [n, path] : candidates) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    v4l2_capability cap{};
    const bool ok = xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 &&
                    (captureCaps(cap) & V4L2_CAP_VIDEO_CAPTURE) &&
                    (captureCaps(cap) & V4L2_CAP_STREAMING);
    ::close(fd);
    if (!ok) continue;
    const auto* card = reinterpret_cast<const char*>(cap.card);
    // The name field has a fixed size, so its length is bounded in case no NUL ends it.
    out.push_back({path, std::string(card, strnlen(card, sizeof cap.card))});
  }
  return out;
}

namespace detail {

V4l2Texture::~V4l2Texture() {
  stop();
}

// The error is passed by value because logging and release() may change errno. running_ is still
// false during start(), so release() does not try to stop a stream.
bool V4l2Texture::fail(const char* what, int error) {
  log_.write("Error: camera " + name_ + " (" + path_.string() + "): " + what + ": " +
             std::strerror(error));
  release();
  return false;
}

void V4l2Texture::start() {
  if (running_) return;
  fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    fail("cannot open", errno);
    return;
  }
  v4l2_capability cap{};
  if (xioctl(fd_, VIDIOC_QUERYCAP, &cap) != 0) {
    fail("not a V4L2 device", errno);
    return;
  }
  if (!(captureCaps(cap) & V4L2_CAP_VIDEO_CAPTURE) || !(captureCaps(cap) & V4L2_CAP_STREAMING)) {
    fail("no streaming capture", ENOTSUP);
    return;
  }
  v4l2_format fmt{};
  fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (xioctl(fd_, VIDIOC_G_FMT, &fmt) != 0) {
    fail("cannot read the format", errno);
    return;
  }
  if (requestedWidth_ > 0 && requestedHeight_ > 0) {
    fmt.fmt.pix.width = static_cast<std::uint32_t>(requestedWidth_);
    fmt.fmt.pix.height = static_cast<std::uint32_t>(requestedHeight_);
  }
  fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
  fmt.fmt.pix.field = V4L2_FIELD_NONE;
  if (xioctl(fd_, VIDIOC_S_FMT, &fmt) != 0) {
    fail("cannot set the format", errno);
    return;
  }
  // VIDIOC_S_FMT may succeed with another format or size than asked, so the answer is checked. The
  // 8192 limit keeps an RGBA frame at 268435456 bytes or less.
  if (fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV || fmt.fmt.pix.width < 2 ||
      fmt.fmt.pix.height < 1 || fmt.fmt.pix.width > 8192 || fmt.fmt.pix.height > 8192) {
    fail("no YUYV format", ENOTSUP);
    return;
  }
  // Width is rounded down to even for the pixel pairs, 641 to 640; the stride is at least two
  // bytes per pixel even if the driver reports less.
  width_ = static_cast<int>(fmt.fmt.pix.width & ~1u);
  height_ = static_cast<int>(fmt.fmt.pix.height);
  stride_ = std::max<std::size_t>(fmt.fmt.pix.bytesperline, static_cast<std::size_t>(width_) * 2);

  v4l2_requestbuffers req{};
  req.count = 4;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  if (xioctl(fd_, VIDIOC_REQBUFS, &req) != 0 || req.count < 2) {
    fail("cannot get capture buffers", req.count < 2 && errno == 0 ? ENOMEM : errno);
    return;
  }
  for (std::uint32_t i = 0; i < req.count; ++i) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = i;
    if (xioctl(fd_, VIDIOC_QUERYBUF, &buf) != 0) {
      fail("cannot query a capture buffer", errno);
      return;
    }
    void* p = mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
    if (p == MAP_FAILED) {
      fail("cannot map a capture buffer", errno);
      return;
    }
    // Recorded before queueing, so release() unmaps it if the next step fails; the position in
    // buffers_ equals the driver's index, which capture() relies on.
    buffers_.push_back({p, buf.length});
    if (xioctl(fd_, VIDIOC_QBUF, &buf) != 0) {
      fail("cannot queue a capture buffer", errno);
      return;
    }
  }
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (xioctl(fd_, VIDIOC_STREAMON, &type) != 0) {
    fail("cannot start streaming", errno);
    return;
  }
  const std::size_t frameBytes = static_cast<std::size_t>(width_) * height_ * 4;
  front_.assign(frameBytes, 0);
  back_.assign(frameBytes, 0);
  slot_.assign(frameBytes, 0);
  // The state is reset before the thread exists, so this needs no lock; quit_ is still true after
  // an earlier release() and would end capture() at once.
  slotFresh_ = false;
  lostError_ = 0;
  frames_ = 0;
  quit_ = false;
  running_ = true;
  thread_ = std::thread([this] { capture(); });
  trace_.record("camera-start " + name_);
}

void V4l2Texture::capture() {
  while (!quit_.load(std::memory_order_relaxed)) {
    pollfd p{fd_, POLLIN, 0};
    // The 100 ms limit bounds how long the thread takes to notice quit_ when no frames arrive, and
    // so how long release() waits in the join.
    const int r = ::poll(&p, 1, 100);
    if (r == 0 || (r < 0 && errno == EINTR)) continue;
    int error = 0;
    if (r < 0) {
      error = errno;
    } else if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
      error = ENODEV;
    } else {
      v4l2_buffer buf{};
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      if (xioctl(fd_, VIDIOC_DQBUF, &buf) != 0) {
        if (errno == EAGAIN) continue;
        error = errno;
      } else {
        // The last row needs no padding: with width 640, height 480 and a stride of 1344 a whole
        // frame has at least 1344 * 479 + 1280 = 645056 bytes. Shorter or flagged frames are
        // dropped.
        const bool whole = buf.index < buffers_.size() &&
                           buf.bytesused >= stride_ * static_cast<std::size_t>(height_ - 1) +
                                                static_cast<std::size_t>(width_) * 2 &&
                           !(buf.flags & V4L2_BUF_FLAG_ERROR);
        if (whole) {
          convertYuyvToRgba(static_cast<const std::uint8_t*>(buffers_[buf.index].start), stride_,
                            back_.data(), width_, height_);
          std::lock_guard lock(mutex_);
          // If poll() has not taken the previous frame, this one replaces it, so a slow reader
          // gets the newest.
          back_.swap(slot_);
          slotFresh_ = true;
        }
        // Handed back after the conversion, since the driver may then overwrite it; dropped frames
        // go back too, or the queue would run dry.
        if (xioctl(fd_, VIDIOC_QBUF, &buf) != 0) error = errno;
      }
    }
    if (error) {
      std::lock_guard lock(mutex_);
      lostError_ = error;
      return;
    }
  }
}

void V4l2Texture::poll() {
  if (!running_) return;
  int lost = 0;
  {
    std::lock_guard lock(mutex_);
    if (slotFresh_) {
      slot_.swap(front_);
      slotFresh_ = false;
      ++frames_;
    }
    lost = lostError_;
  }
  if (lost) {
    log_.write("Error: camera " + name_ + " (" + path_.string() +
               "): the device stopped delivering: " + std::strerror(lost));
    release();
    trace_.record("camera-stop " + name_);
  }
}

std::span<const std::uint8_t> V4l2Texture::pixels() {
  if (!frames_) return {};
  // The span stays good until the next poll() or start(): a poll() may swap front_ away to where
  // the capture thread writes. The last frame remains readable after stop().
  return front_;
}

void V4l2Texture::stop() {
  if (!running_) return;
  release();
  trace_.record("camera-stop " + name_);
}

void V4l2Texture::release() {
  // The thread is joined first because capture() uses the mappings and the descriptor. running_ is
  // cleared last, as it decides whether the stream has to be stopped.
  quit_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0 && running_) {
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    xioctl(fd_, VIDIOC_STREAMOFF, &type);
  }
  for (const auto& b : buffers_) munmap(b.start, b.length);
  buffers_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  running_ = false;
}

}  // namespace detail
}  // namespace tg
