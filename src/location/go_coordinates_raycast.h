#pragma once
// Taps on the map: a short single touch (or a mouse release off the phone) casts the main
// camera's ray against the map's active layers. A pin marker that is hit records the pin as
// visited ("VGuide" = "Close", "Pin" + N = N) and opens the guide scene; every hit leaves a tap
// marker 5.5 units above the tapped point. The guide popup's button opens the general guide.

#include <cstdint>
#include <optional>

#include "platform/application.h"
#include "platform/input.h"
#include "platform/raycast.h"
#include "platform/reflect.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace tg {

class LoadDataLocation;
class GODropFeatures;
class MapView;

class GOCoordinatesRaycast : public Component {
 public:
  static constexpr std::string_view kTypeName = "GOCoordinatesRaycast";
  static void describe(TypeBuilder<GOCoordinatesRaycast>& t);

  // A touch that ends later than this after it began is a press, not a tap.
  static constexpr double kTapSeconds = 0.1;
  // The tap marker stands this far above the tapped point.
  static constexpr float kMarkerHeight = 5.5f;
  static constexpr int kGuideScene = 3;

  GameObject projectorPrefab;
  GameObject currentProjector;
  bool debugLog = false;
  bool atomic = true;
  Ref<LoadDataLocation> dataLocation;
  bool isClick = false;
  float touchStartTime = 0;
  Ref<AudioSource> soundClick;

  void onFrame() override;

  void OnButtonVGuide();
  Routine DelayLoadScene();

  // The tap at a screen point (pixels, lower-left origin): ray test, pin tap, log and marker.
  // Returns the hit, if any.
  std::optional<RaycastHit> TapAt(Vec2 screenPoint);

  // The tap rule on one frame's input at time `now`: on the phone a single touch that ends
  // at most 0.1 s after it began (`touchStart` keeps when it began), elsewhere any release
  // of the primary mouse button.
  static bool IsTap(const Input& input, PlatformKind platform, double now, double& touchStart);

 private:
  void click();
  GODropFeatures* dropFeatures() const;
  MapView* mapView() const;

  // touchStartTime is the scene's 32-bit view; the rule measures against the exact start.
  double touchStartExact_ = 0;
};

}  // namespace tg
