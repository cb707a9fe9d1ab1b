/*
 * Keeps the visitor's location current and works the map's pins from it. onStart picks the source
 * of the location by motion mode, and after that onFrame moves the location on at intervals of
 * updateEvery and measures the pins each frame. The pin work has a fixed order: CheckNearLocation
 * sizes the distance list and starts the placing of the markers, then CheckNearPin fills that list
 * and handles entering and leaving. The routines wait out the delays between these steps and hand
 * over through shared flags such as isReady, isPin and isNearAreaPin. Device fixes, the avatar and
 * the movement keys all end in currentLocation, which the distances are measured from.
 */
#include "location/location_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "location/go_drop_features.h"
#include "location/load_data_location.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/timeline.h"
#include "shell/scene_names.h"
#include "shell/stored_keys.h"

namespace tg {

namespace {
constexpr double kPi = std::numbers::pi;
// Kilometres per degree of arc: 60 nautical miles, 1.1515 statute miles each, 1.609344 km each.
double arcToKm(double arcRadians) {
  // One degree of arc gives 60 * 1.1515 * 1.609344, about 111.19 km.
  return arcRadians * 180.0 / kPi * 60.0 * 1.1515 * 1.609344;
}
// A pin closer than this sets isNearAreaPin, which keeps the guide popup from being offered.
constexpr double kNearAreaKm = 1.0;
// A near figure whose time reaches kLoopAt is set back to kLoopTo, so the stretch before kLoopTo
// is not repeated by the loop.
constexpr double kLoopAt = 385.0;
constexpr double kLoopTo = 6.0;
}  // namespace

void LocationManager::describe(TypeBuilder<LocationManager>& t) {
  BaseLocationManager::describeBase(t);
  t.field("useLocationServices", &LocationManager::useLocationServices)
      .field("demoLocation", &LocationManager::demoLocation)
      .field("updateDistance", &LocationManager::updateDistance)
      .field("demo_WASDspeed", &LocationManager::demo_WASDspeed)
      .field("motionMode", &LocationManager::motionMode)
      .field("avatar", &LocationManager::avatar)
      .field("banner", &LocationManager::banner)
      .field("bannerText", &LocationManager::bannerText)
      .field("status", &LocationManager::status)
      .field("updateEvery", &LocationManager::updateEvery)
      .field("cam", &LocationManager::cam)
      .field("popupVGuide", &LocationManager::popupVGuide)
      .field("latlonText", &LocationManager::latlonText)
      .field("distanceText", &LocationManager::distanceText)
      .field("dropFeatures", &LocationManager::dropFeatures)
      .field("distance", &LocationManager::distance)
      .field("disBetween", &LocationManager::disBetween)
      .field("isPin", &LocationManager::isPin)
      .field("isReady", &LocationManager::isReady)
      .field("isNearPin", &LocationManager::isNearPin)
      .field("pathSaveLocation", &LocationManager::survey, &SurveyPanel::pathSaveLocation)
      .field("fileID", &LocationManager::survey, &SurveyPanel::fileID)
      .field("areaRadius", &LocationManager::survey, &SurveyPanel::areaRadius)
      .field("namePrefab", &LocationManager::survey, &SurveyPanel::namePrefab)
      .field("panelConfirm", &LocationManager::survey, &SurveyPanel::panelConfirm)
      .field("saveButton", &LocationManager::survey, &SurveyPanel::saveButton)
      .field("saveLocation", &LocationManager::survey, &SurveyPanel::saveLocation)
      .field("isNearAreaPin", &LocationManager::isNearAreaPin)
      .field("getLat", &LocationManager::survey, &SurveyPanel::getLat)
      .field("getLon", &LocationManager::survey, &SurveyPanel::getLon)
      .field("tempTime", &LocationManager::tempTime)
      .field("serverBaseAddress", &LocationManager::survey, &SurveyPanel::serverBaseAddress)
      .field("surveyMessage", &LocationManager::survey, &SurveyPanel::surveyMessage)
      .field("surveyStatus", &LocationManager::survey, &SurveyPanel::surveyStatus)
      .handler("OnRefresh", &LocationManager::OnRefresh)
      .handler("OnBackToMain", &LocationManager::OnBackToMain)
      .handler("OnSvaeLocation", &LocationManager::OnSvaeLocation)
      .handler("OnClosePanel", &LocationManager::OnClosePanel)
      .handler("OnConfirmLocation", &LocationManager::OnConfirmLocation);
}

// Spherical law of cosines; altitude plays no part. Two points on one meridian a degree apart give
// c = cos(1 degree), hence about 111.19 km.
double LocationManager::DistanceTo(double lat1, double lon1, double lat2, double lon2) {
  const double phi1 = lat1 * kPi / 180.0;
  const double phi2 = lat2 * kPi / 180.0;
  const double delta = (lon1 - lon2) * kPi / 180.0;
  const double c =
      std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(delta);
  // Rounding can push the cosine of a near-zero arc past 1; the arc is then 0, not NaN.
  return arcToKm(std::acos(std::clamp(c, -1.0, 1.0)));
}

// The feed is reached through the drop features, so it is null while either is absent; callers
// must test it.
LoadDataLocation* LocationManager::feed() const {
  const GODropFeatures* drop = dropFeatures.get();
  return drop != nullptr ? drop->feed() : nullptr;
}

// [SECTION] Start-up and the frame step

void LocationManager::onStart() {
  // A service left running is stopped first, so that StartGPS starts it with this manager's
  // accuracy and update distance.
  if (auto* gps = context().services.find<LocationService>();
      gps != nullptr && gps->status() == LocationStatus::Running)
    gps->stop();
  // Off a mobile platform the location then comes from the demo place and the keys. Remote mode
  // keeps the setting as it was given.
  if (context().app.platformKind() != PlatformKind::Mobile && motionMode != MotionMode::Remote)
    useLocationServices = false;
  cam = context().scenes.findWithTag("MainCamera");
  // The banner's state and height in the scene are the reference for later slides: one starts when
  // the wanted state differs from bannerShown_, and both of its ends are worked out from
  // bannerShownY_.
  bannerShown_ = banner && banner.activeSelf();
  if (const RectTransform* r = banner ? banner.rect() : nullptr)
    bannerShownY_ = r->anchoredPosition.y;
  // Avatar mode loads its place at once and checks once a second. The other two modes leave both
  // to StartGPS, which Remote delays by 4 seconds.
  switch (motionMode) {
    case MotionMode::Avatar:
      LoadDemoLocation();
      updateEvery = 1.0f;
      start(LateStart(0.01f));
      break;
    case MotionMode::GPS:
      start(StartGPS(0));
      break;
    case MotionMode::Remote:
      start(StartGPS(4.0f));
      break;
  }
  start(DelayCheckReady());
  survey.RetryWaitingSurveys();
}

void LocationManager::onFrame() {
  // The back key on the map leaves it as the back button does.
  if (context().input.backKeyReleased()) {
    OnBackToMain();
    return;
  }
  tempTime += static_cast<float>(context().clock.deltaTime());
  if (tempTime > updateEvery) {
    // Subtracting keeps the remainder, so the checks hold their average pace: with updateEvery at
    // 0.1, a sum of 0.112 leaves 0.012 for the next one. At most one check runs per frame.
    tempTime -= updateEvery;
    if (motionMode == MotionMode::Avatar) {
      AvatarPositionCheck();
    } else {
      GPSLocationCheck();
    }
  }
  if (dropFeatures) {
    CheckNearLocation();
    CheckNearPin();
  }
}

// Prepares the frame for CheckNearPin, refreshes the two labels and, once, starts the placing of
// the markers.
void LocationManager::CheckNearLocation() {
  LoadDataLocation* data = feed();
  if (data == nullptr) return;
  const std::size_t pins = data->pinCount();
  // Made anew only when the pass will measure again; otherwise it would hold the same values.
  if (!stillMeasured(*data)) disBetween.assign(pins, 0.0);
  // A latitude of 0 stands for an origin that has not been read; distance then keeps its former
  // value.
  if (data->latLo != 0)
    distance =
        DistanceTo(currentLocation.latitude, currentLocation.longitude, data->latLo, data->lonLo);

  char buf[128];
  std::size_t n = writeNumber(buf, 40, currentLocation.latitude, 15);
  buf[n++] = ',';
  buf[n++] = ' ';
  n += writeNumber(buf + n, 40, currentLocation.longitude, 15);
  setText(latlonText, {buf, n});

  // The sizes passed here, 30 + 30 + 40, and the four separator characters come to 104, which fits
  // the 128 characters of buf.
  n = writeNumber(buf, 30, static_cast<double>(data->latLo), 7);
  buf[n++] = ',';
  n += writeNumber(buf + n, 30, static_cast<double>(data->lonLo), 7);
  for (char c : std::string_view(" = ")) buf[n++] = c;
  n += writeNumber(buf + n, 40, distance, 15);
  setText(distanceText, {buf, n});

  // DelayCheckReady sets isReady. isPin is set before the routine starts, so later frames do not
  // start a second placing.
  if (isReady && !isPin) {
    isPin = true;
    start(dropFeatures->PlacePins());
    isNearPin.assign(pins, false);
  }
}

// The lists are compared by address and length, not by content, so a value changed in place does
// not bring on a new pass. The distance list must also still have one entry per complete pin.
bool LocationManager::stillMeasured(const LoadDataLocation& data) const {
  return measured_.valid && measured_.latitude == currentLocation.latitude &&
         measured_.longitude == currentLocation.longitude && measured_.pins == data.pinCount() &&
         measured_.pins == disBetween.size() && measured_.lists[0] == data.latPin.data() &&
         measured_.lists[1] == data.lonPin.data() && measured_.lists[2] == data.disPin.data();
}

// The figures of near pins play on while the visitor stands still, so their loop point has to be
// checked even on frames that measure nothing.
void LocationManager::revisit(GODropFeatures& drop) {
  for (const std::uint32_t n : inside_)
    if (Collider* collider = drop.markerCollider(n)) collider->enabled = true;
  for (const std::uint32_t n : near_) loopFigure(drop, n);
}

// Runs a full pass over the pins when anything in Measured has changed, and otherwise just
// revisits the pins found by the last pass.
void LocationManager::CheckNearPin() {
  LoadDataLocation* data = feed();
  GODropFeatures* drop = dropFeatures.get();
  if (data == nullptr || drop == nullptr || data->latPin.empty() || drop->redPin.empty()) {
    // The distances kept for a standing visitor are zeros again, as a fresh list is.
    if (measured_.valid) std::fill(disBetween.begin(), disBetween.end(), 0.0);
    // Dropping the snapshot forces a full pass once the feed and the markers are there again.
    measured_ = {};
    return;
  }
  // The distance list was sized from the complete records this frame; nothing reads past it.
  const std::size_t pins = std::min(data->pinCount(), disBetween.size());
  // The pin list may have grown since the flags were made. Flags already set are kept and the
  // added ones start as false.
  if (isPin && isNearPin.size() < pins) isNearPin.resize(pins, false);
  // The marker count is part of the snapshot, so a marker placed while the visitor stands still
  // brings a new pass, which can then enter its pin. The snapshot is valid only if the distance
  // list covers all complete pins; otherwise the next frame measures again.
  const Measured now{currentLocation.latitude,
                     currentLocation.longitude,
                     pins,
                     drop->redPin.size(),
                     isNearPin.size(),
                     {data->latPin.data(), data->lonPin.data(), data->disPin.data()},
                     isPin,
                     pins == data->pinCount()};
  if (now.valid && now == measured_) return revisit(*drop);
  measured_ = now;
  inside_.clear();
  near_.clear();
  // NaN equals nothing, not even itself, so the latitude test in pinDistance fails for a new entry
  // and its terms are computed on first use.
  if (pinTerms_.size() < pins)
    pinTerms_.resize(pins, {std::numeric_limits<float>::quiet_NaN(), 0, 0});

  const double phi1 = currentLocation.latitude * kPi / 180.0;
  const Here here{std::sin(phi1), std::cos(phi1), currentLocation.longitude};
  for (std::size_t n = 0; n < pins; ++n) {
    const double d = pinDistance(*data, n, here);
    disBetween[n] = d;
    // The pass sets this flag but does not clear it, so having been near one pin is enough for
    // DelayCheckReady.
    if (d < kNearAreaKm) isNearAreaPin = true;
    const double radius = static_cast<double>(data->disPin[n]);
    const bool near = n < isNearPin.size() && isNearPin[n];
    // The radius is in kilometres, like d, and its edge counts as inside. Before the markers are
    // being placed (isPin), no pin is entered or left.
    if (d <= radius && isPin) {
      inside_.push_back(static_cast<std::uint32_t>(n));
      enterPin(*drop, n);
    } else if (d > radius && isPin && near) {
      leavePin(*drop, n);
    }
    // The flag is read again because enterPin or leavePin may just have changed it; near holds the
    // value from before.
    if (n < isNearPin.size() && isNearPin[n]) {
      near_.push_back(static_cast<std::uint32_t>(n));
      loopFigure(*drop, n);
    }
  }
}

double LocationManager::pinDistance(const LoadDataLocation& data, std::size_t n, const Here& here) {
  // The same arithmetic as DistanceTo, with the terms that do not change between pins or
  // frames worked out once.
  PinTerms& terms = pinTerms_[n];
  if (!(terms.latitude == data.latPin[n])) {
    const double phi2 = static_cast<double>(data.latPin[n]) * kPi / 180.0;
    terms = {data.latPin[n], std::sin(phi2), std::cos(phi2)};
  }
  const double delta = (here.longitude - static_cast<double>(data.lonPin[n])) * kPi / 180.0;
  const double c = here.sinLat * terms.sinLat + here.cosLat * terms.cosLat * std::cos(delta);
  return arcToKm(std::acos(std::clamp(c, -1.0, 1.0)));
}

// Called for a pin inside its radius on each full pass, so the collider is switched on repeatedly
// while the near flag lets the figure start once.
void LocationManager::enterPin(GODropFeatures& drop, std::size_t n) {
  if (Collider* collider = drop.markerCollider(n)) collider->enabled = true;
  // Without a marker the flag stays false, so a later pass still counts as the entry once the
  // marker exists.
  const bool hasMarker = n < drop.redPin.size() && drop.redPin[n].valid();
  if (!hasMarker || n >= isNearPin.size() || isNearPin[n]) return;
  // Entering is a one-time event until the visitor leaves again.
  isNearPin[n] = true;
  TimelinePlayer* figure = drop.markerTimeline(n);
  if (figure == nullptr) return;
  if (context().prefs.hasKey(stored::pinKey(n))) {
    figure->resume();
  } else {
    figure->play();
    context().log.write("Play: " + std::string(playStateName(figure->state())));
  }
}

// Called only for a pin whose near flag is set, so n is within isNearPin and the write below needs
// no range test.
void LocationManager::leavePin(GODropFeatures& drop, std::size_t n) {
  if (Collider* collider = drop.markerCollider(n)) collider->enabled = false;
  const bool hasMarker = n < drop.redPin.size() && drop.redPin[n].valid();
  if (!hasMarker) return;
  isNearPin[n] = false;
  TimelinePlayer* figure = drop.markerTimeline(n);
  if (context().prefs.hasKey(stored::pinKey(n))) {
    if (figure) figure->pause();
    return;
  }
  // A pin left without a visit: its figure goes back to its start and stops there shortly.
  if (figure) {
    figure->setTime(0);
    figure->play();
  }
  // The index is handed over rather than the figure, because the marker is looked up afresh after
  // the wait.
  start(DelayStopTavo(static_cast<std::int32_t>(n)));
}

void LocationManager::loopFigure(GODropFeatures& drop, std::size_t n) {
  TimelinePlayer* figure = drop.markerTimeline(n);
  if (figure && figure->time() >= kLoopAt) {
    figure->setTime(kLoopTo);
    figure->play();
  }
}

// [SECTION] Routines and buttons

Routine LocationManager::DelayCheckReady() {
  // Until this wait is over, CheckNearLocation does not start placing markers.
  co_await seconds(2.0);
  isReady = true;
  co_await seconds(1.0);
  Prefs& prefs = context().prefs;
  // A stored 1 keeps the guide hidden. With 0 or no entry it is offered, unless a pin closer than
  // 1 km has been measured by now. OnBackToMain stores 0 again.
  if (prefs.hasKey(stored::kPopupVGuide)) {
    if (prefs.getInt(stored::kPopupVGuide) == 1) {
      if (popupVGuide) popupVGuide.setActive(false);
      co_return;
    }
  } else {
    prefs.setInt(stored::kPopupVGuide, 0);
    prefs.save();
  }
  if (!isNearAreaPin && popupVGuide) popupVGuide.setActive(true);
}

Routine LocationManager::DelayStopTavo(std::int32_t indexPin) {
  co_await seconds(0.2);
  const GODropFeatures* drop = dropFeatures.get();
  TimelinePlayer* figure = drop != nullptr && indexPin >= 0
                               ? drop->markerTimeline(static_cast<std::size_t>(indexPin))
                               : nullptr;
  if (figure == nullptr) co_return;
  figure->pause();
  context().log.write("Pause: " + std::string(playStateName(figure->state())));
}

// With location services on, no origin is set here; the first accurate fix does that in
// GPSLocationCheck. Otherwise the demo place supplies both origin and location.
Routine LocationManager::StartGPS(float waitTime) {
  co_await seconds(waitTime);
  if (useLocationServices) {
    if (auto* gps = context().services.find<LocationService>())
      gps->start(desiredAccuracy, updateDistance);
  } else {
    LoadDemoLocation();
  }
  // From here on the location is checked about ten times a second.
  updateEvery = 0.1f;
  start(LateStart(0.01f));
  co_await nextFrame();
}

// Announces a demo place shortly after loading. Device fixes announce themselves, and SearchMode
// and NoGPSTest have no place to announce.
Routine LocationManager::LateStart(float waitTime) {
  co_await seconds(waitTime);
  if (!useLocationServices && demoLocation != DemoLocation::SearchMode &&
      demoLocation != DemoLocation::NoGPSTest)
    adjust();
}

void LocationManager::OnRefresh() {
  context().scenes.load(scene::kMainMenu);
}

void LocationManager::OnBackToMain() {
  context().prefs.setInt(stored::kPopupVGuide, 0);
  context().prefs.save();
  context().screen.setOrientation(Orientation::Portrait);
  context().scenes.load(scene::kStart);
}

// [SECTION] Location survey

bool LocationManager::hasPositionFix() const {
  // With location services the answer follows the device's fixes; without them, any location other
  // than the default coordinates counts.
  return useLocationServices ? gpsFix_ : !(currentLocation == Coordinates{});
}

// [SECTION] Location sources

void LocationManager::LoadDemoLocation() {
  // Location, origin and demoStart_ are set together, so a later walk can be stored with the place
  // it began from.
  if (auto c = LocationEnums::GetCoordinates(demoLocation)) {
    currentLocation = *c;
    worldOrigin = *c;
    setOrigin(*c);
    demoStart_ = *c;
  } else if (demoLocation == DemoLocation::Custom) {
    worldOrigin = {originLatitude, originLongitude, 0};
    currentLocation = worldOrigin;
    demoStart_ = worldOrigin;
    setOrigin(worldOrigin);
  } else {
    // SearchMode and NoGPSTest leave the origin at its default, at which AvatarPositionCheck does
    // nothing.
    currentLocation = {};
    worldOrigin = {};
    return;
  }
  // Back on the map within the launch: the visitor stands where the keyboard walk left them,
  // if it began at this same demo place.
  const MapMemory* memory = context().services.find<MapMemory>();
  // Both branches that reach this point have set demoStart_. Only the visitor is moved; the origin
  // remains at the demo place.
  if (memory && memory->walk && memory->walk->start == *demoStart_)
    currentLocation = memory->walk->visitor;
}

// Takes the cases from no service at all to a good fix, and the first that applies ends the check.
// Only a fix that passes them all becomes the location.
void LocationManager::GPSLocationCheck() {
  auto* gps = context().services.find<LocationService>();
  status = gps != nullptr ? gps->status() : LocationStatus::Stopped;
  if (!useLocationServices) {
    changeLocationWASD();
    return;
  }
  const std::optional<LocationFix> fix =
      gps != nullptr && status == LocationStatus::Running ? gps->lastFix() : std::nullopt;
  // Without a usable fix the keyboard walks the visitor on from where the last one left off.
  if (status == LocationStatus::Stopped || status == LocationStatus::Failed) {
    gpsFix_ = false;
    showBannerWithText(true, "GPS signal not found");
    changeLocationWASD();
    return;
  }
  // A running service that has not delivered a fix yet is treated like one still starting up.
  if (status == LocationStatus::Initializing || !fix) {
    gpsFix_ = false;
    showBannerWithText(true, "Waiting for GPS signal");
    changeLocationWASD();
    return;
  }
  // A larger value means a less accurate fix. It changes neither the location nor gpsFix_, and the
  // keys do not walk the visitor meanwhile.
  if (fix->horizontalAccuracy > desiredAccuracy) {
    showBannerWithText(true, "GPS signal is weak");
    return;
  }
  showBannerWithText(false, "GPS signal ok!");
  gpsFix_ = true;
  const Coordinates at{fix->latitude, fix->longitude, fix->altitude};
  if (!originSet) setOrigin(at);
  // Altitude is not compared, so a change in height alone raises no event.
  if (at.latitude != currentLocation.latitude || at.longitude != currentLocation.longitude) {
    // A fix 11 km from the origin exceeds kTooFarKm, so the origin is set to the fix and adjust
    // announces the location, in place of the plain update below.
    if (DistanceTo(at.latitude, at.longitude, worldOrigin.latitude, worldOrigin.longitude) >
        kTooFarKm) {
      context().log.write("[LocationManager] too far from origin, reset.");
      setOrigin(at);
      currentLocation = at;
      adjust();
      return;
    }
    currentLocation = at;
    onLocationChanged.raise(currentLocation);
  }
  updateMotion(*fix);
}

void LocationManager::AvatarPositionCheck() {
  if (!avatar || worldOrigin == Coordinates{}) return;
  // The movement keys walk the avatar; the location follows it.
  if (const Vec3 step = wasdStep(); step.x != 0 || step.z != 0)
    avatar.setWorldPosition(avatar.worldPosition() + step);
  // Here the location is derived from the avatar, and listeners are told on each check, even when
  // it has not moved.
  currentLocation = toCoordinates(avatar.worldPosition());
  onLocationChanged.raise(currentLocation);
}

// Passes the location through scene coordinates and back, then announces it: as an origin in
// Avatar mode, as a change in GPS mode, and not at all in Remote mode.
void LocationManager::adjust() {
  currentLocation = toCoordinates(toScenePosition(currentLocation));
  if (motionMode == MotionMode::Avatar) {
    onOriginSet.raise(currentLocation);
  } else if (motionMode == MotionMode::GPS) {
    onLocationChanged.raise(currentLocation);
  }
}

// With a speed of 20, updateEvery at 0.1 and a world scale of 1, a fully held key gives a step of
// 2 per check.
Vec3 LocationManager::wasdStep() const {
  // The axes come from a keyboard only (a phone has none), so they need no platform test.
  const float east = context().input.axis("Horizontal");
  const float north = context().input.axis("Vertical");
  // Metres covered since the previous location check.
  const float step = demo_WASDspeed * updateEvery * worldScale;
  return {east * step, 0, north * step};
}

void LocationManager::changeLocationWASD() {
  // The step is added in scene coordinates, which are measured from the origin, so nothing can
  // move before one is set.
  if (!originSet) return;
  if (demoLocation == DemoLocation::SearchMode || demoLocation == DemoLocation::NoGPSTest) return;
  const Vec3 step = wasdStep();
  if (step.x == 0 && step.z == 0) return;
  currentLocation = toCoordinates(toScenePosition(currentLocation) + step);
  onLocationChanged.raise(currentLocation);
  // A walk from a demo place is the visitor's own place for the rest of the launch; one from
  // a lost GPS fix is not (the device gives the place again).
  if (MapMemory* memory = context().services.find<MapMemory>(); memory && demoStart_)
    memory->walk = MapMemory::Walk{*demoStart_, currentLocation};
}

void LocationManager::showBannerWithText(bool show, const std::string& text) {
  if (!banner || !bannerText) return;
  setText(bannerText, text);
  // The text is renewed on each call, but a slide starts only when the banner has to change
  // between shown and hidden.
  if (bannerShown_ == show) return;
  bannerShown_ = show;
  // A slide still under way is stopped first, or two routines would set the same position.
  stop(bannerSlide_);
  bannerSlide_ = start(SlideBanner(show));
}

Routine LocationManager::SlideBanner(bool show) {
  constexpr double kSlideSeconds = 1.0;
  // The banner is made active before it slides in and inactive only after it has slid out, so both
  // movements can be seen.
  if (show) banner.setActive(true);
  RectTransform* r = banner.rect();
  const float shownY = bannerShownY_;
  // Hidden means one banner height above the shown place. With shownY 0 and a height of 100,
  // showing starts at 100 and stands at 75 after a quarter of a second.
  const float hiddenY = shownY + (r != nullptr ? r->size.y : 0);
  for (double t = 0; t < kSlideSeconds;) {
    co_await nextFrame();
    t += context().clock.deltaTime();
    const float k = static_cast<float>(std::min(1.0, t / kSlideSeconds));
    // The rectangle is fetched again after each wait, as the banner may have gone in the meantime;
    // the slide then ends.
    r = banner.rect();
    if (r == nullptr) break;
    r->anchoredPosition.y =
        show ? hiddenY + (shownY - hiddenY) * k : shownY + (hiddenY - shownY) * k;
  }
  if (RectTransform* end = banner.rect()) end->anchoredPosition.y = show ? shownY : hiddenY;
  if (!show) banner.setActive(false);
}

}  // namespace tg
