// JPEG writing and strip decoding: a picture split over threads must come out exactly as one
// decoder sees it, at every scale, and a picture the split cannot handle still decodes.

#include "render/jpeg_codec.h"
#include "render/usable_cpus.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <sched.h>

#include <cstring>
#include <thread>

namespace tg::render {
namespace {

// Blotches and grain, so a strip decoded against the wrong data shows.
std::vector<std::uint8_t> photo(int w, int h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  std::uint32_t lcg = 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      lcg = lcg * 1664525u + 1013904223u;
      std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      p[0] = static_cast<std::uint8_t>(x * 7 + (lcg >> 28));
      p[1] = static_cast<std::uint8_t>(y * 5 + ((x / 16 + y / 16) % 3) * 60);
      p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
      p[3] = 255;
    }
  return px;
}

// The reference: one decoder over the whole file with the same settings.
std::vector<std::uint8_t> oneDecoder(const std::vector<unsigned char>& jpeg, tjscalingfactor f,
                                     int& w, int& h) {
  tjhandle tj = tjInitDecompress();
  int sub = 0, cs = 0;
  tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &cs);
  w = TJSCALED(w, f);
  h = TJSCALED(h, f);
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  tjDecompress2(tj, jpeg.data(), jpeg.size(), px.data(), w, 0, h, TJPF_RGBA,
                TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE);
  tjDestroy(tj);
  return px;
}

TEST(JpegCodec, StripsDecodeExactlyAsOneDecoderAtEveryScale) {
  struct Case {
    int width, height, maxSize;
    tjscalingfactor scale;
  };
  // Heights that end in a partial row of blocks; a limit the 1/2 and the 1/4 factor meet.
  for (const Case c : {Case{1024, 512, 0, {1, 1}}, Case{1000, 517, 0, {1, 1}},
                       Case{1024, 512, 512, {1, 2}}, Case{1000, 517, 250, {1, 4}}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " limit " +
                 std::to_string(c.maxSize));
    const auto px = photo(c.width, c.height);
    std::string error;
    const auto jpeg =
        encodeJpeg(px.data(), c.width, c.height, static_cast<std::size_t>(c.width) * 4, 90, error);
    ASSERT_FALSE(jpeg.empty()) << error;
    if (usableCpus() > 1) {
      EXPECT_GT(jpegDecodeThreads(jpeg), 1);
    }
    int w = 0, h = 0;
    const auto want = oneDecoder(jpeg, c.scale, w, h);
    // Rows told as complete are final at the moment they are told, in order.
    int told = 0;
    bool early = true;
    const RgbaImage got =
        decodeJpeg(jpeg, c.maxSize, error, {}, [&](const RgbaImage& partial, int rows) {
          early = early && rows > told &&
                  std::memcmp(partial.pixels.data(), want.data(),
                              static_cast<std::size_t>(rows) * w * 4) == 0;
          told = rows;
        });
    EXPECT_TRUE(early);
    if (usableCpus() > 1) {
      EXPECT_EQ(told, h);
    }
    ASSERT_EQ(got.width, w) << error;
    ASSERT_EQ(got.height, h);
    ASSERT_EQ(got.pixels.size(), want.size());
    EXPECT_EQ(std::memcmp(got.pixels.data(), want.data(), want.size()), 0);
  }
}

// A process held to some of the machine's cores (taskset, a container) decodes on no more
// threads than it has cores.
TEST(JpegCodec, DecodingThreadsFollowTheCoresTheProcessMayUse) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 3) GTEST_SKIP() << "needs 3 cores to hold the test to 2 of them";
  const auto px = photo(1024, 512);
  std::string error;
  const auto jpeg = encodeJpeg(px.data(), 1024, 512, 1024 * 4, 90, error);
  ASSERT_FALSE(jpeg.empty()) << error;
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const unsigned cpus = usableCpus();
  const int threads = jpegDecodeThreads(jpeg);
  sched_setaffinity(0, sizeof all, &all);
  EXPECT_EQ(cpus, 2u);
  EXPECT_EQ(threads, 2);
}

