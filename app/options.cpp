#include "app/options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/number_chars.h"

namespace tg::app {

const char* usage() {
  return "usage: tourguide [--province OUT] [--window WxH] [--script FILE] [--staff]\n"
         "                 (the app in a window)\n"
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

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&](std::string_view name) -> std::optional<std::string> {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--no-gyro") {
      o.gyroscope = false;
    } else if (a == "--offline") {
      o.offline = true;
    } else if (a == "--staff") {
      o.staff = true;
    } else if (a == "--net-frames") {
      auto v = value(a);
      if (!v) return std::nullopt;
      int k = -1;
      auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), k);
      if (ec != std::errc{} || p != v->data() + v->size() || k < 0 || k > 1'000'000) {
        error = "--net-frames needs a whole number of frames (0 or more), not " + *v;
        return std::nullopt;
      }
      o.netFrames = k;
    } else if (a == "--camera") {
      auto v = value(a);
      if (!v) return std::nullopt;
      o.cameras.push_back(*v);
    } else if (a == "--deny") {
      auto v = value(a);
      if (!v) return std::nullopt;
      o.deniedPermissions.push_back(*v);
    } else if (a == "--province") {
      auto v = value(a);
      if (!v) return std::nullopt;
      o.province = *v;
    } else if (a == "--map-pack" || a == "--gps-trace") {
      auto v = value(a);
      if (!v) return std::nullopt;
      (a == "--map-pack" ? o.mapPack : o.gpsTrace) = *v;
    } else if (a == "--gps-speed") {
      auto v = value(a);
      if (!v) return std::nullopt;
      double x = 0;
      auto [p, ec] = tg::fromChars(v->data(), v->data() + v->size(), x);
      if (ec != std::errc{} || p != v->data() + v->size() || !(x > 0) || !std::isfinite(x)) {
        error = "--gps-speed needs a positive multiple of real time, not " + *v;
        return std::nullopt;
      }
      o.gpsSpeed = x;
    } else if (a == "--check-content") {
      o.checkContent = true;
    } else if (a == "--assets" || a == "--font") {
      auto v = value(a);
      if (!v) return std::nullopt;
      (a == "--assets" ? o.assetsDir : o.font) = *v;
    } else if (a == "--window" || a == "--screen") {
      auto v = value(a);
      if (!v) return std::nullopt;
      const auto x = v->find('x');
      int w = 0, h = 0;
      const char* end = v->data() + v->size();
      const bool ok = x != std::string::npos &&
                      std::from_chars(v->data(), v->data() + x, w).ptr == v->data() + x &&
                      std::from_chars(v->data() + x + 1, end, h).ptr == end && w >= 64 && h >= 64 &&
                      w <= 8192 && h <= 8192;
      if (!ok) {
        error = std::string(a) + " needs WIDTHxHEIGHT in pixels (64 to 8192), not " + *v;
        return std::nullopt;
      }
      (a == "--window" ? o.windowWidth : o.screenWidth) = w;
      (a == "--window" ? o.windowHeight : o.screenHeight) = h;
    } else if (a == "--seed") {
      auto v = value(a);
      if (!v) return std::nullopt;
      std::uint32_t seed = 0;
      const char* end = v->data() + v->size();
      auto [p, ec] = std::from_chars(v->data(), end, seed);
      if (ec != std::errc{} || p != end) {
        error = "--seed needs a whole number from 0 to 4294967295, not " + *v;
        return std::nullopt;
      }
      o.seed = seed;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--script") {
      auto v = value(a);
      if (!v) return std::nullopt;
      o.script = *v;
    } else if (a == "--data-dir") {
      auto v = value(a);
      if (!v) return std::nullopt;
      o.dataDir = *v;
    } else if (a == "--content") {
      auto v = value(a);
      if (!v) return std::nullopt;
      o.contentDir = *v;
    } else if (a == "--dt") {
      auto v = value(a);
      if (!v) return std::nullopt;
      double dt = 0;
      auto [p, ec] = fromChars(v->data(), v->data() + v->size(), dt);
      if (ec != std::errc{} || p != v->data() + v->size() || !(dt > 0) || !std::isfinite(dt)) {
        error = "--dt needs a positive number of seconds, not " + *v;
        return std::nullopt;
      }
      o.dt = dt;
    } else if (a == "--platform") {
      auto v = value(a);
      if (!v) return std::nullopt;
      if (*v == "mobile") {
        o.platform = PlatformKind::Mobile;
      } else if (*v == "desktop") {
        o.platform = PlatformKind::Desktop;
      } else {
        error = "--platform is mobile or desktop, not " + *v;
        return std::nullopt;
      }
    } else if (a == "--set") {
      auto v = value(a);
      if (!v) return std::nullopt;
      const auto colon = v->find(':');
      const auto eq = v->find('=');
      const auto dot = v->find('.', colon == std::string::npos ? 0 : colon);
      if (colon == std::string::npos || eq == std::string::npos || dot == std::string::npos ||
          !(colon < dot && dot < eq) || colon == 0) {
        error = "--set needs SCENE:Component.field=VALUE, not " + *v;
        return std::nullopt;
      }
      o.settings.push_back({v->substr(0, colon), v->substr(colon + 1, dot - colon - 1),
                            v->substr(dot + 1, eq - dot - 1), v->substr(eq + 1)});
    } else {
      error = "unknown option " + std::string(a);
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace tg::app
