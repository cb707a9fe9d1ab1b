/*
 * Exercises tg::WebClient twice over: against a real HTTP server on the loopback interface, then
 * over a scripted transport that moves no bytes. Either way a test calls get(), which hands back a
 * shared response, and then calls poll() until the done flag of that response is set. The loopback
 * tests go through a fixture whose server and trace outlive the client built from the settings
 * under test. The scripted tests hand the client a transport of their own, which fixes the number
 * of polls, the headers and the way a transfer ends.
 */
#include "services/web_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Copies each event into a string of its own, because the view passed to record() need not stay
// valid after the call.
struct RecordingTrace final : tg::Trace {
  void record(std::string_view event) override { events.emplace_back(event); }
  std::vector<std::string> events;
};

// A loopback server on an ephemeral port, for the life of the test.
class LoopbackServer {
 public:
  LoopbackServer() {
    // An idle connection that a client keeps open is given up after one second, so it cannot hold
    // a server thread for long.
    server_.set_keep_alive_timeout(1);
    server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("14.09;99.30;Gate", "text/plain");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such list", "text/plain");
    });
    server_.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("", "text/plain");
    });
    server_.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_param_value("n"), "text/plain");
    });
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, 'x'), "text/plain");
    });
    // No length announced: the cap must be enforced while the body arrives.
    server_.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
        const std::string part(1000, 'y');
        for (int i = 0; i < 5; ++i) sink.write(part.data(), part.size());
        sink.done();
        return true;
      });
    });
    // Answers only after a long pause.
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // Three seconds is longer than the 2.5 s the time limit test allows, so a client that
      // ignored its limit would be noticed.
      waitForStop(3s);
      res.set_content("late", "text/plain");
    });
    // Sends a little, then nothing more.
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      // The provider is called again as long as it has not called done(), with offset counting the
      // bytes already written. The first call (offset 0) sends three bytes; the second (offset 3)
      // holds the connection open without sending.
      res.set_chunked_content_provider("text/plain",
                                       [this](std::size_t offset, httplib::DataSink& sink) {
                                         if (offset == 0) {
                                           sink.write("abc", 3);
                                           return true;
                                         }
                                         waitForStop(4s);
                                         sink.done();
                                         return true;
                                       });
    });
    server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      // The server itself is reachable, so a request for this path can fail only at the redirect:
      // an answer from the web must not lead the client to a local file.
      res.set_redirect("file:///etc/hostname");
    });
    // Binding happens here and not in the thread, so port_ is set before url() can be called.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind() blocks until stop(), hence the thread of its own.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the loop runs would be lost, and the loop would never end.
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~LoopbackServer() {
    // The flag goes up first, so handlers paused in waitForStop() leave within about 5 ms.
    // Otherwise the join below could wait for the rest of a pause of up to 4 s.
    stopping_ = true;
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }

 private:
  // Sleeps in short steps instead of once for the whole limit, so that the destructor can cut the
  // pause short.
  void waitForStop(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!stopping_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
  }
  httplib::Server server_;
  // Atomic because the test's thread sets it while the server's threads read it.
  std::atomic<bool> stopping_{false};
  int port_ = -1;
  std::thread thread_;
};