TEST(JpegCodec, PicturesTheSplitCannotUseDecodeOnOneThread) {
  const int w = 640, h = 320;
  const auto px = photo(w, h);
  // Written without restart markers, as most cameras do.
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, px.data(), w, 0, h, TJPF_RGBA, &out, &size, TJSAMP_420, 90, 0);
  const std::vector<unsigned char> plain(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  std::string error;
  const auto marked = encodeJpeg(px.data(), w, h, static_cast<std::size_t>(w) * 4, 90, error);
  // Cut short inside the compressed data: restart markers are missing at the end.
  const std::vector<unsigned char> cut(marked.begin(), marked.begin() + marked.size() * 2 / 3);

  EXPECT_EQ(jpegDecodeThreads(plain), 1);
  EXPECT_EQ(jpegDecodeThreads(cut), 1);
  int rw = 0, rh = 0;
  const auto want = oneDecoder(plain, {1, 1}, rw, rh);
  const RgbaImage a = decodeJpeg(plain, 0, error);
  ASSERT_EQ(a.pixels.size(), want.size()) << error;
  EXPECT_EQ(std::memcmp(a.pixels.data(), want.data(), want.size()), 0);
  // A damaged but mostly readable picture still gives all its rows.
  const RgbaImage b = decodeJpeg(cut, 0, error);
  EXPECT_EQ(b.width, w) << error;
  EXPECT_EQ(b.height, h);
  // Not a JPEG at all: told, not shown.
  const std::vector<unsigned char> junk{0xFF, 0xD8, 0xFF, 0xE0, 0, 2, 'x'};
  error.clear();
  EXPECT_TRUE(decodeJpeg(junk, 0, error).empty());
  EXPECT_FALSE(error.empty());
}

// Written without restart markers, as most cameras do.
std::vector<unsigned char> withoutRestarts(const std::vector<std::uint8_t>& px, int w, int h) {
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, px.data(), w, 0, h, TJPF_RGBA, &out, &size, TJSAMP_420, 90, 0);
  std::vector<unsigned char> plain(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return plain;
}

TEST(JpegSlices, StepsGiveDecodeJpegsPictureWithFinalRowsFromTheTop) {
  struct Case {
    const char* name;
    int width, height, maxSize;
    bool restarts;
    bool severalSteps;
  };
  for (const Case c :
       {Case{"full size", 1000, 517, 0, true, true}, Case{"scaled 1/4", 1000, 517, 250, true, true},
        Case{"no restart markers", 640, 320, 0, false, false}}) {
    SCOPED_TRACE(c.name);
    const auto px = photo(c.width, c.height);
    std::string error;
    const auto jpeg = c.restarts ? encodeJpeg(px.data(), c.width, c.height,
                                              static_cast<std::size_t>(c.width) * 4, 90, error)
                                 : withoutRestarts(px, c.width, c.height);
    const RgbaImage want = decodeJpeg(jpeg, c.maxSize, error);
    ASSERT_FALSE(want.empty()) << error;
    JpegSlices slices(jpeg, c.maxSize);
    // No time at all: one strip a step, each step's rows already final.
    int steps = 0, rows = 0;
    bool final = true;
    while (!slices.step(std::chrono::steady_clock::duration::zero())) {
      ++steps;
      final = final && slices.rows() > rows &&
              std::memcmp(slices.image().pixels.data(), want.pixels.data(),
                          static_cast<std::size_t>(slices.rows()) * want.width * 4) == 0;
      rows = slices.rows();
      ASSERT_LT(steps, 10'000);
    }
    EXPECT_TRUE(final);
    EXPECT_EQ(steps > 0, c.severalSteps);
    EXPECT_EQ(slices.rows(), want.height);
    const RgbaImage got = slices.take(error);
    EXPECT_TRUE(error.empty()) << error;
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    EXPECT_EQ(got.pixels, want.pixels);
  }
}

TEST(JpegSlices, AGenerousBudgetDecodesAllAtOnceAndBrokenFilesAreTold) {
  const auto px = photo(512, 256);
  std::string error;
  const auto jpeg = encodeJpeg(px.data(), 512, 256, 512 * 4, 90, error);
  JpegSlices whole(jpeg, 0);
  EXPECT_TRUE(whole.step(std::chrono::seconds(60)));
  EXPECT_EQ(whole.rows(), 256);

  const std::vector<unsigned char> junk{0xFF, 0xD8, 0xFF, 0xE0, 0, 2, 'x'};
  JpegSlices broken(junk, 0);
  EXPECT_TRUE(broken.finished());
  EXPECT_TRUE(broken.take(error).empty());
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace tg::render
