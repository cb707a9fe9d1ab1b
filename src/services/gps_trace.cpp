/*
 * Turns the bytes of a recorded walk into points on one time scale and plays them into the
 * location source. The text is first brought to UTF-8, then read as GPX or NMEA into Timed records
 * that keep the recording's own clock. A last pass in parseGpsTrace() shifts those clocks to start
 * at 0 and makes the times never decrease, which the forward scan in GpsTraceReplay::poll() needs.
 * Unusable points are counted and left out, and the trace is refused only when none remain.
 */
#include "services/gps_trace.h"

#include "platform/number_chars.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "formats/regular_file.h"
#include "services/gps_location.h"

namespace tg {

namespace {

// The whole view must be one finite number: empty text, trailing characters, infinities and NaN
// are refused, so callers need only check ranges.
bool toDouble(std::string_view s, double& v) {
  if (s.empty()) return false;
  const auto r = tg::fromChars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc{} && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// Empty fields are kept, so NMEA field numbers stay fixed: "a,,b" gives three parts, and empty
// input gives one empty part. The parts are views into s, which must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  for (std::size_t at; (at = s.find(sep, from)) != std::string_view::npos; from = at + 1)
    out.push_back(s.substr(from, at - from));
  out.push_back(s.substr(from));
  return out;
}

bool digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Digits with an optional fraction ("05.4527", "12"): what NMEA writes for minutes and seconds,
// with no sign and no exponent.
bool unsignedDecimal(std::string_view s, double& v) {
  const auto point = s.find('.');
  if (!digits(s.substr(0, point))) return false;
  if (point != std::string_view::npos && point + 1 < s.size() && !digits(s.substr(point + 1)))
    return false;
  return toDouble(s, v);
}

// "ddmm.mmmm" (latitudes) or "dddmm.mmmm" (longitudes) with its hemisphere letter, to signed
// degrees within the axis's range.
bool nmeaAngle(std::string_view value, std::string_view hemisphere, int degreeDigits, double& out) {
  // At least two characters must follow the degrees for the minutes. With two degree digits,
  // "4807.038" splits into 48 and 7.038, giving 48 + 7.038 / 60 = 48.1173.
  if (value.size() < static_cast<std::size_t>(degreeDigits) + 2) return false;
  double deg = 0, min = 0;
  if (!digits(value.substr(0, degreeDigits)) || !toDouble(value.substr(0, degreeDigits), deg) ||
      !unsignedDecimal(value.substr(degreeDigits), min) || min >= 60)
    return false;
  out = deg + min / 60;
  // Two degree digits mean a latitude. The limit itself is allowed: "9000.0" passes and "9000.1"
  // does not.
  const double limit = degreeDigits == 2 ? 90 : 180;
  if (out > limit) return false;
  if (hemisphere == "S" || hemisphere == "W")
    out = -out;
  else if (hemisphere != "N" && hemisphere != "E")
    return false;
  return true;
}

// "hhmmss.ss" to seconds of the day.
bool nmeaTime(std::string_view t, double& out) {
  double h = 0, m = 0, s = 0;
  if (t.size() < 6 || !digits(t.substr(0, 4)) || !toDouble(t.substr(0, 2), h) ||
      !toDouble(t.substr(2, 2), m) || !unsignedDecimal(t.substr(4), s) || h >= 24 || m >= 60 ||
      s >= 61)  // 60 is a leap second
    return false;
  // "031507.5" gives 10800 + 900 + 7.5 = 11707.5.
  out = h * 3600 + m * 60 + s;
  return true;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Expects a code point up to 0x10FFFF that is no surrogate, which fromUtf16() ensures. For example
// 0xE9 becomes the two bytes 0xC3 0xA9.
void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 in the byte order given, to UTF-8; a lone surrogate becomes U+FFFD.
std::string fromUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]),
               b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<std::uint32_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  };
  // Steps by whole units, so an odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // Each half carries ten bits above 0x10000: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. The extra step of i then passes over the low half.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        // Only the high half is replaced; the unit after it is decoded on its own in the next
        // round.
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

// The trace as UTF-8 text: UTF-16 is decoded by its byte-order mark and UTF-8 loses its mark.
// UTF-16 without a mark (NUL bytes between the first letters) is refused by name.
std::optional<std::string> traceText(std::string_view bytes, std::string& problem) {
  if (bytes.starts_with("\xFF\xFE")) return fromUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return fromUtf16(bytes.substr(2), true);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // Exactly one of the first two bytes is NUL and the next two repeat the pattern, as in '$' NUL
  // 'G' NUL.
  if (bytes.size() >= 4 && (bytes[0] == '\0') != (bytes[1] == '\0') &&
      (bytes[0] == '\0') == (bytes[2] == '\0') && (bytes[1] == '\0') == (bytes[3] == '\0')) {
    problem = "the text is UTF-16 without a byte-order mark; save it as UTF-8";
    return std::nullopt;
  }
  return std::string(bytes);
}

