/*
 * Answers the HTTP requests of the province server: survey records coming in, point lists and map
 * tiles going out, and the staff's review of what was sent. prepare fills an empty store from the
 * pack and loads the latest publication, and mount binds the URLs to handlers that run inside
 * guarded, which turns exceptions into answers. A survey enters through intake as pending, and
 * approve, reject or merge decides it. The app's lists change when publishNow builds them from the
 * store and hands them to lists_, from which pointList serves. Staff handlers call signedIn first
 * and stop when it returns nothing, because the answer is already written by then.
 */
#include "province_server.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>
#include <thread>

#include "services/mbtiles_reader.h"
#include "staff_files.h"
#include "survey_query.h"

namespace tg::server {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

// [SECTION] Small helpers

namespace {

// The format must give at most 47 characters, as strftime leaves the buffer unspecified when the
// text does not fit. The two formats in use give 29 and 20.
std::string utcTime(std::int64_t seconds, const char* format) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char out[48];
  std::strftime(out, sizeof out, format, &tm);
  return out;
}

}  // namespace

// Second 0 gives "Thu, 01 Jan 1970 00:00:00 GMT". The day and month names come from the C locale,
// so a process that sets another LC_TIME would send dates HTTP clients cannot read.
std::string httpDate(std::int64_t seconds) {
  return utcTime(seconds, "%a, %d %b %Y %H:%M:%S GMT");
}

// The inverse of httpDate, for that one form of date. Other forms, and text left over after "GMT",
// give nothing, which notModified treats as a changed file.
std::optional<std::int64_t> parseHttpDate(std::string_view text) {
  std::tm tm{};
  const std::string s(text);
  const char* end = strptime(s.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  if (end == nullptr || *end != '\0') return std::nullopt;
  // timegm reads the fields as UTC; mktime would shift them by the machine's own time zone.
  return static_cast<std::int64_t>(timegm(&tm));
}

namespace {

constexpr const char* kSessionCookie = "tg_staff";

void text(Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body + "\n", "text/plain; charset=utf-8");
}

// Staff data and session answers go out through here, so no-store keeps them out of browser and
// proxy caches.
void answerJson(Response& res, int status, const json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body.dump(), "application/json");
}

void error(Response& res, int status, const std::string& message) {
  answerJson(res, status, {{"error", message}});
}

// Returns the value of the first cookie with exactly this name. In "a=1; tg_staff=xyz" the second
// part loses its leading space before the name is compared. A missing cookie and one with an empty
// value both give an empty string, and signedIn takes either as not signed in.
std::string cookie(const Request& req, std::string_view name) {
  const std::string header = req.get_header_value("Cookie");
  std::string_view rest(header);
  while (!rest.empty()) {
    const auto semi = rest.find(';');
    std::string_view part = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    const auto eq = part.find('=');
    if (eq != std::string_view::npos && part.substr(0, eq) == name)
      return std::string(part.substr(eq + 1));
  }
  return {};
}

// Whether the request's validators match: If-None-Match wins over If-Modified-Since.
bool notModified(const Request& req, const std::string& etag, std::int64_t modifiedAt) {
  // Once If-None-Match is present the answer depends on it alone: with no matching tag the result
  // is false, even if the date would have matched.
  if (req.has_header("If-None-Match")) {
    const std::string tags = req.get_header_value("If-None-Match");
    if (tags.find('*') != std::string::npos) return true;
    // Weak comparison: W/"x" matches "x".
    std::size_t at = 0;
    // Each tag is compared with its quotes on, so etag must be in the bare quoted form. For W/"a",
    // "b" the loop compares "a" and then "b", and the W/ prefix is never looked at.
    while ((at = tags.find('"', at)) != std::string::npos) {
      const auto close = tags.find('"', at + 1);
      if (close == std::string::npos) break;
      if (tags.compare(at, close - at + 1, etag) == 0) return true;
      // Starts after the closing quote; otherwise that quote would be taken for the opening of the
      // next tag.
      at = close + 1;
    }
    return false;
  }
  if (req.has_header("If-Modified-Since")) {
    const auto since = parseHttpDate(req.get_header_value("If-Modified-Since"));
    // HTTP dates hold whole seconds, so an equal time counts as unchanged. A date that cannot be
    // parsed means sending the content in full.
    return since && modifiedAt <= *since;
  }
  return false;
}

// Looks for a zero weight only between "gzip" and the next comma. "gzip;q=0, br" is refused,
// "gzip;q=0.5" is accepted, and so is "gzip, br;q=0", where the zero belongs to br.
bool acceptsGzip(const Request& req) {
  const std::string accept = req.get_header_value("Accept-Encoding");
  const auto at = accept.find("gzip");
  if (at == std::string::npos) return false;
  // "gzip;q=0" refuses it.
  const auto q = accept.find("q=0", at);
  const auto comma = accept.find(',', at);
  return !(q != std::string::npos && (comma == std::string::npos || q < comma) &&
           accept.compare(q, 4, "q=0.") != 0);
}

