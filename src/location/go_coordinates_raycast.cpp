/*
 * Carries a tap from the frame's input to its effects on the map. onFrame lets a frame through
 * only when IsTap accepts it, and TapAt then casts the ray, handles a pin hit, logs and moves the
 * marker. Pins, layers and coordinates are all reached through dataLocation: the GODropFeatures
 * beside that feed gives the pin tag and the map. A pin hit and the guide button both write their
 * prefs first and then start DelayLoadScene. isClick links the two ends: a pin hit sets it and the
 * routine clears it just before loading.
 */
#include "location/go_coordinates_raycast.h"

#include "location/go_drop_features.h"
#include "location/load_data_location.h"
#include "platform/application.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/map_kit.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "platform/services.h"
#include "shell/menu_contracts.h"
#include "shell/scene_names.h"
#include "shell/stored_keys.h"

namespace tg {

void GOCoordinatesRaycast::describe(TypeBuilder<GOCoordinatesRaycast>& t) {
  t.field("projectorPrefab", &GOCoordinatesRaycast::projectorPrefab)
      .field("currentProjector", &GOCoordinatesRaycast::currentProjector)
      .field("debugLog", &GOCoordinatesRaycast::debugLog)
      .field("atomic", &GOCoordinatesRaycast::atomic)
      .field("dataLocation", &GOCoordinatesRaycast::dataLocation)
      .field("isClick", &GOCoordinatesRaycast::isClick)
      .field("touchStartTime", &GOCoordinatesRaycast::touchStartTime)
      .field("soundClick", &GOCoordinatesRaycast::soundClick)
      .handler("OnButtonVGuide", &GOCoordinatesRaycast::OnButtonVGuide);
}

GODropFeatures* GOCoordinatesRaycast::dropFeatures() const {
  const LoadDataLocation* feed = dataLocation.get();
  return feed ? feed->gameObject().get<GODropFeatures>() : nullptr;
}

MapView* GOCoordinatesRaycast::mapView() const {
  const GODropFeatures* drop = dropFeatures();
  return drop ? drop->map.get() : nullptr;
}

void GOCoordinatesRaycast::click() {
  if (AudioSource* s = soundClick.get()) s->play();
}

bool GOCoordinatesRaycast::IsTap(const Input& input, PlatformKind platform) {
  if (input.pressOnInterface() || input.pointerDragged()) return false;
  // Off the phone a click of any length taps.
  if (platform != PlatformKind::Mobile) return input.mouseButtonReleased();
  // Ended lasts for the lifting finger's frame, so a tap counts on release; with two fingers down,
  // nothing counts.
  if (input.touchCount() != 1) return false;
  const Touch touch = input.touch(0);
  if (touch.phase != TouchPhase::Ended) return false;
  // Event times in milliseconds carry rounding: exactly kTapSeconds still counts.
  return touch.time - touch.startTime <= kTapSeconds + 1e-6;
}

void GOCoordinatesRaycast::onFrame() {
  const Input& input = context().input;
  const PlatformKind platform = context().app.platformKind();
  if (input.touchCount() == 1 && input.touch(0).phase == TouchPhase::Began)
    touchStartTime = static_cast<float>(input.touch(0).startTime);
  if (!IsTap(input, platform)) return;
  // IsTap has already required exactly one touch on mobile, so touch(0) exists here.
  TapAt(platform == PlatformKind::Mobile ? input.touch(0).position : input.pointerPosition());
}

std::optional<RaycastHit> GOCoordinatesRaycast::TapAt(Vec2 screenPoint) {
  const Physics* physics = context().services.find<Physics>();
  if (!physics) return std::nullopt;
  const auto ray = physics->screenPointToRay(screenPoint);
  if (!ray) return std::nullopt;
  const MapView* map = mapView();
  // Without a map the ray tests every layer, so a hit can still leave a marker, though no pin is
  // recognised unless the drop features are there.
  const std::int32_t mask = map ? map->activeLayerMask() : kEveryLayer;
  auto hit = physics->raycast(*ray, mask);
  if (!hit) return std::nullopt;

  const BaseLocationManager* manager = map ? map->locationManager.get() : nullptr;
  const std::optional<Coordinates> where =
      manager ? std::optional(manager->toCoordinates(hit->point)) : std::nullopt;

  const GODropFeatures* drop = dropFeatures();
  // An empty tag would make every untagged object a pin.
  const bool pin = drop && !drop->tagPin.empty() && hit->object.tag() == drop->tagPin;
  // While a guide load is pending, another pin hit starts no second one, but it is still logged
  // and marked.
  if (pin && !isClick) {
    isClick = true;
    click();
    Prefs& prefs = context().prefs;
    prefs.setString(stored::kVGuide, "Close");
    const std::string& name = hit->object.name();
    // dropTestPin names markers by pin number and looks for this key to start a visited pin's
    // timeline at kVisitedStart. Marker "4" stores "4" under Pin4, so renaming markers would lose
    // the visits.
    prefs.setString(stored::pinKey(name), name);
    prefs.save();
    start(DelayLoadScene());
  }

  if (debugLog) {
    const Vec3 p = hit->point;
    std::string line = "Tap: " + numberText(p.x) + ", " + numberText(p.y) + ", " + numberText(p.z);
    if (where) line += " at " + latLonText(*where);
    context().log.write(line);
  }

  // With atomic set, the previous marker goes first, so one stands at a time; otherwise old ones
  // stay and currentProjector holds just the newest.
  if (currentProjector && atomic) context().scenes.destroy(currentProjector);
  if (projectorPrefab) {
    currentProjector = context().scenes.instantiate(projectorPrefab, {});
    const Vec3 p = hit->point;
    // A hit at height 2 puts the marker at 7.5.
    currentProjector.setWorldPosition({p.x, p.y + kMarkerHeight, p.z});
  }
  return hit;
}

void GOCoordinatesRaycast::OnButtonVGuide() {
  click();
  Prefs& prefs = context().prefs;
  prefs.setInt(stored::kPopupVGuide, 1);
  // "Open" marks the general guide, where a pin hit stores "Close"; no pin key is written here.
  prefs.setString(stored::kVGuide, "Open");
  prefs.save();
  start(DelayLoadScene());
}

Routine GOCoordinatesRaycast::DelayLoadScene() {
  // Without the menu controller's cover the guide scene still loads, uncovered.
  const GameObject canvas = context().scenes.findWithTag("MainCanvas");
  if (SceneCover* cover = canvas ? canvas.get<SceneCover>() : nullptr) cover->showCover();
  // Waiting out the frame gives the cover a chance to be drawn before the load begins.
  co_await endOfFrame();
  isClick = false;
  context().scenes.load(scene::kGuide);
}

}  // namespace tg