// Heights a walk can have, metres: the Dead Sea shore to well above any summit.
bool plausibleAltitude(double metres) {
  return metres >= -1'000 && metres <= 10'000;
}

// A sentence whose checksum (when present) holds, without the '$' and the checksum.
bool nmeaBody(std::string_view line, std::string_view& body) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  if (line.empty() || line.front() != '$') return false;
  line.remove_prefix(1);
  const auto star = line.find('*');
  body = line.substr(0, star);
  if (star == std::string_view::npos) return true;
  unsigned sum = 0;
  // The checksum is the XOR of the characters between '$' and '*', written in hex: "$A*41" holds
  // because 'A' is 0x41.
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  unsigned given = 0;
  const std::string_view hex = line.substr(star + 1);
  const auto r = std::from_chars(hex.data(), hex.data() + hex.size(), given, 16);
  // The hex digits must fill the rest of the line, so a '*' with nothing after it fails too.
  return r.ec == std::errc{} && r.ptr == hex.data() + hex.size() && given == sum;
}

// A point before its time is settled. For NMEA, seconds counts from the first day's midnight; for
// GPX, from the epoch. point.time stays unset until parseGpsTrace() has the whole list.
struct Timed {
  bool hasTime = false;
  double seconds = 0;
  TracePoint point;
};

std::optional<Timed> nmeaPoint(std::string_view body) {
  const auto f = split(body, ',');
  // Two characters of talker and three of kind, so "GPGGA" and "GNGGA" are read alike.
  if (f.empty() || f[0].size() != 5) return std::nullopt;
  const std::string_view kind = f[0].substr(2);
  Timed t;
  if (kind == "GGA") {
    // time, lat, N/S, lon, E/W, quality, satellites, hdop, altitude, M, ...
    if (f.size() < 10 || f[6].empty() || f[6] == "0") return std::nullopt;
    if (!nmeaAngle(f[2], f[3], 2, t.point.latitude) || !nmeaAngle(f[4], f[5], 3, t.point.longitude))
      return std::nullopt;
    double hdop = 0;
    // Five metres for each unit of hdop, but never under one: 0.9 gives 4.5 and 0.1 gives 1. A
    // missing or out-of-range hdop leaves the default accuracy.
    if (toDouble(f[8], hdop) && hdop >= 0 && hdop < 100) t.point.accuracy = std::max(1.0, hdop * 5);
    double alt = 0;
    // An empty height counts as 0, while one that is given but unreadable or implausible drops the
    // point.
    if (!f[9].empty() && !(toDouble(f[9], alt) && plausibleAltitude(alt))) return std::nullopt;
    t.point.altitude = alt;
  } else if (kind == "RMC") {
    // time, status, lat, N/S, lon, E/W, speed, course, date, ...
    if (f.size() < 10 || f[2] != "A") return std::nullopt;
    // This sentence has no height or hdop, so the point keeps its defaults for both.
    if (!nmeaAngle(f[3], f[4], 2, t.point.latitude) || !nmeaAngle(f[5], f[6], 3, t.point.longitude))
      return std::nullopt;
  } else {
    return std::nullopt;
  }
  // A time given must be one; none at all makes an untimed point.
  t.hasTime = nmeaTime(f[1], t.seconds);
  if (!t.hasTime && !f[1].empty()) return std::nullopt;
  return t;
}

std::string_view attribute(std::string_view tag, std::string_view name) {
  for (std::size_t from = 0;;) {
    const auto at = tag.find(name, from);
    if (at == std::string_view::npos) return {};
    from = at + name.size();
    // The name must begin the tag text or follow white space, so "lat" is not found inside a
    // longer name such as "xlat".
    const bool starts = at == 0 || tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n';
    std::size_t p = from;
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (!starts || p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) return {};
    const char quote = tag[p];
    const auto end = tag.find(quote, p + 1);
    if (end == std::string_view::npos) return {};
    return tag.substr(p + 1, end - p - 1);
  }
}

