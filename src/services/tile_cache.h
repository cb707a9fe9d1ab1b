#pragma once
// Tiles fetched from a tile server, kept in an SQLite file of the data directory with their fetch
// time and expiry. The file is bounded in bytes of tile data: the least recently used tiles go
// first. A damaged file, or one some other program wrote, is moved aside and a fresh one started.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/tile_source.h"
#include "services/sqlite_file.h"

namespace tg {

struct CachedTile {
  std::string bytes;
  // Seconds since the epoch.
  std::int64_t fetched = 0;
  std::int64_t expires = 0;
};

class TileCache {
 public:
  static constexpr const char* kFileName = "tile_cache.sqlite";
  using Tell = std::function<void(std::string_view)>;

  // Opens or creates DIR/tile_cache.sqlite. Never null: when the file cannot be used at all the
  // cache keeps nothing (reported through tell).
  static std::unique_ptr<TileCache> open(const std::filesystem::path& dataDir,
                                         std::int64_t maxBytes, Tell tell);
  ~TileCache();
  TileCache(const TileCache&) = delete;
  TileCache& operator=(const TileCache&) = delete;

  // The tile whatever its expiry; marks it used at `now`.
  std::optional<CachedTile> get(const TileKey& key, std::int64_t now);
  // Keeps the tile, then drops the least recently used ones until the bound holds.
  void put(const TileKey& key, std::string_view bytes, std::int64_t fetched, std::int64_t expires);
  std::int64_t totalBytes() const;
  std::int64_t maxBytes() const { return maxBytes_; }

 private:
  TileCache() = default;
  bool prepare();
  void close();
  void failed(std::string_view what);
  sqlite_file::Database db_;
  sqlite_file::Statement select_;
  sqlite_file::Statement touch_;
  sqlite_file::Statement insert_;
  std::int64_t maxBytes_ = 0;
  // Recency counter: larger is more recent (a clock may repeat a second).
  std::int64_t use_ = 0;
  Tell tell_;
  bool told_ = false;
};

}  // namespace tg
