#pragma once
// The desktop's location device: gpsd, through libgps. The connection is made without waiting
// (a refused loopback connection is known at once) and the daemon's messages are read without
// blocking, a bounded number a frame.

#include <cstdint>
#include <memory>
#include <optional>

#include "services/gps_location.h"

namespace tg {

class GpsdDevice final : public LocationDevice {
 public:
  explicit GpsdDevice(GpsSettings settings);
  ~GpsdDevice() override;
  GpsdDevice(const GpsdDevice&) = delete;
  GpsdDevice& operator=(const GpsdDevice&) = delete;

  bool open() override;
  std::optional<LocationFix> read(bool& lost) override;
  void close() override;

 private:
  struct Daemon;
  // Each false when the daemon cannot be reached; the device is then closed.
  bool checkConnect();
  bool openStream();
  std::optional<LocationFix> readStream(bool& lost);

  GpsSettings settings_;
  // Receiver time of the last fix taken, to tell a repeated report from a new fix (kept across
  // reconnections, which make the daemon report its latest fix again).
  std::int64_t lastSec_ = 0;
  std::int64_t lastNsec_ = 0;
  bool haveTime_ = false;
  std::optional<LocationFix> last_;
  int probe_ = -1;  // socket of a connection attempt still in progress
  std::unique_ptr<Daemon> daemon_;
};

}  // namespace tg
