/*
 * Finds a sound file's shape and length from its first and last bytes, without decoding any sound,
 * and holds them against limits. checkSoundClip reads both ends of the file, tests the size, lets
 * readSoundClipHeader choose the WAV or Ogg Vorbis reader by the leading bytes, and passes the
 * result to soundClipRefusal. Problems are worded as "is ...", "has ..." or "lasts ...", so that a
 * caller can put the file's name in front.
 */
#include "formats/sound_clip.h"

#include <algorithm>
#include <cmath>

#include "formats/regular_file.h"

namespace tg {

namespace {

// Neither this nor the wider readers built on it check bounds; callers do that first. The casts
// through unsigned char keep bytes from 0x80 up from spreading their sign into the higher bits.
// Bytes 44 AC give 0xAC44, which is 44100.
std::uint32_t le16(std::string_view s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8;
}

std::uint32_t le32(std::string_view s, std::size_t at) {
  return le16(s, at) | le16(s, at + 2) << 16;
}

std::uint64_t le64(std::string_view s, std::size_t at) {
  return static_cast<std::uint64_t>(le32(s, at)) | static_cast<std::uint64_t>(le32(s, at + 4))
                                                       << 32;
}

constexpr long kLowestRate = 1'000;
constexpr long kHighestRate = 384'000;
constexpr int kMostChannels = 8;

// Channels and a sample rate a voice can have.
bool plausibleShape(const SoundClipInfo& info, std::string& problem) {
  if (info.channels < 1 || info.channels > kMostChannels) {
    problem = "has " + std::to_string(info.channels) + " channels";
    return false;
  }
  // vorbis() divides by the rate, so a zero must stop here. Where long has 32 bits, a huge rate
  // from the header turns negative and fails the lower bound.
  if (info.sampleRate < kLowestRate || info.sampleRate > kHighestRate) {
    problem = "has a sample rate of " + std::to_string(info.sampleRate) + " Hz";
    return false;
  }
  return true;
}

std::optional<SoundClipInfo> wav(std::string_view head, std::uint64_t fileBytes,
                                 std::string& problem) {
  SoundClipInfo info;
  info.format = "WAV";
  info.bytes = fileBytes;
  bool haveFormat = false;
  std::uint32_t tag = 0, byteRate = 0, blockAlign = 0, bits = 0;
  // Chunks after the 12-byte RIFF header, each an id, a 32-bit size and its bytes padded to an
  // even count.
  for (std::uint64_t at = 12; at + 8 <= head.size();) {
    const std::string_view id = head.substr(static_cast<std::size_t>(at), 4);
    // Held in 64 bits so that body + size cannot wrap. A 32-bit sum with a size near the maximum
    // could move the walk backwards and repeat it without end.
    const std::uint64_t size = le32(head, static_cast<std::size_t>(at) + 4);
    const std::uint64_t body = at + 8;
    if (id == "fmt ") {
      // The fields read below end at byte 16 of the chunk, so this one test covers them all.
      if (size < 16 || body + 16 > head.size()) {
        problem = "has a format chunk cut short";
        return std::nullopt;
      }
      const auto b = static_cast<std::size_t>(body);
      tag = le16(head, b);
      info.channels = static_cast<int>(le16(head, b + 2));
      info.sampleRate = static_cast<long>(le32(head, b + 4));
      byteRate = le32(head, b + 8);
      blockAlign = le16(head, b + 12);
      bits = le16(head, b + 14);
      // The extensible form names its real format in the first two bytes of a subformat.
      if (tag == 0xFFFE && size >= 40 && body + 26 <= head.size()) tag = le16(head, b + 24);
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) {
        problem = "has its data before its format chunk";
        return std::nullopt;
      }
      if (!plausibleShape(info, problem)) return std::nullopt;
      // For these tags the fields must agree with one another: two channels of 16 bits at 44100 Hz
      // need a block of 4 bytes and 176400 bytes a second. Other tags skip the test, including an
      // extensible chunk whose subformat lies beyond the head.
      const bool pcm = tag == 1 || tag == 3;
      if (pcm && (bits == 0 || bits % 8 != 0 || bits > 64 ||
                  blockAlign != static_cast<std::uint32_t>(info.channels) * bits / 8 ||
                  byteRate != blockAlign * static_cast<std::uint32_t>(info.sampleRate))) {
        problem = "has a format chunk that does not hold together (" + std::to_string(bits) +
                  " bits, block of " + std::to_string(blockAlign) + " bytes, " +
                  std::to_string(byteRate) + " bytes a second)";
        return std::nullopt;
      }
      // The length is divided by this rate. A zero gets this far only with a tag that skipped the
      // test above.
      if (byteRate == 0) {
        problem = "has a format chunk that gives no byte rate";
        return std::nullopt;
      }
      // A recorder that never came back to write the size leaves 0 or the largest count; the
      // sound then runs to the end of the file.
      const std::uint64_t inFile = fileBytes > body ? fileBytes - body : 0;
      // Only the chunk's header has to lie within the head; its sound is measured against the size
      // of the whole file. At 176400 bytes a second, 1764000 bytes last 10 seconds.
      const std::uint64_t dataBytes = size == 0 || size > inFile ? inFile : size;
      info.seconds = static_cast<double>(dataBytes) / byteRate;
      return info;
    }
    // A chunk of 5 bytes with its body at 20 puts the next one at 26. A chunk that reaches past
    // the head ends the loop, and the message below then tells which part was not found.
    at = body + size + (size & 1);
  }
  problem = haveFormat ? "has no sound data in its first " + byteSize(head.size())
                       : "has no format chunk in its first " + byteSize(head.size());
  return std::nullopt;
}

// An Ogg page at `at`: its granule position, stream serial and where its first packet starts.
struct OggPage {
  std::int64_t granule = 0;
  std::uint32_t serial = 0;
  std::size_t body = 0;
};

std::optional<OggPage> oggPage(std::string_view s, std::size_t at) {
  if (at + 27 > s.size() || s.substr(at, 4) != "OggS" || s[at + 4] != 0) return std::nullopt;
  OggPage p;
  // Signed, so that the all-ones value of a page on which no packet ends becomes -1, which
  // vorbis() passes over.
  p.granule = static_cast<std::int64_t>(le64(s, at + 6));
  p.serial = le32(s, at + 14);
  const std::size_t segments = static_cast<unsigned char>(s[at + 26]);
  // The segment table, one byte for each segment, follows the 27 fixed bytes. A page whose table
  // is cut off by the end of the view counts as no page.
  p.body = at + 27 + segments;
  if (p.body > s.size()) return std::nullopt;
  return p;
}

std::optional<SoundClipInfo> vorbis(std::string_view head, std::string_view tail,
                                    std::uint64_t fileBytes, std::string& problem) {
  SoundClipInfo info;
  info.format = "Ogg Vorbis";
  info.bytes = fileBytes;
  const auto first = oggPage(head, 0);
  // The identification header: packet type 1, "vorbis", version 0, channels, sample rate.
  if (!first || first->body + 16 > head.size() || head[first->body] != 1 ||
      head.substr(first->body + 1, 6) != "vorbis") {
    problem = "is an Ogg file but not Ogg Vorbis";
    return std::nullopt;
  }
  // Skips the type byte and the six letters. The 16 bytes tested above reach to the end of the
  // sample rate.
  const std::size_t id = first->body + 7;
  if (le32(head, id) != 0) {
    problem = "has a Vorbis version other than 0";
    return std::nullopt;
  }
  info.channels = static_cast<unsigned char>(head[id + 4]);
  info.sampleRate = static_cast<long>(le32(head, id + 5));
  if (!plausibleShape(info, problem)) return std::nullopt;
  // The length is the granule position (samples) of the stream's last page that ends a packet
  // of sound (the header pages have none).
  for (std::size_t at = tail.rfind("OggS"); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : tail.rfind("OggS", at - 1)) {
    const auto page = oggPage(tail, at);
    // The four letters can also turn up inside sound data, and other streams may share the file,
    // so the search goes on backwards past such hits. It has to end at position 0, since at - 1
    // would wrap there and start again from the end.
    if (!page || page->serial != first->serial || page->granule <= 0) continue;
    // A last position of 2646000 at 44100 Hz makes 60 seconds.
    info.seconds = static_cast<double>(page->granule) / static_cast<double>(info.sampleRate);
    return info;
  }
  problem = "has no page of sound in its last " + byteSize(tail.size());
  return std::nullopt;
}

}  // namespace

