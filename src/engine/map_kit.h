#pragma once
// Web Mercator tile maths behind the map kit (spherical Mercator, the tile scheme of web maps:
// 2^zoom tiles a side, tile (0, 0) at the north-west corner).

#include <cstdint>

#include "platform/map_kit.h"

namespace tg::detail {

constexpr double kEarthRadiusMetres = 6378137.0;
// Latitudes beyond this have no Mercator tile.
constexpr double kMaxMercatorLatitude = 85.05112877980659;

struct TileIndex {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(TileIndex, TileIndex) = default;
};

// Mercator metres: x east from the prime meridian, y north from the equator.
struct MercatorPoint {
  double x = 0;
  double y = 0;
};

MercatorPoint toMercator(double latitude, double longitude);
Coordinates fromMercator(MercatorPoint p);
// The tile holding the coordinates at the zoom level (latitude clamped to the Mercator range).
TileIndex tileOf(const Coordinates& c, int zoom);
Coordinates tileCentre(TileIndex tile, int zoom);
// Ground metres per Mercator metre at a latitude.
double groundScale(double latitude);

// Scene position of coordinates against an origin, and back.
Vec3 scenePosition(const Coordinates& origin, double worldScale, const Coordinates& c);
Coordinates sceneCoordinates(const Coordinates& origin, double worldScale, Vec3 p);

}  // namespace tg::detail

namespace tg::detail {

// The map's street-label layer: each street's name in its local (Thai) form and in English,
// and where the label stands. What the window draws is labelTexts() of the map.
struct StreetLabel {
  std::string local;
  std::string english;
  Coordinates at;
};

// The demo province's streets, around the map origin of the built-in point list.
const std::vector<StreetLabel>& demoStreetLabels();

// The label texts in the map's label language: 1 English, anything else the local names.
std::vector<std::string> labelTexts(const MapView& map,
                                    const std::vector<StreetLabel>& labels = demoStreetLabels());

}  // namespace tg::detail
