/*
 * Produces the voice of a talk together with timed mouth shapes, from one of three sources:
 * sentences spoken by espeak-ng, a recorded clip, or no sound at all, where shapes are drawn over
 * a given time. Recorded clips are first decoded to 16-bit samples of their first channel. Each
 * source builds a list of times and shapes that ends with a closed mouth, and keys() thins it into
 * the list that is returned. espeak-ng hands back its sound through a callback that writes to one
 * global, so a mutex lets one talk be spoken at a time.
 */
#include "tools/pack/voices.h"

#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <espeak-ng/speak_lib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "tools/pack/media.h"

namespace tg::pack {

namespace {

// Seconds, about 0.067: both the least gap between mouth keys and the length of a loudness window
// in recordedVoice.
constexpr double kMouthStep = 1.0 / 15;

// Keys without repeats, at most one per mouth step; the last shape (the mouth closed at the
// end) is always kept.
MouthKeys keys(const MouthKeys& shapes) {
  MouthKeys out;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const double t = round3(shapes[i].first);
    // The gap runs from the last key kept, not the last shape seen: of shapes at 0, 0.03 and 0.07,
    // the middle one is dropped. The final shape is exempt from the gap.
    if (!out.empty() && t - out.back().first < kMouthStep - 1e-9 && i < shapes.size() - 1) continue;
    if (out.empty() || out.back().second != shapes[i].second) out.emplace_back(t, shapes[i].second);
  }
  return out;
}

// espeak-ng's phoneme mnemonic to a mouth shape.
std::string shapeOf(std::string p) {
  const std::string strip = "_:;',-!";
  while (!p.empty() && strip.find(p.front()) != std::string::npos) p.erase(0, 1);
  while (!p.empty() && strip.find(p.back()) != std::string::npos) p.pop_back();
  // This must come before the sets: strchr also finds the terminating null, which is what p[0] is
  // in an empty string.
  if (p.empty()) return "rest";
  const auto in = [&](const char* set) { return std::strchr(set, p[0]) != nullptr; };
  if (in("mbp")) return "rest";
  if (in("fv") || p == "T" || p == "D") return "teeth";
  if (in("wuUoO") || p == "aU" || p == "oU") return "round";
  // Tested before the open shapes, since "aI" also begins with one of their letters.
  if (in("iIeE") || p == "eI" || p == "aI" || p == "OI" || p == "j") return "wide";
  if (in("aA@V3")) return "open";
  return "mid";
}

// espeak-ng keeps global state: one talk at a time, its samples and events gathered here.
struct Speech {
  std::vector<std::int16_t> samples;
  std::vector<std::pair<double, std::string>> phonemes;
};
// Points at a local of speakEnglish, and is set only while that function holds the mutex.
Speech* gSpeech = nullptr;
std::mutex gEspeakMutex;

int heard(short* wav, int count, espeak_EVENT* events) {
  if (!gSpeech) return 1;
  if (wav && count > 0) gSpeech->samples.insert(gSpeech->samples.end(), wav, wav + count);
  for (int i = 0; events[i].type != espeakEVENT_LIST_TERMINATED; ++i) {
    if (events[i].type != espeakEVENT_PHONEME) continue;
    // The mnemonic may fill all 8 bytes and then has no terminator; the ninth byte supplies it.
    char name[9] = {};
    std::memcpy(name, events[i].id.string, 8);
    gSpeech->phonemes.emplace_back(events[i].audio_position / 1000.0, name);
  }
  return 0;
}

// A RIFF WAVE file's first channel as 16-bit samples (from 8, 16, 24 or 32-bit PCM).
bool readWav(const std::filesystem::path& file, Clip& clip, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(d[at] | (d[at + 1] << 8)); };
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) |
                                      (std::uint32_t{d[at + 3]} << 24));
  };
  if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 ||
      std::memcmp(&d[8], "WAVE", 4) != 0) {
    error = "not a WAV file";
    return false;
  }
  // channels stays 0 until a fmt chunk is read, so a data chunk that comes earlier is skipped.
  int channels = 0, width = 0, format = 0;
  for (std::size_t i = 12; i + 8 <= d.size();) {
    const std::uint32_t len = u32(i + 4);
    const std::size_t body = i + 8;
    // A chunk running past the end stops the walk, except for data, whose length is cut to what
    // the file holds.
    if (body + len > d.size() && std::memcmp(&d[i], "data", 4) != 0) break;
    if (std::memcmp(&d[i], "fmt ", 4) == 0 && len >= 16) {
      format = static_cast<int>(u16(body));
      channels = static_cast<int>(u16(body + 2));
      clip.rate = static_cast<int>(u32(body + 4));
      width = static_cast<int>(u16(body + 14) / 8);
    } else if (std::memcmp(&d[i], "data", 4) == 0 && channels > 0) {
      // PCM, or its extensible form.
      if ((format != 1 && format != 0xFFFE) || width < 1 || width > 4 || clip.rate <= 0) {
        error = "a WAV file of a kind other than PCM (save it as 16-bit PCM)";
        return false;
      }
      const std::size_t n = std::min<std::size_t>(len, d.size() - body);
      const std::size_t frame = static_cast<std::size_t>(channels) * width;
      clip.samples.resize(n / frame);
      for (std::size_t f = 0; f < clip.samples.size(); ++f) {
        const unsigned char* p = &d[body + f * frame];
        // The most significant byte of a little-endian sample; 8-bit samples are unsigned.
        const int high = width == 1 ? p[0] - 128 : static_cast<signed char>(p[width - 1]);
        // Lower bytes are dropped: the 24-bit bytes 00 34 12 give 18 * 256 + 52 = 4660, and an
        // 8-bit 0 gives -32768.
        const int low = width == 1 ? 0 : p[width - 2];
        clip.samples[f] = static_cast<std::int16_t>(high * 256 + low);
      }
      return true;
    }
    i = body + len + (len & 1);
  }
  error = "a WAV file without a readable format and data";
  return false;
}

