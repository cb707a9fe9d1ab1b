#pragma once
// Taps on the map: a short single touch (or a mouse release off the phone) casts the main
// camera's ray against the map's active layers; a press that lands on the interface over the
// map (a button, a field, a panel) is the interface's alone. A pin marker that is hit records the
// pin as visited ("VGuide" = "Close", "Pin" + N = N) and opens the guide scene; every hit leaves a
// tap marker 5.5 units above the tapped point. The guide popup's button opens the general guide.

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

  // A touch that ends later than this after it began is a press, not a tap. Ordinary taps
  // last 100 to 250 ms, so a tenth of a second would turn most of them away.
  static constexpr double kTapSeconds = 0.3;
  // The tap marker stands this far above the tapped point.
  static constexpr float kMarkerHeight = 5.5f;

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

  // The tap rule on one frame's input: on the phone a single touch that ends at most
  // kTapSeconds after it began (by its events' own times) within the drag slop, elsewhere a
  // release of the primary mouse button that did not drag; never a press that began on the
  // interface.
  static bool IsTap(const Input& input, PlatformKind platform);

 private:
  void click();
  GODropFeatures* dropFeatures() const;
  MapView* mapView() const;
};

}  // namespace tg