std::string clipLength(double seconds) {
  // The cap keeps llround within its range for absurd lengths. Rounding comes before the split
  // into minutes, so 59.6 gives "1 min" and not "60 s"; 90 gives "1 min 30 s".
  const auto whole = static_cast<long long>(std::llround(std::min(seconds, 1e12)));
  if (whole < 60) return std::to_string(whole) + " s";
  const long long minutes = whole / 60, rest = whole % 60;
  std::string out = std::to_string(minutes);
  out += " min";
  if (rest != 0) {
    out += ' ';
    out += std::to_string(rest);
    out += " s";
  }
  return out;
}

std::optional<SoundClipInfo> readSoundClipHeader(std::string_view head, std::string_view tail,
                                                 std::uint64_t fileBytes, std::string& problem) {
  if (head.size() >= 12 && head.substr(0, 4) == "RIFF" && head.substr(8, 4) == "WAVE")
    return wav(head, fileBytes, problem);
  // Named separately so that such a file gets a telling message instead of the general one below.
  if (head.size() >= 4 && head.substr(0, 4) == "RF64") {
    problem = "is an RF64 file (a WAV over 4 GiB)";
    return std::nullopt;
  }
  if (head.size() >= 4 && head.substr(0, 4) == "OggS")
    return vorbis(head, tail, fileBytes, problem);
  problem = "is neither a WAV nor an Ogg Vorbis file";
  return std::nullopt;
}

