#pragma once
// The map kit's tile layer: which tiles of the base map cover the view, which of them are here,
// and what is drawn in place of one that is not (the nearest parent that is, scaled); and the
// map's names, which the window draws in screen space. It reads tile sources and keeps no
// pictures itself: the window decodes and uploads what the draw list names.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/map_labels.h"
#include "platform/log.h"
#include "platform/map_kit.h"
#include "platform/services.h"
#include "platform/tile_source.h"

namespace tg::detail {

// A rectangle on the ground in scene metres: x west to east, z south to north.
struct GroundRect {
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
};

// Where a tile lies in the scene, for a world origin and scale.
GroundRect tileGround(const Coordinates& origin, double worldScale, const TileKey& key);
// Ground metres across a tile of the zoom at the latitude.
double tileMetres(int zoom, double latitude);

// One tile as the window draws it: the ground it covers and the picture that fills it, which is
// the tile itself or a parent (then uv picks the part of the parent over this tile).
struct TileDraw {
  // Which source the picture came from, unique over the whole run (pictures of another
  // launch's pack or server must not be taken for this one's).
  std::uint64_t source = 0;
  TileKey shown;
  TileKey picture;
  const std::string* bytes = nullptr;
  GroundRect ground;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

struct TileLayerSettings {
  // Tiles kept in memory, least recently used out first.
  std::size_t memoryTiles = 512;
  // Tile pictures the window keeps on the GPU (256x256 RGBA each).
  std::size_t gpuTiles = 128;
  // Tiles drawn at most; a wider view takes a lower zoom.
  std::size_t maxViewTiles = 48;
  // Tiles read from their source per frame at most (parents included).
  std::size_t newTilesPerFrame = 128;
};

// Zoom levels a tile source may have at most.
constexpr int kMaxZoom = 22;

class TileLayer final : public FrameService {
 public:
  // Makes the tile server source for a URL template, or null with the problem.
  using ServerFactory = std::function<std::unique_ptr<TileSource>(
      const std::string& urlTemplate, const std::string& attribution, std::int64_t cacheBytes,
      std::string& problem)>;

  TileLayer(Log& log, TileLayerSettings settings = {});

  // The offline pack: its base map (may be null) and its names.
  void setPack(std::unique_ptr<TileSource> base, std::vector<MapLabel> labels = {});
  void setServerFactory(ServerFactory factory) { serverFactory_ = std::move(factory); }
  // A scene's tile server in place of the pack (its tiles carry their own names: the pack's
  // labels stay off).
  // False with the problem for a template the factory refuses.
  bool useServer(const std::string& urlTemplate, const std::string& attribution,
                 std::int64_t cacheBytes, std::string& problem);

  bool hasMap() const { return base() != nullptr; }
  const std::string& attribution() const;
  int minZoom() const;
  int maxZoom() const;
  TileLayerSettings& settings() { return settings_; }

  // The view: every tile of `zoom` touching `area` (scene metres). Fetches what is missing and
  // rebuilds the draw list.
  void update(const Coordinates& origin, double worldScale, int zoom, const GroundRect& area);
  const std::vector<TileDraw>& drawList() const { return draws_; }
  int zoom() const { return zoom_; }
  // The names to draw over the map: the pack's (none over a tile server's tiles).
  const std::vector<MapLabel>& labels() const;

  // The base tile is here and decodable.
  bool loaded(const TileKey& key) const;
  // The window could not decode the tile: logged once, its parent is drawn from now on.
  void markBroken(const TileKey& key);
  // The same for any reason: logs "Map tile WHY: Z/X/Y; its parent is drawn" once.
  void refuse(const TileKey& key, const std::string& why);

  void poll() override;
  void sceneUnloading() override;

 private:
  struct Entry {
    TileStatus status = TileStatus::Pending;
    bool broken = false;
    std::string bytes;
    std::uint64_t used = 0;
  };
  using Entries = std::unordered_map<TileKey, Entry, TileKeyHash>;
  TileSource* base() const { return server_ ? server_.get() : pack_.get(); }
  // The tile's entry, read from the source when new; null past the frame's budget.
  const Entry* ensure(TileSource& source, const TileKey& key);
  void place(TileSource& source, std::uint64_t sourceId, const TileKey& key,
             const GroundRect& ground);
  void trim();

  Log& log_;
  TileLayerSettings settings_;
  std::unique_ptr<TileSource> pack_;
  std::vector<MapLabel> packLabels_;
  std::unique_ptr<TileSource> server_;
  // Run-wide ids of the pack and the server.
  std::uint64_t packId_ = 0;
  std::uint64_t serverId_ = 0;
  ServerFactory serverFactory_;
  Entries entries_;
  std::vector<TileDraw> draws_;
  std::uint64_t frame_ = 0;
  std::size_t created_ = 0;
  int zoom_ = -1;
};

}  // namespace tg::detail
