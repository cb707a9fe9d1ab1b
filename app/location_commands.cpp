// Script commands of the location subsystem:
//   avatar LAT LON                    the map's avatar walks to the coordinates (Avatar mode)
//   expect figure REF STATE [SECONDS] the figure timeline of a marker (REF: "Features/0" or
//                                     GODropFeatures.redPin[0]) is Playing or Paused, at the
//                                     time within one frame
//   expect collider REF on|off        the marker's first collider is enabled or not
//   expect text REF TEXT              the Text element on REF reads TEXT (the read-outs)

#include <charconv>
#include <cmath>

#include "app/runner_api.h"
#include "location/location_manager.h"
#include "platform/physics.h"
#include "platform/timeline.h"
#include "platform/ui.h"

namespace tg::app {

namespace {

void avatar(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 3) RunnerApi::malformed("usage: avatar LAT LON");
  const Coordinates to{RunnerApi::number(w[1], "avatar"), RunnerApi::number(w[2], "avatar"), 0};
  LocationManager* manager = nullptr;
  for (Component* c : api.engine().world().components())
    if ((manager = dynamic_cast<LocationManager*>(c)) != nullptr) break;
  if (manager == nullptr) RunnerApi::expected("a LocationManager in the loaded scene", "none");
  if (!manager->avatar) RunnerApi::expected("LocationManager.avatar", "none");
  manager->dropAt(manager->avatar, to);
}

void expectFigure(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 4 && w.size() != 5)
    RunnerApi::malformed("usage: expect figure REF Playing|Paused [SECONDS]");
  if (w[3] != "Playing" && w[3] != "Paused")
    RunnerApi::malformed("a figure is Playing or Paused, not " + w[3]);
  const GameObject marker = api.object(w[2]);
  auto* figure = marker.getFirstInChildren<TimelinePlayer>(true);
  if (figure == nullptr) RunnerApi::expected(w[2] + " with a timeline player", "none");
  const std::string state(playStateName(figure->state()));
  char at[32];
  const std::string found =
      state + " at " + std::string(at, writeNumber(at, sizeof at, figure->time(), 6)) + " s";
  if (state != w[3]) RunnerApi::expected(w[2] + " " + w[3], found);
  if (w.size() == 5 &&
      std::fabs(figure->time() - RunnerApi::number(w[4], "expect figure")) > api.dt() + 1e-6)
    RunnerApi::expected(w[2] + " " + w[3] + " at " + w[4] + " s", found);
}

void expectCollider(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 4 || (w[3] != "on" && w[3] != "off"))
    RunnerApi::malformed("usage: expect collider REF on|off");
  const GameObject marker = api.object(w[2]);
  const auto* collider = marker.get<Collider>();
  if (collider == nullptr) RunnerApi::expected(w[2] + " with a collider", "none");
  if (collider->enabled != (w[3] == "on"))
    RunnerApi::expected(w[2] + " collider " + w[3], collider->enabled ? "on" : "off");
}

void expectText(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 4) RunnerApi::malformed("usage: expect text REF TEXT");
  const auto* text = api.object(w[2]).get<Text>();
  if (text == nullptr) RunnerApi::expected(w[2] + " with a text element", "none");
  if (text->text != w[3])
    RunnerApi::expected(w[2] + " reading \"" + w[3] + "\"", "\"" + text->text + "\"");
}

}  // namespace

void addLocationCommands(std::vector<RunnerCommand>& commands) {
  commands.push_back({"avatar", avatar});
  commands.push_back({"expect figure", expectFigure});
  commands.push_back({"expect collider", expectCollider});
  commands.push_back({"expect text", expectText});
}

}  // namespace tg::app
