/*
 * Converts between latitude and longitude, Mercator metres, tile indices and scene units, and on
 * top of that places objects against a map origin and sorts a walker's speed into motion states.
 * Scene positions are Mercator differences from worldOrigin, shrunk by the ground scale at that
 * origin. The location manager starts from its configured origin and later snaps to a tile centre,
 * so positions worked out before setOrigin do not match those after it.
 */
#include "engine/map_kit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/log.h"

namespace tg::detail {

namespace {
constexpr double kPi = std::numbers::pi;
double radians(double deg) {
  return deg * kPi / 180.0;
}
double degrees(double rad) {
  return rad * 180.0 / kPi;
}
}  // namespace

// The clamp keeps the tangent and logarithm finite at the poles: latitude 90 gives the same y as
// the limit, about 20037508 metres. Longitude is neither clamped nor wrapped.
MercatorPoint toMercator(double latitude, double longitude) {
  const double lat = std::clamp(latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude);
  return {kEarthRadiusMetres * radians(longitude),
          kEarthRadiusMetres * std::log(std::tan(kPi / 4 + radians(lat) / 2))};
}

Coordinates fromMercator(MercatorPoint p) {
  return {degrees(2 * std::atan(std::exp(p.y / kEarthRadiusMetres)) - kPi / 2),
          degrees(p.x / kEarthRadiusMetres), 0};
}

TileIndex tileOf(const Coordinates& c, int zoom) {
  // Beyond zoom 30 a tile index no longer fits the conversions below.
  const double n = std::ldexp(1.0, std::clamp(zoom, 0, 30));
  // At the southern limit the row works out as about n, one past the end, so indices are capped
  // here.
  const double last = n - 1;
  // A position that is not a number lands in tile 0 rather than in an undefined conversion.
  auto index = [last](double v) {
    return static_cast<std::int64_t>(std::isfinite(v) ? std::clamp(std::floor(v), 0.0, last) : 0);
  };
  const double lat = radians(std::clamp(c.latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude));
  // fmod keeps the sign of its input, so negative results are moved up: longitude -190 gives -10,
  // then 350, the same as 170. At zoom 2, longitude 99.3 gives 279.3 / 360 * 4 = 3.1, column 3.
  double lon = std::fmod(c.longitude + 180.0, 360.0);
  if (lon < 0) lon += 360.0;
  return {index(lon / 360.0 * n), index((1.0 - std::asinh(std::tan(lat)) / kPi) / 2.0 * n)};
}

// The half is added in tile space, so this is the middle in Mercator y, not in latitude. The zoom
// must be the one the tile was computed with.
Coordinates tileCentre(TileIndex tile, int zoom) {
  const double n = std::ldexp(1.0, zoom);
  const double lon = (static_cast<double>(tile.x) + 0.5) / n * 360.0 - 180.0;
  const double lat =
      degrees(std::atan(std::sinh(kPi * (1.0 - 2.0 * (static_cast<double>(tile.y) + 0.5) / n))));
  return {lat, lon, 0};
}

double groundScale(double latitude) {
  return std::cos(radians(std::clamp(latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude)));
}

// One scale, taken at the origin, serves all points, which lets sceneCoordinates invert it.
// Subtracting in double before narrowing to float keeps nearby points precise.
Vec3 scenePosition(const Coordinates& origin, double worldScale, const Coordinates& c) {
  const MercatorPoint o = toMercator(origin.latitude, origin.longitude);
  const MercatorPoint p = toMercator(c.latitude, c.longitude);
  const double k = groundScale(origin.latitude) * worldScale;
  return {static_cast<float>((p.x - o.x) * k), 0.0f, static_cast<float>((p.y - o.y) * k)};
}

Coordinates sceneCoordinates(const Coordinates& origin, double worldScale, Vec3 p) {
  const MercatorPoint o = toMercator(origin.latitude, origin.longitude);
  const double k = groundScale(origin.latitude) * worldScale;
  // The clamped latitude keeps the cosine above zero, so this catches a worldScale of 0 before the
  // divisions.
  if (k == 0) return origin;
  Coordinates c = fromMercator({o.x + p.x / k, o.y + p.z / k});
  c.altitude = p.y;
  return c;
}

}  // namespace tg::detail

namespace tg {

void BaseLocationManager::onCreate() {
  worldOrigin = {originLatitude, originLongitude, 0};
}

void BaseLocationManager::setOrigin(const Coordinates& c) {
  context().log.write("[Location Manager] set origin " + latLonText(c));
  originSet = true;
  const int zoom = std::clamp<int>(zoomLevel, 0, 30);
  worldOrigin = detail::tileCentre(detail::tileOf(c, zoom), zoom);
  // Raised last, so listeners can already convert positions against the new origin; they receive
  // the tile centre, not the coordinates passed in.
  onOriginSet.raise(worldOrigin);
}

Vec3 BaseLocationManager::toScenePosition(const Coordinates& c) const {
  return detail::scenePosition(worldOrigin, worldScale, c);
}

Coordinates BaseLocationManager::toCoordinates(Vec3 p) const {
  return detail::sceneCoordinates(worldOrigin, worldScale, p);
}

void BaseLocationManager::dropAt(GameObject object, const Coordinates& c) const {
  if (!object) return;
  Vec3 p = toScenePosition(c);
  // The conversion returns height 0, so the object's own height is put back.
  p.y = object.worldPosition().y;
  object.setWorldPosition(p);
}

void BaseLocationManager::updateMotion(const LocationFix& fix) {
  // A first fix, or one no later than the last, leaves motionState alone; this also rules out
  // dividing by zero. For example, 15 metres in 5 seconds is 3 m/s, Run.
  if (hasLastFix_ && fix.timestamp > lastFix_.timestamp) {
    const Coordinates a{lastFix_.latitude, lastFix_.longitude, 0};
    const Coordinates b{fix.latitude, fix.longitude, 0};
    const Vec3 d = detail::scenePosition(a, 1.0, b);
    const double metres = std::sqrt(double(d.x) * d.x + double(d.z) * d.z);
    const double speed = metres / (fix.timestamp - lastFix_.timestamp);
    // Metres per second: standing, walking, running, cycling, driving.
    motionState = speed < 0.5   ? MotionState::Idle
                  : speed < 2.5 ? MotionState::Walk
                  : speed < 5.0 ? MotionState::Run
                  : speed < 9.0 ? MotionState::Bike
                                : MotionState::Car;
  }
  lastFix_ = fix;
  hasLastFix_ = true;
}

}  // namespace tg

namespace tg::detail {

const std::vector<StreetLabel>& demoStreetLabels() {
  static const std::vector<StreetLabel> labels{
      {"ถนนน้ำตกทรายงาม", "Nam Tok Sai Ngam Road", {14.0935, 99.3078, 0}},
      {"ถนนริมคลอง", "Rim Khlong Road", {14.0929, 99.3130, 0}},
      {"ถนนเขาเมฆลม", "Khao Mek Lom Road", {14.0870, 99.3000, 0}},
      {"ซอยวัดดอยคำแสง", "Soi Wat Doi Kham Saeng", {14.0958, 99.3022, 0}},
      {"ถนนตลาดเก่า", "Talat Kao Road", {14.0900, 99.3050, 0}},
  };
  return labels;
}

std::vector<std::string> labelTexts(const MapView& map, const std::vector<StreetLabel>& labels) {
  std::vector<std::string> texts;
  texts.reserve(labels.size());
  for (const auto& l : labels) texts.push_back(map.labelLanguage == 1 ? l.english : l.local);
  return texts;
}

}  // namespace tg::detail
