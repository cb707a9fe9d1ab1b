#pragma once
// Fails the test on a log line it did not expect: by default a line starting with "Error" (how
// the runtime reports failed callbacks, routines, loads and bad data), strictly any line. A
// line is expected when the test declared a text it contains, or read it through the guard.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/headless_backend.h"

namespace tg::testsupport {

// What a test asks of a log line; LogGuard::count and the rigs' logged() take one.
using LineMatch = std::function<bool(std::string_view)>;
// The whole line is the text.
LineMatch lineIs(std::string text);
// The line begins with the text.
LineMatch lineStartsWith(std::string prefix);
// The line holds the text somewhere.
LineMatch lineHas(std::string text);
// The line holds every one of the texts, anywhere and in any order.
LineMatch lineHasAll(std::vector<std::string> parts);

class LogGuard {
 public:
  enum class Watch { Errors, EveryLine };

  explicit LogGuard(const detail::MemoryLog& log, Watch watch = Watch::Errors)
      : log_(log), watch_(watch) {}
  // Checks the whole log as it stands when the guard goes.
  ~LogGuard() { check(); }
  LogGuard(const LogGuard&) = delete;
  LogGuard& operator=(const LogGuard&) = delete;

  // Any line containing `text` is expected, however often it comes.
  void expect(std::string text) { expected_.push_back(std::move(text)); }
  // Lines that hold the test's question (which the test thus reads), counted; those lines are
  // expected from then on.
  long count(const LineMatch& matches);
  // Every line so far counts as read.
  void readAll();
  // Lines written since the last take, all counted as read.
  std::vector<std::string> take();

  // Reports every unexpected line not reported yet.
  void check();

 private:
  bool watched(std::string_view line) const;
  bool declared(std::string_view line) const;

  const detail::MemoryLog& log_;
  Watch watch_;
  std::vector<std::string> expected_;
  std::vector<bool> read_;
  std::size_t checked_ = 0;
  std::size_t taken_ = 0;
};

}  // namespace tg::testsupport