// The text of <name>...</name> in body, empty when there is none.
std::string_view element(std::string_view body, std::string_view name) {
  for (std::size_t from = 0;;) {
    const auto a = body.find(name, from);
    if (a == std::string_view::npos) return {};
    from = a + name.size();
    // Only a bare opening tag matches; the name in a closing tag, in plain text or before
    // attributes is passed over.
    if (a == 0 || body[a - 1] != '<' || from >= body.size() || body[from] != '>') continue;
    const std::size_t start = from + 1;
    // The closing tag: "</" name ">".
    for (auto b = body.find(name, start); b != std::string_view::npos;
         b = body.find(name, b + name.size())) {
      // The closing "</" must lie wholly after the opening tag, which also keeps the length below
      // from going negative.
      if (b >= start + 2 && body[b - 1] == '/' && body[b - 2] == '<' &&
          b + name.size() < body.size() && body[b + name.size()] == '>')
        return body.substr(start, b - 2 - start);
    }
    return {};
  }
}

// "2026-12-24T03:15:07Z" (fraction and offset allowed) to seconds since the epoch.
bool isoTime(std::string_view s, double& out) {
  std::tm tm{};
  const std::string text(s);
  const char* rest = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
  if (!rest) return false;
  double fraction = 0;
  if (*rest == '.') {
    const char* end = rest + 1;
    while (*end >= '0' && *end <= '9') ++end;
    // The number is read from the point onwards, so ".25" adds a quarter of a second.
    tg::fromChars(rest, end, fraction);
    rest = end;
  }
  double offset = 0;
  if (*rest == '+' || *rest == '-') {
    int h = 0, m = 0;
    if (std::sscanf(rest + 1, "%2d:%2d", &h, &m) < 1) return false;
    // Local time is ahead of UTC by the offset, so it is subtracted below: "+05:30" is 19800
    // seconds, and 10:00 there is 04:30 UTC. A time with no zone is taken as UTC.
    offset = (*rest == '+' ? 1 : -1) * (h * 3600 + m * 60);
  } else if (*rest != 'Z' && *rest != '\0') {
    return false;
  }
  out = static_cast<double>(timegm(&tm)) + fraction - offset;
  return true;
}

std::vector<Timed> gpxPoints(std::string_view text, int& skipped) {
  std::vector<Timed> out;
  for (std::size_t from = 0;;) {
    const auto at = text.find("<trkpt", from);
    if (at == std::string_view::npos) break;
    const auto tagEnd = text.find('>', at);
    if (tagEnd == std::string_view::npos) {
      // Without an end to the tag no later point can be found, so the rest counts as one skipped
      // point.
      ++skipped;
      break;
    }
    const std::string_view tag = text.substr(at, tagEnd - at);
    std::string_view body;
    // from moves on before the checks below, so a skipped point is not found again.
    from = tagEnd + 1;
    // A self-closing point has no body, which leaves it at height 0 and untimed.
    if (tag.back() != '/') {
      const auto close = text.find("</trkpt>", tagEnd);
      if (close == std::string_view::npos) {
        ++skipped;
        break;
      }
      body = text.substr(tagEnd + 1, close - tagEnd - 1);
      // 8 is the length of "</trkpt>".
      from = close + 8;
    }
    Timed t;
    double ele = 0;
    if (!toDouble(attribute(tag, "lat"), t.point.latitude) ||
        !toDouble(attribute(tag, "lon"), t.point.longitude) || std::fabs(t.point.latitude) > 90 ||
        std::fabs(t.point.longitude) > 180) {
      ++skipped;
      continue;
    }
    const std::string_view elevation = trimmed(element(body, "ele"));
    if (!elevation.empty() && !(toDouble(elevation, ele) && plausibleAltitude(ele))) {
      ++skipped;
      continue;
    }
    t.point.altitude = ele;
    const std::string_view time = trimmed(element(body, "time"));
    // The assignment is meant: a point without a time is kept as untimed, but one whose time
    // cannot be read is skipped.
    if (!time.empty() && !(t.hasTime = isoTime(time, t.seconds))) {
      ++skipped;
      continue;
    }
    out.push_back(t);
  }
  return out;
}

}  // namespace

