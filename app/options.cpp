/*
 * Turns argv into Options through one table, in which each row pairs an option's name with the way
 * it is applied: a switch, a path, a positive number or a parse function of its own. parseOptions
 * finds the row, acts on the kind it holds and stops at the first error. Values are judged one at
 * a time; how options combine is left to the caller. A repeated option replaces its earlier value,
 * except --camera, --deny and --set, which collect.
 */
#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>
#include <variant>

#include "platform/number_chars.h"

namespace tg::app {

// Kept by hand apart from kOptions, so a new option has to be added in both places.
const char* usage() {
  return "usage: tourguide [--province OUT] [--window WxH] [--script FILE] [--staff]\n"
         "                 [--frame-marks]   (the app in a window)\n"
         "       tourguide [--province OUT] --check-content  (validate scenes and assets)\n"
         "       tourguide --headless --script FILE [--province OUT] [--data-dir DIR] [--content "
         "DIR]\n"
         "                 [--assets DIR] [--font FILE] [--screen WxH]\n"
         "                 [--dt SECONDS] [--platform mobile|desktop]\n"
         "                 [--camera v4l2|none|test[:WxH][:rotN][:mirrored][:broken]]...\n"
         "                 [--deny PERMISSION]...\n"
         "                 [--set SCENE:Component.field=VALUE]... [--no-gyro]\n"
         "                 [--offline] [--staff] [--seed N] [--net-frames K] [--map-pack DIR]\n"
         "                 [--gps-trace FILE.nmea|FILE.gpx [--gps-speed X]]\n";
}

namespace {

// A switch sets its flag.
struct Switch {
  bool Options::*flag;
  // False only for --no-gyro, whose flag starts out true.
  bool to = true;
};
// An option whose value is a path, kept as it stands.
using PathOption = std::filesystem::path Options::*;
// An option whose value is a positive number; `needs` says what it is to one who gave another.
struct PositiveOption {
  double Options::*field;
  // Completes the error text, so it must read as a noun phrase: "--dt needs a positive number of
  // seconds, not 0".
  std::string_view needs;
};
// Reads its value into the options: the error for a bad value, or the empty text.
using Parse = std::string (*)(Options& o, const std::string& value);

// The kind held also decides whether the next argument is consumed: a Switch takes none, the other
// three take one. Parse is a plain function pointer, so the lambdas in the table cannot capture.
struct Option {
  std::string_view name;
  std::variant<Switch, PathOption, PositiveOption, Parse> does;
};

// The whole text must be the number: "12x" stops before the end and is refused, as are empty text,
// a leading space or plus sign, and a value too large for T.
template <class T>
std::optional<T> wholeNumber(const std::string& v) {
  T n{};
  const char* end = v.data() + v.size();
  auto [p, ec] = std::from_chars(v.data(), end, n);
  if (ec != std::errc{} || p != end) return std::nullopt;
  return n;
}

std::optional<double> positiveNumber(const std::string& v) {
  double x = 0;
  const char* end = v.data() + v.size();
  auto [p, ec] = fromChars(v.data(), end, x);
  // Written as !(x > 0) so that NaN is refused along with zero and negatives; infinity needs the
  // separate test.
  if (ec != std::errc{} || p != end || !(x > 0) || !std::isfinite(x)) return std::nullopt;
  return x;
}

// WIDTHxHEIGHT, each side 64 to 8192 pixels (a window's or a screen's).
bool windowSize(const std::string& v, int& w, int& h) {
  // Splits at the first x: "540x960" gives 540 and 960, while "540x960x2" leaves "960x2", which
  // wholeNumber refuses.
  const auto x = v.find('x');
  if (x == std::string::npos) return false;
  const auto width = wholeNumber<int>(v.substr(0, x));
  const auto height = wholeNumber<int>(v.substr(x + 1));
  if (!width || !height || *width < 64 || *height < 64 || *width > 8192 || *height > 8192)
    return false;
  // Written only once both sides have passed, so a bad value leaves the caller's size as it was.
  w = *width;
  h = *height;
  return true;
}

// SCENE:Component.field=VALUE; the value may hold any text, "=" included.
std::optional<FieldSetting> fieldSetting(const std::string& v) {
  const auto colon = v.find(':');
  const auto eq = v.find('=');
  // The search starts at the colon, so a dot inside the scene name is not mistaken for the one
  // between component and field.
  const auto dot = v.find('.', colon == std::string::npos ? 0 : colon);
  if (colon == std::string::npos || eq == std::string::npos || dot == std::string::npos ||
      !(colon < dot && dot < eq) || colon == 0)
    return std::nullopt;
  // With "1:Map.zoom=a=b" the colon is at 1, the dot at 5 and the first equals sign at 10, giving
  // scene "1", component "Map", field "zoom" and value "a=b".
  return FieldSetting{v.substr(0, colon), v.substr(colon + 1, dot - colon - 1),
                      v.substr(dot + 1, eq - dot - 1), v.substr(eq + 1)};
}

// Names match exactly and a value is a separate argument, so "--dt=0.1" is an unknown option.
const Option kOptions[] = {
    {"--headless", Switch{&Options::headless}},
    {"--no-gyro", Switch{&Options::gyroscope, false}},
    {"--frame-marks", Switch{&Options::frameMarks}},
    {"--offline", Switch{&Options::offline}},
    {"--staff", Switch{&Options::staff}},
    {"--check-content", Switch{&Options::checkContent}},
    {"--help", Switch{&Options::help}},
    {"-h", Switch{&Options::help}},
    {"--province", &Options::province},
    {"--map-pack", &Options::mapPack},
    {"--gps-trace", &Options::gpsTrace},
    {"--assets", &Options::assetsDir},
    {"--font", &Options::font},
    {"--script", &Options::script},
    {"--data-dir", &Options::dataDir},
    {"--content", &Options::contentDir},
    {"--camera",
     [](Options& o, const std::string& v) {
       // Added in the order given and not checked here, so any text passes at this point.
       o.cameras.push_back(v);
       // Spelled as a std::string, not "", because the lambda's deduced return type must match
       // Parse for it to convert.
       return std::string();
     }},
    {"--deny",
     [](Options& o, const std::string& v) {
       o.deniedPermissions.push_back(v);
       return std::string();
     }},
    {"--net-frames",
     [](Options& o, const std::string& v) {
       const auto k = wholeNumber<int>(v);
       // A minus sign parses for int, so the range is tested here; more than a million frames is
       // refused too.
       if (!k || *k < 0 || *k > 1'000'000)
         return "--net-frames needs a whole number of frames (0 or more), not " + v;
       o.netFrames = *k;
       return std::string();
     }},
    {"--gps-speed", PositiveOption{&Options::gpsSpeed, "a positive multiple of real time"}},
    {"--window",
     [](Options& o, const std::string& v) {
       if (!windowSize(v, o.windowWidth, o.windowHeight))
         return "--window needs WIDTHxHEIGHT in pixels (64 to 8192), not " + v;
       return std::string();
     }},
    {"--screen",
     [](Options& o, const std::string& v) {
       if (!windowSize(v, o.screenWidth, o.screenHeight))
         return "--screen needs WIDTHxHEIGHT in pixels (64 to 8192), not " + v;
       return std::string();
     }},
    {"--seed",
     [](Options& o, const std::string& v) {
       // The type sets the range: 4294967296 overflows it, and from_chars takes no minus sign for
       // an unsigned type.
       const auto seed = wholeNumber<std::uint32_t>(v);
       if (!seed) return "--seed needs a whole number from 0 to 4294967295, not " + v;
       o.seed = *seed;
       return std::string();
     }},
    {"--dt", PositiveOption{&Options::dt, "a positive number of seconds"}},
    {"--platform",
     [](Options& o, const std::string& v) {
       if (v == "mobile") {
         // Left unset when the option is absent, so main can tell that apart and choose a default
         // from the other options.
         o.platform = PlatformKind::Mobile;
       } else if (v == "desktop") {
         o.platform = PlatformKind::Desktop;
       } else {
         return "--platform is mobile or desktop, not " + v;
       }
       return std::string();
     }},
    {"--set",
     [](Options& o, const std::string& v) {
       const auto setting = fieldSetting(v);
       if (!setting) return "--set needs SCENE:Component.field=VALUE, not " + v;
       o.settings.push_back(*setting);
       return std::string();
     }},
};

}  // namespace

// Starts from the defaults in Options and skips argv[0]. --help does not end the loop, so a bad
// option after it is still an error.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const auto row = std::find_if(std::begin(kOptions), std::end(kOptions),
                                  [&](const Option& option) { return option.name == a; });
    if (row == std::end(kOptions)) {
      error = "unknown option " + std::string(a);
      return std::nullopt;
    }
    if (const auto* sw = std::get_if<Switch>(&row->does)) {
      o.*(sw->flag) = sw->to;
      continue;
    }
    if (i + 1 >= argc) {
      error = std::string(a) + " needs a value";
      return std::nullopt;
    }
    // Taken whatever it looks like: "--script --headless" makes "--headless" the script's path and
    // leaves the switch unset.
    const std::string value = argv[++i];
    if (const auto* path = std::get_if<PathOption>(&row->does)) {
      // Not checked for existence here.
      o.*(*path) = value;
      continue;
    }
    if (const auto* number = std::get_if<PositiveOption>(&row->does)) {
      const auto x = positiveNumber(value);
      if (!x) {
        error = std::string(a) + " needs " + std::string(number->needs) + ", not " + value;
        return std::nullopt;
      }
      o.*(number->field) = *x;
      continue;
    }
    // Only Parse is left by now, so std::get cannot throw; another kind added to the variant needs
    // its own branch above this.
    error = std::get<Parse>(row->does)(o, value);
    if (!error.empty()) return std::nullopt;
  }
  return o;
}

}  // namespace tg::app
