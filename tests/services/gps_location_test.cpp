/*
 * Tests the location source against four kinds of input: a port with no listener, a small
 * in-process daemon that speaks gpsd's protocol, a scripted device, and gpsd itself replaying a
 * written log. A test calls start, then polls until a fix or a status appears, since new readings
 * are taken in by poll. Two clocks are in play: the fake one stamps the fixes and moves only when
 * a test sets it, while the waits run on real time. The daemon works on its own thread and gpsfake
 * in its own process, so the waits have limits, and destructors end both.
 */
#include "services/gps_location.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using tg::LocationStatus;

// Only `now` matters here: tests assign it before a poll and then expect exactly that number as
// the fix's timestamp.
struct FakeClock final : tg::Clock {
  double deltaTime() const override { return 1.0 / 60; }
  double unscaledDeltaTime() const override { return 1.0 / 60; }
  double sinceStart() const override { return now; }
  std::uint64_t frameCount() const override { return 0; }
  double now = 0;
};

// Binds to port 0, so the kernel picks a free port, and reads the number back with getsockname.
// The caller owns the returned socket. Close-on-exec keeps it out of programs started by the test.
int listenLoopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // From here the kernel completes connections by itself, so a client can connect before anyone
  // calls accept.
  listen(fd, 4);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// A port with no listener.
int closedPort() {
  // The socket never took a connection, so closing it frees the port at once and gpsfake can bind
  // the same number later.
  int port = 0;
  close(listenLoopback(port));
  return port;
}

tg::GpsSettings at(int port) {
  tg::GpsSettings s;
  s.host = "127.0.0.1";
  s.port = std::to_string(port);
  return s;
}

