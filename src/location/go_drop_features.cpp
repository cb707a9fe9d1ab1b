#include "location/go_drop_features.h"

#include "location/load_data_location.h"
#include "location/location_manager.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "shell/stored_keys.h"

namespace tg {

void GODropFeatures::describe(TypeBuilder<GODropFeatures>& t) {
  t.field("map", &GODropFeatures::map)
      .field("tagPin", &GODropFeatures::tagPin)
      .field("pinPrefab", &GODropFeatures::pinPrefab)
      .field("redPin", &GODropFeatures::redPin)
      .field("pinParent", &GODropFeatures::pinParent);
}

LoadDataLocation* GODropFeatures::feed() const {
  return gameObject().get<LoadDataLocation>();
}

void GODropFeatures::onStart() {
  start(PlacePins());
}

Routine GODropFeatures::PlacePins() {
  // The run may belong to another component; it must not touch this one once it is gone.
  const Ref<GODropFeatures> self(this);
  Ref<BaseLocationManager> manager = map ? map->locationManager : Ref<BaseLocationManager>{};
  co_await originWait(manager);
  if (!self) co_return;
  auto* location = manager ? manager.gameObject().get<LocationManager>() : nullptr;
  if (location == nullptr || !location->isPin) co_return;
  co_await seconds(0);
  // Checked again after the wait, because dropTestPin() is public and may have placed the markers
  // by another route.
  if (!self || placed_) co_return;
  dropTestPin();
}

Routine GODropFeatures::PlaceLatePins() {
  const Ref<GODropFeatures> self(this);
  while (self && feed() != nullptr && !feed()->pinsComplete()) co_await seconds(0);
  if (!self) co_return;
  waitingForLists_ = false;
  if (feed() != nullptr && feed()->pinCount() > redPin.size()) dropTestPin();
}

void GODropFeatures::dropTestPin() {
  context().log.write("dropTestPin");
  placed_ = true;
  const LoadDataLocation* data = feed();
  if (data == nullptr) return;
  // A slow download may still be on its way: those pins get their markers when it completes.
  if (!data->pinsComplete() && !waitingForLists_) {
    waitingForLists_ = true;
    start(PlaceLatePins());
  }
  Prefs& prefs = context().prefs;
  Scenes& scenes = context().scenes;
  const GameObject parent = pinParent ? pinParent : gameObject();
  Random& random = context().random;

  // One count for markers and coordinates: complete records that have a template.
  // FIXME: a pin beyond the last template gets no marker and nothing says so; a default marker
  // (or one log line naming the first such pin) is missing.
  const std::size_t pins = std::min(data->pinCount(), pinPrefab.size());
  const std::size_t first = redPin.size();
  for (std::size_t n = first; n < pins; ++n) {
    if (!pinPrefab[n]) {
      context().log.write("Error: " + gameObject().path() + ": GODropFeatures.pinPrefab[" +
                          std::to_string(n) + "]: no marker template; pins from here on get none");
      break;
    }
    const GameObject marker = scenes.instantiate(pinPrefab[n], parent);
    redPin.push_back(marker);
    marker.setName(std::to_string(n));
    marker.setActive(true);
    const bool visited = prefs.hasKey(stored::pinKey(n));
    TimelinePlayer* timeline = marker.getFirstInChildren<TimelinePlayer>(true);
    if (timeline != nullptr) {
      timeline->playOnAwake = false;
      if (visited) {
        timeline->setTime(kVisitedStart);
        timeline->play();
      } else {
        timeline->setTime(0);
        timeline->stop();
      }
    }
    if (auto* box = scenes.addComponent<BoxCollider>(marker))
      pinMarkerBounds(kPinScale, box->size, box->center);
    timelines_.emplace_back(timeline);
    colliders_.emplace_back(marker.get<Collider>());
    marker.setLocalScale({kPinScale, kPinScale, kPinScale});
    const Quat spin = Quat::axisAngle({0, 1, 0}, static_cast<float>(random.range(0, 359)));
    marker.setLocalRotation((spin * marker.transform().localRotation).normalized());
    marker.setTag(tagPin);
    marker.setLayer(kPinLayer);
    if (n == kHiddenPin) marker.setActive(false);
  }

  const BaseLocationManager* manager = map ? map->locationManager.get() : nullptr;
  if (manager == nullptr) return;
  for (std::size_t n = first; n < redPin.size(); ++n) {
    const Coordinates at{static_cast<double>(data->latPin[n]), static_cast<double>(data->lonPin[n]),
                         0};
    manager->dropAt(redPin[n], at);
  }
}

}  // namespace tg
