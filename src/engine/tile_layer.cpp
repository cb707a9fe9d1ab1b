/*
 * Works out which map tiles cover an area of ground and lists the pictures to draw for them.
 * update() settles the zoom and tile range, then place() picks for each tile its own picture or
 * that of the nearest usable parent, asking the source through ensure(). entries_ holds the
 * sources' answers, base tiles at index 0 and labels at 1, and the draws point at bytes kept
 * there. Changing the sources empties both, and trim() drops the tiles unused for longest.
 */
#include "engine/tile_layer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/map_kit.h"

namespace tg::detail {

namespace {

constexpr double kWorldMetres = 2 * std::numbers::pi * kEarthRadiusMetres;
// Parents looked at for a missing tile.
constexpr int kParentLevels = 6;

// Counts from 1, because idOf() answers 0 for no source. A replaced source gets a fresh id, so
// draws from the old and the new one can be told apart.
std::uint64_t nextSourceId() {
  static std::uint64_t next = 0;
  return ++next;
}

}  // namespace

// Zoom z splits the world into 2^z by 2^z tiles, with x counted from the west and y from the
// north. At zoom 1, tile (1, 0) is the north-east quarter: west is 0 and north is half the world's
// width. The origin is subtracted in double, since a float would lose detail at world-sized
// distances.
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
  draws_.reserve(2 * 256);
}

void TileLayer::setPack(std::unique_ptr<TileSource> base, std::unique_ptr<TileSource> labelsLocal,
                        std::unique_ptr<TileSource> labelsEnglish) {
  pack_[0] = std::move(base);
  pack_[1] = std::move(labelsLocal);
  pack_[2] = std::move(labelsEnglish);
  for (auto& id : packIds_) id = nextSourceId();
  // Entries are keyed by tile alone, so answers from the old sources would pass for the new ones.
  entries_[0].clear();
  entries_[1].clear();
}

bool TileLayer::useServer(const std::string& urlTemplate, const std::string& attribution,
                          std::int64_t cacheBytes, std::string& problem) {
  if (!serverFactory_) {
    problem = "no tile server can be reached from here";
    return false;
  }
  auto source = serverFactory_(urlTemplate, attribution, cacheBytes, problem);
  // On failure the previous server and the tiles in memory stay in use.
  if (!source) return false;
  server_ = std::move(source);
  serverId_ = nextSourceId();
  entries_[0].clear();
  entries_[1].clear();
  return true;
}

std::uint64_t TileLayer::idOf(const TileSource* source) const {
  if (source && source == server_.get()) return serverId_;
  for (int i = 0; i < 3; ++i)
    if (source && source == pack_[i].get()) return packIds_[i];
  return 0;
}

// Labels come from the pack alone, so there are none while a server is set.
TileSource* TileLayer::labels(int language) const {
  if (server_) return nullptr;
  return language == 1 ? pack_[2].get() : pack_[1].get();
}

const std::string& TileLayer::attribution() const {
  static const std::string none;
  const TileSource* b = base();
  return b ? b->info().attribution : none;
}

int TileLayer::minZoom() const {
  const TileSource* b = base();
  return b ? b->info().minZoom : 0;
}

int TileLayer::maxZoom() const {
  const TileSource* b = base();
  return b ? b->info().maxZoom : 22;
}

// A pending tile is asked for again at each call; a settled answer stands until its entry is
// erased. Marking the use also protects the entry from trim() in this frame.
const TileLayer::Entry* TileLayer::ensure(TileSource& source, Entries& entries,
                                          const TileKey& key) {
  Entry& e = entries[key];
  e.used = frame_;
  if (e.status == TileStatus::Pending) e.status = source.fetch(key, e.bytes);
  return &e;
}

void TileLayer::place(TileLayerKind kind, TileSource& source, std::uint64_t sourceId,
                      Entries& entries, const TileKey& key, const GroundRect& ground) {
  TileDraw d;
  d.layer = kind;
  d.source = sourceId;
  d.shown = key;
  d.ground = ground;
  TileKey at = key;
  // Bounds the climb: the source's lowest zoom or kParentLevels above the tile, whichever comes
  // first. If nothing usable turns up by then, the tile is not drawn.
  const int lowest = std::max(source.info().minZoom, key.z - kParentLevels);
  for (; at.z >= lowest; at = at.parent()) {
    const Entry* e = ensure(source, entries, at);
    if (e->status == TileStatus::Ready && !e->broken) {
      d.picture = at;
      d.bytes = &e->bytes;
      const int levels = key.z - at.z;
      const double n = std::ldexp(1.0, levels);
      // The part of the parent's picture that this tile covers. For tile (13, 6) at zoom 5 and a
      // parent (3, 1) at zoom 3, n is 4, so u runs from 0.25 to 0.5 and v from 0.5 to 0.75.
      d.u0 = static_cast<float>((static_cast<double>(key.x) - at.x * n) / n);
      d.v0 = static_cast<float>((static_cast<double>(key.y) - at.y * n) / n);
      d.u1 = d.u0 + static_cast<float>(1 / n);
      d.v1 = d.v0 + static_cast<float>(1 / n);
      draws_.push_back(d);
      return;
    }
    // A label tile the pack lacks has no text: a parent's labels would stand in the wrong place.
    if (kind == TileLayerKind::Labels && e->status == TileStatus::Absent) return;
  }
}

