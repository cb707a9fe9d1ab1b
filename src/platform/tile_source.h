#pragma once
// Map tiles as the map kit reads them: square pictures of the web map's tile scheme (2^z tiles a
// side, tile (0, 0) at the north-west corner), from an offline pack or a tile server.

#include <cstdint>
#include <functional>
#include <string>

namespace tg {

struct TileKey {
  int z = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const TileKey&, const TileKey&) = default;
  // The tile one zoom out that holds this one (z 0 has none).
  TileKey parent() const { return {z - 1, x >> 1, y >> 1}; }
};

struct TileKeyHash {
  std::size_t operator()(const TileKey& k) const {
    return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(k.z) << 58) ^
                                      (static_cast<std::uint64_t>(k.x) << 29) ^
                                      static_cast<std::uint64_t>(k.y));
  }
};

// What a tile set says of itself.
struct TileSetInfo {
  std::string name;
  // "png" or "jpg".
  std::string format = "png";
  std::string attribution;
  int minZoom = 0;
  int maxZoom = 22;
};

enum class TileStatus {
  // bytes hold the encoded picture.
  Ready,
  // Asked for; ask again on a later frame.
  Pending,
  // The source has no such tile, or could not get it (logged by the source).
  Absent,
  // The source has the tile but it cannot be drawn (too large, say): bytes hold the reason.
  Refused,
};

class TileSource {
 public:
  virtual ~TileSource() = default;
  virtual const TileSetInfo& info() const = 0;
  // Never waits on the network: a tile still on its way is Pending.
  virtual TileStatus fetch(const TileKey& key, std::string& bytes) = 0;
  // Advances transfers; called once per frame.
  virtual void poll() {}
  // Requests in flight were dropped with the scene: forget them so they can be asked again.
  virtual void forgetRequests() {}
};

}  // namespace tg
