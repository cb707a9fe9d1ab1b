#pragma once
// The platform log (fixed texts the visitor never sees) and the trace of platform effects.

#include <string>
#include <string_view>

namespace tg {

class Log {
 public:
  virtual ~Log() = default;
  virtual void write(std::string_view line) = 0;
  // The same for a line the log may keep as it is (a 60 MB response), without a copy.
  virtual void take(std::string line) { write(line); }
};

// Effects on the platform (scene loads, orientation, frame rate, headset, sounds, links,
// requests), recorded as short texts so scripts and tests can assert on them.
class Trace {
 public:
  virtual ~Trace() = default;
  virtual void record(std::string_view event) = 0;
};

}  // namespace tg
