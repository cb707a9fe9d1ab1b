// Recorded walks as a person hands them in: NMEA sentences or GPX, in UTF-8 or UTF-16.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/gps_trace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const auto trace = tg::parseGpsTrace(bytes, problem);
  if (!trace) return 0;
  // Every point read is a place on the earth, at a time that never runs backwards.
  double previous = 0;
  for (const auto& p : trace->points) {
    if (!(std::fabs(p.latitude) <= 90) || !(std::fabs(p.longitude) <= 180)) __builtin_trap();
    if (!std::isfinite(p.altitude) || !(p.time >= previous)) __builtin_trap();
    previous = p.time;
  }
  return 0;
}
