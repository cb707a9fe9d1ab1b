/*
 * Assembles what the map needs for one launch: a tile layer, an optional offline pack, a factory
 * for tile servers and an optional GPS replay. A pack problem is logged and the launch goes on,
 * while a trace problem goes to errors. The returned object owns the services registered with the
 * engine.
 */
#include "app/map_services.h"

#include <ctime>

#include "platform/tile_image.h"
#include "services/mbtiles_reader.h"
#include "services/xyz_tile_source.h"

namespace tg::app {

std::unique_ptr<MapServices> MapServices::install(detail::Engine& engine, const MapConfig& config,
                                                  GpsLocation& gps, Log& log, Trace& trace,
                                                  std::vector<std::string>& errors) {
  auto m = std::make_unique<MapServices>();
  m->tiles_ = std::make_unique<detail::TileLayer>(log);
  if (!config.packDir.empty()) {
    std::string problem;
    auto base = MbtilesReader::open(config.packDir / "province.mbtiles", problem);
    if (!base) {
      log.write("Map pack: " + problem + "; the map shows its grid");
    } else {
      std::vector<detail::MapLabel> labels;
      std::string why;
      if (!detail::loadMapLabels(config.packDir / "province_labels.json", labels, why))
        log.write("Map pack: " + why + "; the map shows no names");
      // Runs even when the labels failed to load, since a pack without names can still draw its
      // tiles.
      m->tiles_->setPack(std::move(base), std::move(labels));
    }
  }
  // A scene's tile server: its own web client, so tiles never take more than two connections
  // nor wait behind the point lists, and a cache in the data directory.
  MapServices* self = m.get();
  // The factory runs later, so it copies config but holds a raw pointer to this object and
  // references to engine, log and trace, which must all still exist then. Returning m moves only
  // the unique_ptr, so the pointer stays valid.
  m->tiles_->setServerFactory(
      [self, &engine, &log, &trace, config](const std::string& urlTemplate,
                                            const std::string& attribution, std::int64_t cacheBytes,
                                            std::string& problem) -> std::unique_ptr<TileSource> {
        if (!XyzTileSource::validTemplate(urlTemplate, problem)) return nullptr;
        XyzSettings settings;
        settings.urlTemplate = urlTemplate;
        settings.attribution = attribution;
        // Made for the first server and shared by later ones, so the connection limit covers them
        // together.
        if (!self->web_) {
          WebSettings web;
          web.maxConnections = settings.maxInFlight;
          web.connectTimeoutMs = 5'000;
          web.totalTimeoutMs = 15'000;
          web.lowSpeedSeconds = 10;
          // A longer answer is cut and refused: no tile is that large.
          web.maxBodyBytes = kMaxTileBytes + 1;
          web.internetReachable = !config.offline;
          web.virtualTime = config.virtualTime;
          web.deliveryFrames = config.netFrames;
          self->web_ = std::make_unique<WebClient>(trace, web);
          engine.addFrameService(*self->web_);
        }
        // Once the cache is open, the cacheBytes of later calls has no effect.
        if (!self->cache_)
          self->cache_ = TileCache::open(config.dataDir, cacheBytes,
                                         [&log](std::string_view line) { log.write(line); });
        return std::make_unique<XyzTileSource>(*self->web_, self->cache_.get(), log, settings, [] {
          return static_cast<std::int64_t>(std::time(nullptr));
        });
      });
  engine.services().install<detail::TileLayer>(*m->tiles_);
  engine.addFrameService(*m->tiles_);

  if (!config.gpsTrace.empty()) {
    std::string problem;
    m->replay_ = GpsTraceReplay::open(config.gpsTrace, config.gpsSpeed, gps, engine.context().clock,
                                      log, problem);
    // install still returns an object here, so the caller has to look at errors, not for null.
    if (!m->replay_)
      errors.push_back("--gps-trace: " + problem);
    else
      engine.addFrameService(*m->replay_);
  }
  return m;
}

}  // namespace tg::app