// Polls as a frame loop would, until the condition holds or the time is up.
bool pollUntil(tg::WebClient& web, const std::function<bool()>& done,
               std::chrono::milliseconds limit = 8s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    // Polling comes before the check, since a response changes only inside poll(). The default
    // limit of 8 s is longer than any pause of the server, so running out of it means a lost
    // completion, not a slow answer.
    web.poll();
    if (done()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

// Returns a copy of the response, so the result stays usable after the client is replaced. If time
// runs out the test is marked failed but goes on, with a response that is not done.
tg::WebResponse fetch(tg::WebClient& web, const std::string& url) {
  auto req = web.get(url);
  EXPECT_TRUE(pollUntil(web, [&] { return req->done; })) << url;
  return *req;
}

// A port that was free a moment ago and has no listener now.
int closedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname() then writes the chosen number into
  // addr. The socket never listens, so connecting to that port is refused.
  addr.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

class WebClientTest : public ::testing::Test {
 protected:
  tg::WebClient& client(tg::WebSettings settings = {}) {
    // Destroys the client of an earlier call before building the new one, so a reference from that
    // call must not be used any more. The trace is shared and keeps the events of both.
    web_.emplace(trace, settings);
    return *web_;
  }
  LoopbackServer server;  // declared first, so it outlives the client's connections
  RecordingTrace trace;

 private:
  // Declared last and so destroyed first, while the trace and the server it was given still exist.
  std::optional<tg::WebClient> web_;
};

// A 404 or an empty body is still an answer: networkError stays false and error stays empty, so
// callers have to look at the status themselves.
TEST_F(WebClientTest, AnswersKeepTheirBodyWhateverTheStatus) {
  struct Case {
    const char* path;
    long status;
    const char* body;
  };
  const Case cases[] = {
      {"/ok", 200, "14.09;99.30;Gate"},
      {"/missing", 404, "no such list"},
      {"/empty", 200, ""},
  };
  auto& web = client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto r = fetch(web, server.url(c.path));
    EXPECT_FALSE(r.networkError) << r.error;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.text, c.body);
    EXPECT_EQ(r.error, "");
  }
  // The first event is the first request, recorded with its full address.
  EXPECT_EQ(trace.events.front(), "web-get " + server.url("/ok"));
  EXPECT_EQ(web.inFlight(), 0u);
}

TEST_F(WebClientTest, ResultArrivesOnlyThroughPoll) {
  auto& web = client();
  auto req = web.get(server.url("/ok"));
  // Far longer than a loopback answer normally takes, so done could be set here if anything but
  // poll() completed requests.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(req->done);
  EXPECT_TRUE(pollUntil(web, [&] { return req->done; }));
}

TEST_F(WebClientTest, FailuresWithoutAnAnswerAreNetworkErrors) {
  struct Case {
    std::string name;
    std::string url;
    std::string errorPart;  // what the error text must say
  };
  // An empty errorPart is found in any text, so for those cases only the check for a non-empty
  // error counts. "onnect" leaves out the first letter to match either case. The explicit length
  // 20 keeps the zero byte and the b after it; without it the string would end after 18
  // characters.
  const std::vector<Case> cases = {
      {"refused", "http://127.0.0.1:" + std::to_string(closedPort()) + "/list", "onnect"},
      {"malformed", "http://[::1/list", ""},
      {"unsupported scheme", "ftp://127.0.0.1/list", "ftp"},
      {"unknown scheme", "gopherx://127.0.0.1/", ""},
      {"empty address", "", ""},
      {"zero byte", std::string("http://127.0.0.1/a\0b", 20), "zero byte"},
      {"missing file", "file:///nonexistent/tourguide/list.txt", ""},
      {"redirect to a file", server.url("/to-file"), ""},
  };
  tg::WebSettings settings;
  // Well under the 8 s of pollUntil(), so a connection attempt that hangs still ends as an error
  // of the client.
  settings.connectTimeoutMs = 2000;
  auto& web = client(settings);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = fetch(web, c.url);
    EXPECT_TRUE(r.networkError);
    EXPECT_FALSE(r.error.empty());
    EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
    EXPECT_EQ(r.text, "");
  }
}