std::optional<std::string> soundClipRefusal(const SoundClipInfo& info,
                                            const SoundClipLimits& limits) {
  if (info.bytes > limits.maxBytes) return "is " + overLimit(info.bytes, limits.maxBytes);
  // Written as a negated <= so that a length that is not a number is refused too. A clip exactly
  // at the limit passes.
  if (!(info.seconds <= limits.maxSeconds))
    return "lasts " + clipLength(info.seconds) + ", over the limit of " +
           clipLength(limits.maxSeconds);
  return std::nullopt;
}

SoundClipCheck checkSoundClip(const std::filesystem::path& file, const SoundClipLimits& limits) {
  SoundClipCheck check;
  const auto ends = readFileEnds(file, kSoundHeadBytes, kSoundTailBytes, check.problem);
  if (!ends) return check;
  // Tested before the header is read, so a file that is too large is reported as such even when
  // its header makes no sense. soundClipRefusal tests the size again for callers that only have
  // the info.
  if (ends->size > limits.maxBytes) {
    check.verdict = SoundClipCheck::Verdict::BeyondLimits;
    check.problem = "is " + overLimit(ends->size, limits.maxBytes);
    return check;
  }
  check.info = readSoundClipHeader(ends->head, ends->tail, ends->size, check.problem);
  if (!check.info) return check;
  // On a refusal for length check.info stays filled, so the caller can still show the clip's shape
  // and duration.
  if (auto refused = soundClipRefusal(*check.info, limits)) {
    check.verdict = SoundClipCheck::Verdict::BeyondLimits;
    check.problem = std::move(*refused);
    return check;
  }
  check.verdict = SoundClipCheck::Verdict::Fine;
  return check;
}

}  // namespace tg
