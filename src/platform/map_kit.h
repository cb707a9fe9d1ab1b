#pragma once
// The map kit as the map scene's controllers see it: geographic coordinates, the base location
// manager (current location, world origin, origin and location events, conversions between
// coordinates and scene positions, the drop operation, the origin wait, the motion state) and
// the map itself (active layers, street-label language).
//
// Scene axes: x east, z north, y up. One scene unit is one metre on the ground at the origin's
// latitude times the world scale.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/location_service.h"
#include "platform/number_chars.h"
#include "platform/reflect.h"
#include "platform/routine.h"

namespace tg {

// A geographic position: degrees and metres, each a 64-bit float.
struct Coordinates {
  double latitude = 0;
  double longitude = 0;
  double altitude = 0;
  friend bool operator==(const Coordinates&, const Coordinates&) = default;
};

// Numbers as the system writes them: general decimal form with "." whatever the locale,
// trailing zeros dropped; 15 significant digits for 64-bit values, 7 for 32-bit ones. Writes
// into the buffer (32 bytes suffice) and returns the length.
inline std::size_t writeNumber(char* out, std::size_t capacity, double v, int digits) {
  auto r = toChars(out, out + capacity, v, digits);
  return r.ec == std::errc{} ? static_cast<std::size_t>(r.ptr - out) : 0;
}
inline std::string numberText(double v) {
  char buf[32];
  return std::string(buf, writeNumber(buf, sizeof buf, v, 15));
}
inline std::string numberText(float v) {
  char buf[32];
  return std::string(buf, writeNumber(buf, sizeof buf, static_cast<double>(v), 7));
}
// "14.090878, 99.304575"
inline std::string latLonText(const Coordinates& c) {
  return numberText(c.latitude) + ", " + numberText(c.longitude);
}

enum class MotionState { Idle = 0, Walk, Run, Bike, Car };
template <>
struct EnumNames<MotionState> {
  static constexpr std::string_view kName = "MotionState";
  static const std::vector<std::string>& names() {
    static const std::vector<std::string> n{"Idle", "Walk", "Run", "Bike", "Car"};
    return n;
  }
};

// Listeners of a map kit event; added once, raised as often as the event happens.
template <class T>
class MapEvent {
 public:
  void add(std::function<void(const T&)> listener) { listeners_.push_back(std::move(listener)); }
  void raise(const T& value) const {
    for (const auto& l : listeners_) l(value);
  }

 private:
  std::vector<std::function<void(const T&)>> listeners_;
};

// The map kit's location manager. Controllers derive from it; the kit's settings and state are
// fields of the derived controller (see describeBase).
class BaseLocationManager : public Component {
 public:
  static constexpr std::string_view kTypeName = "BaseLocationManager";

  // Settings.
  std::int32_t zoomLevel = 16;
  float worldScale = 1.0f;
  // Metres; a fix less accurate than this is weak.
  float desiredAccuracy = 70.0f;
  // The world origin as set in the scene (used by a custom origin).
  double originLatitude = 0;
  double originLongitude = 0;

  // State.
  Coordinates currentLocation;
  Coordinates worldOrigin;
  bool originSet = false;
  MotionState motionState = MotionState::Idle;
  MapEvent<Coordinates> onOriginSet;
  MapEvent<Coordinates> onLocationChanged;

  void onCreate() override;

  // Logs "[Location Manager] set origin " and the coordinates, marks the origin as set, moves
  // the world origin to the centre of its tile at the zoom level and raises the origin event.
  void setOrigin(const Coordinates& c);
  Vec3 toScenePosition(const Coordinates& c) const;
  Coordinates toCoordinates(Vec3 scenePosition) const;
  // Puts the object at the coordinates' scene position, keeping its current height.
  void dropAt(GameObject object, const Coordinates& c) const;
  // Motion state from the speed between this fix and the previous one.
  void updateMotion(const LocationFix& fix);

  // The fields a derived controller exposes to its scene, with the kit's names.
  template <class T>
  static void describeBase(TypeBuilder<T>& t) {
    // Ranges keep the tile and scene maths finite (a zoom of 40 has 2^80 tiles).
    t.field("zoomLevel", static_cast<std::int32_t T::*>(&BaseLocationManager::zoomLevel), 0, 22)
        .field("worldScale", static_cast<float T::*>(&BaseLocationManager::worldScale), 0.001f,
               1000.0f)
        .field("desiredAccuracy", static_cast<float T::*>(&BaseLocationManager::desiredAccuracy),
               0.0f, 1e7f)
        .field("originLatitude", static_cast<double T::*>(&BaseLocationManager::originLatitude),
               -90.0, 90.0)
        .field("originLongitude", static_cast<double T::*>(&BaseLocationManager::originLongitude),
               -180.0, 180.0)
        .field("originSet", static_cast<bool T::*>(&BaseLocationManager::originSet))
        .field("motionState", static_cast<MotionState T::*>(&BaseLocationManager::motionState));
  }

 private:
  bool hasLastFix_ = false;
  LocationFix lastFix_;
};

// co_await originWait(manager) resumes on the first frame on which the manager's origin is set
// (at once when it already is); it never resumes once the manager is gone.
inline detail::UntilAwaiter originWait(Ref<BaseLocationManager> manager) {
  return until([manager] { return manager && manager->originSet; });
}

// The map component: which layers it shows and hits, and the street-label language.
class MapView : public Component {
 public:
  static constexpr std::string_view kTypeName = "MapView";
  static void describe(TypeBuilder<MapView>& t) {
    t.field("locationManager", &MapView::locationManager)
        .field("activeLayers", &MapView::activeLayers)
        .field("labelLanguage", &MapView::labelLanguage);
  }
  Ref<BaseLocationManager> locationManager;
  // Bit L set: layer L is shown and hit by taps. Ground (0) and pin markers (8) by default.
  std::int32_t activeLayers = (1 << 0) | (1 << 8);
  // Street labels: 0 international names, 1 English names.
  std::int32_t labelLanguage = 0;
  // State: how much larger than their size pin markers (a "ring" mesh with a box collider) are
  // drawn and hit, so they stay in sight when the view is zoomed out; the kit sets it.
  float markerGrowth = 1;

  std::int32_t activeLayerMask() const { return activeLayers; }
};

// What the map keeps for the rest of a launch once the visitor leaves it, so that coming back
// (from a guide, from the menu) finds the view as it was: where the keyboard walked the
// visitor from the demo place the walk began at, and the view's zoom. A service of the launch
// (context().services), not the preference store: it is not to outlive the launch, and the
// store's keys are what scenes promise each other and earlier data.
struct MapMemory {
  struct Walk {
    Coordinates start;  // the demo place the map started at
    Coordinates visitor;
  };
  std::optional<Walk> walk;
  std::optional<float> zoom;
};

}  // namespace tg
