#pragma once
// Pin markers: one marker per pin of the feed, made from the pin's template once the map origin
// is set and the location manager has declared pins placeable. A marker is named by its pin
// number and placed under the object given by pinParent (this object when unset), so marker 4
// of a feed on "Features" is "Features/4".

#include <cstdint>
#include <string>
#include <vector>

#include "platform/map_kit.h"
#include "platform/physics.h"
#include "platform/pin_marker_shape.h"
#include "platform/random.h"
#include "platform/reflect.h"
#include "platform/timeline.h"

namespace tg {

class LoadDataLocation;

class GODropFeatures : public Component {
 public:
  static constexpr std::string_view kTypeName = "GODropFeatures";
  static void describe(TypeBuilder<GODropFeatures>& t);

  static constexpr int kPinLayer = 8;
  static constexpr float kPinScale = 30;
  // The marker of this pin number is made and placed but hidden.
  static constexpr std::size_t kHiddenPin = 13;
  // Where a visited pin's figure starts.
  static constexpr double kVisitedStart = 6.0;

  Ref<MapView> map;
  std::string tagPin;
  std::vector<GameObject> pinPrefab;
  // Every placed marker, whatever its colour: entry N is the marker of pin N.
  std::vector<GameObject> redPin;
  GameObject pinParent;

  void onStart() override;

  // Waits for the map origin, then places the markers if pins may be placed and none are yet.
  Routine PlacePins();
  // Places the real markers (no test ones): one for every pin of the feed that has none yet,
  // marker N for pin N.
  void dropTestPin();
  // After a placement that came before the feed's lists: places their markers once they arrive.
  Routine PlaceLatePins();

  // The marker's figure timeline and first collider, as found when it was placed.
  TimelinePlayer* markerTimeline(std::size_t pin) const {
    return pin < timelines_.size() ? timelines_[pin].get() : nullptr;
  }
  Collider* markerCollider(std::size_t pin) const {
    return pin < colliders_.size() ? colliders_[pin].get() : nullptr;
  }
  LoadDataLocation* feed() const;

 private:
  std::vector<Ref<TimelinePlayer>> timelines_;
  std::vector<Ref<Collider>> colliders_;
  bool placed_ = false;
  bool waitingForLists_ = false;
};

}  // namespace tg
