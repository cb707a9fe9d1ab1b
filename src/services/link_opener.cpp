/*
 * Filters links, then either starts xdg-open for them or, in the headless variant, only records
 * them. Both openers run the same check first, so the trace holds accepted links and the log gets
 * the refused ones. Started process ids stay in a list until a later open or the destructor finds
 * them finished.
 */
#include "services/link_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

extern char** environ;

namespace tg {

namespace {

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
  // A 250-byte link gives its first 200 bytes plus "..."; control bytes become '?', so a newline
  // cannot split the log line.
  for (char c : url.substr(0, 200)) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  if (url.size() > 200) out += "...";
  return out;
}

}  // namespace

void logRefusedLink(Log& log, std::string_view url) {
  log.write("Error: link not opened, only http, https and geo links are: " + forLog(url));
}

bool isOpenableLink(std::string_view url) {
  for (char c : url) {
    // Unsigned, since UTF-8 bytes above 0x7f could be negative as char and would then count as
    // control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
    if (startsWithNoCase(url, scheme)) {
      const std::string_view rest = url.substr(scheme.size());
      return !rest.empty() && rest.front() != '/';
    }
  if (startsWithNoCase(url, "geo:")) return url.size() > 4;
  return false;
}

DesktopLinkOpener::~DesktopLinkOpener() {
  reap();
}

void DesktopLinkOpener::reap() {
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [](pid_t pid) {
                                   int status = 0;
                                   // WNOHANG returns 0 while the child still runs, which keeps it
                                   // listed; a collected child or an error drops it.
                                   return waitpid(pid, &status, WNOHANG) != 0;
                                 }),
                  children_.end());
}

void DesktopLinkOpener::open(std::string_view url) {
  reap();
  if (!isOpenableLink(url)) {
    logRefusedLink(log_, url);
    return;
  }
  trace_.record("open-url " + std::string(url));
  std::string program = "xdg-open";
  std::string argument(url);
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // The error number is the return value, not errno.
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    log_.write(std::string("Error: ") + std::strerror(rc));
    return;
  }
  children_.push_back(pid);
}

void HeadlessLinkOpener::open(std::string_view url) {
  if (!isOpenableLink(url)) {
    logRefusedLink(log_, url);
    return;
  }
  trace_.record("open-url " + std::string(url));
}

}  // namespace tg
