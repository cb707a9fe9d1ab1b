#pragma once
// External links: only web pages (http, https) and map positions (geo) leave the app; anything
// else that reaches an opener is logged and dropped.

#include <sys/types.h>
#include <string_view>
#include <vector>

#include "platform/links.h"
#include "platform/log.h"

namespace tg {

// An http or https link with a host part, or a geo link with coordinates; no control
// characters or spaces anywhere.
bool isOpenableLink(std::string_view url);
// The log line of a link that is not opened.
void logRefusedLink(Log& log, std::string_view url);

// The desktop's opener (xdg-open), started with an argument vector, never through a shell.
class DesktopLinkOpener final : public Links {
 public:
  // Every link handed on is recorded as "open-url URL", as headless.
  DesktopLinkOpener(Log& log, Trace& trace) : log_(log), trace_(trace) {}
  ~DesktopLinkOpener() override;
  DesktopLinkOpener(const DesktopLinkOpener&) = delete;
  DesktopLinkOpener& operator=(const DesktopLinkOpener&) = delete;
  void open(std::string_view url) override;

 private:
  // Collects openers that have finished, so none is left as a zombie.
  void reap();
  Log& log_;
  Trace& trace_;
  std::vector<pid_t> children_;
};

// Opens nothing; records "open-url URL" so that scripts and tests can see the request.
class HeadlessLinkOpener final : public Links {
 public:
  HeadlessLinkOpener(Log& log, Trace& trace) : log_(log), trace_(trace) {}
  void open(std::string_view url) override;

 private:
  Log& log_;
  Trace& trace_;
};

}  // namespace tg
