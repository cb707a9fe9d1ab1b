/*
 * Decides which external links may leave the app and either hands them to xdg-open as a child
 * process or, headless, only records them. The desktop path validates the link, may swap a geo
 * link for a web map page, spawns the opener and returns an object whose settled() the caller
 * keeps asking. The Child record is shared between that object and the opener's own list, so
 * whichever polls first collects the exit status and the other still sees it.
 */
#include "services/link_opener.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/number_chars.h"

extern char** environ;

namespace tg {

namespace {

// Only s is folded to lower case, so prefix must be given in lower case: "GEO:1,2" matches "geo:".
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

// The link as it may appear in a log line: printable and bounded.
std::string forLog(std::string_view url) {
  std::string out;
  for (char c : url.substr(0, 200)) {
    // Without the unsigned view, bytes from 0x80 up could be negative and count as control
    // characters, turning UTF-8 text into question marks.
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  if (url.size() > 200) out += "...";
  return out;
}

// A plain decimal number ("-12.5") within [low, high]: safe to copy into an address as it is.
bool plainNumber(std::string_view text, double low, double high) {
  if (text.empty() || text.size() > 24) return false;
  // Exponents, plus signs and words such as "nan" are refused here, before parsing, because the
  // caller copies the text itself and not the parsed value.
  for (char c : text)
    if ((c < '0' || c > '9') && c != '-' && c != '.') return false;
  double v = 0;
  const auto [end, ec] = fromChars(text.data(), text.data() + text.size(), v);
  // The number must use up the whole text: "1-2" passes the character test, but parsing stops
  // after "1".
  return ec == std::errc{} && end == text.data() + text.size() && v >= low && v <= high;
}

// An opener gone quiet this long has started an application (a browser that stays in the
// foreground); openers that find none fail well within it.
constexpr auto kOpenerVerdict = std::chrono::seconds(2);

class DesktopOpening final : public LinkOpening {
 public:
  DesktopOpening(std::shared_ptr<DesktopLinkOpener::Child> child, Log& log, std::string url)
      : child_(std::move(child)), log_(log), url_(std::move(url)) {}
  // Moves forward only when called, and the verdict is final once reached. Until then opened()
  // stays false.
  bool settled() override {
    if (settled_) return true;
    child_->poll();
    if (child_->ended) {
      // Death by a signal counts as failure, just like a non-zero exit code.
      opened_ = WIFEXITED(child_->status) && WEXITSTATUS(child_->status) == 0;
      if (!opened_) log_.write("Error: no application opened the link: " + forLog(url_));
      settled_ = true;
    } else if (std::chrono::steady_clock::now() - child_->started >= kOpenerVerdict) {
      // From here on the exit status no longer matters to this object; the process is collected by
      // a later reap().
      opened_ = settled_ = true;
    }
    return settled_;
  }
  bool opened() const override { return opened_; }

 private:
  std::shared_ptr<DesktopLinkOpener::Child> child_;
  Log& log_;
  std::string url_;
  bool settled_ = false;
  bool opened_ = false;
};

// Runs PROGRAM ARGS... with its output read back (at most a few kilobytes, for at most a
// second); empty when it cannot be run or says nothing in time.
std::string outputOf(std::vector<std::string> argv) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both pipe ends close on exec, but the duplicate made as standard output does not carry that
  // flag, so it is the one end the program keeps.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go, or read() would never report end of file after
  // the program exits.
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    char chunk[512];
    // Size is tested before each read of up to 512 bytes, so the result can reach 4095 + 512 =
    // 4607 bytes.
    while (out.size() < 4096) {
      // Recomputed on each pass, so the second covers the whole exchange and not each wait.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{fds[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      const ssize_t n = read(fds[0], chunk, sizeof chunk);
      if (n <= 0) break;
      out.append(chunk, static_cast<std::size_t>(n));
    }
    int status = 0;
    // Zero means still running, perhaps with its output already closed. It is killed, and the
    // blocking wait then collects it at once; what it wrote is still returned.
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  close(fds[0]);
  return out;
}

}  // namespace

// For "geo:52.5,13.4?z=12" the result ends in "mlat=52.5&mlon=13.4#map=12/52.5/13.4".
std::string webMapAddress(std::string_view link) {
  if (!startsWithNoCase(link, "geo:")) return {};
  std::string_view rest = link.substr(4);
  const std::string_view query = rest.find('?') == std::string_view::npos
                                     ? std::string_view{}
                                     : rest.substr(rest.find('?') + 1);
  // npos is the largest value, so a missing separator loses the min(), and with neither present
  // the whole text stays.
  rest = rest.substr(0, std::min(rest.find('?'), rest.find(';')));
  const auto comma = rest.find(',');
  if (comma == std::string_view::npos) return {};
  const std::string_view lat = rest.substr(0, comma);
  std::string_view lon = rest.substr(comma + 1);
  lon = lon.substr(0, lon.find(','));  // an altitude does not move the map
  if (!plainNumber(lat, -90, 90) || !plainNumber(lon, -180, 180)) return {};
  std::string zoom = "15";
  for (std::size_t at = 0; at < query.size();) {
    const std::size_t end = std::min(query.find('&', at), query.size());
    const std::string_view pair = query.substr(at, end - at);
    // A zoom that is fractional or outside 1 to 19 is skipped, keeping the previous one; of
    // several valid ones the last wins.
    if (pair.starts_with("z=") && plainNumber(pair.substr(2), 1, 19) &&
        pair.find('.') == std::string_view::npos)
      zoom = std::string(pair.substr(2));
    at = end + 1;
  }
  const std::string place = std::string(lat) + "/" + std::string(lon);
  return "https://www.openstreetmap.org/?mlat=" + std::string(lat) + "&mlon=" + std::string(lon) +
         "#map=" + zoom + "/" + place;
}

void logRefusedLink(Log& log, std::string_view url) {
  log.write("Error: link not opened, only http, https and geo links are: " + forLog(url));
}

bool isOpenableLink(std::string_view url) {
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
    if (startsWithNoCase(url, scheme)) {
      const std::string_view rest = url.substr(scheme.size());
      // Refuses a link without a host, such as one with three slashes after the colon.
      return !rest.empty() && rest.front() != '/';
    }
  // Coordinates are not checked here: "geo:x" passes, webMapAddress() then gives nothing for it,
  // and open() hands it on unchanged.
  if (startsWithNoCase(url, "geo:")) return url.size() > 4;
  return false;
}

void DesktopLinkOpener::Child::poll() {
  // Once collected, the pid may be reused by the system, so it must not be waited for again.
  if (ended) return;
  const pid_t r = waitpid(pid, &status, WNOHANG);
  // ECHILD: reaped elsewhere, or never ours; either way it is gone.
  if (r == pid || r < 0) ended = true;
}

// Does not wait: an opener still running, such as a browser in the foreground, outlives this
// object.
DesktopLinkOpener::~DesktopLinkOpener() {
  reap();
}

void DesktopLinkOpener::reap() {
  for (auto& c : children_) c->poll();
  // Drops only the list's share; a DesktopOpening still holding the child can read its status.
  std::erase_if(children_, [](const auto& c) { return c->ended; });
}

// The first call can block for about a second. No answer, or no xdg-mime, counts as no
// application, and that result is kept too.
bool DesktopLinkOpener::hasGeoApplication() {
  if (!geoApplication_) {
    const std::string named = outputOf({"xdg-mime", "query", "default", "x-scheme-handler/geo"});
    geoApplication_ = named.find_first_not_of(" \t\r\n") != std::string::npos;
  }
  return *geoApplication_;
}

std::shared_ptr<LinkOpening> DesktopLinkOpener::open(std::string_view url) {
  reap();
  if (!isOpenableLink(url)) {
    logRefusedLink(log_, url);
    return std::make_shared<SettledLinkOpening>(false);
  }
  std::string target(url);
  if (startsWithNoCase(url, "geo:") && !hasGeoApplication()) {
    if (std::string web = webMapAddress(url); !web.empty()) target = std::move(web);
  }
  // Recorded before the spawn, so a link whose opener fails to start is in the trace as well.
  trace_.record("open-url " + target);
  std::string program = "xdg-open";
  // The link is a single argument and begins with a scheme, so it cannot be split or taken for an
  // option.
  char* argv[] = {program.data(), target.data(), nullptr};
  auto child = std::make_shared<Child>();
  // posix_spawnp returns the error number instead of setting errno, hence strerror(rc) below.
  const int rc = posix_spawnp(&child->pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    log_.write("Error: no application opened the link: " + forLog(target) + " (" +
               std::strerror(rc) + ")");
    return std::make_shared<SettledLinkOpening>(false);
  }
  child->started = std::chrono::steady_clock::now();
  children_.push_back(child);
  return std::make_shared<DesktopOpening>(std::move(child), log_, std::move(target));
}

// Settles at once as opened, and records a geo link as given, without the web map substitution.
std::shared_ptr<LinkOpening> HeadlessLinkOpener::open(std::string_view url) {
  if (!isOpenableLink(url)) {
    logRefusedLink(log_, url);
    return std::make_shared<SettledLinkOpening>(false);
  }
  trace_.record("open-url " + std::string(url));
  return std::make_shared<SettledLinkOpening>(true);
}

}  // namespace tg
