#pragma once
// The map kit's tile layer: which tiles of the base map and of the label layer in the map's
// language cover the view, which of them are here, and what is drawn in place of one that is not
// (the nearest parent that is, scaled). It reads tile sources and keeps no pictures itself: the
// window decodes and uploads what the draw list names.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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

enum class TileLayerKind : int { Base = 0, Labels = 1 };

// One tile as the window draws it: the ground it covers and the picture that fills it, which is
// the tile itself or a parent (then uv picks the part of the parent over this tile).
struct TileDraw {
  TileLayerKind layer = TileLayerKind::Base;
  // Which source the picture came from, unique over the whole run (pictures of another
  // language or another launch's pack must not be taken for this one's).
  std::uint64_t source = 0;
  TileKey shown;
  TileKey picture;
  const std::string* bytes = nullptr;
  GroundRect ground;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

struct TileLayerSettings {
  // Tiles kept in memory per layer, least recently used out first.
  std::size_t memoryTiles = 512;
  // Tile pictures the window keeps on the GPU (256x256 RGBA each).
  std::size_t gpuTiles = 128;
  // Tiles drawn at most; a wider view takes a lower zoom.
  std::size_t maxViewTiles = 48;
};

class TileLayer final : public FrameService {
 public:
  // Makes the tile server source for a URL template, or null with the problem.
  using ServerFactory = std::function<std::unique_ptr<TileSource>(
      const std::string& urlTemplate, const std::string& attribution, std::int64_t cacheBytes,
      std::string& problem)>;

  TileLayer(Log& log, TileLayerSettings settings = {});

  // The offline pack: a base layer and a label layer per language (any may be null).
  void setPack(std::unique_ptr<TileSource> base, std::unique_ptr<TileSource> labelsLocal,
               std::unique_ptr<TileSource> labelsEnglish);
  void setServerFactory(ServerFactory factory) { serverFactory_ = std::move(factory); }
  // A scene's tile server in place of the pack (its base layer; the pack's labels stay off).
  // False with the problem for a template the factory refuses.
  bool useServer(const std::string& urlTemplate, const std::string& attribution,
                 std::int64_t cacheBytes, std::string& problem);

  bool hasMap() const { return base() != nullptr; }
  const std::string& attribution() const;
  int minZoom() const;
  int maxZoom() const;
  TileLayerSettings& settings() { return settings_; }

  // The view: every tile of `zoom` touching `area` (scene metres), labels in the language
  // (1 English, else local). Fetches what is missing and rebuilds the draw list.
  void update(const Coordinates& origin, double worldScale, int zoom, const GroundRect& area,
              int labelLanguage);
  const std::vector<TileDraw>& drawList() const { return draws_; }
  int zoom() const { return zoom_; }

  // The base tile is here and decodable.
  bool loaded(const TileKey& key) const;
  // The window could not decode the tile: logged once, its parent is drawn from now on.
  void markBroken(TileLayerKind layer, const TileKey& key);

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
  TileSource* base() const { return server_ ? server_.get() : pack_[0].get(); }
  TileSource* labels(int language) const;
  const Entry* ensure(TileSource& source, Entries& entries, const TileKey& key);
  void place(TileLayerKind kind, TileSource& source, std::uint64_t sourceId, Entries& entries,
             const TileKey& key, const GroundRect& ground);
  std::uint64_t idOf(const TileSource* source) const;
  void trim(Entries& entries);

  Log& log_;
  TileLayerSettings settings_;
  std::unique_ptr<TileSource> pack_[3];
  std::unique_ptr<TileSource> server_;
  // Run-wide ids of the pack's three sources and the server.
  std::uint64_t packIds_[3] = {0, 0, 0};
  std::uint64_t serverId_ = 0;
  ServerFactory serverFactory_;
  Entries entries_[2];
  TileSource* labelSource_ = nullptr;
  std::vector<TileDraw> draws_;
  std::uint64_t frame_ = 0;
  int zoom_ = -1;
};

}  // namespace tg::detail
