#pragma once
// Tiles from a tile server by a URL template ("https://host/{z}/{x}/{y}.png"), kept in the tile
// cache until their expiry. Tiles are asked for one by one as the map needs them (no bulk
// prefetch), at most a few at a time.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/log.h"
#include "platform/tile_source.h"
#include "platform/web.h"

namespace tg {

class TileCache;

struct XyzSettings {
  std::string urlTemplate;
  std::string attribution;
  int minZoom = 0;
  int maxZoom = 19;
  // Requests in flight at once.
  int maxInFlight = 2;
  // Lifetime of a tile whose answer says nothing of its expiry, seconds.
  std::int64_t defaultLifetime = 24 * 3600;
};

// A tile is kept at most this long, whatever its answer says (seconds).
constexpr std::int64_t kMaxTileLifetime = 365 * 24 * 3600;

// The expiry an answer's headers give, in seconds since the epoch, at most a year from now;
// -1 for "do not keep".
std::int64_t tileExpiry(std::string_view cacheControl, std::string_view expires, std::int64_t now,
                        std::int64_t defaultLifetime);

class XyzTileSource final : public TileSource {
 public:
  // An http or https address with each of {z}, {x} and {y}; otherwise false and the problem.
  static bool validTemplate(std::string_view urlTemplate, std::string& problem);
  static std::string tileUrl(std::string_view urlTemplate, const TileKey& key);

  // now: wall-clock seconds since the epoch (the cache outlives the launch). cache may be null.
  XyzTileSource(Web& web, TileCache* cache, Log& log, XyzSettings settings,
                std::function<std::int64_t()> now);

  const TileSetInfo& info() const override { return info_; }
  // A cached tile is Ready even when expired (a fresh copy is asked for meanwhile).
  TileStatus fetch(const TileKey& key, std::string& bytes) override;
  void poll() override;
  // Requests in flight are forgotten (the web client drops them with the scene).
  void forgetRequests() override { inFlight_.clear(); }
  int inFlight() const { return static_cast<int>(inFlight_.size()); }

 private:
  bool request(const TileKey& key);

  Web& web_;
  TileCache* cache_;
  Log& log_;
  XyzSettings settings_;
  std::function<std::int64_t()> now_;
  TileSetInfo info_;
  std::unordered_map<TileKey, WebRequest, TileKeyHash> inFlight_;
  // Answers not (or not yet) in the cache: no cache, or "no-store".
  std::unordered_map<TileKey, std::string, TileKeyHash> arrived_;
  std::unordered_set<TileKey, TileKeyHash> failed_;
};

}  // namespace tg
