#pragma once
// The map scene's location manager: keeps the visitor's location (device GPS or a demo avatar),
// measures the distance to every pin every frame, opens a pin's marker while the visitor is
// inside its radius and plays or pauses the marker's figure as the visitor comes and goes. It
// also declares when markers may be placed and offers the guide popup shortly after start.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "location/location_enums.h"
#include "location/survey_panel.h"
#include "platform/location_service.h"
#include "platform/map_kit.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace tg {

class GODropFeatures;
class LoadDataLocation;

// Near flags are plain booleans in a list; the generic list traits cannot hand out references
// into a packed boolean list.
template <>
struct FieldTraits<std::vector<bool>> {
  static FieldShape shape() { return {FieldKind::Bool, true}; }
  static std::string set(std::vector<bool>& m, const FieldValue& v) {
    const auto* l = std::get_if<FieldList>(&v.v);
    if (!l) return "expected a list";
    std::vector<bool> out;
    for (const auto& e : *l) {
      const bool* b = std::get_if<bool>(&e.v);
      if (!b) return "expected true or false";
      out.push_back(*b);
    }
    m = std::move(out);
    return {};
  }
  static FieldValue get(const std::vector<bool>& m) {
    FieldList l;
    for (bool b : m) l.push_back({b});
    return {std::move(l)};
  }
};

enum class MotionMode : std::int32_t { Avatar = 0, GPS = 1, Remote = 2 };
template <>
struct EnumNames<MotionMode> {
  static constexpr std::string_view kName = "MotionMode";
  static const std::vector<std::string>& names() {
    static const std::vector<std::string> n{"Avatar", "GPS", "Remote"};
    return n;
  }
};

template <>
struct EnumNames<LocationStatus> {
  static constexpr std::string_view kName = "LocationStatus";
  static const std::vector<std::string>& names() {
    static const std::vector<std::string> n{"Stopped", "Initializing", "Running", "Failed"};
    return n;
  }
};

class LocationManager : public BaseLocationManager {
 public:
  static constexpr std::string_view kTypeName = "LocationManager";
  static void describe(TypeBuilder<LocationManager>& t);

  // Kilometres from the fix too far for the map: the origin moves to the fix.
  static constexpr double kTooFarKm = 10.0;

  // Location settings and state.
  bool useLocationServices = true;
  DemoLocation demoLocation = DemoLocation::HuaiSaiNgamFalls;
  float updateDistance = 0.1f;
  float demo_WASDspeed = 20;
  MotionMode motionMode = MotionMode::GPS;
  GameObject avatar;
  GameObject banner;
  Ref<Text> bannerText;
  LocationStatus status = LocationStatus::Stopped;
  float updateEvery = 0.001f;
  GameObject cam;

  // Proximity tracking.
  GameObject popupVGuide;
  Ref<Text> latlonText;
  Ref<Text> distanceText;
  Ref<GODropFeatures> dropFeatures;
  double distance = 0;
  std::vector<double> disBetween;
  bool isPin = false;
  bool isReady = false;
  std::vector<bool> isNearPin;
  bool isNearAreaPin = false;
  // Seconds gathered towards the next location check (not a clock time).
  float tempTime = 0;
  // The location survey's save panel. Its fields are bound here by their own names
  // (pathSaveLocation, fileID, ...), and its buttons are the three handlers below.
  SurveyPanel survey{*this};

  void onStart() override;
  void onFrame() override;

  // Great-circle distance in kilometres between two latitude/longitude pairs in degrees.
  static double DistanceTo(double lat1, double lon1, double lat2, double lon2);

  void CheckNearLocation();
  void CheckNearPin();
  Routine DelayCheckReady();
  // Pauses the figure of marker indexPin 0.2 s after leaving its pin rewound and played it.
  Routine DelayStopTavo(std::int32_t indexPin);
  Routine StartGPS(float waitTime);
  Routine LateStart(float waitTime);

  void OnRefresh();
  void OnBackToMain();

  // Location survey: capture the position and open the panel, close it, or send and close.
  void OnSvaeLocation() { survey.open(currentLocation, hasPositionFix()); }
  void OnClosePanel() { survey.close(); }
  void OnConfirmLocation() { survey.confirm(); }
  // The current location comes from a position fix (the device's, or a demo place).
  bool hasPositionFix() const;

  void LoadDemoLocation();
  void GPSLocationCheck();
  void AvatarPositionCheck();
  void adjust();
  void showBannerWithText(bool show, const std::string& text);
  // Where the movement keys held now take the visitor by the next location check.
  Vec3 wasdStep() const;
  void changeLocationWASD();

 private:
  LoadDataLocation* feed() const;
  Routine SlideBanner(bool show);
  bool gpsFix_ = false;
  // Sine and cosine of each pin's latitude, recomputed only when the latitude changes.
  struct PinTerms {
    float latitude = 0;
    double sinLat = 0;
    double cosLat = 0;
  };
  std::vector<PinTerms> pinTerms_;
  // What the last full proximity pass measured against. While all of it holds (the visitor
  // stands still, the lists and markers stay as they were) every distance and flag would come
  // out the same, so a frame only switches on the colliders of the pins inside and loops the
  // figures of the near ones.
  struct Measured {
    double latitude = 0, longitude = 0;
    std::size_t pins = 0, markers = 0, nearFlags = 0;
    const float* lists[3] = {};  // the feed's latitudes, longitudes and radii
    bool isPin = false;
    bool valid = false;
    friend bool operator==(const Measured&, const Measured&) = default;
  };
  Measured measured_;
  std::vector<std::uint32_t> inside_;  // pins within their radius at that pass
  std::vector<std::uint32_t> near_;    // pins whose near flag it left set
  bool stillMeasured(const LoadDataLocation& data) const;
  // The frame's work on a measured pass: colliders inside, loops of near figures.
  void revisit(GODropFeatures& drop);
  // The visitor's latitude terms and longitude, for the distances of one pass.
  struct Here {
    double sinLat = 0, cosLat = 0, longitude = 0;
  };
  // Kilometres from here to pin n, as DistanceTo gives them.
  double pinDistance(const LoadDataLocation& data, std::size_t n, const Here& here);
  // Pin n within its radius: its collider on and, on the first frame inside, its figure
  // played (resumed for a visited pin).
  void enterPin(GODropFeatures& drop, std::size_t n);
  // Pin n left: its collider off, its figure paused (visited) or rewound and soon stopped.
  void leavePin(GODropFeatures& drop, std::size_t n);
  // A near figure that has run to its end plays again from its loop's start.
  void loopFigure(GODropFeatures& drop, std::size_t n);
  // The demo place the location was loaded from, if it was.
  std::optional<Coordinates> demoStart_;
  bool bannerShown_ = false;
  RoutineId bannerSlide_;
  float bannerShownY_ = 0;
};

}  // namespace tg
