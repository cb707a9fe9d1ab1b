/*
 * Turns a view of the ground into a list of tile pictures to draw. Each update picks a zoom and a
 * tile range, and for each tile walks from the tile itself up through its parents until one has
 * usable bytes, asking the source for tiles on the way. The cache behind this is keyed by tile
 * alone, not by source, so installing a pack or a server empties it. Draw entries point into the
 * cached bytes, and trimming therefore spares tiles used in the current frame.
 */
#include "engine/tile_layer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/map_kit.h"
#include "platform/tile_image.h"

namespace tg::detail {

namespace {

constexpr double kWorldMetres = 2 * std::numbers::pi * kEarthRadiusMetres;
// Parents looked at for a missing tile.
constexpr int kParentLevels = 6;

// Counts from 1, so the 0 that a layer's ids start with never names a real source.
std::uint64_t nextSourceId() {
  static std::uint64_t next = 0;
  return ++next;
}

}  // namespace

// Tile rows count down from the north edge while scene z grows north, hence the subtraction for y.
// At zoom 1, tile x = 1 has its west edge at projected 0 and tile y = 0 its north edge at half the
// world. The origin is subtracted in double before narrowing to float, which keeps precision far
// from projected zero.
GroundRect tileGround(const Coordinates& origin, double worldScale, const TileKey& key) {
  const double size = kWorldMetres / std::ldexp(1.0, key.z);
  const double west = -kWorldMetres / 2 + static_cast<double>(key.x) * size;
  const double north = kWorldMetres / 2 - static_cast<double>(key.y) * size;
  const MercatorPoint o = toMercator(origin.latitude, origin.longitude);
  const double k = groundScale(origin.latitude) * worldScale;
  return {static_cast<float>((west - o.x) * k), static_cast<float>((north - size - o.y) * k),
          static_cast<float>((west + size - o.x) * k), static_cast<float>((north - o.y) * k)};
}

double tileMetres(int zoom, double latitude) {
  return kWorldMetres / std::ldexp(1.0, zoom) * groundScale(latitude);
}

TileLayer::TileLayer(Log& log, TileLayerSettings settings) : log_(log), settings_(settings) {
  draws_.reserve(256);
}

void TileLayer::setPack(std::unique_ptr<TileSource> base, std::vector<MapLabel> labels) {
  pack_ = std::move(base);
  packLabels_ = std::move(labels);
  packId_ = nextSourceId();
  entries_.clear();
}

bool TileLayer::useServer(const std::string& urlTemplate, const std::string& attribution,
                          std::int64_t cacheBytes, std::string& problem) {
  if (!serverFactory_) {
    problem = "no tile server can be reached from here";
    return false;
  }
  // On failure the current server, its id and the cached tiles stay as they were.
  auto source = serverFactory_(urlTemplate, attribution, cacheBytes, problem);
  if (!source) return false;
  server_ = std::move(source);
  serverId_ = nextSourceId();
  entries_.clear();
  return true;
}

const std::vector<MapLabel>& TileLayer::labels() const {
  static const std::vector<MapLabel> none;
  return server_ || !pack_ ? none : packLabels_;
}

const std::string& TileLayer::attribution() const {
  static const std::string none;
  const TileSource* b = base();
  return b ? b->info().attribution : none;
}

int TileLayer::minZoom() const {
  const TileSource* b = base();
  return b ? std::clamp(b->info().minZoom, 0, kMaxZoom) : 0;
}

int TileLayer::maxZoom() const {
  const TileSource* b = base();
  // The lower bound is minZoom(), so the range is never inverted even if the source reports a
  // maximum below its minimum.
  return b ? std::clamp(b->info().maxZoom, minZoom(), kMaxZoom) : kMaxZoom;
}

const TileLayer::Entry* TileLayer::ensure(TileSource& source, const TileKey& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    // However wide the view, a frame reads only so many new tiles; the rest come next frames.
    if (created_ >= settings_.newTilesPerFrame) return nullptr;
    ++created_;
    it = entries_.emplace(key, Entry{}).first;
  }
  Entry& e = it->second;
  e.used = frame_;
  // Only a pending tile is fetched again, on each update that reaches it; ready and refused ones
  // are settled.
  if (e.status != TileStatus::Pending) return &e;
  e.status = source.fetch(key, e.bytes);
  std::string problem;
  if (e.status == TileStatus::Refused)
    problem = e.bytes;
  else if (e.status == TileStatus::Ready)
    problem = tileProblem(e.bytes, source.info().format);
  if (!problem.empty()) {
    // Ready together with broken marks a settled failure: place() skips it and it is not fetched
    // again while its entry stays cached.
    e.status = TileStatus::Ready;
    refuse(key, "refused (" + problem + ")");
  }
  return &e;
}

void TileLayer::place(TileSource& source, std::uint64_t sourceId, const TileKey& key,
                      const GroundRect& ground) {
  TileDraw d;
  d.source = sourceId;
  d.shown = key;
  d.ground = ground;
  TileKey at = key;
  const int lowest = std::max(minZoom(), key.z - kParentLevels);
  for (; at.z >= lowest; at = at.parent()) {
    const Entry* e = ensure(source, at);
    // Being over the budget does not end the walk, since a parent may already be cached.
    if (!e || e->status != TileStatus::Ready || e->broken) continue;
    d.picture = at;
    d.bytes = &e->bytes;
    const int levels = key.z - at.z;
    const double n = std::ldexp(1.0, levels);
    // The tile's offset inside the parent, in parts of the parent's width. For x = 5 drawn from x
    // = 1 two levels up, n = 4 and u0 = (5 - 4) / 4 = 0.25, u1 = 0.5; for the tile itself n = 1
    // and uv spans 0 to 1.
    d.u0 = static_cast<float>((static_cast<double>(key.x) - at.x * n) / n);
    d.v0 = static_cast<float>((static_cast<double>(key.y) - at.y * n) / n);
    d.u1 = d.u0 + static_cast<float>(1 / n);
    d.v1 = d.v0 + static_cast<float>(1 / n);
    draws_.push_back(d);
    return;
  }
}

