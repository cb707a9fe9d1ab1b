#pragma once
// The map's services of one launch: the tile layer with the offline pack (or a scene's tile
// server with its cache) and the GPS trace replayed as the device location.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/tile_layer.h"
#include "services/gps_location.h"
#include "services/gps_trace.h"
#include "services/tile_cache.h"
#include "services/web_client.h"

namespace tg::app {

struct MapConfig {
  // The offline pack: province.mbtiles and its names, province_labels.json (empty: none).
  std::filesystem::path packDir;
  std::filesystem::path dataDir;
  // A recorded walk replayed as the device location (empty: none), at this multiple of real time.
  std::filesystem::path gpsTrace;
  double gpsSpeed = 1;
  bool offline = false;
  // Scripted runs: tile requests follow the launch's virtual-time network, as the point lists
  // do (answered before the next frame, then held back netFrames frames more).
  bool virtualTime = false;
  int netFrames = 0;
};

class MapServices {
 public:
  // Installs the tile layer and the replay into the runtime; problems that stop the launch (an
  // unreadable trace) go to errors, the rest to the log.
  static std::unique_ptr<MapServices> install(detail::Engine& engine, const MapConfig& config,
                                              GpsLocation& gps, Log& log, Trace& trace,
                                              std::vector<std::string>& errors);
  detail::TileLayer& tiles() { return *tiles_; }

 private:
  std::unique_ptr<detail::TileLayer> tiles_;
  std::unique_ptr<WebClient> web_;
  std::unique_ptr<TileCache> cache_;
  std::optional<GpsTraceReplay> replay_;
};

}  // namespace tg::app