bool readOgg(const std::filesystem::path& file, Clip& clip, std::string& error) {
  OggVorbis_File vf;
  if (ov_fopen(file.c_str(), &vf) != 0) {
    error = "not an Ogg Vorbis file (save the clip as Ogg Vorbis, WAV or MP3)";
    return false;
  }
  const vorbis_info* info = ov_info(&vf, -1);
  clip.rate = info ? static_cast<int>(info->rate) : 0;
  const int channels = info ? info->channels : 1;
  std::vector<char> buf(1 << 15);
  int section = 0;
  long got = 0;
  while ((got = ov_read(&vf, buf.data(), static_cast<int>(buf.size()), 0, 2, 1, &section)) > 0) {
    const auto* s = reinterpret_cast<const std::int16_t*>(buf.data());
    for (long k = 0; k < got / 2; k += channels) clip.samples.push_back(s[k]);
  }
  ov_clear(&vf);
  if (got < 0 || clip.rate <= 0) {
    error = "the Ogg Vorbis clip is damaged";
    return false;
  }
  return true;
}

bool readMp3(const std::filesystem::path& file, Clip& clip, std::string& error) {
  int status = MPG123_OK;
  mpg123_handle* h = mpg123_new(nullptr, &status);
  if (!h) {
    error = "the MP3 decoder cannot start";
    return false;
  }
  bool ok = mpg123_open(h, file.c_str()) == MPG123_OK;
  long rate = 0;
  int channels = 0, encoding = 0;
  if (ok) {
    // Signed 16-bit at the file's own rate and channels.
    mpg123_format_none(h);
    // With no other encoding allowed, the buffer can be read as 16-bit samples below.
    for (const long r : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
      mpg123_format(h, r, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    ok = mpg123_getformat(h, &rate, &channels, &encoding) == MPG123_OK && channels > 0;
  }
  std::vector<unsigned char> buf(1 << 15);
  while (ok) {
    std::size_t got = 0;
    status = mpg123_read(h, buf.data(), buf.size(), &got);
    const auto* s = reinterpret_cast<const std::int16_t*>(buf.data());
    for (std::size_t k = 0; k < got / 2; k += static_cast<std::size_t>(channels))
      clip.samples.push_back(s[k]);
    // Checked after the samples are stored, since the final read can bring data along with
    // MPG123_DONE.
    if (status == MPG123_DONE) break;
    ok = status == MPG123_OK || status == MPG123_NEW_FORMAT;
  }
  mpg123_close(h);
  mpg123_delete(h);
  clip.rate = static_cast<int>(rate);
  if (!ok || clip.rate <= 0 || clip.samples.empty()) {
    error = "not a readable MP3 file";
    return false;
  }
  return true;
}

}  // namespace

bool decodeClip(const std::filesystem::path& file, Clip& clip, std::string& error) {
  // The Ogg and MP3 readers append to clip, so it must start empty. After a failure it may hold
  // part of the sound.
  clip = {};
  switch (mediaKind(file)) {
    case MediaKind::Wav:
      return readWav(file, clip, error);
    case MediaKind::Ogg:
      return readOgg(file, clip, error);
    case MediaKind::Mp3:
      return readMp3(file, clip, error);
    default:
      error = "not a WAV, Ogg Vorbis or MP3 clip";
      return false;
  }
}

void writeWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples,
              int rate) {
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// Going through text gives the double nearest to the three decimals, so 0.0666667 becomes 0.067.
double round3(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return std::strtod(buf, nullptr);
}

// Rounds the end up to a tenth of a second: a sum of 2.31 gives 2.4. The 1e-9 keeps a tiny
// floating-point excess on a whole tenth from adding another.
double talkEnd(double voiceSeconds) {
  return std::ceil((voiceSeconds + kPause) * 10 - 1e-9) / 10;
}

std::size_t characters(const std::string& text) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a three-byte letter
  // counts once.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

bool speakEnglish(const std::vector<std::string>& sentences, const std::filesystem::path& wav,
                  Voice& voice, std::string& error) {
  std::lock_guard lock(gEspeakMutex);
  // Runs once per process; a failed start is remembered, and later calls fail too.
  static int rate =
      espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS);
  if (rate <= 0) {
    error = "espeak-ng could not start (is espeak-ng-data installed?)";
    return false;
  }
  Speech speech;
  gSpeech = &speech;
  espeak_SetSynthCallback(heard);
  if (espeak_SetVoiceByName("en") != EE_OK) {
    gSpeech = nullptr;
    error = "espeak-ng has no English voice";
    return false;
  }
  std::string text;
  for (const auto& s : sentences) text += (text.empty() ? "" : " ") + s;
  const auto done = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                 espeakCHARS_UTF8, nullptr, nullptr);
  // The callback must be finished before gSpeech is cleared and speech is read.
  espeak_Synchronize();
  gSpeech = nullptr;
  if (done != EE_OK || speech.samples.empty()) {
    error = "espeak-ng spoke nothing for: " + text;
    return false;
  }
  writeWav(wav, speech.samples, rate);
  voice.seconds = static_cast<double>(speech.samples.size()) / rate;
  voice.voiced = true;
  MouthKeys shapes{{0.0, "rest"}};
  // Phonemes at or past the end are left out so that the closing rest comes last.
  for (const auto& [t, p] : speech.phonemes)
    if (t < voice.seconds) shapes.emplace_back(t, shapeOf(p));
  shapes.emplace_back(voice.seconds, "rest");
  voice.mouth = keys(shapes);
  return true;
}

