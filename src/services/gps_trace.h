#pragma once
// A recorded walk replayed as the device location: NMEA 0183 sentences (GGA and RMC) or a GPX
// 1.1 track. The replay feeds the same location source the map reads, at a chosen multiple of
// real time, from the moment the map first asks for the location, so a tour route can be walked
// on the desktop.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/services.h"

namespace tg {

class GpsLocation;

struct TracePoint {
  // Seconds from the trace's first point.
  double time = 0;
  double latitude = 0;
  double longitude = 0;
  double altitude = 0;
  double accuracy = 5;
};

struct GpsTrace {
  std::vector<TracePoint> points;
  // Lines or points that could not be read and were left out.
  int skipped = 0;
  // "NMEA" or "GPX".
  std::string format;
};

// Reads either format (told apart by content), in UTF-8 or, with a byte-order mark, UTF-16.
// Points without a time come one second after the one before; a point outside the ranges of
// its fields (latitude, longitude, minutes, time of day, height) is skipped. None with a
// problem when the text holds no usable point.
std::optional<GpsTrace> parseGpsTrace(std::string_view bytes, std::string& problem);

// Larger than a day's walk at one fix a second in either format.
inline constexpr std::size_t kLongestTraceBytes = 64u << 20;

class GpsTraceReplay final : public FrameService {
 public:
  // Reads the file (a regular file of at most kLongestTraceBytes); logs one line with the
  // points read and the skipped ones.
  static std::optional<GpsTraceReplay> open(const std::filesystem::path& file, double speed,
                                            GpsLocation& gps, const Clock& clock, Log& log,
                                            std::string& problem);
  GpsTraceReplay(GpsTrace trace, double speed, GpsLocation& gps, const Clock& clock);

  // Feeds the latest point the replay has reached; the last point stays once the walk ends. The
  // walk begins when the map first starts the location service.
  void poll() override;
  std::size_t pointsFed() const { return next_; }

 private:
  GpsTrace trace_;
  double speed_;
  GpsLocation* gps_;
  const Clock* clock_;
  double start_ = -1;
  std::size_t next_ = 0;
};

}  // namespace tg
