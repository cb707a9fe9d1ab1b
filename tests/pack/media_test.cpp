// The media a person brings, made into what the app plays and shows: clips of each kind,
// panoramas of each size and kind, photos at the sizes the app shows them.
#include <png.h>

#include <cstdlib>

#include "tests/pack/pack_fixture.h"
#include "tools/pack/media.h"
#include "tools/pack/photo.h"
#include "tools/pack/voices.h"

namespace tg::pack::test {
namespace {

class Media : public PackFixture {
 protected:
  std::vector<unsigned char> bytes(const fs::path& p) const {
    const std::string s = read(p);
    return {s.begin(), s.end()};
  }
};

TEST_F(Media, ClipsOfEachKindAreDecodedToTheirLengthAndLoudness) {
  struct Case {
    const char* file;
    const char* make;  // sox's arguments after the input
  };
  const Case cases[] = {
      {"voice.wav", "-b 16 -c 1"},
      {"voice24.wav", "-b 24 -c 2"},
      {"voice.ogg", "-c 1"},
      {"voice.mp3", "-c 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = root_ / c.file;
    // 0.6 s of tone, 0.6 s of silence: the mouth opens, then rests.
    const std::string cmd = "sox -n -r 22050 " + std::string(c.make) + " '" + file.string() +
                            "' synth 0.6 sine 440 pad 0 0.6 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd << " (sox with libsox-fmt-mp3 is needed)";
    Clip clip;
    std::string error;
    ASSERT_TRUE(decodeClip(file, clip, error)) << error;
    // MP3 decoders add a little padding at either end.
    EXPECT_NEAR(clip.seconds(), 1.2, 0.08);
    Voice voice;
    recordedVoice(clip, voice);
    EXPECT_TRUE(voice.voiced);
    EXPECT_NEAR(voice.seconds, clip.seconds(), 1e-9);
    std::string early, late;
    for (const auto& [t, shape] : voice.mouth) (t < 0.5 ? early : late) += shape + " ";
    EXPECT_NE(early.find("open"), std::string::npos) << early;
    EXPECT_EQ(voice.mouth.back().second, "rest");
    EXPECT_EQ(late.find("open"), std::string::npos) << late;
  }
  std::ofstream(root_ / "text.ogg") << "OggS but not really a clip";
  Clip clip;
  std::string error;
  EXPECT_FALSE(decodeClip(root_ / "text.ogg", clip, error));
  EXPECT_NE(error.find("Ogg Vorbis"), std::string::npos) << error;
}

TEST_F(Media, PanoramasBecomeJpegsNoWiderThanTheHighestLevelShowsWithRestartMarkers) {
  const fs::path out = root_ / "out.jpg";
  std::string what, error;

  // A JPEG that fits: its pixels kept, restart markers added; with markers: copied as it is.
  writeJpegWithOrientation(root_ / "small.jpg", 1024, 512, 1);
  ASSERT_FALSE(hasRestartMarkers(bytes(root_ / "small.jpg")));
  ASSERT_TRUE(preparePanorama(root_ / "small.jpg", out, what, error)) << error;
  EXPECT_EQ(what, "restart markers added");
  EXPECT_TRUE(hasRestartMarkers(bytes(out)));
  const auto marked = bytes(out);
  fs::copy_file(out, root_ / "marked.jpg");
  ASSERT_TRUE(preparePanorama(root_ / "marked.jpg", out, what, error)) << error;
  EXPECT_EQ(what, "kept as it is");
  EXPECT_EQ(bytes(out), marked);

  // Wider than the highest level shows: shrunk to its width, still 2:1.
  writeJpegWithOrientation(root_ / "wide.jpg", kPanoramaMaxWidth + 200, kPanoramaMaxWidth / 2 + 100,
                           1);
  ASSERT_TRUE(preparePanorama(root_ / "wide.jpg", out, what, error)) << error;
  EXPECT_EQ(what, "shrunk to 8192x4096");
  auto info = imageInfo(out);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, kPanoramaMaxWidth);
  EXPECT_EQ(info->height, kPanoramaMaxWidth / 2);
  EXPECT_TRUE(hasRestartMarkers(bytes(out)));
  Rgb pano;
  ASSERT_TRUE(readPhoto(out, pano, error)) << error;
  // Red on the left half, blue on the right, as in the original.
  EXPECT_GT(pano.pixels[(2048u * pano.width + 100) * 3], 180);
  EXPECT_GT(pano.pixels[(2048u * pano.width + 8000) * 3 + 2], 180);

  // A PNG becomes a JPEG the threaded decoder can split.
  std::vector<std::uint8_t> grey(64 * 32 * 3, 90);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = 64;
  png.height = 32;
  png.format = PNG_FORMAT_RGB;
  ASSERT_TRUE(
      png_image_write_to_file(&png, (root_ / "flat.png").c_str(), 0, grey.data(), 0, nullptr));
  ASSERT_TRUE(preparePanorama(root_ / "flat.png", out, what, error)) << error;
  EXPECT_EQ(what, "made a JPEG");
  EXPECT_EQ(mediaKind(out), MediaKind::Jpeg);
  EXPECT_TRUE(hasRestartMarkers(bytes(out)));
}

TEST(PhotoScale, APhotoGetsAsManyPixelsAsItHasUpToTwiceTheFrame) {
  struct Case {
    int w, h;
    const char* fit;
    double scale;
  };
  const Case cases[] = {
      {640, 480, "crop", 1.0},                 // smaller than the frame: stretched to it
      {1350, 750, "crop", 1.5},                // the frame's shape, 1.5 times as large
      {4000, 3000, "crop", 2.0},               // a camera's 12 megapixels: twice the frame, no more
      {1200, 1600, "crop", 1.0 * 1200 / 900},  // upright: its width spans the frame
      {1200, 1600, "fit", 2.0},                // fitted upright: its 1600 rows span the frame's 500
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.fit);
    EXPECT_NEAR(photoScale(c.w, c.h, 900, 500, c.fit), c.scale, 1e-9);
  }
}

}  // namespace
}  // namespace tg::pack::test
