#pragma once
// The province's server: survey intake, the published point lists, the staff review page and
// its API, the map pack's base tiles and names and the web site, mounted on one HTTP server.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "province_pack.h"
#include "published_lists.h"
#include "site_files.h"
#include "staff_auth.h"
#include "store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tg::server {

struct ServerSettings {
  std::string address = "127.0.0.1";
  int port = 8080;
  // An SQLite file or a postgresql:// URI; empty: OUT/server.sqlite.
  std::string database;
  std::filesystem::path province;
  // Worker threads answering requests; an open connection holds one between its requests.
  int threads = 32;
  // A resend of the same request within this many seconds is the same record.
  std::int64_t resendWindow = 7 * 24 * 3600;
  std::filesystem::path leaflet = "/usr/share/javascript/leaflet";
  // How long a wrong password waits before its answer.
  int signInDelayMs = 1000;
  // Cookies only over https (set when a TLS proxy stands in front).
  bool secureCookies = false;
  std::int64_t sessionSeconds = 12 * 3600;
  // How often the lists are checked for another process's publication.
  std::int64_t publicationCheckSeconds = 1;

  std::string databaseOrDefault() const {
    return database.empty() ? (province / "server.sqlite").string() : database;
  }
};

using Log = std::function<void(std::string_view)>;

class ProvinceServer {
 public:
  ProvinceServer(ServerSettings settings, ProvincePack pack, Store& store, Log log);
  ~ProvinceServer();
  ProvinceServer(const ProvinceServer&) = delete;
  ProvinceServer& operator=(const ProvinceServer&) = delete;

  // First start: the pack's lists become the sites and the first publication. Then the latest
  // publication is loaded. False, with the reason logged, when a pack list cannot be read.
  bool prepare();
  void mount(httplib::Server& http);

  // Seconds since the epoch; tests set their own.
  std::function<std::int64_t()> clock;

 private:
  struct Tiles;
  struct Signed {
    std::string staff;
    std::string csrf;
    std::string tokenHash;
  };

  void intake(const httplib::Request& req, httplib::Response& res);
  void pointList(const httplib::Request& req, httplib::Response& res);
  void tile(const httplib::Request& req, httplib::Response& res);
  void mapLabels(const httplib::Request& req, httplib::Response& res);
  void siteFile(const httplib::Request& req, httplib::Response& res);
  void staffPage(const httplib::Request& req, httplib::Response& res);
  void leafletFile(const httplib::Request& req, httplib::Response& res);

  void signIn(const httplib::Request& req, httplib::Response& res);
  void signOut(const httplib::Request& req, httplib::Response& res);
  void sessionInfo(const httplib::Request& req, httplib::Response& res);
  void records(const httplib::Request& req, httplib::Response& res);
  void sites(const httplib::Request& req, httplib::Response& res);
  void approve(const httplib::Request& req, httplib::Response& res);
  void reject(const httplib::Request& req, httplib::Response& res);
  void merge(const httplib::Request& req, httplib::Response& res);
  void publish(const httplib::Request& req, httplib::Response& res);
  void exportCsv(const httplib::Request& req, httplib::Response& res);
  void exportGeoJson(const httplib::Request& req, httplib::Response& res);

  // The signed-in staff of the request; for a change also its CSRF token checked. Answers
  // 401 or 403 itself when there is none.
  std::optional<Signed> signedIn(const httplib::Request& req, httplib::Response& res, bool change);
  // Runs a handler, answering 503 or 500 for a store failure.
  void guarded(const httplib::Request& req, httplib::Response& res,
               void (ProvinceServer::*handler)(const httplib::Request&, httplib::Response&));
  void serveFile(const httplib::Request& req, httplib::Response& res, const SiteFile& file);
  void publishNow(const std::string& staff);

  ServerSettings settings_;
  ProvincePack pack_;
  Store& store_;
  Log log_;
  ListCache lists_;
  SiteFiles site_;
  SiteFiles leaflet_;
  SignInThrottle throttle_;
  std::unique_ptr<Tiles> tiles_;
  SiteFiles map_;
};

// The map pack's names (OUT/map/province_labels.json), which the staff page's map draws.
inline constexpr std::string_view kMapLabelsPath = "/tiles/labels.json";

// An HTTP date (RFC 9110 IMF-fixdate) of seconds since the epoch, and back.
std::string httpDate(std::int64_t seconds);
std::optional<std::int64_t> parseHttpDate(std::string_view text);

}  // namespace tg::server
