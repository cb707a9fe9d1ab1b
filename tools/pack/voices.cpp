#include "tools/pack/voices.h"

#include <espeak-ng/speak_lib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace tg::pack {

namespace {

constexpr double kMouthStep = 1.0 / 15;

// Keys without repeats, at most one per mouth step; the last shape (the mouth closed at the
// end) is always kept.
MouthKeys keys(const MouthKeys& shapes) {
  MouthKeys out;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const double t = round3(shapes[i].first);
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
  if (p.empty()) return "rest";
  const auto in = [&](const char* set) { return std::strchr(set, p[0]) != nullptr; };
  if (in("mbp")) return "rest";
  if (in("fv") || p == "T" || p == "D") return "teeth";
  if (in("wuUoO") || p == "aU" || p == "oU") return "round";
  if (in("iIeE") || p == "eI" || p == "aI" || p == "OI" || p == "j") return "wide";
  if (in("aA@V3")) return "open";
  return "mid";
}

// espeak-ng keeps global state: one talk at a time, its samples and events gathered here.
struct Speech {
  std::vector<std::int16_t> samples;
  std::vector<std::pair<double, std::string>> phonemes;
};
Speech* gSpeech = nullptr;
std::mutex gEspeakMutex;

int heard(short* wav, int count, espeak_EVENT* events) {
  if (!gSpeech) return 1;
  if (wav && count > 0) gSpeech->samples.insert(gSpeech->samples.end(), wav, wav + count);
  for (int i = 0; events[i].type != espeakEVENT_LIST_TERMINATED; ++i) {
    if (events[i].type != espeakEVENT_PHONEME) continue;
    char name[9] = {};
    std::memcpy(name, events[i].id.string, 8);
    gSpeech->phonemes.emplace_back(events[i].audio_position / 1000.0, name);
  }
  return 0;
}

struct WavData {
  int rate = 0, width = 0, channels = 0;
  std::vector<std::int16_t> first;  // the first channel's samples (16-bit clips only)
  std::size_t frames = 0;
};

bool readWav(const std::filesystem::path& file, WavData& w, std::string& error) {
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
  bool fmt = false;
  for (std::size_t i = 12; i + 8 <= d.size();) {
    const std::uint32_t len = u32(i + 4);
    const std::size_t body = i + 8;
    if (body + len > d.size() && std::memcmp(&d[i], "data", 4) != 0) break;
    if (std::memcmp(&d[i], "fmt ", 4) == 0 && len >= 16) {
      w.channels = static_cast<int>(u16(body + 2));
      w.rate = static_cast<int>(u32(body + 4));
      w.width = static_cast<int>(u16(body + 14) / 8);
      fmt = true;
    } else if (std::memcmp(&d[i], "data", 4) == 0 && fmt) {
      const std::size_t n = std::min<std::size_t>(len, d.size() - body);
      if (w.channels <= 0 || w.width <= 0 || w.rate <= 0) break;
      w.frames = n / (static_cast<std::size_t>(w.channels) * static_cast<std::size_t>(w.width));
      if (w.width == 2)
        for (std::size_t f = 0; f < w.frames; ++f)
          w.first.push_back(
              static_cast<std::int16_t>(u16(body + f * 2 * static_cast<std::size_t>(w.channels))));
      return true;
    }
    i = body + len + (len & 1);
  }
  error = "a WAV file without a readable format and data";
  return false;
}

// The last page's granule position over the rate.
bool oggSeconds(const std::filesystem::path& file, double& seconds, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  double rate = 48000;
  const auto vorbis = d.substr(0, 200).find("\x01vorbis");
  if (vorbis != std::string::npos && vorbis + 16 <= d.size()) {
    std::uint32_t r = 0;
    std::memcpy(&r, d.data() + vorbis + 12, 4);
    rate = r;
  }
  const auto last = d.rfind("OggS");
  if (last == std::string::npos || last + 14 > d.size() || rate <= 0) {
    error = "not an Ogg file";
    return false;
  }
  std::int64_t granule = 0;
  std::memcpy(&granule, d.data() + last + 6, 8);
  seconds = static_cast<double>(granule) / rate;
  return true;
}

}  // namespace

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

double round3(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return std::strtod(buf, nullptr);
}

double talkEnd(double voiceSeconds) {
  return std::ceil((voiceSeconds + kPause) * 10 - 1e-9) / 10;
}

std::size_t characters(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

bool speakEnglish(const std::vector<std::string>& sentences, const std::filesystem::path& wav,
                  Voice& voice, std::string& error) {
  std::lock_guard lock(gEspeakMutex);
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
  for (const auto& [t, p] : speech.phonemes)
    if (t < voice.seconds) shapes.emplace_back(t, shapeOf(p));
  shapes.emplace_back(voice.seconds, "rest");
  voice.mouth = keys(shapes);
  return true;
}

bool recordedVoice(const std::filesystem::path& clip, const std::vector<std::string>& sentences,
                   int seed, Voice& voice, std::string& error) {
  voice.voiced = true;
  if (clip.extension() == ".ogg") {
    if (!oggSeconds(clip, voice.seconds, error)) return false;
    voice.mouth = silentVoice(sentences, voice.seconds, seed).mouth;
    return true;
  }
  WavData w;
  if (!readWav(clip, w, error)) return false;
  voice.seconds = static_cast<double>(w.frames) / w.rate;
  if (w.width != 2) {
    voice.mouth = {{0.0, "rest"}};
    return true;
  }
  const std::size_t step = std::max<std::size_t>(1, static_cast<std::size_t>(w.rate * kMouthStep));
  std::vector<double> levels;
  for (std::size_t i = 0; i < w.first.size(); i += step) {
    double sum = 0;
    const std::size_t end = std::min(w.first.size(), i + step);
    for (std::size_t k = i; k < end; ++k) sum += static_cast<double>(w.first[k]) * w.first[k];
    levels.push_back(std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, end - i))));
  }
  double top = 0;
  for (double l : levels) top = std::max(top, l);
  MouthKeys shapes;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const double r = top > 0 ? levels[k] / top : 0;
    shapes.emplace_back(static_cast<double>(k * step) / w.rate, r < 0.12   ? "rest"
                                                                : r < 0.45 ? "mid"
                                                                           : "open");
  }
  shapes.emplace_back(static_cast<double>(w.first.size()) / w.rate, "rest");
  voice.mouth = keys(shapes);
  return true;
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
    const double span = seconds * static_cast<double>(characters(s)) / static_cast<double>(total);
    const double end = t + span - 0.25;
    double u = t;
    while (u < end) {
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
