#include "services/gpsd_device.h"

#include <fcntl.h>
#include <gps.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace tg {

struct GpsdDevice::Daemon {
  gps_data_t data{};
  bool open = false;
  // Addresses still to try while connecting, and the numeric host of the one that answered.
  std::vector<sockaddr_storage> pending;
  std::vector<socklen_t> pendingLen;
  std::string numericHost;
};

namespace {

// Starts a non-blocking connection; returns the socket and whether it is already connected,
// or -1 when this address refused at once.
int connectNonBlocking(const sockaddr_storage& addr, socklen_t len, bool& connected) {
  connected = false;
  const int fd = socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
    connected = true;
    return fd;
  }
  if (errno == EINPROGRESS) return fd;
  close(fd);
  return -1;
}

// 0 still connecting, 1 connected, -1 failed.
int connectState(int fd) {
  pollfd p{fd, POLLOUT, 0};
  const int n = ::poll(&p, 1, 0);
  if (n == 0) return 0;
  if (n < 0) return -1;
  int error = 0;
  socklen_t len = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) return -1;
  return 1;
}

std::string numericHostOf(const sockaddr_storage& addr, socklen_t len) {
  char host[NI_MAXHOST] = {};
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&addr), len, host, sizeof host, nullptr, 0,
                  NI_NUMERICHOST) != 0) {
    return {};
  }
  return host;
}

}  // namespace

GpsdDevice::GpsdDevice(GpsSettings settings) : settings_(std::move(settings)) {}

GpsdDevice::~GpsdDevice() {
  close();
}

bool GpsdDevice::open() {
  daemon_ = std::make_unique<Daemon>();
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  if (getaddrinfo(settings_.host.c_str(), settings_.port.c_str(), &hints, &list) != 0) {
    close();
    return false;
  }
  for (addrinfo* a = list; a; a = a->ai_next) {
    sockaddr_storage s{};
    std::memcpy(&s, a->ai_addr, a->ai_addrlen);
    daemon_->pending.push_back(s);
    daemon_->pendingLen.push_back(static_cast<socklen_t>(a->ai_addrlen));
  }
  freeaddrinfo(list);
  return checkConnect();
}

std::optional<LocationFix> GpsdDevice::read(bool& lost) {
  lost = false;
  if (!daemon_) return std::nullopt;
  if (probe_ >= 0 && !checkConnect()) {
    lost = true;
    return std::nullopt;
  }
  if (!daemon_->open) return std::nullopt;
  return readStream(lost);
}

// Tries the addresses in turn without waiting: a refusal moves on to the next at once, a
// connection in progress is looked at again on the next read.
bool GpsdDevice::checkConnect() {
  Daemon& d = *daemon_;
  while (true) {
    if (probe_ >= 0) {
      const int state = connectState(probe_);
      if (state == 0) return true;
      ::close(probe_);
      probe_ = -1;
      if (state == 1) return openStream();
      d.pending.erase(d.pending.begin());
      d.pendingLen.erase(d.pendingLen.begin());
    }
    if (d.pending.empty()) {
      close();
      return false;
    }
    bool connected = false;
    probe_ = connectNonBlocking(d.pending.front(), d.pendingLen.front(), connected);
    if (probe_ < 0) {
      d.pending.erase(d.pending.begin());
      d.pendingLen.erase(d.pendingLen.begin());
      continue;
    }
    if (connected) {
      ::close(probe_);
      probe_ = -1;
      return openStream();
    }
  }
}

bool GpsdDevice::openStream() {
  Daemon& d = *daemon_;
  d.numericHost = numericHostOf(d.pending.front(), d.pendingLen.front());
  d.pending.clear();
  d.pendingLen.clear();
  // The daemon has just answered at this address, so the library's own connect is immediate.
  if (d.numericHost.empty() ||
      gps_open(d.numericHost.c_str(), settings_.port.c_str(), &d.data) != 0) {
    close();
    return false;
  }
  d.open = true;
  // Reads must never wait, even when the library holds half a message.
  const int flags = fcntl(d.data.gps_fd, F_GETFL);
  if (flags >= 0) fcntl(d.data.gps_fd, F_SETFL, flags | O_NONBLOCK);
  if (gps_stream(&d.data, WATCH_ENABLE | WATCH_JSON, nullptr) != 0) {
    close();
    return false;
  }
  return true;
}

std::optional<LocationFix> GpsdDevice::readStream(bool& lost) {
  Daemon& d = *daemon_;
  std::optional<LocationFix> newest;
  for (int i = 0; i < settings_.maxReadsPerPoll && gps_waiting(&d.data, 0); ++i) {
    errno = 0;
    const int n = gps_read(&d.data, nullptr, 0);
    if (n < 0) {
      // The daemon went away.
      close();
      lost = true;
      return newest;
    }
    if (n == 0) break;  // nothing complete yet
    const gps_fix_t& f = d.data.fix;
    // This library version leaves fix.status at 0 for plain fixes; the mode is what tells.
    if (f.mode != MODE_2D && f.mode != MODE_3D) continue;
    if (!std::isfinite(f.latitude) || !std::isfinite(f.longitude)) continue;
    const bool timed = f.time.tv_sec != 0 || f.time.tv_nsec != 0;
    if (timed && haveTime_ && f.time.tv_sec == lastSec_ && f.time.tv_nsec == lastNsec_) {
      continue;  // the same fix reported again
    }
    if (!timed && last_ && last_->latitude == f.latitude && last_->longitude == f.longitude) {
      continue;
    }
    lastSec_ = f.time.tv_sec;
    lastNsec_ = f.time.tv_nsec;
    haveTime_ = timed;
    LocationFix fix;
    fix.latitude = f.latitude;
    fix.longitude = f.longitude;
    fix.altitude = std::isfinite(f.altMSL) ? f.altMSL : std::isfinite(f.altHAE) ? f.altHAE : 0.0;
    if (std::isfinite(f.eph)) {
      fix.horizontalAccuracy = f.eph;
    } else if (std::isfinite(f.epx) && std::isfinite(f.epy)) {
      fix.horizontalAccuracy = std::hypot(f.epx, f.epy);
    } else if (std::isfinite(f.epx) || std::isfinite(f.epy)) {
      fix.horizontalAccuracy = std::isfinite(f.epx) ? f.epx : f.epy;
    } else {
      fix.horizontalAccuracy = settings_.unknownAccuracy;
    }
    last_ = fix;
    newest = fix;
  }
  return newest;
}

void GpsdDevice::close() {
  if (probe_ >= 0) {
    ::close(probe_);
    probe_ = -1;
  }
  if (daemon_ && daemon_->open) {
    gps_stream(&daemon_->data, WATCH_DISABLE, nullptr);
    gps_close(&daemon_->data);
  }
  daemon_.reset();
}

}  // namespace tg
