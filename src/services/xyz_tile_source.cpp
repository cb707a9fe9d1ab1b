/*
 * Serves map tiles by key from memory, the cache or the tile server. fetch() looks in arrived_,
 * then in the cache, and otherwise starts a web request and answers Pending; the caller asks again
 * later. poll() sorts finished answers: a good picture goes to the cache, or to arrived_ when the
 * cache does not hold it, and a bad one puts its key in failed_, which stops further requests for
 * that key. tileExpiry() turns the answer's headers into the time that decides whether a cached
 * tile is refreshed.
 */
#include "services/xyz_tile_source.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "platform/tile_image.h"
#include "services/tile_cache.h"

namespace tg {

namespace {

// Changes only A to Z, so the result does not depend on the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Empty means the answer is usable. The cut is tested first, so its own reason is logged rather
// than whatever the picture check makes of a partial body.
std::string answerProblem(const WebResponse& r, const std::string& format) {
  if (r.truncated) return "the answer was cut (" + r.error + ")";
  return tileProblem(r.text, format);
}

}  // namespace

// The first rule that applies wins: no-store, no-cache, max-age, Expires, then the default. With
// now 1000, "max-age=60" gives 1060 even if Expires says otherwise. no-cache gives now, so the
// tile is kept but counts as expired at once.
std::int64_t tileExpiry(std::string_view cacheControl, std::string_view expires, std::int64_t now,
                        std::int64_t defaultLifetime) {
  const std::string cc = lower(cacheControl);
  if (cc.find("no-store") != std::string::npos) return -1;
  if (cc.find("no-cache") != std::string::npos) return now;
  // However long an answer asks to be kept, a tile is asked for again within a year.
  const std::int64_t latest = now + kMaxTileLifetime;
  if (const auto at = cc.find("max-age="); at != std::string::npos) {
    std::int64_t age = 0;
    const char* begin = cc.data() + at + 8;
    const auto r = std::from_chars(begin, cc.data() + cc.size(), age);
    // from_chars reports overflow for huge negative numbers as well, so the sign is checked: only
    // a positive overflow means the longest lifetime.
    if (r.ec == std::errc::result_out_of_range && *begin != '-') return latest;
    // The age is capped before now is added, so the sum cannot overflow on a huge value. A
    // negative or unreadable age falls through to Expires.
    if (r.ec == std::errc{} && age >= 0) return std::min(age, kMaxTileLifetime) + now;
  }
  if (!expires.empty()) {
    // The date is converted with timegm, which reads the fields as UTC, so the machine's time zone
    // has no effect.
    std::tm tm{};
    const std::string text(expires);
    // The HTTP date form: "Sun, 06 Nov 1994 08:49:37 GMT"; anything else is already stale.
    if (strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S", &tm) != nullptr)
      return std::min<std::int64_t>(timegm(&tm), latest);
    return now;
  }
  return now + std::clamp<std::int64_t>(defaultLifetime, 0, kMaxTileLifetime);
}

// Writes problem only when it returns false, and names the first missing placeholder. The scheme
// must be in lower case.
bool XyzTileSource::validTemplate(std::string_view t, std::string& problem) {
  if (!t.starts_with("http://") && !t.starts_with("https://")) {
    problem = "the tile address template must be an http or https address, not \"" +
              std::string(t) + "\"";
    return false;
  }
  for (const char* part : {"{z}", "{x}", "{y}"})
    if (t.find(part) == std::string_view::npos) {
      problem = "the tile address template \"" + std::string(t) + "\" has no " + part;
      return false;
    }
  return true;
}

std::string XyzTileSource::tileUrl(std::string_view t, const TileKey& key) {
  std::string out;
  out.reserve(t.size() + 16);
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::string_view rest = t.substr(i);
    if (rest.starts_with("{z}")) {
      out += std::to_string(key.z);
    } else if (rest.starts_with("{x}")) {
      out += std::to_string(key.x);
    } else if (rest.starts_with("{y}")) {
      out += std::to_string(key.y);
    } else {
      out += t[i];
      continue;
    }
    // Two here and one from the loop skip the three characters of the placeholder.
    i += 2;
  }
  return out;
}

XyzTileSource::XyzTileSource(Web& web, TileCache* cache, Log& log, XyzSettings settings,
                             std::function<std::int64_t()> now)
    : web_(web), cache_(cache), log_(log), settings_(std::move(settings)), now_(std::move(now)) {
  // Reads the member, since the parameter has been moved from by now.
  info_.name = settings_.urlTemplate;
  // The picture type the address names; an address that names none takes either.
  const std::string address = lower(settings_.urlTemplate);
  // Only the end of the address counts: one ending in ".png?v=1" names no type.
  info_.format = address.ends_with(".png")                                 ? "png"
                 : address.ends_with(".jpg") || address.ends_with(".jpeg") ? "jpg"
                                                                           : "";
  info_.attribution = settings_.attribution;
  info_.minZoom = settings_.minZoom;
  info_.maxZoom = settings_.maxZoom;
}

// True when the tile is on its way, false when maxInFlight is reached. Nothing is queued in that
// case: fetch() still answers Pending, and a later fetch() tries again.
bool XyzTileSource::request(const TileKey& key) {
  if (inFlight_.count(key)) return true;
  if (static_cast<int>(inFlight_.size()) >= settings_.maxInFlight) return false;
  inFlight_.emplace(key, web_.get(tileUrl(settings_.urlTemplate, key)));
  return true;
}

TileStatus XyzTileSource::fetch(const TileKey& key, std::string& bytes) {
  if (key.z < settings_.minZoom || key.z > settings_.maxZoom) return TileStatus::Absent;
  // Handed over once and then removed. Without a cached copy, the next fetch() for this key starts
  // a new request.
  if (auto it = arrived_.find(key); it != arrived_.end()) {
    bytes = std::move(it->second);
    arrived_.erase(it);
    return TileStatus::Ready;
  }
  if (cache_) {
    if (auto cached = cache_->get(key, now_())) {
      if (cached->expires <= now_() && !failed_.count(key)) request(key);
      bytes = std::move(cached->bytes);
      return TileStatus::Ready;
    }
  }
  // Checked after the cache, so a tile whose refresh failed is still served from its old copy.
  if (failed_.count(key)) return TileStatus::Absent;
  request(key);
  return TileStatus::Pending;
}

void XyzTileSource::poll() {
  for (auto it = inFlight_.begin(); it != inFlight_.end();) {
    const WebResponse& r = *it->second;
    if (!r.done) {
      ++it;
      continue;
    }
    const TileKey key = it->first;
    const std::string url = tileUrl(settings_.urlTemplate, key);
    // An answer cut at the body cap has networkError false and its HTTP status, so it passes the
    // first two tests and is caught by answerProblem().
    if (r.networkError) {
      log_.write("Map tile not fetched: " + url + ": " + r.error);
      failed_.insert(key);
    } else if (r.status != 200) {
      log_.write("Map tile not fetched: " + url + ": HTTP " + std::to_string(r.status));
      failed_.insert(key);
    } else if (const std::string problem = answerProblem(r, info_.format); !problem.empty()) {
      // Only a whole picture is a tile: a cut, empty or HTML answer is neither kept nor drawn.
      log_.write("Map tile not fetched: " + url + ": " + problem);
      failed_.insert(key);
    } else {
      const std::int64_t now = now_();
      const std::int64_t expires =
          tileExpiry(r.cacheControl, r.expires, now, settings_.defaultLifetime);
      // Only -1 keeps a tile out of the cache; an expiry equal to now is still stored.
      if (cache_ && expires >= 0) {
        cache_->put(key, r.text, now, expires);
        // A cache that could not keep it (unusable, or a tile over its bound) still shows it.
        if (!cache_->get(key, now)) arrived_[key] = r.text;
      } else {
        arrived_[key] = r.text;
      }
    }
    // r refers to the response this entry holds, so the entry goes only after the answer has been
    // read.
    it = inFlight_.erase(it);
  }
}

}  // namespace tg