// Gives the body as a JSON object, or writes the error answer itself and returns nothing, so the
// caller only has to return. The type is compared as a prefix, which lets "application/json;
// charset=utf-8" through.
std::optional<json> jsonBody(const Request& req, Response& res) {
  // A cross-site form cannot send JSON without asking first, which this server never allows.
  if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
    error(res, 415, "Changes are sent as application/json");
    return std::nullopt;
  }
  // With exceptions off, malformed text comes back as a discarded value and gets its own message
  // here. A field of the wrong type shows up later, when value() throws and guarded answers 400.
  auto body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    error(res, 400, "The body is not a JSON object");
    return std::nullopt;
  }
  return body;
}

// The routes let through digits of any length, so the range is checked here: a number too large
// for 64 bits gives nothing, and so does 0.
std::optional<std::int64_t> pathId(const Request& req) {
  if (req.matches.size() < 2) return std::nullopt;
  std::int64_t v = 0;
  const std::string s = req.matches[1];
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size() || v <= 0) return std::nullopt;
  return v;
}

// Shared by the review list and the GeoJSON export. receivedAt is a number of seconds here, and
// exportGeoJson replaces it with text.
json surveyJson(const SurveyEntry& e) {
  return {{"id", e.id},
          {"receivedAt", e.receivedAt},
          {"client", e.client},
          {"file", e.file},
          {"name", e.name},
          {"lat", e.lat},
          {"lon", e.lon},
          {"radius", e.radius},
          {"state", stateName(e.state)},
          {"siteId", e.siteId},
          {"mergedInto", e.mergedInto},
          {"decidedBy", e.decidedBy}};
}

std::string isoTime(std::int64_t seconds) {
  return utcTime(seconds, "%Y-%m-%dT%H:%M:%SZ");
}