TEST_F(WebClientTest, TimeLimitsEndSlowAndStalledTransfers) {
  struct Case {
    const char* path;
    long totalMs;
    long stallSeconds;
    const char* errorPart;
  };
  // Each case makes one limit short and the other far too long to matter, so the error text proves
  // which one ended the transfer: 300 ms in total against 30 s of stalling, then 1 s of stalling
  // against 60 s in total.
  const Case cases[] = {
      {"/slow", 300, 30, "timed out"},
      {"/stall", 60'000, 1, "too slow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    tg::WebSettings settings;
    settings.totalTimeoutMs = c.totalMs;
    settings.lowSpeedSeconds = c.stallSeconds;
    auto& web = client(settings);
    const auto start = std::chrono::steady_clock::now();
    const auto r = fetch(web, server.url(c.path));
    EXPECT_TRUE(r.networkError);
    EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
    // Below the server's own pauses of 3 s and 4 s, so it was the client that ended the transfer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
  }
}

// Going over the cap is not a network error: the status and the start of the body are kept,
// truncated is set, and error names the cap. This holds whether the length is announced (/big) or
// not (/big-chunked).
TEST_F(WebClientTest, BodyOverTheCapIsAnAnswerCutAtTheCap) {
  tg::WebSettings settings;
  settings.maxBodyBytes = 1000;
  auto& web = client(settings);
  for (const char* path : {"/big", "/big-chunked"}) {
    SCOPED_TRACE(path);
    const auto r = fetch(web, server.url(path));
    EXPECT_FALSE(r.networkError);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.error.find("cap of 1000 bytes"), std::string::npos) << r.error;
    EXPECT_LE(r.text.size(), 1000u);
  }
  // The cap is inclusive: a body of exactly 5000 bytes under a cap of 5000 arrives whole and is
  // not marked as cut.
  settings.maxBodyBytes = 5000;
  const auto exact = fetch(client(settings), server.url("/big"));
  EXPECT_FALSE(exact.networkError) << exact.error;
  EXPECT_FALSE(exact.truncated);
  EXPECT_EQ(exact.text.size(), 5000u);
}

TEST_F(WebClientTest, ReadsFileAddresses) {
  const fs::path file = fs::temp_directory_path() / ("tg_web_" + std::to_string(getpid()) + ".txt");
  // The temporary stream is closed at the end of this statement, so the text is on file before the
  // client reads it.
  std::ofstream(file) << "tree03;14.090878;99.304575";
  auto& web = client();
  const auto r = fetch(web, "file://" + file.string());
  fs::remove(file);
  EXPECT_FALSE(r.networkError) << r.error;
  EXPECT_EQ(r.text, "tree03;14.090878;99.304575");
}

TEST_F(WebClientTest, OfflineFailsWebAddressesButReadsFiles) {
  const fs::path file = fs::temp_directory_path() / ("tg_off_" + std::to_string(getpid()) + ".txt");
  std::ofstream(file) << "local";
  tg::WebSettings settings;
  settings.internetReachable = false;
  auto& web = client(settings);
  EXPECT_FALSE(web.internetReachable());
  // The loopback server would answer this request, so the failure comes from the internetReachable
  // setting alone.
  const auto remote = fetch(web, server.url("/ok"));
  // The capital letters check that the scheme is recognised in any case, also when deciding what
  // may be read offline.
  const auto local = fetch(web, "FILE://" + file.string());
  fs::remove(file);
  EXPECT_TRUE(remote.networkError);
  EXPECT_FALSE(remote.error.empty());
  EXPECT_FALSE(local.networkError) << local.error;
  EXPECT_EQ(local.text, "local");
}

TEST_F(WebClientTest, SceneUnloadCancelsAndNeverCompletes) {
  auto& web = client();
  auto slow = web.get(server.url("/slow"));
  // Gets the slow transfer going, so that the unload meets one request under way and, from the
  // next line, one failure waiting for delivery.
  web.poll();
  auto failed = web.get("ftp://127.0.0.1/x");  // failed, but not yet delivered
  web.sceneUnloading();
  EXPECT_EQ(web.inFlight(), 0u);
  // The condition is never true, so this polls for the full 200 ms, giving a cancelled request the
  // chance to complete wrongly. The result is false by design and ignored.
  pollUntil(
      web, [] { return false; }, 200ms);
  EXPECT_FALSE(slow->done);
  EXPECT_FALSE(failed->done);
  // A request made after the unload runs normally.
  EXPECT_EQ(fetch(web, server.url("/ok")).text, "14.09;99.30;Gate");
}

TEST_F(WebClientTest, ManyRequestsAtOnceEachGetTheirOwnAnswer) {
  tg::WebSettings settings;
  // With 150 requests on four connections most have to wait their turn and connections are reused,
  // which is where answers could get mixed up. Each answer echoes the number in its own address.
  settings.maxConnections = 4;
  auto& web = client(settings);
  std::vector<tg::WebRequest> requests;
  for (int i = 0; i < 150; ++i)
    requests.push_back(web.get(server.url("/echo?n=" + std::to_string(i))));
  ASSERT_TRUE(pollUntil(web, [&] {
    for (const auto& r : requests)
      if (!r->done) return false;
    return true;
  }));
  for (int i = 0; i < 150; ++i) {
    EXPECT_FALSE(requests[i]->networkError) << requests[i]->error;
    EXPECT_EQ(requests[i]->text, std::to_string(i));
  }
  EXPECT_EQ(web.inFlight(), 0u);
}

