#pragma once
// Sound file headers for tests, written out byte by byte: a WAV's RIFF header and chunks, and
// the Ogg pages that carry a Vorbis stream's identification header and its length.

#include <cstdint>
#include <string>

namespace tg::testsupport {

inline void putLe(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct WavShape {
  std::uint32_t tag = 1;  // PCM
  std::uint32_t channels = 1;
  std::uint32_t rate = 22050;
  std::uint32_t bits = 16;
  // What the data chunk's size field says.
  std::uint64_t dataBytes = 0;
  // Chunks before the format chunk (a LIST chunk, say).
  std::string before = "";
};

// The header up to the first sound byte; the sound itself is the caller's to append (or to
// leave to a sparse file).
inline std::string wavHeader(const WavShape& w) {
  std::string fmt;
  const std::uint32_t block = w.channels * w.bits / 8;
  putLe(fmt, w.tag, 2);
  putLe(fmt, w.channels, 2);
  putLe(fmt, w.rate, 4);
  putLe(fmt, static_cast<std::uint64_t>(block) * w.rate, 4);
  putLe(fmt, block, 2);
  putLe(fmt, w.bits, 2);
  std::string out = "RIFF";
  putLe(out, 36 + w.before.size() + w.dataBytes, 4);
  out += "WAVE" + w.before + "fmt ";
  putLe(out, fmt.size(), 4);
  out += fmt + "data";
  putLe(out, w.dataBytes, 4);
  return out;
}

// One Ogg page holding one packet (no checksum: readers of headers do not look at it).
inline std::string oggPage(std::uint8_t type, std::int64_t granule, std::uint32_t serial,
                           const std::string& packet) {
  std::string out = "OggS";
  out += '\0';
  out += static_cast<char>(type);
  putLe(out, static_cast<std::uint64_t>(granule), 8);
  putLe(out, serial, 4);
  putLe(out, 0, 4);  // sequence
  putLe(out, 0, 4);  // checksum
  out += static_cast<char>(1);
  out += static_cast<char>(packet.size());
  return out + packet;
}

// A Vorbis stream's first page, and its last one saying how many samples it holds.
inline std::string vorbisFile(std::uint32_t channels, std::uint32_t rate, std::int64_t samples,
                              const std::string& codec = "vorbis") {
  std::string id = "\x01" + codec;
  putLe(id, 0, 4);  // version
  id += static_cast<char>(channels);
  putLe(id, rate, 4);
  id += std::string(12, '\0');  // bit rates
  id += static_cast<char>(0xB8);
  id += static_cast<char>(1);
  return oggPage(2, 0, 7, id) + oggPage(0, 0, 7, std::string(40, 'v')) +
         oggPage(4, samples, 7, std::string(20, 'v'));
}

}  // namespace tg::testsupport
