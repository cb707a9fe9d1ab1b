/*
 * Decides on each frame whether the input is a tap and, if so, casts a ray from the tapped point
 * and reacts to what it hits. onFrame() applies the tap rule in IsTap() and passes the position to
 * TapAt(), which tests the ray, records a pin visit, logs and places the marker. The map, its
 * layer mask and the pin tag are reached through dataLocation, whose object also carries the
 * GODropFeatures. A pin tap and the guide button both write their choice to the prefs and then run
 * DelayLoadScene(), so the choice is saved before the scene changes.
 */
#include "location/go_coordinates_raycast.h"

#include "location/go_drop_features.h"
#include "location/load_data_location.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/map_kit.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "platform/services.h"
#include "shell/canvas_manager.h"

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

bool GOCoordinatesRaycast::IsTap(const Input& input, PlatformKind platform, double now,
                                 double& touchStart) {
  // Off the phone a click of any length taps, but a press dragged to pan the map does not.
  if (platform != PlatformKind::Mobile)
    return input.mouseButtonReleased() && !input.pointerDragged();
  if (input.touchCount() != 1) return false;
  const TouchPhase phase = input.touch(0).phase;
  if (phase == TouchPhase::Began) {
    // Only this phase writes the start, so a touch must be seen beginning before its length means
    // anything: one that begins at 12.00 s taps if it ends at 12.08 s but not at 12.15 s.
    touchStart = now;
    return false;
  }
  if (phase != TouchPhase::Ended) return false;
  // "More than 0.1 s" on frame times that carry rounding: exactly 0.1 s still counts.
  return now - touchStart <= kTapSeconds + 1e-6;
}

void GOCoordinatesRaycast::onFrame() {
  const double before = touchStartExact_;
  const bool tap = IsTap(context().input, context().app.platformKind(),
                         context().clock.sinceStart(), touchStartExact_);
  if (touchStartExact_ != before) touchStartTime = static_cast<float>(touchStartExact_);
  if (!tap) return;
  const Input& input = context().input;
  // IsTap() accepted exactly one touch on the phone, so index 0 is valid here.
  const Vec2 at = context().app.platformKind() == PlatformKind::Mobile ? input.touch(0).position
                                                                       : input.pointerPosition();
  TapAt(at);
}

std::optional<RaycastHit> GOCoordinatesRaycast::TapAt(Vec2 screenPoint) {
  const Physics* physics = context().services.find<Physics>();
  if (!physics) return std::nullopt;
  const auto ray = physics->screenPointToRay(screenPoint);
  if (!ray) return std::nullopt;
  const MapView* map = mapView();
  // Without a map the ray is tested against every layer rather than none.
  const std::int32_t mask = map ? map->activeLayerMask() : kEveryLayer;
  auto hit = physics->raycast(*ray, mask);
  if (!hit) return std::nullopt;

  const BaseLocationManager* manager = map ? map->locationManager.get() : nullptr;
  const std::optional<Coordinates> where =
      manager ? std::optional(manager->toCoordinates(hit->point)) : std::nullopt;

  const GODropFeatures* drop = dropFeatures();
  // An empty tag would make every untagged object a pin.
  const bool pin = drop && !drop->tagPin.empty() && hit->object.tag() == drop->tagPin;
  if (pin && !isClick) {
    // Stays set until DelayLoadScene() clears it, so a second tap on a pin in the meantime starts
    // no second load; it still moves the marker.
    isClick = true;
    click();
    Prefs& prefs = context().prefs;
    prefs.setString("VGuide", "Close");
    const std::string& name = hit->object.name();
    // The marker's name is its pin number, so hitting marker 4 writes "Pin4", the key
    // dropTestPin() looks for to show a pin as visited.
    prefs.setString("Pin" + name, name);
    prefs.save();
    start(DelayLoadScene());
  }

  if (debugLog) {
    const Vec3 p = hit->point;
    std::string line = "Tap: " + numberText(p.x) + ", " + numberText(p.y) + ", " + numberText(p.z);
    if (where) line += " at " + latLonText(*where);
    context().log.write(line);
  }

  // With atomic set, the previous marker goes before a new one is made; otherwise old markers
  // stay.
  if (currentProjector && atomic) context().scenes.destroy(currentProjector);
  if (projectorPrefab) {
    currentProjector = context().scenes.instantiate(projectorPrefab, {});
    const Vec3 p = hit->point;
    currentProjector.setWorldPosition({p.x, p.y + kMarkerHeight, p.z});
  }
  return hit;
}

void GOCoordinatesRaycast::OnButtonVGuide() {
  click();
  Prefs& prefs = context().prefs;
  prefs.setInt("PopupVGuide", 1);
  prefs.setString("VGuide", "Open");
  prefs.save();
  start(DelayLoadScene());
}

Routine GOCoordinatesRaycast::DelayLoadScene() {
  // Without the menu controller's cover the guide scene still loads, uncovered.
  const GameObject canvas = context().scenes.findWithTag("MainCanvas");
  if (CanvasManager* menu = canvas ? canvas.get<CanvasManager>() : nullptr; menu && menu->blockObj)
    menu->blockObj.setActive(true);
  // Waiting for the frame's end lets the cover activated above show before the load begins.
  co_await endOfFrame();
  isClick = false;
  context().scenes.load(kGuideScene);
}

}  // namespace tg
