// The location source of the web build: the browser's Geolocation API where the runtime has
// one (a page), and fixes fed in by a script. Started where there is none (node), it fails at
// once, as the desktop does when no daemon answers.

#include "services/browser_geolocation.h"
#include "services/gps_location.h"

namespace tg {

struct GpsLocation::Daemon {
  detail::BrowserGeolocation watch;
};

GpsLocation::GpsLocation(const Clock& clock, GpsSettings settings)
    : clock_(clock), settings_(std::move(settings)) {}

GpsLocation::~GpsLocation() = default;

void GpsLocation::start(double, double) {
  ++starts_;
  if (injected_) {
    status_ = switchedOff_ || !fix_ ? LocationStatus::Stopped : LocationStatus::Running;
    return;
  }
  if (daemon_) return;  // already watching
  daemon_ = std::make_unique<Daemon>();
  if (!daemon_->watch.start()) {
    daemon_.reset();
    status_ = LocationStatus::Failed;
    return;
  }
  // The browser asks the visitor at the first watch; fixes come once they allow it.
  status_ = fix_ ? LocationStatus::Running : LocationStatus::Initializing;
}

void GpsLocation::disconnect() {
  daemon_.reset();
}

void GpsLocation::poll() {
  if (!daemon_) return;
  BrowserPosition p;
  if (daemon_->watch.takePosition(p)) {
    if (auto fix = fixFromBrowserPosition(p, clock_.sinceStart(), settings_.unknownAccuracy)) {
      fix_ = fix;
      status_ = LocationStatus::Running;
    }
  }
  if (const int error = daemon_->watch.takeError()) {
    status_ = statusAfterBrowserError(error, status_);
    if (status_ == LocationStatus::Failed) disconnect();
  }
}

}  // namespace tg