// Needs a positive clip.rate, which decodeClip ensures when it succeeds.
void recordedVoice(const Clip& clip, Voice& voice) {
  voice.voiced = true;
  voice.seconds = clip.seconds();
  // The mouth opens with the clip's loudness, step by step.
  const std::size_t step =
      std::max<std::size_t>(1, static_cast<std::size_t>(clip.rate * kMouthStep));
  std::vector<double> levels;
  for (std::size_t i = 0; i < clip.samples.size(); i += step) {
    double sum = 0;
    const std::size_t end = std::min(clip.samples.size(), i + step);
    for (std::size_t k = i; k < end; ++k)
      sum += static_cast<double>(clip.samples[k]) * clip.samples[k];
    // Root mean square over the window's own length, as the last window may be short.
    levels.push_back(std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, end - i))));
  }
  double top = 0;
  for (double l : levels) top = std::max(top, l);
  MouthKeys shapes;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    // Levels are relative to the loudest window, so a quiet recording moves the mouth as much:
    // 1000, 300 and 100 give open, mid and rest. A silent clip stays at rest.
    const double r = top > 0 ? levels[k] / top : 0;
    shapes.emplace_back(static_cast<double>(k * step) / clip.rate, r < 0.12   ? "rest"
                                                                   : r < 0.45 ? "mid"
                                                                              : "open");
  }
  shapes.emplace_back(voice.seconds, "rest");
  voice.mouth = keys(shapes);
}

Voice silentVoice(const std::vector<std::string>& sentences, double seconds, int seed) {
  std::uint32_t state = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seed) * 2654435761u);
  std::size_t total = 0;
  for (const auto& s : sentences) total += characters(s);
  if (total == 0) total = 1;
  MouthKeys shapes;
  double t = 0;
  static const char* const kShapes[] = {"open", "mid", "wide", "round"};
  for (const auto& s : sentences) {
    // Time is shared by length: in 10 seconds, sentences of 30 and 70 characters get 3 and 7.
    const double span = seconds * static_cast<double>(characters(s)) / static_cast<double>(total);
    // The last quarter second of each sentence is a pause; a sentence with less time than that
    // gets only a rest.
    const double end = t + span - 0.25;
    double u = t;
    while (u < end) {
      // Unsigned overflow wraps by the language's rules, and the shapes are taken from the higher
      // bits.
      state = state * 1664525u + 1013904223u;
      shapes.emplace_back(u, kShapes[(state >> 28) % 4]);
      u += 0.12;
      shapes.emplace_back(u, (state >> 20) % 3 ? "mid" : "rest");
      u += 0.08;
    }
    shapes.emplace_back(std::max(t, end), "rest");
    t += span;
  }
  shapes.emplace_back(seconds, "rest");
  return {seconds, keys(shapes), false};
}

}  // namespace tg::pack
