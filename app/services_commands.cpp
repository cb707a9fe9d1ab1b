// Script commands of the services layer:
//   gps LAT LON [ACCURACY]   the device reports a fix (degrees; accuracy in metres, default 5)
//   gps off                  the device's location is switched off: stopped, no fix

#include <charconv>
#include <cmath>

#include "app/runner_api.h"
#include "platform/number_chars.h"

namespace tg::app {

namespace {

double number(const std::string& word, const char* what, double low, double high) {
  double v = 0;
  const char* end = word.data() + word.size();
  auto [p, ec] = fromChars(word.data(), end, v);
  if (ec != std::errc{} || p != end || !std::isfinite(v) || v < low || v > high) {
    RunnerApi::malformed(std::string("gps needs ") + what + ", not " + word);
  }
  return v;
}

void gps(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() == 2 && w[1] == "off") {
    api.session().gps().switchOff();
    return;
  }
  if (w.size() != 3 && w.size() != 4)
    RunnerApi::malformed("usage: gps LAT LON [ACCURACY] | gps off");
  LocationFix fix;
  fix.latitude = number(w[1], "a latitude from -90 to 90", -90, 90);
  fix.longitude = number(w[2], "a longitude from -180 to 180", -180, 180);
  fix.horizontalAccuracy =
      w.size() == 4 ? number(w[3], "an accuracy in metres of 0 or more", 0, HUGE_VAL) : 5.0;
  api.session().gps().feed(fix);
}

}  // namespace

void addServicesCommands(std::vector<RunnerCommand>& commands) {
  commands.push_back({"gps", gps});
}

}  // namespace tg::app
