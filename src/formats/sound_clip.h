#pragma once
// What a voice clip's header says, read before the clip is decoded: WAV (PCM, float or a
// format the header gives a byte rate for) and Ogg Vorbis. A clip whose header does not hold
// together, or that is beyond the limits, is refused before any decoder sees it, so one broken
// or huge file never costs the window its memory. The window, the content checker and the pack
// tool apply the same limits.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tg {

struct SoundClipLimits {
  // The file's size (a phone keeps a clip in memory while it plays).
  std::uint64_t maxBytes = 16u << 20;
  // The sound's length: decoded for the mixer (44.1 kHz stereo) a clip takes about 10 MiB a
  // minute, whatever its file's size.
  double maxSeconds = 600;
};

struct SoundClipInfo {
  // "WAV" or "Ogg Vorbis".
  std::string format;
  int channels = 0;
  long sampleRate = 0;
  double seconds = 0;
  std::uint64_t bytes = 0;
};

// How much of a file's start and end the header reader looks at.
inline constexpr std::size_t kSoundHeadBytes = 64u << 10;
inline constexpr std::size_t kSoundTailBytes = 64u << 10;

// From the first bytes of a file (up to kSoundHeadBytes), its last bytes (up to kSoundTailBytes)
// and its size; none with the problem when the header is not a clip's or does not hold together.
// Problems read after the file's name: "FILE: has 9 channels".
std::optional<SoundClipInfo> readSoundClipHeader(std::string_view head, std::string_view tail,
                                                 std::uint64_t fileBytes, std::string& problem);

// Why a clip is refused, if it is: "is 260 MiB, over the limit of 16 MiB", "lasts 15 min 3 s,
// over the limit of 10 min".
std::optional<std::string> soundClipRefusal(const SoundClipInfo& info,
                                            const SoundClipLimits& limits = {});

// What a clip file's check found: its header read and within the limits, a file or header
// that cannot be read as a clip, or a clip beyond the limits.
struct SoundClipCheck {
  enum class Verdict { Fine, Unreadable, BeyondLimits };
  Verdict verdict = Verdict::Unreadable;
  std::optional<SoundClipInfo> info;
  // Why it is not fine, read after the file's name.
  std::string problem;
  explicit operator bool() const { return verdict == Verdict::Fine; }
};

// Reads a clip file's ends and checks its header and the limits; a file over the size limit
// is refused without its header being looked at.
SoundClipCheck checkSoundClip(const std::filesystem::path& file,
                              const SoundClipLimits& limits = {});

// "3 s", "2 min 5 s", "10 min".
std::string clipLength(double seconds);

}  // namespace tg