void TileLayer::update(const Coordinates& origin, double worldScale, int zoom,
                       const GroundRect& area) {
  ++frame_;
  draws_.clear();
  TileSource* b = base();
  if (!b) return;
  created_ = 0;
  const int lowest = minZoom();
  zoom = std::clamp(zoom, lowest, maxZoom());
  // The tile range of the area's corners (scene z grows north, tile y grows south).
  auto range = [&](int z, std::int64_t& x0, std::int64_t& y0, std::int64_t& x1, std::int64_t& y1) {
    const TileIndex nw = tileOf(sceneCoordinates(origin, worldScale, {area.x0, 0, area.z1}), z);
    const TileIndex se = tileOf(sceneCoordinates(origin, worldScale, {area.x1, 0, area.z0}), z);
    // The far corner is never less than the near one, so a range holds at least one tile.
    x0 = nw.x, y0 = nw.y, x1 = std::max(se.x, nw.x), y1 = std::max(se.y, nw.y);
    return static_cast<std::size_t>((x1 - x0 + 1) * (y1 - y0 + 1));
  };
  std::int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  while (range(zoom, x0, y0, x1, y1) > settings_.maxViewTiles && zoom > lowest) --zoom;
  // Even the lowest zoom needs too many: only the tiles around the view's middle (the
  // navigation keeps views that wide away; this bounds a frame whatever it is asked).
  const auto limit = static_cast<std::int64_t>(std::max<std::size_t>(settings_.maxViewTiles, 1));
  // With the default limit of 48 the side is 7, so a 20 by 20 range becomes 7 columns and 48 / 7 =
  // 6 rows, 42 tiles. A range only 3 columns wide keeps them and may have 16 rows.
  const auto side = std::max<std::int64_t>(1, std::llround(std::sqrt(double(limit))));
  if ((x1 - x0 + 1) * (y1 - y0 + 1) > limit) {
    if (x1 - x0 + 1 > side) x0 = (x0 + x1) / 2 - side / 2, x1 = x0 + side - 1;
    const std::int64_t rows = std::max<std::int64_t>(1, limit / (x1 - x0 + 1));
    if (y1 - y0 + 1 > rows) y0 = (y0 + y1) / 2 - rows / 2, y1 = y0 + rows - 1;
  }
  zoom_ = zoom;
  const std::uint64_t id = b == server_.get() ? serverId_ : packId_;
  for (std::int64_t y = y0; y <= y1; ++y)
    for (std::int64_t x = x0; x <= x1; ++x) {
      const TileKey key{zoom, x, y};
      place(*b, id, key, tileGround(origin, worldScale, key));
    }
  if (frame_ % 120 == 0) trim();
}

void TileLayer::trim() {
  Entries& entries = entries_;
  if (entries.size() <= settings_.memoryTiles) return;
  std::vector<std::pair<std::uint64_t, TileKey>> byUse;
  byUse.reserve(entries.size());
  for (const auto& [key, e] : entries) byUse.emplace_back(e.used, key);
  std::sort(byUse.begin(), byUse.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::size_t drop = entries.size() - settings_.memoryTiles;
  // Oldest first, stopping at the first tile used this frame because the draw list points at its
  // bytes; the cache may thus stay above its limit.
  for (std::size_t i = 0; i < drop && byUse[i].first != frame_; ++i) entries.erase(byUse[i].second);
}

bool TileLayer::loaded(const TileKey& key) const {
  const auto it = entries_.find(key);
  return it != entries_.end() && it->second.status == TileStatus::Ready && !it->second.broken;
}

void TileLayer::markBroken(const TileKey& key) {
  refuse(key, "cannot be decoded");
}

void TileLayer::refuse(const TileKey& key, const std::string& why) {
  const auto it = entries_.find(key);
  // The broken flag limits the log to one line per cached entry, and a tile that is not cached is
  // ignored.
  if (it == entries_.end() || it->second.broken) return;
  it->second.broken = true;
  // Frees the picture but keeps the entry, which is what stops ensure() from fetching the tile
  // again.
  it->second.bytes.clear();
  it->second.bytes.shrink_to_fit();
  log_.write("Map tile " + why + ": " + std::to_string(key.z) + "/" + std::to_string(key.x) + "/" +
             std::to_string(key.y) + "; its parent is drawn");
}

void TileLayer::poll() {
  if (server_) server_->poll();
  if (pack_) pack_->poll();
  // Tiles still on their way are asked for again by the next update.
}

void TileLayer::sceneUnloading() {
  // The web client drops transfers with the scene; a tile it dropped is asked for again.
  for (auto it = entries_.begin(); it != entries_.end();)
    it = it->second.status == TileStatus::Pending ? entries_.erase(it) : std::next(it);
  if (server_) server_->forgetRequests();
}

}  // namespace tg::detail