void TileLayer::update(const Coordinates& origin, double worldScale, int zoom,
                       const GroundRect& area, int labelLanguage) {
  ++frame_;
  draws_.clear();
  TileSource* b = base();
  if (!b) return;
  TileSource* l = labels(labelLanguage);
  // Label entries carry no language, so those of the previous one must go.
  if (l != labelSource_) {
    entries_[1].clear();
    labelSource_ = l;
  }
  zoom = std::clamp(zoom, b->info().minZoom, b->info().maxZoom);
  // The tile range of the area's corners (scene z grows north, tile y grows south).
  auto range = [&](int z, std::int64_t& x0, std::int64_t& y0, std::int64_t& x1, std::int64_t& y1) {
    const TileIndex nw = tileOf(sceneCoordinates(origin, worldScale, {area.x0, 0, area.z1}), z);
    const TileIndex se = tileOf(sceneCoordinates(origin, worldScale, {area.x1, 0, area.z0}), z);
    x0 = nw.x, y0 = nw.y, x1 = se.x, y1 = se.y;
    return static_cast<std::size_t>((x1 - x0 + 1) * (y1 - y0 + 1));
  };
  // The loop calls range() before it tests the minimum zoom, so these corners fit the final zoom
  // even when the minimum ends the loop. Each step down roughly quarters the count: 20 by 20 tiles
  // become about 10 by 10.
  std::int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  while (range(zoom, x0, y0, x1, y1) > settings_.maxViewTiles && zoom > b->info().minZoom) --zoom;
  zoom_ = zoom;
  const std::uint64_t baseId = idOf(b), labelId = idOf(l);
  for (std::int64_t y = y0; y <= y1; ++y)
    for (std::int64_t x = x0; x <= x1; ++x) {
      const TileKey key{zoom, x, y};
      const GroundRect ground = tileGround(origin, worldScale, key);
      place(TileLayerKind::Base, *b, baseId, entries_[0], key, ground);
      if (l) place(TileLayerKind::Labels, *l, labelId, entries_[1], key, ground);
    }
  // Trimming sorts the entries, so it is done on one update in 120; between trims the count may
  // exceed memoryTiles.
  if (frame_ % 120 == 0) {
    trim(entries_[0]);
    trim(entries_[1]);
  }
}

void TileLayer::trim(Entries& entries) {
  if (entries.size() <= settings_.memoryTiles) return;
  std::vector<std::pair<std::uint64_t, TileKey>> byUse;
  byUse.reserve(entries.size());
  for (const auto& [key, e] : entries) byUse.emplace_back(e.used, key);
  std::sort(byUse.begin(), byUse.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::size_t drop = entries.size() - settings_.memoryTiles;
  // Oldest first: with 320 entries and a limit of 300, up to 20 go. Stopping at the current frame
  // keeps the bytes that this update's draws point to, even if the limit is then exceeded.
  for (std::size_t i = 0; i < drop && byUse[i].first != frame_; ++i) entries.erase(byUse[i].second);
}

// Looks at base tiles only, and neither requests a tile nor counts as a use.
bool TileLayer::loaded(const TileKey& key) const {
  const auto it = entries_[0].find(key);
  return it != entries_[0].end() && it->second.status == TileStatus::Ready && !it->second.broken;
}

void TileLayer::markBroken(TileLayerKind layer, const TileKey& key) {
  // Relies on the layer's enum value matching its index in entries_.
  auto& entries = entries_[static_cast<int>(layer)];
  const auto it = entries.find(key);
  if (it == entries.end() || it->second.broken) return;
  // The status stays Ready, so ensure() does not fetch the same bytes again, while place() passes
  // over the entry. The early return above keeps the log to one line per broken entry.
  it->second.broken = true;
  it->second.bytes.clear();
  log_.write("Map tile cannot be decoded: " + std::to_string(key.z) + "/" + std::to_string(key.x) +
             "/" + std::to_string(key.y) + (layer == TileLayerKind::Labels ? " (labels)" : "") +
             "; its parent is drawn");
}

void TileLayer::poll() {
  if (server_) server_->poll();
  for (auto& p : pack_)
    if (p) p->poll();
  // Tiles still on their way are asked for again by the next update.
}

// Ready and absent tiles are kept, so they need no new request afterwards.
void TileLayer::sceneUnloading() {
  // The web client drops transfers with the scene; a tile it dropped is asked for again.
  for (auto& entries : entries_)
    for (auto it = entries.begin(); it != entries.end();)
      it = it->second.status == TileStatus::Pending ? entries.erase(it) : std::next(it);
  if (server_) server_->forgetRequests();
}

}  // namespace tg::detail
