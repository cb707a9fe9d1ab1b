#include "services/gps_trace.h"

#include "platform/number_chars.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "services/gps_location.h"

namespace tg {

namespace {

bool toDouble(std::string_view s, double& v) {
  if (s.empty()) return false;
  const auto r = tg::fromChars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc{} && r.ptr == s.data() + s.size() && std::isfinite(v);
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  for (std::size_t at; (at = s.find(sep, from)) != std::string_view::npos; from = at + 1)
    out.push_back(s.substr(from, at - from));
  out.push_back(s.substr(from));
  return out;
}

// "ddmm.mmmm" with its hemisphere letter, to signed degrees.
bool nmeaAngle(std::string_view value, std::string_view hemisphere, int degreeDigits, double& out) {
  if (value.size() < static_cast<std::size_t>(degreeDigits) + 2) return false;
  double deg = 0, min = 0;
  if (!toDouble(value.substr(0, degreeDigits), deg) || !toDouble(value.substr(degreeDigits), min) ||
      min >= 60)
    return false;
  out = deg + min / 60;
  if (hemisphere == "S" || hemisphere == "W")
    out = -out;
  else if (hemisphere != "N" && hemisphere != "E")
    return false;
  return out >= -180 && out <= 180;
}

// "hhmmss.ss" to seconds of the day.
bool nmeaTime(std::string_view t, double& out) {
  double h = 0, m = 0, s = 0;
  if (t.size() < 6 || !toDouble(t.substr(0, 2), h) || !toDouble(t.substr(2, 2), m) ||
      !toDouble(t.substr(4), s))
    return false;
  out = h * 3600 + m * 60 + s;
  return true;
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
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  unsigned given = 0;
  const std::string_view hex = line.substr(star + 1);
  const auto r = std::from_chars(hex.data(), hex.data() + hex.size(), given, 16);
  return r.ec == std::errc{} && r.ptr == hex.data() + hex.size() && given == sum;
}

struct Timed {
  bool hasTime = false;
  double seconds = 0;
  TracePoint point;
};

std::optional<Timed> nmeaPoint(std::string_view body) {
  const auto f = split(body, ',');
  if (f.empty() || f[0].size() != 5) return std::nullopt;
  const std::string_view kind = f[0].substr(2);
  Timed t;
  if (kind == "GGA") {
    // time, lat, N/S, lon, E/W, quality, satellites, hdop, altitude, M, ...
    if (f.size() < 10 || f[6].empty() || f[6] == "0") return std::nullopt;
    if (!nmeaAngle(f[2], f[3], 2, t.point.latitude) || !nmeaAngle(f[4], f[5], 3, t.point.longitude))
      return std::nullopt;
    double hdop = 0;
    if (toDouble(f[8], hdop)) t.point.accuracy = std::max(1.0, hdop * 5);
    double alt = 0;
    if (toDouble(f[9], alt)) t.point.altitude = alt;
  } else if (kind == "RMC") {
    // time, status, lat, N/S, lon, E/W, speed, course, date, ...
    if (f.size() < 10 || f[2] != "A") return std::nullopt;
    if (!nmeaAngle(f[3], f[4], 2, t.point.latitude) || !nmeaAngle(f[5], f[6], 3, t.point.longitude))
      return std::nullopt;
  } else {
    return std::nullopt;
  }
  t.hasTime = nmeaTime(f[1], t.seconds);
  return t;
}

std::string_view attribute(std::string_view tag, std::string_view name) {
  for (std::size_t from = 0;;) {
    const auto at = tag.find(name, from);
    if (at == std::string_view::npos) return {};
    from = at + name.size();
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

std::string_view element(std::string_view body, std::string_view name) {
  // Built by appending: GCC 12 at -O3 misreads `"<" + std::string` as an overlapping copy
  // (-Wrestrict).
  const std::string open = std::string("<").append(name).append(">");
  const std::string close = std::string("</").append(name).append(">");
  const auto a = body.find(open);
  if (a == std::string_view::npos) return {};
  const auto b = body.find(close, a);
  if (b == std::string_view::npos) return {};
  return body.substr(a + open.size(), b - a - open.size());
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
    tg::fromChars(rest, end, fraction);
    rest = end;
  }
  double offset = 0;
  if (*rest == '+' || *rest == '-') {
    int h = 0, m = 0;
    if (std::sscanf(rest + 1, "%2d:%2d", &h, &m) < 1) return false;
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
      ++skipped;
      break;
    }
    const std::string_view tag = text.substr(at, tagEnd - at);
    std::string_view body;
    from = tagEnd + 1;
    if (tag.back() != '/') {
      const auto close = text.find("</trkpt>", tagEnd);
      if (close == std::string_view::npos) {
        ++skipped;
        break;
      }
      body = text.substr(tagEnd + 1, close - tagEnd - 1);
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
    if (toDouble(element(body, "ele"), ele)) t.point.altitude = ele;
    const std::string_view time = element(body, "time");
    if (!time.empty() && !(t.hasTime = isoTime(time, t.seconds))) {
      ++skipped;
      continue;
    }
    out.push_back(t);
  }
  return out;
}

}  // namespace

std::optional<GpsTrace> parseGpsTrace(std::string_view text, std::string& problem) {
  GpsTrace trace;
  std::vector<Timed> timed;
  if (text.find("<gpx") != std::string_view::npos) {
    trace.format = "GPX";
    timed = gpxPoints(text, trace.skipped);
  } else {
    trace.format = "NMEA";
    double day = 0, lastSeconds = -1;
    for (std::string_view line : split(text, '\n')) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
      if (line.empty()) continue;
      std::string_view body;
      if (!nmeaBody(line, body)) {
        ++trace.skipped;
        continue;
      }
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
        p->seconds += day;
        // GGA and RMC of one epoch describe the same fix.
        if (!timed.empty() && timed.back().hasTime && timed.back().seconds == p->seconds) {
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
      first = timed[i].seconds - (i == 0 ? 0 : previous + 1);
      haveFirst = true;
    }
    double t = timed[i].hasTime ? timed[i].seconds - first : (i == 0 ? 0 : previous + 1);
    // Time never runs backwards in a replay.
    if (i > 0 && t < previous) t = previous;
    p.time = t;
    previous = t;
    trace.points.push_back(p);
  }
  return trace;
}

std::optional<GpsTraceReplay> GpsTraceReplay::open(const std::filesystem::path& file, double speed,
                                                   GpsLocation& gps, const Clock& clock, Log& log,
                                                   std::string& problem) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    problem = file.string() + ": cannot be read";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto trace = parseGpsTrace(text.str(), problem);
  if (!trace) {
    problem = file.string() + ": " + problem;
    return std::nullopt;
  }
  log.write("GPS trace: " + file.string() + ": " + std::to_string(trace->points.size()) + " " +
            trace->format + " points, " + std::to_string(trace->skipped) + " skipped");
  return GpsTraceReplay(std::move(*trace), speed, gps, clock);
}

GpsTraceReplay::GpsTraceReplay(GpsTrace trace, double speed, GpsLocation& gps, const Clock& clock)
    : trace_(std::move(trace)), speed_(speed > 0 ? speed : 1), gps_(&gps), clock_(&clock) {}

void GpsTraceReplay::poll() {
  const double now = clock_->sinceStart();
  if (start_ < 0) {
    if (gps_->starts() == 0) return;
    start_ = now;
  }
  const double at = (now - start_) * speed_;
  std::size_t reached = next_;
  while (reached < trace_.points.size() && trace_.points[reached].time <= at) ++reached;
  if (reached == next_) return;
  next_ = reached;
  const TracePoint& p = trace_.points[reached - 1];
  gps_->feed({p.latitude, p.longitude, p.altitude, p.accuracy, 0});
}

}  // namespace tg
