// Voice clips told by their headers: what a WAV or an Ogg Vorbis header says, headers that do
// not hold together, and clips beyond the limits, refused before any decoder sees them.

#include "formats/sound_clip.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "sound_files.h"

namespace tg {
namespace {

using testsupport::vorbisFile;
using testsupport::wavHeader;
using testsupport::WavShape;

// A case has either a length in seconds or a problem. The problem need only occur somewhere in the
// message.
struct HeaderCase {
  const char* what;
  std::string bytes;
  // The file's size when larger than the bytes (the rest as if sparse).
  std::uint64_t fileBytes;
  std::optional<double> seconds;
  std::string problem;
};

// Fills in the sound a header promises. The value of the bytes does not matter, as only headers
// are read.
std::string withSound(std::string header, std::size_t bytes) {
  return header + std::string(bytes, '\x80');
}

// The length is the sound's bytes divided by the bytes per second. Float stereo at 48000 Hz takes
// 48000 * 2 * 4 = 384000 bytes a second, so 384000 bytes last 1 s. A data size of 0 or one past
// the end gives way to what the file really holds after its 44-byte header: 441000 bytes at 44100
// a second make 10 s.
TEST(SoundClipHeader, TellsLengthOrWhatDoesNotHoldTogether) {
  // A chunk is a four-letter name, its length in four bytes with the lowest first, then the
  // content. The reader has to step over this one to find the format.
  std::string list = "LIST";
  testsupport::putLe(list, 10, 4);
  list += std::string(10, 'i');
  // Also the source of the cut cases. The format chunk's content runs from byte 20 to 36, so 30
  // bytes end inside it, 16 end before it, and 36 hold it whole but no data chunk.
  const std::string oneSecond = withSound(wavHeader({.dataBytes = 44100}), 44100);
  const std::vector<HeaderCase> cases = {
      {"16-bit mono", oneSecond, 0, 1.0, ""},
      {"a LIST chunk first", withSound(wavHeader({.dataBytes = 44100, .before = list}), 44100), 0,
       1.0, ""},
      {"float stereo",
       wavHeader({.tag = 3, .channels = 2, .rate = 48000, .bits = 32, .dataBytes = 384000}),
       384000 + 44, 1.0, ""},
      // A recorder that never wrote the size back: the sound runs to the end of the file.
      {"no data size", wavHeader({.dataBytes = 0}), 44 + 441000, 10.0, ""},
      {"a size past the end", wavHeader({.dataBytes = 0xFFFFFFFF}), 44 + 88200, 2.0, ""},
      {"no channels", wavHeader({.channels = 0, .dataBytes = 10}), 0, std::nullopt,
       "has 0 channels"},
      {"no sample rate", wavHeader({.rate = 0, .dataBytes = 10}), 0, std::nullopt,
       "has a sample rate of 0 Hz"},
      {"odd bits", wavHeader({.bits = 12, .dataBytes = 10}), 0, std::nullopt,
       "does not hold together"},
      {"cut in its format", oneSecond.substr(0, 30), 0, std::nullopt, "format chunk cut short"},
      {"cut before its format", oneSecond.substr(0, 16), 0, std::nullopt, "no format chunk"},
      {"no data chunk", oneSecond.substr(0, 36), 0, std::nullopt, "no sound data"},
      {"RF64", "RF64" + oneSecond.substr(4), 0, std::nullopt, "RF64"},
      {"text", "voice_guide_0_en", 0, std::nullopt, "neither a WAV nor an Ogg Vorbis file"},
      {"empty", "", 0, std::nullopt, "neither a WAV nor an Ogg Vorbis file"},
      {"Vorbis", vorbisFile(2, 44100, 44100 * 90), 0, 90.0, ""},
      {"Opus", vorbisFile(2, 48000, 48000, "opusxx"), 0, std::nullopt, "not Ogg Vorbis"},
      {"Vorbis without its last page", vorbisFile(1, 44100, -1), 0, std::nullopt,
       "no page of sound"},
      {"Vorbis of 200 channels", vorbisFile(200, 44100, 10), 0, std::nullopt, "has 200 channels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string problem;
    // A size of 0 in the table means the bytes are the whole file.
    const std::uint64_t size = c.fileBytes ? c.fileBytes : c.bytes.size();
    // The bytes are passed twice and the size apart, so a case can stand for a file much larger
    // than the bytes it carries.
    const auto info = readSoundClipHeader(c.bytes, c.bytes, size, problem);
    ASSERT_EQ(info.has_value(), c.seconds.has_value()) << problem;
    if (info) {
      EXPECT_DOUBLE_EQ(info->seconds, *c.seconds);
      EXPECT_EQ(info->bytes, size);
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
  }
}

// Each limit is tried by itself: the size is set back to 1 MiB before the length is raised to 903
// s, which reads 15 min 3 s. No value means the clip is accepted, and a caller may bring wider
// limits, under which the same clip passes.
TEST(SoundClipHeader, LimitsOnSizeAndLength) {
  SoundClipInfo info{"WAV", 1, 22050, 30, 1u << 20};
  EXPECT_FALSE(soundClipRefusal(info));
  info.bytes = 260u << 20;
  EXPECT_EQ(soundClipRefusal(info), "is 260 MiB, over the limit of 16 MiB");
  info.bytes = 1u << 20;
  info.seconds = 15 * 60 + 3;
  EXPECT_EQ(soundClipRefusal(info), "lasts 15 min 3 s, over the limit of 10 min");
  EXPECT_EQ(soundClipRefusal(info, {.maxBytes = 1u << 30, .maxSeconds = 3600}), std::nullopt);
}

TEST(SoundClipHeader, ALargeFileIsRefusedByItsSizeWithoutBeingRead) {
  // The process number keeps two test runs at the same time from writing over each other's file.
  const auto file =
      std::filesystem::temp_directory_path() / ("tg-clip-" + std::to_string(::getpid()) + ".wav");
  const std::uint64_t bytes = 260u << 20;
  // The 44 bytes of the header are taken off, so that the size it states agrees with the file and
  // only the limit can be the reason for refusal.
  std::ofstream(file, std::ios::binary) << wavHeader({.dataBytes = bytes - 44});
  std::filesystem::resize_file(file, bytes);  // sparse: nothing is written past the header
  using Verdict = SoundClipCheck::Verdict;
  auto check = checkSoundClip(file);
  EXPECT_EQ(check.verdict, Verdict::BeyondLimits);
  EXPECT_EQ(check.problem, "is 260 MiB, over the limit of 16 MiB");
  // Ten minutes and more at 8 kHz, 8 bits: small, but too long.
  const std::uint64_t longBytes = 8000ull * 60 * 11;
  // One byte a sample at 8000 Hz makes 5280000 bytes for 11 minutes, well under 16 MiB, so only
  // the length can refuse it.
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      << wavHeader({.rate = 8000, .bits = 8, .dataBytes = longBytes});
  std::filesystem::resize_file(file, 44 + longBytes);
  check = checkSoundClip(file);
  EXPECT_EQ(check.verdict, Verdict::BeyondLimits);
  EXPECT_EQ(check.problem, "lasts 11 min, over the limit of 10 min");
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      << wavHeader({.dataBytes = 8000}) << std::string(8000, 'x');
  check = checkSoundClip(file);
  EXPECT_EQ(check.verdict, Verdict::Fine) << check.problem;
  ASSERT_TRUE(check.info);
  // A header without a rate or bits of its own describes 44100 bytes a second, so 8000 bytes last
  // about 0.18 s.
  EXPECT_NEAR(check.info->seconds, 8000.0 / 44100, 1e-9);
  std::filesystem::remove(file);
  check = checkSoundClip(file);
  // A file that cannot be opened has a verdict of its own, apart from one that is too large or too
  // long.
  EXPECT_EQ(check.verdict, Verdict::Unreadable);
  EXPECT_NE(check.problem.find("No such file"), std::string::npos) << check.problem;
}

}  // namespace
}  // namespace tg
