// Script commands of the map's tiles and view:
//   zoom LEVEL                        the map view's zoom (as the wheel or a pinch sets it)
//   pan DX DY                         drags the map by screen pixels (y up), as a finger does
//   expect tile Z X Y loaded|missing  whether the base map's tile is here and decodable

#include <cmath>

#include "app/runner_api.h"
#include "engine/map_navigation.h"
#include "engine/tile_layer.h"

namespace tg::app {

namespace {

detail::MapNavigation& navigation(RunnerApi& api) {
  for (Component* c : api.engine().world().components())
    if (auto* n = dynamic_cast<detail::MapNavigation*>(c)) return *n;
  RunnerApi::expected("a MapNavigation in the loaded scene", "none");
}

void zoom(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 2) RunnerApi::malformed("usage: zoom LEVEL");
  navigation(api).zoomTo(static_cast<float>(RunnerApi::number(w[1], "zoom")));
}

void pan(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 3) RunnerApi::malformed("usage: pan DX DY");
  navigation(api).panBy({static_cast<float>(RunnerApi::number(w[1], "pan")),
                         static_cast<float>(RunnerApi::number(w[2], "pan"))});
}

void expectTile(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 6 || (w[5] != "loaded" && w[5] != "missing"))
    RunnerApi::malformed("usage: expect tile Z X Y loaded|missing");
  const double z = RunnerApi::number(w[2], "expect tile");
  const double x = RunnerApi::number(w[3], "expect tile");
  const double y = RunnerApi::number(w[4], "expect tile");
  if (!(z >= 0 && z <= 22) || z != static_cast<int>(z))
    RunnerApi::malformed("a tile zoom is a whole number from 0 to 22, not " + w[2]);
  const double side = std::ldexp(1.0, static_cast<int>(z));
  for (double v : {x, y})
    if (!(v >= 0 && v < side) || v != std::floor(v))
      RunnerApi::malformed("a tile column or row at zoom " + w[2] + " is a whole number below " +
                           std::to_string(static_cast<std::int64_t>(side)));
  const TileKey key{static_cast<int>(z), static_cast<std::int64_t>(x),
                    static_cast<std::int64_t>(y)};
  const bool loaded = api.session().tiles().loaded(key);
  if (loaded != (w[5] == "loaded"))
    RunnerApi::expected("tile " + w[2] + "/" + w[3] + "/" + w[4] + " " + w[5],
                        loaded ? "loaded" : "missing");
}

}  // namespace

void addMapCommands(std::vector<RunnerCommand>& commands) {
  commands.push_back({"zoom", zoom});
  commands.push_back({"pan", pan});
  commands.push_back({"expect tile", expectTile});
}

}  // namespace tg::app
