#pragma once
// External links: only web pages (http, https) and map positions (geo) leave the app; anything
// else that reaches an opener is logged and dropped.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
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
// The web map's page of the place a geo link names (latitude, longitude and its zoom, 15 when
// it gives none), for where no application opens geo links; empty when the link names no
// place on Earth.
std::string webMapAddress(std::string_view geoLink);

// The desktop's opener (xdg-open), started with an argument vector, never through a shell. A geo
// link goes to the desktop's geo application when it has one (xdg-mime's default for
// x-scheme-handler/geo), else to the web map's page of the same place.
class DesktopLinkOpener final : public Links {
 public:
  // A started opener, watched until it ends.
  struct Child {
    pid_t pid = 0;
    std::chrono::steady_clock::time_point started;
    bool ended = false;
    int status = 0;
    // Looks (without waiting) whether the process has ended.
    void poll();
  };

  // Every link handed on is recorded as "open-url URL" (the address the opener got), as
  // headless.
  DesktopLinkOpener(Log& log, Trace& trace) : log_(log), trace_(trace) {}
  ~DesktopLinkOpener() override;
  DesktopLinkOpener(const DesktopLinkOpener&) = delete;
  DesktopLinkOpener& operator=(const DesktopLinkOpener&) = delete;
  std::shared_ptr<LinkOpening> open(std::string_view url) override;

 private:
  // Collects openers that have finished, so none is left as a zombie.
  void reap();
  // Whether the desktop names an application for geo links; asked once a launch.
  bool hasGeoApplication();
  Log& log_;
  Trace& trace_;
  std::vector<std::shared_ptr<Child>> children_;
  std::optional<bool> geoApplication_;
};

// Opens nothing; records "open-url URL" so that scripts and tests can see the request.
class HeadlessLinkOpener final : public Links {
 public:
  HeadlessLinkOpener(Log& log, Trace& trace) : log_(log), trace_(trace) {}
  std::shared_ptr<LinkOpening> open(std::string_view url) override;

 private:
  Log& log_;
  Trace& trace_;
};

}  // namespace tg