TEST_F(WebClientTest, RequestOutlivesItsClient) {
  tg::WebRequest req;
  {
    RecordingTrace localTrace;
    // A local client, so that the closing brace destroys it with the transfer still running. The
    // response is shared, so req stays readable and simply never becomes done.
    tg::WebClient web(localTrace);
    req = web.get(server.url("/slow"));
    web.poll();
  }
  EXPECT_FALSE(req->done);
}

}  // namespace

// An answer, a refused connection and a rejected address must all complete at the same poll,
// whatever their real duration. With deliveryFrames 3, three polls deliver nothing and the fourth
// delivers all; with 0 the first poll does.
TEST_F(WebClientTest, VirtualTimeCompletesEveryRequestAtTheNextPoll) {
  for (int delay : {0, 1, 3}) {
    SCOPED_TRACE(delay);
    tg::WebSettings settings;
    settings.virtualTime = true;
    settings.deliveryFrames = delay;
    auto& web = client(settings);
    auto answer = web.get(server.url("/echo?n=7"));
    auto refused = web.get("http://127.0.0.1:" + std::to_string(closedPort()) + "/x");
    auto rejected = web.get("gopher://127.0.0.1/");
    for (int poll = 0; poll < delay; ++poll) {
      web.poll();
      EXPECT_FALSE(answer->done || refused->done || rejected->done) << "poll " << poll;
    }
    web.poll();
    ASSERT_TRUE(answer->done && refused->done && rejected->done);
    EXPECT_EQ(answer->text, "7");
    EXPECT_TRUE(refused->networkError);
    EXPECT_TRUE(rejected->networkError);
    EXPECT_EQ(web.inFlight(), 0u);
  }
}

namespace {

// A transport whose transfers end when the test says: at once when the client waits (virtual
// time), otherwise after `slowness` advances; each ends as its address's answer says.
class ScriptedTransport final : public tg::WebTransport {
 public:
  struct Answer {
    tg::TransferEnd end;
    std::string body;
    std::vector<std::string> headers;
  };
  // Keyed by the full address; one without an entry ends with a default Answer, which operator[]
  // creates.
  std::map<std::string, Answer> answers;
  // Counts the advance that ends the transfer: with 3, two advances pass it over and the third
  // completes it.
  int slowness = 3;
  // The wait flag of each advance() call, in order; empty means that the client never advanced the
  // transport.
  std::vector<bool> waits;

