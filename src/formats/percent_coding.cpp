/*
 * Percent-encodes text and decodes it again, each in one pass and with no state between calls.
 * Both ways work on bytes, not characters, so a UTF-8 character of three bytes becomes three
 * escapes, and decoding does not check that its result is valid UTF-8.
 */
#include "formats/percent_coding.h"

namespace tg {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string percentEncode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  for (const char ch : value) {
    // A plain char may be negative, and c >> 4 would then index before kHex. Byte 0xE0 gives
    // "%E0".
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::optional<std::string> percentDecode(std::string_view value, std::string* problem) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out.push_back(value[i]);
      continue;
    }
    const int high = i + 1 < value.size() ? hexValue(value[i + 1]) : -1;
    const int low = i + 2 < value.size() ? hexValue(value[i + 2]) : -1;
    if (high < 0 || low < 0) {
      if (problem) *problem = "\"%\" without two hex digits at byte " + std::to_string(i);
      return std::nullopt;
    }
    out.push_back(static_cast<char>(high * 16 + low));
    // Together with the loop's own step this passes both digits, so decoded bytes are not decoded
    // again: "%2541" gives "%41", not "A".
    i += 2;
  }
  return out;
}

}  // namespace tg
