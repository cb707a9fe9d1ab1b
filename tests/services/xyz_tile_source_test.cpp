// Tiles from a tile server on loopback: what is sent, what is kept, and what goes wrong.

#include "services/xyz_tile_source.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "services/tile_cache.h"
#include "services/web_client.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct NullTrace final : tg::Trace {
  void record(std::string_view) override {}
};
// Copies each line into a string, so tests can count and search the messages after the call that
// wrote them has returned.
struct Lines final : tg::Log {
  void write(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// The first bytes of a PNG (its header), then a tag telling tiles apart.
std::string png(std::string_view tag) {
  // The length 24 is given because the literal holds NUL bytes; without it the string would end at
  // the first one, after the eight signature bytes.
  return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\0\0\0\x01\0", 24) + std::string(tag);
}

// /t/Z/X/Y.png: zoom 1 lives a minute, zoom 2 is not there, zoom 3 answers too late, zoom 4
// answers after a pause (to see how many requests overlap); zooms 5 to 8 answer 200 with what
// is no tile: an HTML page, nothing, more than the client keeps, a JPEG.
class TileServer {
 public:
  TileServer() {
    server_.Get(R"(/t/(\d+)/(\d+)/(\d+)\.png)", [this](const httplib::Request& req,
                                                       httplib::Response& res) {
      // Counts the handlers running now, this one included; the loop below raises most_ to that
      // count. A failed exchange reloads seen, so the loop ends once another thread has recorded a
      // peak at least as high.
      const int now = ++current_;
      for (int seen = most_; now > seen && !most_.compare_exchange_weak(seen, now);) {
      }
      {
        // Handlers can run on several server threads at once, so the list is locked here and in
        // agent().
        std::lock_guard<std::mutex> lock(mutex_);
        agents_.push_back(req.get_header_value("User-Agent"));
      }
      ++requests_;
      const std::string z = req.matches[1];
      // Two seconds is far past the client's 400 ms limit, while zoom 4's 120 ms stays well inside
      // it.
      if (z == "3") wait(2s);
      if (z == "4") wait(120ms);
      if (z == "2") {
        res.status = 404;
      } else if (z == "5") {
        res.set_content("<html><body>Busy, try later</body></html>", "text/html");
      } else if (z == "6") {
        res.set_content("", "image/png");
      } else if (z == "7") {
        // 8024 bytes against the client's limit of 4096. The start is a proper PNG header, so only
        // the size can get this answer refused.
        res.set_content(png(std::string(8000, 'x')), "image/png");
      } else if (z == "8") {
        res.set_content(std::string("\xff\xd8\xff\xc0\0\x11\x08\x01\0\x01\0", 11), "image/jpeg");
      } else {
        res.set_header("Cache-Control", "public, max-age=60");
        res.set_content(
            png("tile " + std::string(req.matches[2]) + "," + std::string(req.matches[3])),
            "image/png");
      }
      // Runs before httplib sends the response, so a request the client starts on receiving this
      // answer is not counted as overlapping it.
      --current_;
    });
    // The system picks a free port, known before the listening thread starts, so test processes
    // running side by side do not collide.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  // The flag goes first: it cuts short a handler still in wait(), which could otherwise hold up
  // the join for the rest of its two seconds.
  ~TileServer() {
    stopping_ = true;
    server_.stop();
    thread_.join();
  }
  std::string urlTemplate() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/t/{z}/{x}/{y}.png";
  }
  int requests() const { return requests_; }
  int mostAtOnce() const { return most_; }
  std::string agent(std::size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    return i < agents_.size() ? agents_[i] : "";
  }

 private:
  void wait(std::chrono::milliseconds d) {
    const auto end = std::chrono::steady_clock::now() + d;
    while (!stopping_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
  }
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0}, current_{0}, most_{0};
  std::mutex mutex_;
  std::vector<std::string> agents_;
};

class XyzSource : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs apart; the removal below clears what an earlier
    // run with the same id may have left.
    dir_ = fs::temp_directory_path() /
           ("tg-xyz-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    tg::WebSettings ws;
    ws.totalTimeoutMs = 400;
    ws.maxBodyBytes = 4096;
    web_ = std::make_unique<tg::WebClient>(trace_, ws);
    cache_ = tg::TileCache::open(dir_, 1 << 20, [](std::string_view) {});
    tg::XyzSettings xs;
    xs.urlTemplate = server_.urlTemplate();
    // The source reads the time through now_, so a test makes tiles expire by adding seconds to it
    // instead of sleeping.
    source_ =
        std::make_unique<tg::XyzTileSource>(*web_, cache_.get(), log_, xs, [this] { return now_; });
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Asks for the tiles each frame until none is pending (or a few seconds pass).
  std::vector<tg::TileStatus> settle(const std::vector<tg::TileKey>& keys) {
    std::vector<tg::TileStatus> out(keys.size(), tg::TileStatus::Pending);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
      bool pending = false;
      // A settled key is not fetched again, and every fetch shares bytes_, so its content is only
      // meaningful to a test that asks for a single tile.
      for (std::size_t i = 0; i < keys.size(); ++i)
        if (out[i] == tg::TileStatus::Pending)
          pending |= (out[i] = source_->fetch(keys[i], bytes_)) == tg::TileStatus::Pending;
      if (!pending) break;
      web_->poll();
      source_->poll();
      std::this_thread::sleep_for(2ms);
    }
    return out;
  }

  // Members are destroyed in reverse order: the source goes before the cache, client and log it
  // was given, and the server outlives them all.
  TileServer server_;
  NullTrace trace_;
  Lines log_;
  fs::path dir_;
  std::unique_ptr<tg::WebClient> web_;
  std::unique_ptr<tg::TileCache> cache_;
  std::unique_ptr<tg::XyzTileSource> source_;
  std::int64_t now_ = 1000;
  std::string bytes_;
};

TEST_F(XyzSource, SendsTheAppsNameAndKeepsATileUntilItExpires) {
  // Fetched at time 1000 with max-age=60, so the tile expires at 1060; the steps below ask at 1059
  // and then at 1061.
  ASSERT_EQ(settle({{1, 0, 1}})[0], tg::TileStatus::Ready);
  EXPECT_EQ(bytes_, png("tile 0,1"));
  EXPECT_EQ(server_.agent(0), "tourguide/" TG_VERSION);
  // Within its minute the cache answers.
  now_ += 59;
  EXPECT_EQ(settle({{1, 0, 1}})[0], tg::TileStatus::Ready);
  EXPECT_EQ(server_.requests(), 1);
  // Once expired it still shows while a fresh copy is fetched.
  now_ += 2;
  // A single fetch, not settle(), which would return on Ready without polling and so never drive
  // the refresh.
  EXPECT_EQ(source_->fetch({1, 0, 1}, bytes_), tg::TileStatus::Ready);
  const auto end = std::chrono::steady_clock::now() + 3s;
  // The tile's status is Ready already and cannot show the refresh, so the server's count is
  // watched instead.
  while (server_.requests() < 2 && std::chrono::steady_clock::now() < end) {
    web_->poll();
    source_->poll();
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(server_.requests(), 2);
}

TEST_F(XyzSource, MissingAndLateTilesAreAbsentAndLogged) {
  const auto got = settle({{2, 1, 1}, {3, 1, 1}});
  EXPECT_EQ(got[0], tg::TileStatus::Absent);
  EXPECT_EQ(got[1], tg::TileStatus::Absent);
  // Exactly one line per failed tile; stopping here also protects the indexing of both lines in
  // the message below.
  ASSERT_EQ(log_.lines.size(), 2u);
  bool saw404 = false, sawTimeout = false;
  // The two failures may be logged in either order, so each line is searched for both.
  for (const auto& l : log_.lines) {
    saw404 |= l.find("/t/2/1/1.png: HTTP 404") != std::string::npos;
    sawTimeout |= l.find("/t/3/1/1.png") != std::string::npos;
  }
  EXPECT_TRUE(saw404 && sawTimeout) << log_.lines[0] << "\n" << log_.lines[1];
  // Asked again, a failed tile is not fetched again.
  const int before = server_.requests();
  // Absent at once, not Pending, shows that the failure is remembered.
  EXPECT_EQ(source_->fetch({2, 1, 1}, bytes_), tg::TileStatus::Absent);
  EXPECT_EQ(server_.requests(), before);
}

TEST_F(XyzSource, AnswersThatAreNoWholeTileAreNeitherDrawnNorKept) {
  const std::vector<tg::TileKey> keys{{5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}};
  for (const auto s : settle(keys)) EXPECT_EQ(s, tg::TileStatus::Absent);
  for (const auto& k : keys) EXPECT_FALSE(cache_->get(k, now_)) << k.z;
  // Complements the lookups above: nothing is stored under some other key either.
  EXPECT_EQ(cache_->totalBytes(), 0);
  const char* why[] = {"not a PNG or JPEG picture", "no bytes", "the answer was cut",
                       "a jpg picture where png was expected"};
  ASSERT_EQ(log_.lines.size(), 4u);
  for (const char* w : why) {
    bool seen = false;
    for (const auto& l : log_.lines) seen |= l.find(w) != std::string::npos;
    EXPECT_TRUE(seen) << w;
  }
}

TEST_F(XyzSource, NeverMoreThanTwoRequestsAtOnce) {
  std::vector<tg::TileKey> keys;
  for (int x = 0; x < 6; ++x) keys.push_back({4, x, 0});
  // Six answers of 120 ms, two at a time, take about 360 ms, well within settle()'s five seconds.
  for (const auto s : settle(keys)) EXPECT_EQ(s, tg::TileStatus::Ready);
  EXPECT_EQ(server_.requests(), 6);
  // An upper bound only, since how far requests really overlap depends on timing.
  EXPECT_LE(server_.mostAtOnce(), 2);
  EXPECT_LE(source_->inFlight(), 2);
}

TEST(XyzTemplate, NeedsAWebAddressWithEachPlaceholder) {
  struct Case {
    const char* urlTemplate;
    const char* problem;  // empty: accepted
  };
  const Case cases[] = {
      {"https://tiles.example/{z}/{x}/{y}.png", ""},
      {"http://127.0.0.1:8080/{z}-{x}-{y}", ""},
      {"https://tiles.example/{x}/{y}.png", "has no {z}"},
      {"https://tiles.example/{z}/{y}.png", "has no {x}"},
      {"https://tiles.example/{z}/{x}.png", "has no {y}"},
      {"file:///etc/{z}/{x}/{y}", "http or https"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_EQ(tg::XyzTileSource::validTemplate(c.urlTemplate, problem), *c.problem == '\0')
        << c.urlTemplate;
    // Searching for an empty string succeeds at position 0, so accepted rows pass here whatever
    // problem holds; refused rows must contain the expected words.
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
  // The key is listed as zoom, x, y, and numbers of several digits show that whole values are
  // filled in.
  EXPECT_EQ(tg::XyzTileSource::tileUrl("http://h/{z}/{x}/{y}.png", {17, 101693, 60351}),
            "http://h/17/101693/60351.png");
}

TEST(XyzTemplate, ExpiryFollowsTheAnswersHeaders) {
  struct Case {
    const char* cacheControl;
    const char* expires;
    std::int64_t expiry;
  };
  // Each row is judged at time 1000 with a default lifetime of 86400. So max-age=300 gives 1300,
  // and max-age=10 gives 1010 even beside an Expires date long past. Without max-age, an Expires
  // of half past midnight gives 1800. no-cache expires at once, no-store gives -1, and a negative
  // max-age falls back to the default, 87400.
  const Case cases[] = {
      {"max-age=300", "", 1300},
      {"public, max-age=10", "Thu, 01 Jan 1970 00:00:00 GMT", 1010},
      {"", "Thu, 01 Jan 1970 00:30:00 GMT", 1800},
      {"no-cache", "", 1000},
      {"no-store", "", -1},
      {"", "0", 1000},
      {"", "", 1000 + 86400},
      // However long an answer asks to be kept, it is asked for again within a year.
      {"max-age=9223372036854775807", "", 1000 + tg::kMaxTileLifetime},
      {"max-age=99999999999999999999999", "", 1000 + tg::kMaxTileLifetime},
      {"max-age=-5", "", 1000 + 86400},
      {"", "Fri, 31 Dec 9999 23:59:59 GMT", 1000 + tg::kMaxTileLifetime},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tg::tileExpiry(c.cacheControl, c.expires, 1000, 86400), c.expiry)
        << c.cacheControl << " / " << c.expires;
}

}  // namespace
