#pragma once
// The guide's voices: a recorded clip where the pack has one, otherwise English spoken by
// espeak-ng; Thai has no synthetic voice (espeak-ng's Thai is not intelligible) and lasts as
// long as the English talk of the same guide. Each voice comes with the mouth shapes that the
// guide's timeline plays: espeak-ng's phonemes for a spoken voice, the loudness of a recorded
// clip, a syllable rhythm for a talk without voice.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tg::pack {

using MouthKeys = std::vector<std::pair<double, std::string>>;

struct Voice {
  double seconds = 0;
  MouthKeys mouth;
  bool voiced = false;
};

// Layout of every guide timeline: the idle section and the pause after a talk.
inline constexpr double kIdleStart = 30.0;
inline constexpr double kLoopEnd = 34.0;
inline constexpr double kPause = 0.5;

// A talk ends at the voice's length plus the pause, rounded up to a tenth of a second.
double talkEnd(double voiceSeconds);

// The number of characters (not bytes) of a UTF-8 text.
std::size_t characters(const std::string& text);

// Speaks English sentences into a 16-bit mono WAV; false with error set when espeak-ng fails.
bool speakEnglish(const std::vector<std::string>& sentences, const std::filesystem::path& wav,
                  Voice& voice, std::string& error);

// A recorded clip decoded: its first channel as 16-bit samples at its own rate.
struct Clip {
  int rate = 0;
  std::vector<std::int16_t> samples;
  double seconds() const { return rate > 0 ? static_cast<double>(samples.size()) / rate : 0; }
};

// Decodes a WAV (PCM), Ogg Vorbis or MP3 clip; false with the reason otherwise.
bool decodeClip(const std::filesystem::path& file, Clip& clip, std::string& error);

// A recorded clip's voice: its length, and a mouth that opens with its loudness.
void recordedVoice(const Clip& clip, Voice& voice);

// A talk without voice: subtitles and a moving mouth for the given length.
Voice silentVoice(const std::vector<std::string>& sentences, double seconds, int seed);

// Writes 16-bit mono samples as a WAV file.
void writeWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples,
              int rate);

// Rounds to thousandths exactly as a decimal text would.
double round3(double v);

}  // namespace tg::pack