// A CSV field: quoted when it must be, and a text that a spreadsheet would take for a formula
// ("=", "+", "-", "@" first) is led by "'" so that opening the export runs nothing.
std::string csvField(const std::string& value, bool textual) {
  // The apostrophe goes in before quoting, so it ends up inside the quotes: =A1,"x" becomes
  // "'=A1,""x""". Numeric columns go through number instead, so a negative longitude keeps its
  // plain minus sign.
  std::string v = value;
  if (textual && !v.empty() &&
      (v[0] == '=' || v[0] == '+' || v[0] == '-' || v[0] == '@' || v[0] == '\t' || v[0] == '\r'))
    v.insert(v.begin(), '\'');
  if (v.find_first_of(",\"\r\n") == std::string::npos) return v;
  std::string out = "\"";
  for (const char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Fifteen significant digits hide binary rounding, so 0.1 + 0.2 is written 0.3. to_chars ignores
// the locale, so the decimal mark is a point and cannot split a CSV column. The longest result is
// about 22 characters, well within the buffer.
std::string number(double v) {
  char b[32];
  const auto [end, ec] = std::to_chars(b, b + sizeof b, v, std::chars_format::general, 15);
  return std::string(b, ec == std::errc{} ? end : b);
}

// What staff typed for a site; why not, when it cannot be published.
std::optional<std::string> siteProblem(const std::string& name, double lat, double lon,
                                       double radius, bool needsRadius) {
  if (name.empty()) return "The name is empty";
  // The limit counts bytes, not letters. A Thai letter takes three bytes in UTF-8, so 341 of them
  // fit.
  if (name.size() > 1024) return "The name is too long";
  if (!fitsListField(name)) return "A name cannot hold \";\"";
  for (const char ch : name) {
    // The cast matters: where char is signed, the bytes of Thai text are negative and would all
    // fall below 0x20. Tabs and other control characters are refused along with line breaks.
    if (static_cast<unsigned char>(ch) < 0x20) return "A name cannot hold a line break";
  }
  // The ranges are written as a negated "inside" test so that NaN, for which every comparison is
  // false, is refused too.
  if (!(lat >= -90 && lat <= 90)) return "The latitude is out of range (-90 to 90)";
  if (!(lon >= -180 && lon <= 180)) return "The longitude is out of range (-180 to 180)";
  // Callers ask for a radius only for pin lists; for an object list whatever radius came in is not
  // checked.
  if (needsRadius && !(radius > 0 && radius <= kMaxRadiusKm))
    return "The radius must be more than 0 and at most 100 km";
  return std::nullopt;
}

}  // namespace

// [SECTION] The map pack

struct ProvinceServer::Tiles {
  // Held around fetch, since httplib runs handlers on several threads and they share one reader.
  std::mutex mutex;
  // Null when the base map could not be opened. It is set in the constructor and not changed
  // afterwards, so handlers test the pointer without taking the mutex.
  std::unique_ptr<MbtilesReader> base;
};

// [SECTION] Set-up

ProvinceServer::ProvinceServer(ServerSettings settings, ProvincePack pack, Store& store, Log log)
    : clock([] {
        // Whole seconds since 1970 on the system clock, because these times are stored and turned
        // into calendar dates; a steady clock has no such meaning.
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
      }),
      settings_(std::move(settings)),
      pack_(std::move(pack)),
      store_(store),
      log_(std::move(log)),
      site_(pack_.web()),
      leaflet_(settings_.leaflet),
      throttle_(5, 15 * 60),
      tiles_(std::make_unique<Tiles>()),
      map_(pack_.map()) {
  std::string problem;
  // A pack without a usable base map does not stop the server: the reader stays null, tile answers
  // 404 and sessionInfo reports that there are no tiles.
  tiles_->base = MbtilesReader::open(pack_.baseMap(), problem);
  if (!tiles_->base) log_("Map pack: " + problem + "; /tiles/base answers 404");
  if (!std::filesystem::is_regular_file(pack_.mapLabels()))
    log_("Map pack: " + pack_.mapLabels().string() + " is missing; " + std::string(kMapLabelsPath) +
         " answers 404");
}

// Defined here because Tiles is complete only in this source file, and the unique_ptr needs the
// complete type to delete it.
ProvinceServer::~ProvinceServer() = default;

// Call before serving. The pack's lists are read only while the store has none; after that the
// store is the source, and a changed list in the pack is not picked up. All lists are parsed
// before anything is stored, so a bad one returns false with the store still empty.
bool ProvinceServer::prepare() {
  if (store_.lists().empty()) {
    std::vector<ListInfo> lists;
    std::vector<Site> sites;
    for (const auto& l : pack_.lists) {
      std::string problem;
      const auto parsed = readPackList(l, problem);
      if (!parsed) {
        log_("Province pack: " + problem);
        return false;
      }
      lists.push_back({l.name, l.form, parsed->originLat, parsed->originLon});
      // Positions count from 0 within each list, in the order of the pack's file.
      std::int64_t position = 0;
      for (const auto& p : parsed->points) {
        sites.push_back({0, l.name, position++, p.name, p.lat, p.lon, p.radius});
      }
    }
    std::sort(lists.begin(), lists.end(),
              [](const ListInfo& a, const ListInfo& b) { return a.name < b.name; });
    // Built from the same lists and sites that are seeded with it, so what the app first receives
    // agrees with what staff see.
    Publication first{0, clock(), "province pack", buildLists(lists, sites)};
    if (store_.seed(lists, sites, first)) {
      log_("First start: " + std::to_string(sites.size()) + " sites of " +
           std::to_string(lists.size()) + " lists taken from the province pack");
    }
  }
  // Read back from the store on every start, whether or not this one seeded it, so a restart
  // serves what was last published and not unpublished approvals.
  if (auto latest = store_.latestPublication(true)) lists_.set(*latest);
  return true;
}

// httplib tries handlers in the order they were added and takes the first whose pattern matches
// the whole path. New GET routes must therefore go above the catch-all. The handlers hold this
// object's address, so it must outlive the http server.
void ProvinceServer::mount(httplib::Server& http) {
  auto route = [this](auto handler) {
    return [this, handler](const Request& req, Response& res) { guarded(req, res, handler); };
  };
  http.Get(std::string(kSurveyPath), route(&ProvinceServer::intake));
  http.Get(R"(/points/([A-Za-z0-9_-]+)\.txt)", route(&ProvinceServer::pointList));
  http.Get(R"(/tiles/base/(\d+)/(\d+)/(\d+)\.png)", route(&ProvinceServer::tile));
  http.Get(std::string(kMapLabelsPath), route(&ProvinceServer::mapLabels));
  http.Get("/staff", route(&ProvinceServer::staffPage));
  http.Get("/staff/", route(&ProvinceServer::staffPage));
  http.Get(R"(/staff/(index\.html|staff\.js|staff\.css))", route(&ProvinceServer::staffPage));
  http.Get(R"(/staff/leaflet/(.+))", route(&ProvinceServer::leafletFile));
  http.Get("/staff/api/session", route(&ProvinceServer::sessionInfo));
  http.Post("/staff/api/signin", route(&ProvinceServer::signIn));
  http.Post("/staff/api/signout", route(&ProvinceServer::signOut));
  http.Get("/staff/api/records", route(&ProvinceServer::records));
  http.Get("/staff/api/sites", route(&ProvinceServer::sites));
  http.Post(R"(/staff/api/records/(\d+)/approve)", route(&ProvinceServer::approve));
  http.Post(R"(/staff/api/records/(\d+)/reject)", route(&ProvinceServer::reject));
  http.Post(R"(/staff/api/records/(\d+)/merge)", route(&ProvinceServer::merge));
  http.Post("/staff/api/publish", route(&ProvinceServer::publish));
  http.Get("/staff/api/export.csv", route(&ProvinceServer::exportCsv));
  http.Get("/staff/api/export.geojson", route(&ProvinceServer::exportGeoJson));
  // Matches any path, so it must stay last among the GET routes; placed earlier it would hide the
  // ones after it.
  http.Get(R"(/.*)", route(&ProvinceServer::siteFile));
  // The app's page may live on another host: the lists and the intake answer any origin.
  http.Options(R"(/(points/.*|gateway/.*))", [](const Request&, Response& res) {
    // Conditional headers make a browser ask with OPTIONS before a cross-origin GET. Without this
    // answer, a page on another host could not revalidate its lists.
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_header("Access-Control-Allow-Methods", "GET, HEAD");
    res.set_header("Access-Control-Allow-Headers", "If-None-Match, If-Modified-Since");
    res.set_header("Access-Control-Max-Age", "86400");
    res.status = 204;
  });
}

// Runs one handler and turns what it throws into an answer. The JSON exceptions derive from
// std::exception, so their clause has to come before the general one, or a client's bad field
// would be reported as a server failure.
void ProvinceServer::guarded(const Request& req, Response& res,
                             void (ProvinceServer::*handler)(const Request&, Response&)) {
  try {
    (this->*handler)(req, res);
  } catch (const StoreError& e) {
    // The answer may be partly filled when the store throws. Dropping the cookie keeps a browser
    // from holding a session that was not stored.
    res.headers.erase("Set-Cookie");
    if (e.kind() == StoreError::Kind::Unavailable) {
      log_("Store unavailable: " + std::string(e.what()));
      res.set_header("Retry-After", "60");
      text(res, 503,
           "The server cannot store anything now (" + std::string(e.what()) +
               "); nothing was changed. Try again later.");
    } else {
      log_("Store failure: " + std::string(e.what()));
      text(res, 500, "The server failed to store this; nothing was changed.");
    }
  } catch (const nlohmann::json::exception&) {
    // Reached, for example, when approve is sent "lat" as a string: value() falls back to its
    // default for a missing field but throws for one of the wrong type.
    error(res, 400, "A field of the body has the wrong type");
  } catch (const std::exception& e) {
    log_("Request failed: " + req.path + ": " + e.what());
    text(res, 500, "The server failed on this request.");
  }
}

// [SECTION] Survey intake

void ProvinceServer::intake(const Request& req, Response& res) {
  res.set_header("Access-Control-Allow-Origin", "*");
  res.set_header("Cache-Control", "no-store");
  // A HEAD (a link checker, a prefetch) keeps nothing.
  if (req.method != "GET") {
    // httplib also sends HEAD requests to GET handlers, so the method has to be tested here,
    // before anything is stored.
    res.set_header("Allow", "GET");
    text(res, 405, "Surveys are sent with GET");
    return;
  }
  // The query is cut from the raw target, so parseSurveyQuery gets it undecoded rather than
  // through httplib's own parameter parsing. A target without "?" is handed on as an empty query.
  const auto question = req.target.find('?');
  const std::string_view query = question == std::string::npos
                                     ? std::string_view()
                                     : std::string_view(req.target).substr(question + 1);
  auto parsed = parseSurveyQuery(query);
  if (auto* why = std::get_if<std::string>(&parsed)) {
    log_("Survey refused from " + req.remote_addr + ": " + *why);
    text(res, 400, "Survey record refused: " + *why);
    return;
  }
  const auto& r = std::get<SurveyRecord>(parsed);
  // The raw target is kept beside the parsed fields, so the record still holds what the client
  // actually sent.
  NewSurvey n{req.target, req.remote_addr, r.file, r.name, r.lat, r.lon, r.radius};
  const std::int64_t now = clock();
  // The last argument is the start of the resend window: at second 10000 with a window of 600 it
  // is 9400. A resend is answered 200 with a record id as well, so a client that missed the first
  // answer still sees success.
  const Intake in = store_.addSurvey(n, now, now - settings_.resendWindow);
  if (in.duplicate) {
    text(res, 200, "saved " + std::to_string(in.id) + " (already received)");
  } else {
    log_("Survey " + std::to_string(in.id) + " from " + req.remote_addr + " is pending");
    text(res, 200, "saved " + std::to_string(in.id));
  }
}

// [SECTION] Point lists and files

void ProvinceServer::pointList(const Request& req, Response& res) {
  try {
    lists_.refresh(store_, clock(), settings_.publicationCheckSeconds);
  } catch (const StoreError& e) {
    // The lists held are still the latest this process knows: serve them.
    log_("Publication check failed: " + std::string(e.what()));
  }
  // Taken once, so the tag, the date and the body below come from the same publication even if
  // staff publish during this request.
  const auto lists = lists_.current();
  const auto it = lists->lists.find(req.matches[1]);
  res.set_header("Access-Control-Allow-Origin", "*");
  // Script on another origin cannot read ETag unless it is named here.
  res.set_header("Access-Control-Expose-Headers", "ETag, Last-Modified");
  if (it == lists->lists.end()) {
    text(res, 404, "No such point list");
    return;
  }
  res.set_header("ETag", it->second.etag);
  res.set_header("Last-Modified", httpDate(lists->publishedAt));
  // no-cache lets a client keep its copy but makes it ask again before each use, so a new
  // publication shows at the next request and an unchanged list costs only a 304.
  res.set_header("Cache-Control", "no-cache");
  res.set_header("Vary", "Accept-Encoding");
  // Tested after the headers are set, so the 304 carries the validators and caching rules too.
  if (notModified(req, it->second.etag, lists->publishedAt)) {
    res.status = 304;
    return;
  }
  res.set_content(it->second.body, "text/plain; charset=utf-8");
}

void ProvinceServer::tile(const Request& req, Response& res) {
  TileKey key;
  key.z = std::atoi(req.matches[1].str().c_str());
  key.x = std::atoll(req.matches[2].str().c_str());
  key.y = std::atoll(req.matches[3].str().c_str());
  std::string bytes;
  // The operands run left to right: the reader is touched only if it exists and the zoom is at
  // most 30. The lambda limits the lock to the fetch, so it is released before the answer is
  // built. Any status but Ready becomes a 404.
  const bool found = tiles_->base && key.z <= 30 && [&] {
    std::lock_guard lock(tiles_->mutex);
    return tiles_->base->fetch(key, bytes) == TileStatus::Ready;
  }();
  if (!found) {
    text(res, 404, "No such tile");
    return;
  }
  // Tiles carry no validators, so a client may reuse one for a day (86400 seconds) without asking.
  res.set_header("Cache-Control", "public, max-age=86400");
  res.set_content(std::move(bytes), "image/png");
}

void ProvinceServer::mapLabels(const Request& req, Response& res) {
  if (auto file = map_.find("/" + pack_.mapLabels().filename().string())) {
    serveFile(req, res, *file);
    return;
  }
  text(res, 404, "The map pack has no names");
}

// Common end for site, Leaflet and map label files. file.body must be set, while file.gzip may be
// null when there is no compressed copy.
void ProvinceServer::serveFile(const Request& req, Response& res, const SiteFile& file) {
  res.set_header("ETag", file.etag);
  res.set_header("Last-Modified", httpDate(file.modifiedAt));
  res.set_header("Cache-Control", file.cacheControl);
  // Set before the 304 is decided, so that caches keep the two encodings apart in either case.
  if (file.gzip) res.set_header("Vary", "Accept-Encoding");
  if (notModified(req, file.etag, file.modifiedAt)) {
    res.status = 304;
    return;
  }
  auto body = file.gzip && acceptsGzip(req) ? file.gzip : file.body;
  // Compares pointers, not contents: the header is sent exactly when the compressed copy was
  // chosen above.
  if (body == file.gzip) res.set_header("Content-Encoding", "gzip");
  // A sized provider: the server sends the bytes as they are, with no encoding of its own.
  res.set_content_provider(body->size(), file.type,
                           [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             // body is captured by copy because the provider runs after the
                             // handler has returned, when the caller's SiteFile is gone.
                             return sink.write(body->data() + offset, length);
                           });
}

void ProvinceServer::siteFile(const Request& req, Response& res) {
  if (auto file = site_.find(req.path)) {
    serveFile(req, res, *file);
    return;
  }
  text(res, 404, "Not found");
}

void ProvinceServer::leafletFile(const Request& req, Response& res) {
  // The capture has no leading slash, so one is added: /staff/leaflet/leaflet.js looks up
  // "/leaflet.js".
  if (auto file = leaflet_.find("/" + req.matches[1].str())) {
    serveFile(req, res, *file);
    return;
  }
  text(res, 404, "Not found (is libjs-leaflet installed?)");
}

void ProvinceServer::staffPage(const Request& req, Response& res) {
  // The routes /staff and /staff/ have no capture group, so they fall back to index.html. No
  // session is needed for these files, as the page has to load before anyone can sign in.
  const std::string name = req.matches.size() > 1 ? req.matches[1].str() : "index.html";
  const auto found = staffFile(name);
  if (!found) {
    text(res, 404, "Not found");
    return;
  }
  res.set_header("Cache-Control", "no-cache");
  res.set_header("X-Frame-Options", "DENY");
  res.set_header("Referrer-Policy", "same-origin");
  // The page may load scripts and styles only from this server, so inline script or a style from
  // another host will not work in the staff files. Images may also be data: URLs.
  res.set_header("Content-Security-Policy",
                 "default-src 'self'; img-src 'self' data:; style-src 'self'; "
                 "script-src 'self'; frame-ancestors 'none'");
  res.set_content(std::string(found->body), std::string(found->type));
}

// [SECTION] Staff sign-in

std::optional<ProvinceServer::Signed> ProvinceServer::signedIn(const Request& req, Response& res,
                                                               bool change) {
  // Writes the refusal itself when it returns nothing. The handlers that alter data pass change as
  // true, which adds the content type and CSRF tests; reads need the cookie alone.
  const std::string token = cookie(req, kSessionCookie);
  if (token.empty()) {
    error(res, 401, "Sign in first");
    return std::nullopt;
  }
  // The store is keyed by a digest of the token, as signIn saved it, so the lookup has to digest
  // the cookie the same way.
  const std::string digest = textDigest(token);
  const auto session = store_.session(digest, clock());
  if (!session) {
    error(res, 401, "The session has ended; sign in again");
    return std::nullopt;
  }
  // A cross-site form can send only simple types, never JSON without asking first.
  if (change && req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
    error(res, 415, "Changes are sent as application/json");
    return std::nullopt;
  }
  // The browser attaches the cookie by itself, but this header must be set by script that has read
  // the token from signIn or sessionInfo, which a page of another origin cannot do.
  if (change && !sameSecret(req.get_header_value("X-CSRF-Token"), session->csrf)) {
    error(res, 403, "The change lacks its CSRF token; reload the page");
    return std::nullopt;
  }
  return Signed{session->staff, session->csrf, digest};
}

// Checks the holds first, then the password, then stores the session and only then sets the
// cookie. A request that is on hold never reaches the password check.
void ProvinceServer::signIn(const Request& req, Response& res) {
  const auto body = jsonBody(req, res);
  if (!body) return;
  const std::string name = body->value("name", "");
  const std::string password = body->value("password", "");
  const std::int64_t now = clock();
  const std::string byName = "name:" + name;
  // FIXME: behind a proxy every client has the proxy's address; a configured proxy's
  // X-Forwarded-For is not read yet, so the per-address hold then covers every staff member.
  const std::string byClient = "client:" + req.remote_addr;
  // Failures count both against the name and against the address, and the longer hold applies. The
  // "name:" and "client:" prefixes keep a name that looks like an address from sharing its count.
  const std::int64_t wait =
      std::max(throttle_.blockedFor(byName, now), throttle_.blockedFor(byClient, now));
  if (wait > 0) {
    res.set_header("Retry-After", std::to_string(wait));
    error(res, 429, "Too many wrong passwords; try again in " + std::to_string(wait) + " s");
    return;
  }
  const auto hash = name.empty() ? std::nullopt : store_.staffPasswordHash(name);
  // For an unknown name the comma expression still spends a password check and then yields false,
  // so the time taken does not tell which names exist. The answer is also the same in both cases.
  const bool ok = hash ? passwordMatches(*hash, password) : (spendPasswordCheck(password), false);
  if (!ok) {
    throttle_.failed(byName, now);
    throttle_.failed(byClient, now);
    log_("Staff sign-in refused for \"" + name.substr(0, 64) + "\" from " + req.remote_addr);
    // This holds one of the server's worker threads for the whole delay, so a long setting reduces
    // how many other requests can be served.
    std::this_thread::sleep_for(std::chrono::milliseconds(settings_.signInDelayMs));
    error(res, 401, "Wrong name or password");
    return;
  }
  throttle_.succeeded(byName);
  throttle_.succeeded(byClient);
  const std::string token = randomToken();
  // Two separate random values: the first token goes into the cookie, which script cannot read,
  // and the second is the CSRF token returned in the body. The stored expiry and the cookie's
  // Max-Age use the same number of seconds.
  const StaffSession session{name, randomToken(), now + settings_.sessionSeconds};
  // Stored before the cookie is set; if this throws, the browser gets no token.
  store_.putSession(textDigest(token), session);
  std::string set = std::string(kSessionCookie) + "=" + token +
                    "; Path=/staff; HttpOnly; SameSite=Strict; Max-Age=" +
                    std::to_string(settings_.sessionSeconds);
  // Browsers do not send a Secure cookie over plain HTTP, so with this setting staff can stay
  // signed in only over HTTPS.
  if (settings_.secureCookies) set += "; Secure";
  res.set_header("Set-Cookie", set);
  log_("Staff " + name + " signed in from " + req.remote_addr);
  answerJson(res, 200, {{"staff", name}, {"csrf", session.csrf}});
}

void ProvinceServer::signOut(const Request& req, Response& res) {
  const auto who = signedIn(req, res, true);
  if (!who) return;
  // Ends the session on the server, so a copy of the cookie kept elsewhere stops working as well.
  store_.dropSession(who->tokenHash);
  // A browser replaces a cookie only when name and path both match, so Path has to stay the same
  // as in signIn. Max-Age=0 deletes it.
  res.set_header("Set-Cookie", std::string(kSessionCookie) +
                                   "=; Path=/staff; HttpOnly; SameSite=Strict; Max-Age=0");
  answerJson(res, 200, {{"signedOut", true}});
}

// Also gives a reloaded page its CSRF token back, without a new sign-in.
void ProvinceServer::sessionInfo(const Request& req, Response& res) {
  const auto who = signedIn(req, res, false);
  if (!who) return;
  const auto& b = pack_.bounds;
  const std::string attribution = tiles_->base ? tiles_->base->info().attribution : "";
  // The centre goes out as latitude, longitude, but the bounds as west, south, east, north, so
  // longitude comes first there.
  answerJson(res, 200,
             {{"staff", who->staff},
              {"csrf", who->csrf},
              {"province",
               {{"id", pack_.id},
                {"nameTh", pack_.nameTh},
                {"nameEn", pack_.nameEn},
                {"centre", {pack_.centreLat, pack_.centreLon}},
                {"bounds", {b[0], b[1], b[2], b[3]}},
                {"tiles", tiles_->base != nullptr},
                {"attribution", attribution}}}});
}

// [SECTION] Review

void ProvinceServer::records(const Request& req, Response& res) {
  if (!signedIn(req, res, false)) return;
  const std::string state = req.has_param("state") ? req.get_param_value("state") : "pending";
  // Left empty for "all", which asks the store for records of every state.
  std::optional<RecordState> only;
  if (state != "all") {
    only = stateFromName(state);
    if (!only) {
      error(res, 400, "state is pending, approved, rejected, merged or all");
      return;
    }
  }
  // Made an array explicitly, so that no records gives [] and not null.
  json out = json::array();
  for (const auto& e : store_.surveys(only)) out.push_back(surveyJson(e));
  answerJson(res, 200, out);
}

void ProvinceServer::sites(const Request& req, Response& res) {
  if (!signedIn(req, res, false)) return;
  json lists = json::array();
  for (const auto& l : store_.lists()) {
    lists.push_back(
        {{"name", l.name}, {"form", l.form == PointListForm::Pins ? "pins" : "objects"}});
  }
  json sites = json::array();
  for (const auto& s : store_.sites()) {
    sites.push_back({{"id", s.id},
                     {"list", s.list},
                     {"position", s.position},
                     {"name", s.name},
                     {"lat", s.lat},
                     {"lon", s.lon},
                     {"radius", s.radius}});
  }
  // Only the version and time are needed here, and both are sent as 0 when nothing has been
  // published.
  const auto latest = store_.latestPublication(false);
  answerJson(
      res, 200,
      {{"lists", lists},
       {"sites", sites},
       {"published",
        {{"version", latest ? latest->version : 0}, {"at", latest ? latest->publishedAt : 0}}}});
}

// A nonzero "site" approves the record into that existing site; 0 or a missing field creates a new
// one. Fields left out keep the survey's own values, so the body {} approves it unchanged as a new
// site of "mainpoint". The app does not see the result until staff publish.
void ProvinceServer::approve(const Request& req, Response& res) {
  const auto who = signedIn(req, res, true);
  if (!who) return;
  const auto body = jsonBody(req, res);
  const auto id = pathId(req);
  if (!body || !id) return;
  const auto entry = store_.survey(*id);
  if (!entry) {
    error(res, 404, "No such record");
    return;
  }
  Approval a;
  a.staff = who->staff;
  a.siteId = body->value("site", std::int64_t{0});
  a.name = body->value("name", entry->name);
  a.lat = body->value("lat", entry->lat);
  a.lon = body->value("lon", entry->lon);
  a.radius = body->value("radius", entry->radius);
  a.list = body->value("list", std::string("mainpoint"));
  PointListForm form = PointListForm::Pins;
  bool listKnown = false;
  std::string siteList;
  if (a.siteId != 0) {
    for (const auto& s : store_.sites())
      if (s.id == a.siteId) siteList = s.list;
    if (siteList.empty()) {
      error(res, 404, "No such site");
      return;
    }
    // An existing site stays in its own list, so a "list" in the body is overridden.
    a.list = siteList;
  }
  for (const auto& l : store_.lists()) {
    if (l.name == a.list) {
      listKnown = true;
      form = l.form;
    }
  }
  if (!listKnown) {
    error(res, 400, "No point list is named \"" + a.list + "\"");
    return;
  }
  // Tested after the list is known, because its form decides whether the radius matters. The
  // survey's own values go through the same test as the edited ones.
  if (auto problem = siteProblem(a.name, a.lat, a.lon, a.radius, form == PointListForm::Pins)) {
    error(res, 400, *problem);
    return;
  }
  // Only a new pin needs a number, so for an existing site or an object list a.numbers stays as it
  // was constructed.
  if (a.siteId == 0 && form == PointListForm::Pins) a.numbers = pack_.newPinNumbers(a.list);
  // The store has the last word, since another staff member may have decided the record after it
  // was read above. The later of two approvals then gets NotPending and a 409.
  const auto done = store_.approve(*id, a, clock());
  using Refusal = Approved::Refusal;
  switch (done.refusal) {
    case Refusal::None:
      break;
    case Refusal::NotPending:
      error(res, 409, "The record is no longer pending");
      return;
    case Refusal::NoSuchSite:
      error(res, 404, "No such site");
      return;
    case Refusal::NoSuchList:
      error(res, 400, "No point list is named \"" + a.list + "\"");
      return;
    case Refusal::NoNumberLeft:
      log_("Staff " + who->staff + " could not approve survey " + std::to_string(*id) +
           ": no spare pin left in " + a.list);
      error(res, 409,
            "No pin number with a marker is left in " + a.list +
                ": the app would show this site without one. Build the province pack with a "
                "larger [server] spare_pins, restart the server with it, and approve again");
      return;
  }
  log_("Staff " + who->staff + " approved survey " + std::to_string(*id) + " into site " +
       std::to_string(done.siteId) + " (" + a.list + " " + std::to_string(done.position) + ")");
  answerJson(res, 200, {{"site", done.siteId}, {"list", a.list}, {"position", done.position}});
}

void ProvinceServer::reject(const Request& req, Response& res) {
  const auto who = signedIn(req, res, true);
  if (!who) return;
  const auto id = pathId(req);
  if (!id) return;
  // A record that does not exist and one already decided both come back as false, hence the single
  // message.
  if (!store_.reject(*id, who->staff, clock())) {
    error(res, 409, "No pending record has this number");
    return;
  }
  log_("Staff " + who->staff + " rejected survey " + std::to_string(*id));
  answerJson(res, 200, {{"rejected", *id}});
}

void ProvinceServer::merge(const Request& req, Response& res) {
  const auto who = signedIn(req, res, true);
  if (!who) return;
  const auto body = jsonBody(req, res);
  const auto id = pathId(req);
  if (!body || !id) return;
  // The record in the path is merged into this one. A missing field becomes 0, and the store
  // decides whether the pair can be merged.
  const std::int64_t into = body->value("into", std::int64_t{0});
  if (!store_.merge(*id, into, who->staff, clock())) {
    error(res, 409, "Both records must be pending and not the same");
    return;
  }
  log_("Staff " + who->staff + " merged survey " + std::to_string(*id) + " into " +
       std::to_string(into));
  answerJson(res, 200, {{"merged", *id}, {"into", into}});
}

// Stores the new publication before serving it. If the store throws, lists_ is untouched and the
// app keeps getting the previous version. Setting lists_ directly makes the change visible at
// once, without waiting for the check in pointList.
void ProvinceServer::publishNow(const std::string& staff) {
  const auto publication =
      store_.publish(buildLists(store_.lists(), store_.sites()), staff, clock());
  lists_.set(publication);
  log_("Staff " + staff + " published version " + std::to_string(publication.version));
}

void ProvinceServer::publish(const Request& req, Response& res) {
  const auto who = signedIn(req, res, true);
  if (!who) return;
  publishNow(who->staff);
  // Read back from lists_, so if two staff members publish together, this may be the other's
  // version.
  const auto lists = lists_.current();
  answerJson(res, 200, {{"version", lists->version}});
}

void ProvinceServer::exportCsv(const Request& req, Response& res) {
  if (!signedIn(req, res, false)) return;
  std::string out =
      "id,received_at,client,state,file,name,lat,lon,radius_km,site_id,merged_into,decided_by\r\n";
  // Covers records of every state. The fields must stay in the order of the header row above.
  for (const auto& e : store_.surveys(std::nullopt)) {
    // An id of 0 means there is no site or no merge target, and is written as an empty column.
    out += std::to_string(e.id) + "," + isoTime(e.receivedAt) + "," + csvField(e.client, true) +
           "," + stateName(e.state) + "," + csvField(e.file, true) + "," + csvField(e.name, true) +
           "," + number(e.lat) + "," + number(e.lon) + "," + number(e.radius) + "," +
           (e.siteId ? std::to_string(e.siteId) : "") + "," +
           (e.mergedInto ? std::to_string(e.mergedInto) : "") + "," + csvField(e.decidedBy, true) +
           "\r\n";
  }
  res.set_header("Content-Disposition", "attachment; filename=\"surveys.csv\"");
  res.set_header("Cache-Control", "no-store");
  res.set_content(out, "text/csv; charset=utf-8");
}

void ProvinceServer::exportGeoJson(const Request& req, Response& res) {
  if (!signedIn(req, res, false)) return;
  json features = json::array();
  for (const auto& e : store_.surveys(std::nullopt)) {
    // Starts from the review form and takes out lat and lon, which move into the geometry. GeoJSON
    // puts longitude first, the reverse of the order used for the centre in sessionInfo.
    auto props = surveyJson(e);
    props.erase("lat");
    props.erase("lon");
    props["receivedAt"] = isoTime(e.receivedAt);
    features.push_back({{"type", "Feature"},
                        {"geometry", {{"type", "Point"}, {"coordinates", {e.lon, e.lat}}}},
                        {"properties", props}});
  }
  res.set_header("Content-Disposition", "attachment; filename=\"surveys.geojson\"");
  res.set_header("Cache-Control", "no-store");
  res.set_content(json{{"type", "FeatureCollection"}, {"features", features}}.dump(),
                  "application/geo+json");
}

}  // namespace tg::server
