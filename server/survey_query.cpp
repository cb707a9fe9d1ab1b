/*
 * Turns a raw query string into a checked survey record, or into a message saying what was wrong
 * with it. The text is split into pairs, each value is decoded into a slot for its key, and only
 * when all five slots are filled are the numbers, then the texts, checked. The first problem found
 * ends the parse.
 */
#include "survey_query.h"

#include <array>
#include <optional>

#include "formats/percent_coding.h"
#include "formats/point_list.h"

namespace tg::server {

namespace {

// Code points of valid UTF-8, or nothing (overlong forms and surrogates are not valid).
std::optional<std::size_t> utf8CodePoints(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      n = 1;
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      n = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 4;
      cp = c & 0x07;
    } else {
      return std::nullopt;
    }
    // A sequence cut off by the end of the text is refused here, before the loop below would read
    // past it.
    if (i + n > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (d & 0x3F);
    }
    // The smallest code point that needs n bytes, indexed by n. The bytes C0 80 decode to 0, below
    // 0x80, and are refused as overlong; C3 A9 gives 0xE9 and passes.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += n;
  }
  return count;
}

bool hasControl(std::string_view s) {
  for (const char ch : s) {
    // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed, and
    // would count as control characters.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::variant<SurveyRecord, std::string> parseSurveyQuery(std::string_view query) {
  if (query.size() > kMaxQueryBytes) {
    return "the request is longer than " + std::to_string(kMaxQueryBytes) + " bytes";
  }
  // The order matters: a key's place here is its slot in `values`, and the code below picks slots
  // by number.
  static constexpr std::array<std::string_view, 5> kKeys = {"file", "lat", "long", "name",
                                                            "radius"};
  // An unset slot means the parameter was not given, which differs from one given with an empty
  // value.
  std::array<std::optional<std::string>, 5> values;
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    // After the last pair this is one past the size, which ends the loop.
    start = end + 1;
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    // A key without "=" counts as given, with an empty value.
    std::string_view raw = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    std::size_t which = kKeys.size();
    for (std::size_t k = 0; k < kKeys.size(); ++k)
      if (kKeys[k] == key) which = k;
    if (which == kKeys.size()) {
      return "unknown parameter \"" + std::string(key.substr(0, 32)) + "\"";
    }
    if (values[which]) return "parameter \"" + std::string(key) + "\" is given twice";
    // The app puts an unencoded ";" after every value but the file's; a ";" that belongs to the
    // value itself arrives encoded, so it is stripped before decoding and never confused.
    if (!raw.empty() && raw.back() == ';') raw.remove_suffix(1);
    std::string problem;
    // Decoding comes after the split, so an encoded "&" or "=" stays part of its value.
    auto decoded = percentDecode(raw, &problem);
    if (!decoded) return std::string(key) + ": " + problem;
    values[which] = std::move(*decoded);
  }
  for (std::size_t k = 0; k < kKeys.size(); ++k) {
    if (!values[k]) return "parameter \"" + std::string(kKeys[k]) + "\" is missing";
  }
  SurveyRecord r;
  r.file = std::move(*values[0]);
  r.name = std::move(*values[3]);
  // Parses slot k into `into` and returns an empty string on success, otherwise the message to
  // send back.
  auto number = [&](std::size_t k, double low, double high, double& into) -> std::string {
    const auto v = parseListNumber(*values[k]);
    if (!v) return std::string(kKeys[k]) + " is not a number: \"" + values[k]->substr(0, 32) + "\"";
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(*v >= low && *v <= high)) {
      return std::string(kKeys[k]) + " " + *values[k] + " is out of range (" +
             std::to_string(static_cast<int>(low)) + " to " +
             std::to_string(static_cast<int>(high)) + ")";
    }
    into = *v;
    return {};
  };
  if (auto e = number(1, -90, 90, r.lat); !e.empty()) return e;
  if (auto e = number(2, -180, 180, r.lon); !e.empty()) return e;
  if (auto e = number(4, 0, kMaxRadiusKm, r.radius); !e.empty()) return e;
  // The range check above lets 0 through, so it is excluded here.
  if (r.radius <= 0) return "radius must be more than 0 km";
  if (r.file.size() > kMaxFileBytes) {
    return "file is longer than " + std::to_string(kMaxFileBytes) + " bytes";
  }
  const auto fileChars = utf8CodePoints(r.file);
  if (!fileChars || hasControl(r.file)) return "file is not plain UTF-8 text";
  const auto nameChars = utf8CodePoints(r.name);
  if (!nameChars || hasControl(r.name)) return "name is not plain UTF-8 text";
  if (*nameChars == 0) return "name is empty";
  // Counts code points, not bytes: a two-byte letter such as C3 A9 uses up one.
  if (*nameChars > kMaxNameCodePoints) {
    return "name is longer than " + std::to_string(kMaxNameCodePoints) + " characters";
  }
  if (!fitsListField(r.name)) return "name holds \";\", which a point list cannot carry";
  return r;
}

}  // namespace tg::server
