/*
 * Follows camera data from raw bytes to a texture: the YUYV conversion, the text form of a test
 * camera, and the service that lists, opens and polls devices. The service cases share one order:
 * add devices, open a texture, start it, then poll, since a frame arrives only through a poll
 * after the start. Log and trace are kept in memory and time is set by hand, so only the case for
 * a real capture device depends on the machine.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/headless_backend.h"
#include "services/camera_service.h"
#include "services/test_pattern_camera.h"
#include "services/v4l2_camera.h"

namespace tg {
namespace {

TEST(YuyvToRgba, StudioRangeColours) {
  // Pairs of pixels: Y0 U Y1 V.
  const struct {
    std::uint8_t yuyv[4];
    // Both pixels share U and V and differ only in Y. With U and V at 128 the result is grey: Y =
    // 126 gives (126 - 16) * 255 / 219, about 128.
    std::uint8_t rgba[8];
  } cases[] = {
      {{16, 128, 235, 128}, {0, 0, 0, 255, 255, 255, 255, 255}},
      {{126, 128, 126, 128}, {128, 128, 128, 255, 128, 128, 128, 255}},
      // Pure red and pure blue of BT.601, then values beyond the range clamp.
      {{81, 90, 81, 240}, {255, 0, 0, 255, 255, 0, 0, 255}},
      {{41, 240, 41, 110}, {0, 0, 255, 255, 0, 0, 255, 255}},
      {{0, 0, 255, 255}, {184, 0, 0, 255, 255, 225, 20, 255}},
  };
  // The tolerance of 2 leaves room for rounding. In the last row Y = 0 with V = 255 gives a red of
  // about -18.6 + 202.7 = 184, while green and blue fall below zero and clamp to 0.
  for (const auto& c : cases) {
    std::uint8_t out[8] = {};
    convertYuyvToRgba(c.yuyv, 4, out, 2, 1);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], c.rgba[i], 2) << "byte " << i;
  }
}

TEST(YuyvToRgba, HonoursTheSourceStride) {
  // Each row takes 8 bytes but its two pixels fill only the first 4, so the second row starts at
  // byte 8.
  std::vector<std::uint8_t> src(2 * 8, 0);
  for (int i = 0; i < 4; ++i) src[i] = i % 2 ? 128 : 235;  // row 0: white
  for (int i = 8; i < 12; ++i) src[i] = i % 2 ? 128 : 16;  // row 1: black
  std::vector<std::uint8_t> out(2 * 2 * 4);
  convertYuyvToRgba(src.data(), 8, out.data(), 2, 2);
  // The output has no padding: a row is 2 * 4 bytes, so byte 8 is the red of the first pixel in
  // row 1.
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[8], 0);
}

// Wide rows go through the vector paths; every pixel must match the pair-by-pair result.
TEST(YuyvToRgba, WideRowsMatchPairByPair) {
  // 1294 pixels form 647 whole pairs but do not divide by 4, 8 or 16, so blocks of those sizes
  // leave a remainder at the end of the row.
  const int width = 1280 + 14;
  std::vector<std::uint8_t> src(static_cast<std::size_t>(width) * 2);
  // A fixed pattern keeps failures repeatable; the i / 7 term stops it from simply recurring every
  // 256 bytes.
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 97 + i / 7);
  std::vector<std::uint8_t> wide(static_cast<std::size_t>(width) * 4);
  convertYuyvToRgba(src.data(), src.size(), wide.data(), width, 1);
  for (int p = 0; p < width / 2; ++p) {
    std::uint8_t pair[8];
    convertYuyvToRgba(src.data() + 4 * p, 4, pair, 2, 1);
    // Compared exactly, without the tolerance used above, because a pixel must not depend on the
    // width of its row.
    ASSERT_EQ(std::vector<std::uint8_t>(pair, pair + 8),
              std::vector<std::uint8_t>(wide.begin() + 8 * p, wide.begin() + 8 * p + 8))
        << "pair " << p;
  }
}

TEST(TestPatternSpec, ReadsTheCommandLineForm) {
  std::string problem;
  auto s = parseTestPatternSpec("test:99x720:rot270:mirrored", problem);
  ASSERT_TRUE(s) << problem;
  EXPECT_EQ(s->width, 99);
  EXPECT_EQ(s->height, 720);
  EXPECT_EQ(s->rotation, 270);
  EXPECT_TRUE(s->mirrored);
  EXPECT_FALSE(s->broken);
  ASSERT_TRUE(parseTestPatternSpec("test", problem));
  for (const char* bad : {"tst", "test:", "test:rot45", "test:0x10", "test:10x", "test:99999x10",
                          "test:rot-90", "test:mirror"}) {
    // Cleared each time so that every refusal has to supply its own message.
    problem.clear();
    EXPECT_FALSE(parseTestPatternSpec(bad, problem)) << bad;
    EXPECT_FALSE(problem.empty()) << bad;
  }
}

// Time stands still until a test sets t, which makes pictures that depend on the clock repeatable.
struct FakeClock final : Clock {
  double t = 0;
  std::uint64_t n = 0;
  double deltaTime() const override { return 0; }
  double unscaledDeltaTime() const override { return 0; }
  double sinceStart() const override { return t; }
  std::uint64_t frameCount() const override { return n; }
};

TEST(CameraService, TestPatternDeliversFramesOnlyWhileCapturing) {
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  FakeClock clock;
  CameraService cameras(log, trace, clock);
  TestPatternSpec spec;
  spec.width = 320;
  spec.height = 240;
  spec.rotation = 90;
  spec.mirrored = true;
  cameras.addTestPattern(spec);
  ASSERT_EQ(cameras.devices().size(), 1u);
  EXPECT_EQ(cameras.open("nope"), nullptr);
  auto tex = cameras.openDefault();
  ASSERT_TRUE(tex);
  // Polling before the start delivers nothing: the texture keeps its provisional width of 16,
  // below the 100 pixels DeviceCameraController waits for.
  cameras.poll();
  EXPECT_EQ(tex->width(), 16);
  EXPECT_TRUE(tex->pixels().empty());
  tex->start();
  EXPECT_TRUE(cameras.capturing("Test pattern 1"));
  cameras.poll();
  EXPECT_EQ(tex->width(), 320);
  EXPECT_EQ(tex->height(), 240);
  EXPECT_EQ(tex->rotationDegrees(), 90);
  EXPECT_TRUE(tex->mirroredVertically());
  // Copied because the comparison further down needs the old bytes after another poll.
  const auto first = std::vector<std::uint8_t>(tex->pixels().begin(), tex->pixels().end());
  EXPECT_EQ(first.size(), 320u * 240 * 4);
  clock.t = 1.5;
  cameras.poll();
  EXPECT_EQ(tex->frameNumber(), 2u);
  // The bars moved and the clock changed.
  EXPECT_NE(std::vector<std::uint8_t>(tex->pixels().begin(), tex->pixels().end()), first);
  tex->stop();
  cameras.poll();
  // Still 2: a poll after the stop does not count as a frame.
  EXPECT_EQ(tex->frameNumber(), 2u);
  EXPECT_FALSE(cameras.capturing("Test pattern 1"));
  EXPECT_EQ(trace.events(), (std::vector<std::string>{"camera-start Test pattern 1",
                                                      "camera-stop Test pattern 1"}));
}

// The browser's cameras come in this way: listed in the order added, opened through their maker
// at the size asked for, and polled like the others.
TEST(CameraService, ADeviceOfAnotherKindOpensThroughItsMaker) {
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  FakeClock clock;
  CameraService cameras(log, trace, clock);
  cameras.addTestPattern({});
  std::vector<std::pair<int, int>> asked;
  // The maker refers to locals of this test, so they must outlive every call to it. It records the
  // size asked for but answers with 64x48, as a device is free to do.
  cameras.addDevice("Back camera", [&](int w, int h) {
    asked.emplace_back(w, h);
    TestPatternSpec spec;
    spec.width = 64;
    spec.height = 48;
    return std::make_shared<detail::TestPatternTexture>("Back camera", spec, log, trace, clock);
  });
  const auto devices = cameras.devices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[1].name, "Back camera");
  auto tex = cameras.open("Back camera", 640, 480);
  ASSERT_TRUE(tex);
  // One entry means that listing the devices did not call the maker and opening called it once.
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{640, 480}}));
  tex->start();
  cameras.poll();
  EXPECT_TRUE(cameras.capturing("Back camera"));
  EXPECT_EQ(tex->frameNumber(), 1u);
}

// Only where the machine has a capture device.
TEST(V4l2Camera, CapturesFromTheFirstDevice) {
  const auto devices = listV4l2Devices();
  if (devices.empty()) GTEST_SKIP() << "no V4L2 capture device";
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  FakeClock clock;
  CameraService cameras(log, trace, clock);
  cameras.addV4l2Devices();
  auto tex = cameras.openDefault(640, 480);
  ASSERT_TRUE(tex);
  tex->start();
  // A device can be listed and still refuse to start; the last log line then becomes the reason
  // for skipping.
  if (!tex->running()) GTEST_SKIP() << (log.lines().empty() ? "" : log.lines().back());
  // Waits at most 300 * 10 ms, about three seconds, and leaves at the first frame.
  for (int i = 0; i < 300 && tex->frameNumber() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cameras.poll();
  }
  EXPECT_GT(tex->frameNumber(), 0u);
  EXPECT_GE(tex->width(), 100);
  EXPECT_EQ(tex->pixels().size(), static_cast<std::size_t>(tex->width()) * tex->height() * 4);
  tex->stop();
}

TEST(V4l2Camera, ANodeThatIsNoCaptureDeviceIsNotListed) {
  const auto dir = std::filesystem::temp_directory_path() / "tg_camera_fake_dev";
  // Clears what an earlier run may have left, so the directory holds just the two files written
  // below.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The first file has the name of a video node but is a plain file; the second lacks the number
  // as well. Neither may be listed.
  std::ofstream(dir / "video0") << "not a device";
  std::ofstream(dir / "videox") << "";
  EXPECT_TRUE(listV4l2Devices(dir).empty());
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  FakeClock clock;
  CameraService cameras(log, trace, clock);
  cameras.addV4l2Devices(dir);
  EXPECT_TRUE(cameras.devices().empty());
  EXPECT_EQ(cameras.openDefault(), nullptr);
}

}  // namespace
}  // namespace tg