// Polls until `done` holds or the limit passes, and returns false at the limit. With a `done` that
// is never true it simply keeps polling for that long.
bool pollUntil(tg::GpsLocation& gps, const std::function<bool()>& done,
               std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    gps.poll();
    if (done()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

// Speaks gpsd's JSON protocol to one client: after the client's watch command it sends the
// given reports, one per `gap`, then holds the connection open until the test ends.
class FakeDaemon {
 public:
  // The socket listens before the thread starts, so port() is valid and connectable as soon as the
  // object exists.
  explicit FakeDaemon(std::vector<std::string> reports) : reports_(std::move(reports)) {
    listen_ = listenLoopback(port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeDaemon() {
    // The flag comes first, as it is what ends the loops in serve; the listening socket is closed
    // after the join because the thread may still be polling it.
    stopping_ = true;
    thread_.join();
    close(listen_);
  }
  int port() const { return port_; }
  bool finished() const { return finished_; }

 private:
  // Waits in steps of 10 ms so that a stop is noticed soon; false means the daemon is stopping. A
  // closed connection also counts as readable, and recv then returns 0.
  bool waitReadable(int fd) {
    while (!stopping_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) return true;
    }
    return false;
  }
  // Connections that close before asking to watch (a probe) are let go; the first watcher
  // gets the reports.
  void serve() {
    int c = -1;
    while (c < 0) {
      if (!waitReadable(listen_)) return;
      c = accept(listen_, nullptr, nullptr);
      const std::string hello =
          R"({"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3,"proto_minor":14})"
          "\n";
      // Without MSG_NOSIGNAL, writing to a client that has already gone would raise SIGPIPE and
      // end the whole test program.
      send(c, hello.data(), hello.size(), MSG_NOSIGNAL);
      std::string got;
      char buf[256];
      // TCP may deliver the command in pieces, so the bytes are gathered until the word is
      // complete.
      while (got.find("?WATCH") == std::string::npos && waitReadable(c)) {
        const auto n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
      }
      if (got.find("?WATCH") == std::string::npos) {
        close(c);
        // Back to -1 so that the loop accepts the next client.
        c = -1;
      }
    }
    for (const auto& r : reports_) {
      const std::string line = r + "\n";
      send(c, line.data(), line.size(), MSG_NOSIGNAL);
      std::this_thread::sleep_for(20ms);
    }
    // Says that the reports were sent, not that the client has read them.
    finished_ = true;
    while (!stopping_) std::this_thread::sleep_for(5ms);
    // Reached once the destructor has asked for a stop; this close is how the client learns that
    // the daemon went away.
    close(c);
  }
  std::vector<std::string> reports_;
  int listen_ = -1;
  int port_ = 0;
  // Both flags are shared between the test's thread and the serving one, hence atomic.
  std::atomic<bool> stopping_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

// Builds one position report. `rest` is pasted in before the closing brace, so it must be empty or
// start with a comma; an empty time leaves the field out.
std::string tpv(int mode, const std::string& time, const std::string& rest) {
  std::string s = R"({"class":"TPV","device":"/dev/fake","mode":)" + std::to_string(mode);
  if (!time.empty()) s += R"(,"time":")" + time + "\"";
  return s + rest + "}";
}

TEST(GpsLocationTest, NoDaemonFailsAtOnce) {
  FakeClock clock;
  tg::GpsLocation gps(clock, at(closedPort()));
  EXPECT_EQ(gps.status(), LocationStatus::Stopped);
  const auto before = std::chrono::steady_clock::now();
  gps.start(70, 0);
  gps.poll();
  // A refused loopback connection answers at once, so the limit catches a start or poll that would
  // block the caller.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
  EXPECT_EQ(gps.status(), LocationStatus::Failed);
  EXPECT_FALSE(gps.lastFix());
}

TEST(GpsLocationTest, BadAddressFails) {
  FakeClock clock;
  tg::GpsSettings s;
  // The port cannot be resolved, so start itself has to fail, with no poll in between.
  s.port = "not-a-port";
  tg::GpsLocation gps(clock, s);
  gps.start(70, 0);
  EXPECT_EQ(gps.status(), LocationStatus::Failed);
}

TEST(GpsLocationTest, TakesOnlyNewFixesWithAPosition) {
  const std::string rest = R"(,"lat":14.0911,"lon":99.3058,"altMSL":12.5)";
  FakeDaemon daemon({
      tpv(1, "2024-05-01T03:00:00.000Z", R"(,"lat":1.0,"lon":2.0)"),  // no fix yet
      tpv(3, "2024-05-01T03:00:01.000Z", R"(,"lon":99.3)"),           // no latitude
      tpv(3, "2024-05-01T03:00:02.000Z", rest + R"(,"eph":4.5)"),
      tpv(3, "2024-05-01T03:00:02.000Z", rest + R"(,"eph":4.5)"),  // the same fix again
  });
  FakeClock clock;
  tg::GpsLocation gps(clock, at(daemon.port()));
  gps.start(70, 0);
  // Connected, but without a fix the source is not yet running.
  EXPECT_EQ(gps.status(), LocationStatus::Initializing);
  clock.now = 1.5;
  ASSERT_TRUE(pollUntil(
      gps, [&] { return gps.lastFix().has_value(); }, 5s));
  // Moved on before the repeat is due: if the repeated report were taken as new, the timestamp
  // would read 9.0 and not 1.5.
  clock.now = 9.0;
  ASSERT_TRUE(pollUntil(
      gps, [&] { return daemon.finished(); }, 5s));
  // The last report may still be unread when the daemon has finished, so polling goes on for 100
  // ms; the result is false by design.
  pollUntil(
      gps, [] { return false; }, 100ms);
  ASSERT_EQ(gps.status(), LocationStatus::Running);
  const auto fix = *gps.lastFix();
  EXPECT_DOUBLE_EQ(fix.latitude, 14.0911);
  EXPECT_DOUBLE_EQ(fix.longitude, 99.3058);
  EXPECT_DOUBLE_EQ(fix.altitude, 12.5);
  EXPECT_DOUBLE_EQ(fix.horizontalAccuracy, 4.5);
  EXPECT_DOUBLE_EQ(fix.timestamp, 1.5);  // the repeat did not restamp it
}

TEST(GpsLocationTest, AccuracyFromWhatTheReceiverReports) {
  struct Case {
    const char* name;
    std::string fields;
    double accuracy;
  };
  // eph wins when present. Otherwise epx and epy combine as sqrt(3² + 4²) = 5, one of them alone
  // is used as it is, and with none the accuracy is 10,000.
  const std::vector<Case> cases = {
      {"eph", R"(,"eph":7.0,"epx":3.0,"epy":4.0)", 7.0},
      {"epx and epy", R"(,"epx":3.0,"epy":4.0)", 5.0},
      {"epy only", R"(,"epy":6.0)", 6.0},
      {"nothing", "", 10'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDaemon daemon(
        {tpv(2, "2024-05-01T03:00:00.000Z", R"(,"lat":14.09,"lon":99.3)" + c.fields)});
    FakeClock clock;
    tg::GpsLocation gps(clock, at(daemon.port()));
    gps.start(70, 0);
    ASSERT_TRUE(pollUntil(
        gps, [&] { return gps.lastFix().has_value(); }, 5s));
    EXPECT_DOUBLE_EQ(gps.lastFix()->horizontalAccuracy, c.accuracy);
  }
}

TEST(GpsLocationTest, DaemonGoingAwayFailsAndKeepsTheLastFix) {
  FakeClock clock;
  // Optional, so that the test can destroy the daemon while the source is still connected.
  std::optional<FakeDaemon> daemon;
  daemon.emplace(std::vector<std::string>{
      tpv(3, "2024-05-01T03:00:00.000Z", R"(,"lat":14.09,"lon":99.3,"eph":3)")});
  tg::GpsLocation gps(clock, at(daemon->port()));
  gps.start(70, 0);
  ASSERT_TRUE(pollUntil(
      gps, [&] { return gps.lastFix().has_value(); }, 5s));
  daemon.reset();
  ASSERT_TRUE(pollUntil(
      gps, [&] { return gps.status() == LocationStatus::Failed; }, 5s));
  EXPECT_TRUE(gps.lastFix());
}

TEST(GpsLocationTest, FedFixesAreTheSourceFromThenOn) {
  FakeClock clock;
  // Nothing listens there, so the Running status below can only come from the fed fix.
  tg::GpsLocation gps(clock, at(closedPort()));
  gps.start(70, 0);
  ASSERT_EQ(gps.status(), LocationStatus::Failed);

  clock.now = 2.25;
  gps.feed({14.0911884307861, 99.3058776855469, 0, 5, /*timestamp=*/-1});
  EXPECT_EQ(gps.status(), LocationStatus::Running);
  ASSERT_TRUE(gps.lastFix());
  EXPECT_DOUBLE_EQ(gps.lastFix()->latitude, 14.0911884307861);
  EXPECT_DOUBLE_EQ(gps.lastFix()->horizontalAccuracy, 5);
  // The fed timestamp of -1 was replaced by the clock's time.
  EXPECT_DOUBLE_EQ(gps.lastFix()->timestamp, 2.25);

  // The map stops and restarts the service when it loads; the fed fix survives that.
  gps.stop();
  EXPECT_EQ(gps.status(), LocationStatus::Stopped);
  gps.start(70, 0);
  gps.poll();
  EXPECT_EQ(gps.status(), LocationStatus::Running);

  gps.switchOff();
  EXPECT_EQ(gps.status(), LocationStatus::Stopped);
  // Unlike stop, switchOff also forgets the fix, and start no longer brings the source back; the
  // next feed does.
  EXPECT_FALSE(gps.lastFix());
  gps.start(70, 0);
  EXPECT_EQ(gps.status(), LocationStatus::Stopped);

  gps.feed({14.1, 99.4, 0, 30, 0});
  EXPECT_EQ(gps.status(), LocationStatus::Running);
  EXPECT_DOUBLE_EQ(gps.lastFix()->latitude, 14.1);
}

// A device whose readings the test hands in, as the browser's watch or gpsd would give them.
struct ScriptedDevice final : tg::LocationDevice {
  bool opens = true;
  // Call counts, by which the test sees when the source touches its device.
  int opened = 0, closed = 0, reads = 0;
  std::optional<tg::LocationFix> next;
  bool loseNext = false;
  bool open() override {
    ++opened;
    return opens;
  }
  std::optional<tg::LocationFix> read(bool& lost) override {
    ++reads;
    // Both the loss and the fix are handed out once: the exchange clears them, so the next read
    // reports neither unless the test sets them again.
    lost = std::exchange(loseNext, false);
    return std::exchange(next, std::nullopt);
  }
  void close() override { ++closed; }
};

// What both builds' sources do alike, whatever device reads the fixes.
TEST(GpsLocationOverAnyDevice, StartsFixesLossAndFedFixesAreTheSources) {
  FakeClock clock;
  auto owned = std::make_unique<ScriptedDevice>();
  // Taken before ownership moves into the source; it stays valid as long as `gps` lives.
  ScriptedDevice& device = *owned;
  tg::GpsLocation gps(clock, std::move(owned));
  gps.start(70, 0);
  EXPECT_EQ(gps.status(), LocationStatus::Initializing);
  gps.start(70, 0);  // already open: not opened twice
  EXPECT_EQ(device.opened, 1);
  clock.now = 3.5;
  device.next = tg::LocationFix{14.09, 99.3, 12, 4, /*timestamp=*/-1};
  gps.poll();
  ASSERT_EQ(gps.status(), LocationStatus::Running);
  EXPECT_DOUBLE_EQ(gps.lastFix()->timestamp, 3.5);  // stamped by the source
  // The device goes: Failed, the last fix kept; the next start opens it again.
  device.loseNext = true;
  gps.poll();
  EXPECT_EQ(gps.status(), LocationStatus::Failed);
  EXPECT_TRUE(gps.lastFix());
  gps.start(70, 0);
  EXPECT_EQ(device.opened, 2);
  EXPECT_EQ(gps.status(), LocationStatus::Initializing);
  // A device that cannot open fails at once.
  device.opens = false;
  gps.stop();
  // One close for two openings: the loss itself did not call close, only this stop did.
  EXPECT_EQ(device.closed, 1);
  gps.start(70, 0);
  EXPECT_EQ(gps.status(), LocationStatus::Failed);
  // A fed fix replaces the device for good: it is never opened or read again.
  device.opens = true;
  gps.feed({14.5, 99.5, 0, 5, 0});
  // Noted after the feed, so that any later read shows as a difference.
  const int reads = device.reads;
  gps.stop();
  gps.start(70, 0);
  gps.poll();
  // The first start, the one after the loss and the one that failed; none since the feed.
  EXPECT_EQ(device.opened, 3);
  EXPECT_EQ(device.reads, reads);
  EXPECT_EQ(gps.status(), LocationStatus::Running);
  EXPECT_DOUBLE_EQ(gps.lastFix()->latitude, 14.5);
}

// --- gpsd itself, fed by gpsfake -------------------------------------------------------------

std::string nmea(const std::string& body) {
  // The checksum is the XOR of the bytes between "$" and "*", written as two hex digits: "AB"
  // gives 0x41 ^ 0x42 = 03, so "$AB*03". A reader drops a sentence whose sum is wrong.
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

bool onPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string p = path;
  std::size_t start = 0;
  while (start <= p.size()) {
    // With no further colon, find gives npos and min turns it into the length. For "/bin:/usr/bin"
    // the parts end at 4 and 13; start then becomes 14 and the loop ends.
    const auto end = std::min(p.find(':', start), p.size());
    if (access((p.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// gpsfake and the gpsd it starts, in a process group of their own so both end together.
class GpsFake {
 public:
  GpsFake(const fs::path& log, const fs::path& tmp, int port) {
    pid_ = fork();
    if (pid_ == 0) {
      // Child and parent both set the group, as either may run first; the group then exists before
      // the destructor signals it.
      setpgid(0, 0);
      setenv("TMPDIR", tmp.c_str(), 1);
      const std::string p = std::to_string(port);
      if (freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
      execlp("gpsfake", "gpsfake", "-P", p.c_str(), "-1", "-c", "0.05", "-W", "5", log.c_str(),
             static_cast<char*>(nullptr));
      // Reached only when exec failed. _exit leaves without running the exit handlers or flushing
      // the buffers copied from the test program.
      _exit(127);
    }
    if (pid_ > 0) setpgid(pid_, pid_);
  }
  ~GpsFake() {
    if (pid_ <= 0) return;
    // A negative pid addresses the whole group, so the gpsd that gpsfake started gets the signal
    // too.
    kill(-pid_, SIGTERM);
    if (!reaped(1s)) {  // it often ignores the polite request
      kill(-pid_, SIGKILL);
      reaped(5s);
    }
  }

 private:
  // Collects the child without blocking, asking every 10 ms, so that the destructor can move on to
  // SIGKILL at the limit.
  bool reaped(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  pid_t pid_ = -1;
};

TEST(GpsLocationTest, ReadsFixesFromGpsdReplayingALog) {
  if (!onPath("gpsfake"))
    GTEST_SKIP() << "gpsfake is not on PATH (Debian packages gpsd, gpsd-clients)";
  const fs::path dir = fs::temp_directory_path() / ("tg_gpsfake_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path log = dir / "walk.nmea";
  {
    // The stream closes at the end of this block, so the log is complete before gpsfake opens it.
    std::ofstream out(log, std::ios::binary);
    // A walk north from 14.0910 N, 99.3058 E with a 3D fix (HDOP 0.9), one report a second.
    // gpsd spends about its first second recognising the receiver, so the walk is 20 reports.
    for (int i = 0; i < 20; ++i) {
      char t[16], lat[16];
      std::snprintf(t, sizeof t, "0300%02d.00", 10 + i);
      // Degrees and minutes run together: 1405.4600 is 14° 5.46', or 14.0910. Each step adds
      // 0.0010 minutes, so the last of the 20 reports reads 1405.4790.
      std::snprintf(lat, sizeof lat, "1405.%04d", 4600 + 10 * i);
      out << nmea(std::string("GPGGA,") + t + "," + lat +
                  ",N,09918.3480,E,1,09,0.9,25.0,M,-28.0,M,,");
      out << nmea("GPGSA,A,3,04,05,09,12,17,20,23,25,,,,,1.6,0.9,1.3");
      out << nmea(std::string("GPRMC,") + t + ",A," + lat + ",N,09918.3480,E,0.5,90.0,010524,,,A");
    }
  }
  const int port = closedPort();
  GpsFake fake(log, dir, port);

  FakeClock clock;
  tg::GpsLocation gps(clock, at(port));
  // gpsfake needs a moment before its daemon listens.
  const auto end = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < end) {
    // A start after a failure tries the connection again, so this repeats until the daemon
    // accepts.
    gps.start(70, 0);
    if (gps.status() != LocationStatus::Failed) break;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_NE(gps.status(), LocationStatus::Failed) << "gpsd did not answer on port " << port;
  // The last position of the walk.
  const double lastLat = 14 + 5.4790 / 60;
  // Neighbouring reports differ by 0.0010 / 60, about 1.7e-5 degrees, so a tolerance of 1e-6
  // matches the last one alone.
  ASSERT_TRUE(pollUntil(
      gps, [&] { return gps.lastFix() && std::abs(gps.lastFix()->latitude - lastLat) < 1e-6; },
      15s))
      << "no fix at the walk's end";
  EXPECT_EQ(gps.status(), LocationStatus::Running);
  const auto fix = *gps.lastFix();
  EXPECT_NEAR(fix.longitude, 99 + 18.348 / 60, 1e-6);
  EXPECT_TRUE(std::isfinite(fix.horizontalAccuracy));
  EXPECT_GT(fix.horizontalAccuracy, 0);
  // Well under the 10,000 used when no error is reported, so the value came from gpsd.
  EXPECT_LT(fix.horizontalAccuracy, 1000);
  gps.stop();
  EXPECT_EQ(gps.status(), LocationStatus::Stopped);
  fs::remove_all(dir);
}

}  // namespace
