#pragma once
// What script commands see of the runner, so that each subsystem can add its own commands
// (gps, attitude, drag, ...) in a file of its own.

#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/number_chars.h"
#include "platform/reflect.h"

namespace tg::app {

// Ends the script: code 1 for a failed expectation, 2 for a malformed line or bad reference.
struct RunnerStop {
  int code;
  std::string message;
};

class RunnerApi {
 public:
  virtual ~RunnerApi() = default;
  virtual Session& session() = 0;
  detail::Engine& engine() { return session().engine(); }
  virtual double dt() const = 0;
  // Runs whole frames of the fixed frame time.
  virtual void frames(long n) = 0;
  // Runs one frame of dt seconds; false when the app ended itself in it.
  virtual bool frame(double dt) = 0;
  // An object path or a Component.field[i] naming an object; unknown ones stop with code 2.
  virtual GameObject object(const std::string& ref) = 0;
  // The value of Component.field[i] in the loaded scene.
  virtual FieldValue value(const std::string& ref) = 0;
  // Centre of an object's screen rectangle in pixels.
  virtual Vec2 screenCentre(GameObject object, const std::string& ref) = 0;
  // Every log line and platform event since the script began, relaunches included.
  virtual const std::vector<std::string>& logLines() const = 0;
  virtual const std::vector<std::string>& events() const = 0;
  // Runs one command line as if it stood in the script (printed as `LABEL: LINE` unless LABEL
  // is empty); stops as the script would.
  virtual void runLine(const std::string& line, const std::string& label) = 0;

  [[noreturn]] static void malformed(const std::string& what) { throw RunnerStop{2, what}; }
  // A finite decimal number of a command line, or a stop naming what needed it.
  static double number(const std::string& word, const char* what) {
    double v = 0;
    const char* end = word.data() + word.size();
    auto [p, ec] = fromChars(word.data(), end, v);
    if (ec != std::errc{} || p != end || !std::isfinite(v))
      malformed(std::string(what) + " needs a number, not " + word);
    return v;
  }
  [[noreturn]] static void expected(const std::string& what, const std::string& found) {
    throw RunnerStop{1, "expected " + what + ", found " + found};
  }
};

// A command; an "expect X" extension is registered under the name "expect X".
struct RunnerCommand {
  std::string name;
  std::function<void(RunnerApi&, const std::vector<std::string>& words)> run;
};

// Every subsystem's extra commands.
std::vector<RunnerCommand> extraRunnerCommands();

}  // namespace tg::app