std::optional<GpsTrace> parseGpsTrace(std::string_view bytes, std::string& problem) {
  // Owns the text that the views below point into, so it has to live until parsing is done.
  const auto decoded = traceText(bytes, problem);
  if (!decoded) return std::nullopt;
  const std::string_view text = *decoded;
  GpsTrace trace;
  std::vector<Timed> timed;
  if (text.find("<gpx") != std::string_view::npos) {
    trace.format = "GPX";
    timed = gpxPoints(text, trace.skipped);
  } else {
    trace.format = "NMEA";
    // day is what passed midnights have added so far; a negative lastSeconds means no timed point
    // yet.
    double day = 0, lastSeconds = -1;
    for (std::string_view line : split(text, '\n')) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
      if (line.empty()) continue;
      std::string_view body;
      if (!nmeaBody(line, body)) {
        ++trace.skipped;
        continue;
      }
      // The kind is looked at before nmeaPoint(), so well-formed sentences of other kinds do not
      // count as skipped.
      const std::string_view kind = body.size() >= 5 ? body.substr(2, 3) : std::string_view{};
      if (kind != "GGA" && kind != "RMC") continue;  // other sentences carry no position
      auto p = nmeaPoint(body);
      if (!p) {
        ++trace.skipped;
        continue;
      }
      if (p->hasTime) {
        // A receiver's clock passing midnight starts again at 0.
        if (lastSeconds >= 0 && p->seconds + day < lastSeconds - 43200) day += 86400;
        // 23:59:59 is 86399 and 00:00:01 is 1, more than half a day back, so day becomes 86400 and
        // the point gets 86401. A smaller step back is left for the last pass to level out.
        p->seconds += day;
        // GGA and RMC of one epoch describe the same fix.
        if (!timed.empty() && timed.back().hasTime && timed.back().seconds == p->seconds) {
          // GGA wins whichever comes first, since it also has height and hdop. Only the point is
          // replaced; the time is equal already.
          if (kind == "GGA") timed.back().point = p->point;
          continue;
        }
        lastSeconds = p->seconds;
      }
      timed.push_back(*p);
    }
  }
  if (timed.empty()) {
    problem =
        "no usable " + trace.format + " point (" + std::to_string(trace.skipped) + " skipped)";
    return std::nullopt;
  }
  double first = 0;
  bool haveFirst = false;
  double previous = 0;
  for (std::size_t i = 0; i < timed.size(); ++i) {
    TracePoint p = timed[i].point;
    if (timed[i].hasTime && !haveFirst) {
      // Places the first timed point one second after any untimed ones before it. With two untimed
      // points at 0 and 1 and then a clock of 100, first is 98 and the point lands at 2.
      first = timed[i].seconds - (i == 0 ? 0 : previous + 1);
      haveFirst = true;
    }
    double t = timed[i].hasTime ? timed[i].seconds - first : (i == 0 ? 0 : previous + 1);
    // Time never runs backwards in a replay.
    if (i > 0 && t < previous) t = previous;
    p.time = t;
    // Holds the time after levelling, so one late clock value cannot pull later points back.
    previous = t;
    trace.points.push_back(p);
  }
  return trace;
}

// Each failure leaves problem beginning with the file's name; the log line is written only on
// success.
std::optional<GpsTraceReplay> GpsTraceReplay::open(const std::filesystem::path& file, double speed,
                                                   GpsLocation& gps, const Clock& clock, Log& log,
                                                   std::string& problem) {
  std::string why;
  const auto text = readRegularFile(file, kLongestTraceBytes, why);
  if (!text) {
    problem = file.string() + ": " + why;
    return std::nullopt;
  }
  auto trace = parseGpsTrace(*text, problem);
  if (!trace) {
    problem = file.string() + ": " + problem;
    return std::nullopt;
  }
  log.write("GPS trace: " + file.string() + ": " + std::to_string(trace->points.size()) + " " +
            trace->format + " points, " + std::to_string(trace->skipped) + " skipped");
  return GpsTraceReplay(std::move(*trace), speed, gps, clock);
}

// A speed that is zero, negative or NaN becomes 1. Only the addresses of gps and clock are kept,
// so both must outlive the replay.
GpsTraceReplay::GpsTraceReplay(GpsTrace trace, double speed, GpsLocation& gps, const Clock& clock)
    : trace_(std::move(trace)), speed_(speed > 0 ? speed : 1), gps_(&gps), clock_(&clock) {}

void GpsTraceReplay::poll() {
  const double now = clock_->sinceStart();
  if (start_ < 0) {
    // Time before the map's first start does not count, so the walk begins at its first point
    // however late that is.
    if (gps_->starts() == 0) return;
    start_ = now;
  }
  // At speed 4, 2.5 seconds after the start is 10 seconds into the walk. With points one second
  // apart from 0, eleven are reached and only the last is fed.
  const double at = (now - start_) * speed_;
  std::size_t reached = next_;
  while (reached < trace_.points.size() && trace_.points[reached].time <= at) ++reached;
  // With no new point nothing is fed, so the old fix keeps its timestamp.
  if (reached == next_) return;
  // Points passed over in a jump count as fed too.
  next_ = reached;
  const TracePoint& p = trace_.points[reached - 1];
  // feed() sets the timestamp itself, and its first call takes over from the device.
  gps_->feed({p.latitude, p.longitude, p.altitude, p.accuracy, 0});
}

}  // namespace tg
