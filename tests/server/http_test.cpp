// The server over HTTP on a loopback port, each case against SQLite and against PostgreSQL.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "province_server.h"
#include "server_rig.h"
#include "site_files.h"

namespace tg::servertest {
namespace {

using namespace server;
using nlohmann::json;

// Each value ends in its own ';', which the server has to strip. The name is percent-encoded UTF-8
// for "ประตู & Gate"; its ampersand travels as %26 because a bare one would start another
// parameter.
constexpr const char* kAppRequest =
    "/gateway/tallowmere/test/write.php?file=site1.txt&lat=14.0911884307861;"
    "&long=99.3058776855469;&name=%E0%B8%9B%E0%B8%A3%E0%B8%B0%E0%B8%95%E0%B8%B9%20%26%20Gate;"
    "&radius=0.05;";
constexpr const char* kPassword = "correct horse battery";

// Gives each case its own pack, store and running server. Requests go through real sockets, while
// the tests also look straight into the store and move the server's clock through now, so hours
// can pass without sleeping.
class HttpTest : public testing::TestWithParam<Backend> {
 protected:
  // The order matters: the pack and store must exist before the server is built on them, the clock
  // is replaced before prepare() so that the first lists carry the fixture's time, and the routes
  // are mounted before the listener starts.
  void SetUp() override {
    TG_NEED_STORE(rig);
    writePack(pack);
    std::vector<std::string> problems;
    auto read = readProvincePack(pack.path, problems);
    ASSERT_TRUE(read) << problems.front();
    store = rig.open();
    ServerSettings settings;
    settings.province = pack.path;
    settings.resendWindow = 600;
    settings.signInDelayMs = 300;
    settings.publicationCheckSeconds = 0;
    province = std::make_unique<ProvinceServer>(settings, std::move(*read), *store,
                                                [this](std::string_view line) {
                                                  // httplib answers requests on a pool of threads, so
                                                  // lines can arrive at the same time and the append
                                                  // needs the lock.
                                                  std::lock_guard lock(logMutex);
                                                  log += std::string(line) + "\n";
                                                });
    province->clock = [this] { return now.load(); };
    ASSERT_TRUE(province->prepare());
    province->mount(http);
    // Binding first makes the port known before a client needs it, and letting the system choose
    // one keeps parallel runs from colliding.
    port = http.bind_to_any_port("127.0.0.1");
    // listen_after_bind() blocks until stop(), hence the thread. The wait below it keeps a test
    // from ending, and calling stop(), before the listener is up.
    thread = std::thread([this] { http.listen_after_bind(); });
    while (!http.is_running()) std::this_thread::yield();
  }
  void TearDown() override {
    // stop() makes the listening call return, and only then can the join finish. GoogleTest runs
    // TearDown even when an assertion ended SetUp early, so the thread may never have been
    // started.
    http.stop();
    if (thread.joinable()) thread.join();
  }
  httplib::Client client() {
    httplib::Client c("127.0.0.1", port);
    // Ten seconds is far above the 300 ms sign-in delay, yet a stuck server fails the test instead
    // of hanging it.
    c.set_read_timeout(10);
    // Addresses go as written, as the app's web client sends them.
    c.set_url_encode(false);
    return c;
  }
  // Signs in as anna; the session cookie and CSRF token for the changes that follow.
  void signIn() {
    // The account goes straight into the store while the server is running, and only the hash of
    // the password is handed over.
    ASSERT_TRUE(store->putStaff("anna", *hashPassword(kPassword), 0));
    auto c = client();
    auto res = c.Post("/staff/api/signin", json{{"name", "anna"}, {"password", kPassword}}.dump(),
                      "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const std::string set = res->get_header_value("Set-Cookie");
    // Keeps the name=value part before the first ';'. Attributes such as HttpOnly are meant for
    // the browser and are not sent back.
    cookie = set.substr(0, set.find(';'));
    csrf = json::parse(res->body)["csrf"];
  }
  // Posts JSON as the signed-in member of staff. Each call uses a new client, so the session rests
  // on the Cookie header alone; withCsrf = false leaves out the token to show that the cookie is
  // not enough.
  httplib::Result change(const std::string& path, const json& body, bool withCsrf = true) {
    httplib::Headers h = {{"Cookie", cookie}};
    if (withCsrf) h.emplace("X-CSRF-Token", csrf);
    return client().Post(path.c_str(), h, body.dump(), "application/json");
  }
  httplib::Result read(const std::string& path) {
    return client().Get(path.c_str(), {{"Cookie", cookie}});
  }

  // Members are destroyed in reverse order, so the server objects go before the store they were
  // given, and the store goes before the rig that opened it.
  StoreRig rig{GetParam()};
  TempDir pack{"tg-pack"};
  std::unique_ptr<Store> store;
  std::unique_ptr<ProvinceServer> province;
  httplib::Server http;
  std::thread thread;
  int port = 0;
  // The server's time in seconds, 2027-01-15T08:00:00Z at the start. It is atomic because request
  // threads read it while the test moves it.
  std::atomic<std::int64_t> now{1'800'000'000};
  std::mutex logMutex;
  std::string log;
  std::string cookie;
  std::string csrf;
};

TEST_P(HttpTest, TakesTheAppsSurveyOnceAndRefusesBadRecords) {
  auto c = client();
  auto first = c.Get(kAppRequest);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->body, "saved 1\n");
  // The app sends a record again, byte for byte, when it had no answer.
  now += 300;
  auto again = c.Get(kAppRequest);
  EXPECT_EQ(again->body, "saved 1 (already received)\n");
  auto bad = c.Get(
      "/gateway/tallowmere/test/write.php?file=a.txt&lat=north;&long=99;&name=G;"
      "&radius=0.05;");
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(bad->body, "Survey record refused: lat is not a number: \"north\"\n");
  // One row after three requests: neither the repeat nor the refused record was stored.
  const auto all = store->surveys(std::nullopt);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].name, "ประตู & Gate");
  EXPECT_EQ(all[0].client, "127.0.0.1");
  EXPECT_EQ(all[0].state, RecordState::Pending);
  // Still the time of the first request; the repeat 300 seconds later did not move it.
  EXPECT_EQ(all[0].receivedAt, 1'800'000'000);
  // A HEAD keeps nothing.
  EXPECT_EQ(c.Head("/gateway/tallowmere/test/write.php?file=h.txt&lat=1;&long=1;&name=H;"
                   "&radius=1;")
                ->status,
            405);
  // Past the window the same request is a new record.
  now += 600;
  // The clock is now 900 seconds past the first receipt and 600 past the repeat, against a window
  // of 600. Number 2 also shows that the repeat, the refusal and the HEAD used up no record
  // number.
  EXPECT_EQ(c.Get(kAppRequest)->body, "saved 2\n");
}

TEST_P(HttpTest, ServesTheListsWithValidators) {
  auto c = client();
  auto main = c.Get("/points/mainpoint.txt");
  ASSERT_EQ(main->status, 200);
  // The list opens with a latitude and longitude pair, followed by groups of name, latitude,
  // longitude and radius, all joined by ';'.
  EXPECT_EQ(main->body,
            "14.090878;99.304575;OC_Pumpkin_Hat;14.0911884307861;99.3058776855469;"
            "0.05;OC_Corn_Hat;14.0904655456543;99.3074798583984;0.015");
  EXPECT_EQ(c.Get("/points/envipoint.txt")->body, kEnviList);
  EXPECT_EQ(c.Get("/points/other.txt")->status, 404);
  const std::string etag = main->get_header_value("ETag");
  const std::string modified = main->get_header_value("Last-Modified");
  EXPECT_EQ(modified, httpDate(1'800'000'000));
  EXPECT_EQ(main->get_header_value("Cache-Control"), "no-cache");
  // A tag matches inside a comma-separated list and with the weak prefix W/. A date equal to
  // Last-Modified counts as unchanged, one second earlier does not. In the last row the date alone
  // would give 304, so the 200 proves that the tag took precedence.
  const struct {
    httplib::Headers headers;
    int status;
  } cases[] = {
      {{{"If-None-Match", etag}}, 304},
      {{{"If-None-Match", "\"other\", " + etag}}, 304},
      {{{"If-None-Match", "W/" + etag}}, 304},
      {{{"If-None-Match", "\"other\""}}, 200},
      {{{"If-Modified-Since", modified}}, 304},
      {{{"If-Modified-Since", httpDate(1'800'000'000 - 1)}}, 200},
      // The tag decides when both are sent.
      {{{"If-None-Match", "\"other\""}, {"If-Modified-Since", modified}}, 200},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.headers.begin()->second);
    EXPECT_EQ(c.Get("/points/mainpoint.txt", k.headers)->status, k.status);
  }
}

TEST_P(HttpTest, SignInRefusesAWrongPasswordSlowlyThenStopsListening) {
  ASSERT_TRUE(store->putStaff("anna", *hashPassword(kPassword), 0));
  auto c = client();
  // The delay is real time, not the fixture's clock, so it is measured with steady_clock. Only a
  // lower bound is checked, as a slow machine may take longer.
  const auto before = std::chrono::steady_clock::now();
  auto wrong = c.Post("/staff/api/signin", json{{"name", "anna"}, {"password", "guess"}}.dump(),
                      "application/json");
  EXPECT_EQ(wrong->status, 401);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
  EXPECT_TRUE(wrong->get_header_value("Set-Cookie").empty());
  // No account of that name: the same answer.
  EXPECT_EQ(c.Post("/staff/api/signin", json{{"name", "bob"}, {"password", "x"}}.dump(),
                   "application/json")
                ->body,
            wrong->body);
  // With one wrong guess for anna and one for bob these three make five, so failures under
  // different names add up for the same client.
  for (int i = 0; i < 3; ++i) {
    c.Post("/staff/api/signin", json{{"name", "anna"}, {"password", "guess"}}.dump(),
           "application/json");
  }
  // Five failures from this client: even the right password waits out the window.
  auto held = c.Post("/staff/api/signin", json{{"name", "anna"}, {"password", kPassword}}.dump(),
                     "application/json");
  EXPECT_EQ(held->status, 429);
  EXPECT_FALSE(held->get_header_value("Retry-After").empty());
  // 900 seconds on the fixture's clock end the hold without a real wait.
  now += 15 * 60;
  auto ok = c.Post("/staff/api/signin", json{{"name", "anna"}, {"password", kPassword}}.dump(),
                   "application/json");
  EXPECT_EQ(ok->status, 200);
  const std::string set = ok->get_header_value("Set-Cookie");
  // HttpOnly keeps page scripts from reading the cookie, and SameSite=Strict keeps the browser
  // from attaching it to requests that come from other sites.
  EXPECT_NE(set.find("HttpOnly"), std::string::npos);
  EXPECT_NE(set.find("SameSite=Strict"), std::string::npos);
  // By now the right password has been sent twice, once held back and once accepted, and neither
  // request may leave it in the log.
  EXPECT_EQ(log.find(kPassword), std::string::npos);
}

TEST_P(HttpTest, ChangesNeedASessionItsCsrfTokenAndJson) {
  client().Get(kAppRequest);
  EXPECT_EQ(client().Get("/staff/api/records")->status, 401);
  signIn();
  EXPECT_EQ(change("/staff/api/records/1/reject", json::object(), false)->status, 403);
  {
    // The cookie is valid here, so the 403 can only come from the token.
    httplib::Headers h = {{"Cookie", cookie}, {"X-CSRF-Token", "forged"}};
    EXPECT_EQ(client().Post("/staff/api/records/1/reject", h, "{}", "application/json")->status,
              403);
  }
  {
    // A cross-site form sends a simple type, which no change accepts.
    httplib::Headers h = {{"Cookie", cookie}, {"X-CSRF-Token", csrf}};
    EXPECT_EQ(
        client()
            .Post("/staff/api/records/1/reject", h, "a=1", "application/x-www-form-urlencoded")
            ->status,
        415);
  }
  // The refusals must come before any effect: the record is still undecided after all three.
  EXPECT_EQ(store->survey(1)->state, RecordState::Pending);
  EXPECT_EQ(change("/staff/api/signout", json::object())->status, 200);
  // Sends the same cookie and token as before, so the 401 shows that the session ended on the
  // server and not merely in the browser.
  EXPECT_EQ(change("/staff/api/records/1/reject", json::object())->status, 401);
}

// Approve into a new site, publish: the list grows by the site at its end, atomically, with a
// new validator; an approval into an existing site changes it in place.
TEST_P(HttpTest, ApprovedRecordsReachTheListsAtThePublish) {
  client().Get(kAppRequest);
  client().Get(
      "/gateway/tallowmere/test/write.php?file=b.txt&lat=14.0904;&long=99.3075;"
      "&name=Corn;&radius=0.02;");
  signIn();
  const auto before = client().Get("/points/mainpoint.txt");
  auto pending = json::parse(read("/staff/api/records")->body);
  ASSERT_EQ(pending.size(), 2u);
  // The newest record comes first, so index 1 is record 1. Both arrived in the same second of the
  // fixture's clock, so time alone cannot settle the order.
  EXPECT_EQ(pending[1]["name"], "ประตู & Gate");
  // What staff typed is checked before anything changes.
  EXPECT_EQ(change("/staff/api/records/1/approve", {{"name", "A;B"}})->status, 400);
  EXPECT_EQ(change("/staff/api/records/1/approve", {{"radius", -1}})->status, 400);
  EXPECT_EQ(change("/staff/api/records/1/approve", {{"lat", "north"}})->status, 400);
  EXPECT_EQ(change("/staff/api/records/1/approve", {{"list", "nolist"}})->status, 400);
  // Only the given fields are replaced. No longitude is sent, so the record's own 99.3058776855469
  // is what the list shows after the publish.
  auto approved = change("/staff/api/records/1/approve",
                         {{"name", "ประตู Gate"}, {"lat", 14.0912}, {"radius", 0.06}});
  ASSERT_EQ(approved->status, 200) << approved->body;
  // A record is decided once; a second approval conflicts instead of adding another site.
  EXPECT_EQ(change("/staff/api/records/1/approve", json::object())->status, 409);
  // Not published yet: the lists are as they were.
  EXPECT_EQ(client().Get("/points/mainpoint.txt")->body, before->body);
  const json sites = json::parse(read("/staff/api/sites")->body)["sites"];
  std::int64_t corn = 0;
  for (const auto& s : sites)
    if (s["name"] == "OC_Corn_Hat") corn = s["id"];
  // The name comes from this request, the position and radius from record 2. They overwrite the
  // OC_Corn_Hat group where it stands, so the sites after it keep their places.
  ASSERT_EQ(change("/staff/api/records/2/approve", {{"site", corn}, {"name", "Corn"}})->status,
            200);
  // Moves the clock so that Last-Modified of the new lists can be told from that of the first
  // ones.
  now += 60;
  auto published = change("/staff/api/publish", json::object());
  ASSERT_EQ(published->status, 200);
  EXPECT_EQ(json::parse(published->body)["version"], 2);
  const auto after = client().Get("/points/mainpoint.txt");
  EXPECT_EQ(after->body,
            "14.090878;99.304575;OC_Pumpkin_Hat;14.0911884307861;99.3058776855469;"
            "0.05;Corn;14.0904;99.3075;0.02;ประตู Gate;14.0912;99.3058776855469;0.06");
  EXPECT_NE(after->get_header_value("ETag"), before->get_header_value("ETag"));
  // A client holding the old list must get the new body, not a 304.
  EXPECT_EQ(client()
                .Get("/points/mainpoint.txt", {{"If-None-Match", before->get_header_value("ETag")}})
                ->status,
            200);
  EXPECT_EQ(after->get_header_value("Last-Modified"), httpDate(now));
}

TEST_P(HttpTest, ExportsEveryRecord) {
  client().Get(kAppRequest);
  // The name decodes to =HYPERLINK("x"),1, which a spreadsheet would run as a formula.
  client().Get(
      "/gateway/tallowmere/test/write.php?file=x.txt&lat=1;&long=2;"
      "&name=%3DHYPERLINK(%22x%22)%2C1;&radius=0.5;");
  signIn();
  ASSERT_EQ(change("/staff/api/records/2/reject", json::object())->status, 200);
  const auto csv = read("/staff/api/export.csv");
  ASSERT_EQ(csv->status, 200);
  // The apostrophe before '=' makes a spreadsheet take the name as text. Its comma forces quotes
  // around the field, and the quotes inside are doubled. Rows run newest first and end in CRLF,
  // and decided_by stays empty while a record is pending.
  EXPECT_EQ(
      csv->body,
      "id,received_at,client,state,file,name,lat,lon,radius_km,site_id,merged_into,decided_by\r\n"
      "2,2027-01-15T08:00:00Z,127.0.0.1,rejected,x.txt,\"'=HYPERLINK(\"\"x\"\"),1\",1,2,0.5,,,"
      "anna\r\n"
      "1,2027-01-15T08:00:00Z,127.0.0.1,pending,site1.txt,ประตู & Gate,14.0911884307861,"
      "99.3058776855469,0.05,,,\r\n");
  const auto geo = json::parse(read("/staff/api/export.geojson")->body);
  ASSERT_EQ(geo["features"].size(), 2u);
  // GeoJSON puts longitude before latitude, the reverse of the lists.
  EXPECT_EQ(geo["features"][1]["geometry"]["coordinates"][0], 99.3058776855469);
  EXPECT_EQ(geo["features"][1]["properties"]["name"], "ประตู & Gate");
  EXPECT_EQ(client().Get("/staff/api/export.csv")->status, 401);
}

TEST_P(HttpTest, ServesTheSiteTheStaffPageAndTheTiles) {
  auto c = client();
  // gzip says whether the request offers it, compressed whether the answer should use it. The
  // hashed script may be kept for a year (365 * 86400 = 31536000 seconds) because new content gets
  // a new name; the other files are revalidated. The 404 rows try to leave the site folder,
  // plainly and percent-encoded, and to read a dot file.
  const struct {
    const char* path;
    bool gzip;
    int status;
    const char* cache;
    bool compressed;
  } cases[] = {
      // The 2000-byte page shrinks; the small worker and script would not, and go plain.
      {"/", true, 200, "no-cache", true},
      {"/index.html", false, 200, "no-cache", false},
      {"/sw.js", true, 200, "no-cache", false},
      {"/app.0123abcd.js", true, 200, "public, max-age=31536000, immutable", false},
      {"/missing.js", true, 404, "", false},
      {"/../province.json", true, 404, "", false},
      {"/%2e%2e/province.json", true, 404, "", false},
      {"/.hidden", true, 404, "", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path);
    httplib::Headers h;
    if (k.gzip) h.emplace("Accept-Encoding", "gzip");
    // Without this the client would unpack the body itself, and the test would not see it as sent.
    c.set_decompress(false);
    auto res = c.Get(k.path, h);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, k.status);
    if (k.status != 200) continue;
    EXPECT_EQ(res->get_header_value("Cache-Control"), k.cache);
    const bool compressed = res->get_header_value("Content-Encoding") == "gzip";
    EXPECT_EQ(compressed, k.compressed);
    if (!compressed && std::string_view(k.path) == "/index.html") {
      EXPECT_EQ(res->body, std::string(2000, 'x'));
    }
    // The tag just received must be good for revalidation, including the one that came with the
    // compressed page.
    EXPECT_EQ(c.Get(k.path, {{"If-None-Match", res->get_header_value("ETag")}})->status, 304);
  }
  EXPECT_EQ(c.Get("/staff")->status, 200);
  EXPECT_NE(c.Get("/staff")->get_header_value("Content-Security-Policy").find("default-src 'self'"),
            std::string::npos);
  auto tile = c.Get("/tiles/base/16/50846/30178.png");
  ASSERT_EQ(tile->status, 200);
  // The escape stops after 89 because P is no hex digit, so this is four bytes.
  EXPECT_EQ(tile->body, "\x89PNG");
  EXPECT_EQ(c.Get("/tiles/base/16/50846/30179.png")->status, 404);
  // The map's names are the pack's file, revalidated like the page.
  auto labels = c.Get(std::string(kMapLabelsPath));
  ASSERT_EQ(labels->status, 200);
  EXPECT_EQ(labels->body, kMapLabels);
  EXPECT_EQ(labels->get_header_value("Cache-Control"), "no-cache");
  EXPECT_EQ(
      c.Get(std::string(kMapLabelsPath), {{"If-None-Match", labels->get_header_value("ETag")}})
          ->status,
      304);
}

// The pack laid out markers for pins 2, 3 and 5 only: new sites take those, the published list
// holds a placeholder at 4, and a site past them is refused with nothing kept.
TEST_P(HttpTest, NewSitesTakeOnlyTheSparePinsThePackLaidOut) {
  // Records 1 to 4 are named S0 to S3, with longitudes from 99.300 to 99.303.
  for (int i = 0; i < 4; ++i)
    client().Get(("/gateway/tallowmere/test/write.php?file=m.txt&lat=14.09;&long=99.30" +
                  std::to_string(i) + ";&name=S" + std::to_string(i) + ";&radius=0.02;")
                     .c_str());
  signIn();
  for (int i = 1; i <= 3; ++i) {
    auto approved = change("/staff/api/records/" + std::to_string(i) + "/approve", json::object());
    ASSERT_EQ(approved->status, 200) << approved->body;
    // Records 1 and 2 take pins 2 and 3 (i + 1); record 3 has to skip 4 and takes 5.
    EXPECT_EQ(json::parse(approved->body)["position"], i == 3 ? 5 : i + 1);
  }
  auto refused = change("/staff/api/records/4/approve", json::object());
  EXPECT_EQ(refused->status, 409);
  EXPECT_NE(refused->body.find("No pin number with a marker is left in mainpoint"),
            std::string::npos)
      << refused->body;
  EXPECT_EQ(store->survey(4)->state, RecordState::Pending);
  // The seven include the three sites just approved; an eighth would mean that the refused
  // approval left one behind.
  EXPECT_EQ(store->sites().size(), 7u);
  ASSERT_EQ(change("/staff/api/publish", json::object())->status, 200);
  // A site's pin number is its place in the list counted from 0: the two sites of the pack are 0
  // and 1, S0 is 2, S1 is 3. Without the placeholder S2 would slide to 4, which has no marker.
  EXPECT_EQ(client().Get("/points/mainpoint.txt")->body,
            std::string(kMainList) +
                "S0;14.09;99.3;0.02;S1;14.09;99.301;0.02;"
                "Placeholder_4;0;0;0;S2;14.09;99.302;0.02");
}

// Runs each HttpTest case once per store, with the backend in the test's name.
INSTANTIATE_TEST_SUITE_P(Stores, HttpTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

// The numbers a new pin may take: what province.json records, else an older pack's map scene's
// shown templates, else any; never marker 13.
TEST(ProvincePack, ReadsTheSparePinsAndNeverOffersPin13) {
  json scene = {{"objects", json::array({{{"name", "Features"}, {"components", json::array()}}})}};
  json prefabs = json::array();
  // The index in this array is the pin number. Sixteen templates less the hidden one at 4 and the
  // barred 13 leave the 14 numbers expected below.
  for (int n = 0; n < 16; ++n)
    prefabs.push_back(n == 4 ? "PinTemplates/Hidden" : "PinTemplates/Ring");
  scene["objects"][0]["components"].push_back({{"type", "GODropFeatures"}, {"pinPrefab", prefabs}});
  // extra changes province.json, and a null sparePins stands for a pack that records none. The
  // first row has a scene as well, so its 3 numbers show that the record wins. With neither source
  // the numbers 0 to 9999 without 13 make 9999, of which the row lists only the beginning.
  const struct {
    const char* what;
    json extra;
    bool withScene;
    std::vector<std::int64_t> first;  // the first numbers offered
    std::size_t count;
    std::string problem;
  } cases[] = {
      {"recorded", json::object(), true, {2, 3, 5}, 3, ""},
      {"an older pack's scene",
       {{"sparePins", nullptr}},
       true,
       {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15},
       14,
       ""},
      {"nothing recorded",
       {{"sparePins", nullptr}},
       false,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15},
       9999,
       ""},
      {"13 recorded",
       {{"sparePins", {{"mainpoint", {12, 13}}}}},
       false,
       {},
       0,
       "sparePins.mainpoint: pin 13 cannot take a site"},
      {"out of order",
       {{"sparePins", {{"mainpoint", {5, 2}}}}},
       false,
       {},
       0,
       "sparePins.mainpoint: expected pin numbers in ascending order"},
      {"an object list",
       {{"sparePins", {{"envipoint", {5}}}}},
       false,
       {},
       0,
       "sparePins.envipoint: not a pin list"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // A new folder for each row, so that a scene written for one cannot be found by the next.
    TempDir out{"tg-pack"};
    writePack(out, k.extra);
    if (k.withScene) out.write("content/scenes/map.json", scene.dump());
    std::vector<std::string> problems;
    const auto pack = readProvincePack(out.path, problems);
    if (!k.problem.empty()) {
      // Exactly one problem is expected, so one mistake must not set off further messages.
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_NE(problems[0].find(k.problem), std::string::npos) << problems[0];
      continue;
    }
    ASSERT_TRUE(pack) << problems.front();
    const auto numbers = pack->newPinNumbers("mainpoint");
    EXPECT_EQ(numbers.size(), k.count);
    // Stops here if the list is too short, since begin() + k.first.size() would run past its end.
    ASSERT_GE(numbers.size(), k.first.size());
    EXPECT_EQ(std::vector<std::int64_t>(numbers.begin(), numbers.begin() + k.first.size()),
              k.first);
    // Searches the whole list, as the comparison above covers only its beginning.
    EXPECT_EQ(std::find(numbers.begin(), numbers.end(), 13), numbers.end());
  }
}

TEST(SiteFiles, TellsHashedNamesAndCompressibleTypes) {
  // The hash may follow a dot or a dash, may be longer than eight digits and may use capitals.
  for (const auto* name : {"app.0123abcd.js", "tourguide-web-89abcdef01.wasm", "x.ABCDEF12.css"})
    EXPECT_TRUE(hashedName(name)) << name;
  // Seven digits, a 'g' among them, or a bare hash with no name and extension around it do not
  // count. A name wrongly taken as hashed would let browsers keep a changing file for a year.
  for (const auto* name : {"index.html", "sw.js", "app.0123abc.js", "app.0123abcg.js", "0123abcd"})
    EXPECT_FALSE(hashedName(name)) << name;
  EXPECT_TRUE(compressible(contentType("a.wasm")));
  EXPECT_TRUE(compressible(contentType("a.data")));
  // PNG data is already compressed, so gzip would cost time and gain next to nothing.
  EXPECT_FALSE(compressible(contentType("a.png")));
}

}  // namespace
}  // namespace tg::servertest
