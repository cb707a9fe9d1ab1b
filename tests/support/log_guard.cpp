/*
 * Builds line predicates and tracks which log lines a test has accounted for, failing the test on
 * the rest. The log itself is only read: a flag per line, at the same index, marks what count(),
 * take() or readAll() covered, and check() passes over flagged or declared lines. Separate cursors
 * for take() and check() keep taking and judging independent.
 */
#include "log_guard.h"

#include <gtest/gtest.h>

namespace tg::testsupport {

LineMatch lineIs(std::string text) {
  return [text = std::move(text)](std::string_view line) { return line == text; };
}

LineMatch lineStartsWith(std::string prefix) {
  return [prefix = std::move(prefix)](std::string_view line) { return line.starts_with(prefix); };
}

LineMatch lineHas(std::string text) {
  return [text = std::move(text)](std::string_view line) {
    return line.find(text) != std::string_view::npos;
  };
}

LineMatch lineHasAll(std::vector<std::string> parts) {
  return [parts = std::move(parts)](std::string_view line) {
    for (const std::string& p : parts)
      if (line.find(p) == std::string_view::npos) return false;
    return true;
  };
}

long LogGuard::count(const LineMatch& matches) {
  const auto& lines = log_.lines();
  // The flags lag behind the log as it grows; resizing adds unread ones and keeps those already
  // set.
  read_.resize(lines.size(), false);
  long n = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!matches(lines[i])) continue;
    read_[i] = true;
    ++n;
  }
  return n;
}

void LogGuard::readAll() {
  read_.assign(log_.lines().size(), true);
}

std::vector<std::string> LogGuard::take() {
  const auto& lines = log_.lines();
  read_.resize(lines.size(), false);
  // With 3 of 5 lines taken before, this copies indices 3 and 4. The log must not have shrunk
  // below taken_.
  std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(taken_), lines.end());
  for (std::size_t i = taken_; i < lines.size(); ++i) read_[i] = true;
  taken_ = lines.size();
  return fresh;
}

void LogGuard::check() {
  const auto& lines = log_.lines();
  // The cursor stays where it stopped, so a line is judged once: declaring or reading it after
  // that check withdraws nothing.
  for (; checked_ < lines.size(); ++checked_) {
    const std::string& line = lines[checked_];
    const bool read = checked_ < read_.size() && read_[checked_];
    if (watched(line) && !read && !declared(line)) ADD_FAILURE() << "log: " << line;
  }
}

bool LogGuard::watched(std::string_view line) const {
  return watch_ == Watch::EveryLine || line.starts_with("Error");
}

bool LogGuard::declared(std::string_view line) const {
  for (const auto& text : expected_)
    if (line.find(text) != std::string_view::npos) return true;
  return false;
}

}  // namespace tg::testsupport