  std::optional<std::string> start(const std::shared_ptr<tg::WebResponse>& response,
                                   const std::string& url) override {
    // A returned text means that the transfer did not start and says why; nothing is queued, so it
    // will not appear among the ended ones.
    if (url.find("unstartable") != std::string::npos) return "cannot start";
    pending_.push_back({response, url, 0});
    return std::nullopt;
  }
  void advance(bool wait, tg::EndedTransfers& ended) override {
    waits.push_back(wait);
    // The index moves on only past entries that are kept, because erasing one shifts the next into
    // its place.
    for (std::size_t i = 0; i < pending_.size();) {
      Pending& p = pending_[i];
      if (!wait && ++p.advances < slowness) {
        ++i;
        continue;
      }
      const Answer& a = answers[p.url];
      for (const auto& h : a.headers) tg::takeHeaderLine(*p.response, h);
      p.response->text = a.body;
      // Must come before the erase, which invalidates p.
      ended.emplace_back(p.response, a.end);
      pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Reports nothing as ended, so the dropped responses are never completed from here.
  void dropAll() override { pending_.clear(); }
  std::size_t inFlight() const override { return pending_.size(); }

 private:
  struct Pending {
    std::shared_ptr<tg::WebResponse> response;
    std::string url;
    int advances;
  };
  std::vector<Pending> pending_;
};

// The client over a transport of the test's: what either build's transport reports means the
// same, and virtual time and held answers are the client's, whatever moves the bytes.
struct OverTransport {
  explicit OverTransport(tg::WebSettings settings = {}) {
    auto t = std::make_unique<ScriptedTransport>();
    // Taken before the move: the client owns the transport, and the test keeps this pointer to
    // script answers and read waits. It is valid only as long as the client lives.
    transport = t.get();
    web.emplace(trace, settings, std::move(t));
  }
  RecordingTrace trace;
  ScriptedTransport* transport;
  std::optional<tg::WebClient> web;
};

TEST(WebClientOverAnyTransport, VirtualTimeAndHeldAnswersAreTheClients) {
  struct Case {
    bool virtualTime;
    int deliveryFrames;
    int pollsUntilDone;
  };
  // Held answers count only in virtual time; in real time the transport's own pace rules.
  const Case cases[] = {{true, 0, 1}, {true, 2, 3}, {false, 0, 3}, {false, 5, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.virtualTime) + " " + std::to_string(c.deliveryFrames));
    tg::WebSettings settings;
    settings.virtualTime = c.virtualTime;
    settings.deliveryFrames = c.deliveryFrames;
    OverTransport o(settings);
    o.transport->answers["http://h/a"] = {{200, false, false, ""}, "answer", {}};
    auto answer = o.web->get("http://h/a");
    auto unstartable = o.web->get("http://h/unstartable");
    int polls = 0;
    // The bound of ten turns an answer that never comes into a wrong poll count instead of an
    // endless loop.
    while (!answer->done && polls < 10) {
      o.web->poll();
      ++polls;
    }
    EXPECT_EQ(polls, c.pollsUntilDone);
    EXPECT_EQ(answer->text, "answer");
    EXPECT_TRUE(unstartable->done && unstartable->networkError);
    EXPECT_EQ(unstartable->error, "cannot start");
    // The client asks the transport to wait for its transfers in virtual time and not in real
    // time.
    EXPECT_EQ(o.transport->waits.front(), c.virtualTime);
    EXPECT_EQ(o.web->inFlight(), 0u);
  }
}

TEST(WebClientOverAnyTransport, EndsMeanTheSameWhicheverTransportReportsThem) {
  struct Case {
    const char* what;
    // In the cases below, the first flag is set where the transfer did not run to its end, the
    // second where the body went over the cap. Over the cap wins: with both set it is still an
    // answer, cut to 1000 bytes. With only the first set it is a network error, and the partial
    // body "part" is dropped.
    tg::TransferEnd end;
    std::string body;
    bool networkError;
    bool truncated;
    std::string text;
    std::string errorPart;
  };
  const std::string over(1500, 'x');
  const Case cases[] = {
      {"an answer", {200, false, false, ""}, "ok", false, false, "ok", ""},
      {"an error status",
       {404, false, false, ""},
       "no such list",
       false,
       false,
       "no such list",
       ""},
      // The browser holds the whole answer; the desktop stops at the cap: both are cut.
      {"read past the cap",
       {200, false, true, ""},
       over,
       false,
       true,
       over.substr(0, 1000),
       "cap of 1000 bytes"},
      {"stopped at the cap",
       {200, true, true, ""},
       over.substr(0, 1000),
       false,
       true,
       over.substr(0, 1000),
       "cap of 1000 bytes"},
      {"no answer",
       {0, true, false, "Couldn't connect to server"},
       "",
       true,
       false,
       "",
       "Couldn't connect"},
      {"broken off",
       {200, true, false, "Transferred a partial file"},
       "part",
       true,
       false,
       "",
       "partial"},
  };
  tg::WebSettings settings;
  settings.maxBodyBytes = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OverTransport o(settings);
    o.transport->answers["http://h/x"] = {c.end, c.body, {}};
    auto r = o.web->get("http://h/x");
    while (!r->done) o.web->poll();
    EXPECT_EQ(r->networkError, c.networkError);
    EXPECT_EQ(r->truncated, c.truncated);
    EXPECT_EQ(r->text, c.text);
    // The reported status is kept even for a network error: the transfer broken off midway still
    // says 200.
    EXPECT_EQ(r->status, c.end.status);
    EXPECT_NE(r->error.find(c.errorPart), std::string::npos) << r->error;
  }
}

TEST(WebClientOverAnyTransport, CacheHeadersAreTheLastAnswersOfARedirectChain) {
  OverTransport o;
  // The header lines are fed in order. The second status line starts a new answer, so what the 302
  // said is forgotten. Names match in any case, and blanks and the line end around a value are
  // trimmed, leaving "max-age=3600".
  o.transport->answers["http://h/tile"] = {
      {200, false, false, ""},
      "png",
      {"HTTP/1.1 302 Found\r\n", "Cache-Control: no-store\r\n", "Expires: 0\r\n",
       "HTTP/1.1 200 OK\r\n", "cache-control:  max-age=3600 \t\r\n", "Content-Type: image/png"}};
  auto r = o.web->get("http://h/tile");
  while (!r->done) o.web->poll();
  EXPECT_EQ(r->cacheControl, "max-age=3600");
  // Expires came only with the redirect, so it must not be carried over to the final answer.
  EXPECT_EQ(r->expires, "");
}

TEST(WebClientOverAnyTransport, RefusedAddressesNeverReachTheTransport) {
  tg::WebSettings settings;
  settings.internetReachable = false;
  OverTransport o(settings);
  // Only the first address fails for lack of internet. The ftp one is told that its protocol is
  // not supported although the client is offline, and the zero byte is refused even in a file
  // address, which needs no internet.
  const std::pair<std::string, std::string> cases[] = {
      {"http://h/a", "No internet connection"},
      {"ftp://h/a", "Protocol \"ftp\" not supported"},
      {"", "Protocol \"\" not supported"},
      {std::string("file:///a\0b", 11), "zero byte"},
  };
  for (const auto& [url, error] : cases) {
    auto r = o.web->get(url);
    o.web->poll();
    ASSERT_TRUE(r->done) << url;
    EXPECT_TRUE(r->networkError);
    EXPECT_NE(r->error.find(error), std::string::npos) << r->error;
  }
  // Each request was polled to its end, yet advance() was never called.
  EXPECT_TRUE(o.transport->waits.empty());
}

TEST(WebClientOverAnyTransport, FilesAreReadOnlyWhenRegularAndWithinTheCap) {
  const fs::path dir = fs::temp_directory_path() / ("tg_web_files_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "list.txt") << "14;99";
  std::ofstream(dir / "big.txt") << std::string(2000, 'b');
  // Opening a fifo for reading normally blocks until a writer appears, and none ever does here, so
  // the client has to tell the file kind without getting stuck.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string url;
    bool networkError;
    std::string part;  // of the text, or of the error
  };
  // %2E must be decoded to a dot for the second address to find list.txt. An empty host and
  // localhost both mean this machine; another host is an error. A file over the cap fails as a
  // whole, unlike a web answer, which is cut.
  const std::vector<Case> cases = {
      {"file://" + (dir / "list.txt").string(), false, "14;99"},
      {"file://localhost" + (dir / "list%2Etxt").string(), false, "14;99"},
      {"file://" + dir.string(), true, "is a directory"},
      {"file://" + (dir / "fifo").string(), true, "is not a regular file"},
      {"file://" + (dir / "big.txt").string(), true, "cap of 1000 bytes"},
      {"file://elsewhere" + (dir / "list.txt").string(), true, "not a local file"},
  };
  tg::WebSettings settings;
  settings.maxBodyBytes = 1000;
  OverTransport o(settings);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = o.web->get(c.url);
    // A single poll is enough even in real time, where the scripted transport would take three:
    // files do not go through it.
    o.web->poll();
    ASSERT_TRUE(r->done);
    EXPECT_EQ(r->networkError, c.networkError);
    // Files have no HTTP status, so it stays 0 on success too, and callers must go by
    // networkError.
    EXPECT_EQ(r->status, 0);
    EXPECT_NE((c.networkError ? r->error : r->text).find(c.part), std::string::npos)
        << r->error << r->text;
  }
  fs::remove_all(dir);
}

}  // namespace
