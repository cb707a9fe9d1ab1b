// The map scene's controllers together: feed, location sources, marker placement, the
// enter/leave transitions of the proximity pass and the guide popup decision.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/map_kit.h"
#include "engine/physics_raycast.h"
#include "location_rig.h"
#include "platform/pin_marker_shape.h"

namespace tg::loctest {
namespace {

// The built-in list's origin and its pin 0 (radius 50 m) as 32-bit coordinates.
constexpr double kOriginLat = 14.090878, kOriginLon = 99.304575;
// Rounded to 32 bits first and then widened, just as the feed's own value is. The visitor can so
// stand exactly on the pin, at a distance of exactly 0; the plain decimal as a double would leave
// a tiny remainder.
const double kPin0Lat = double(14.0911884307861f), kPin0Lon = double(99.3058776855469f);
// 16 km from every pin.
constexpr double kFarLat = 14.2, kFarLon = 99.4;

std::string pins(int n) {
  std::string text = "14.090878;99.304575";
  for (int i = 0; i < n; ++i)
    text += ";P" + std::to_string(i) + ";" + std::to_string(14.09 + i * 0.001) + ";99.305;0.02";
  return text;
}

// Markers stand once the origin is set and 2 s have passed.
void untilPlaced(MapRig& rig) {
  // The extra 0.2 s leaves some frames after the placement, while the popup decision at 3 s is
  // still ahead.
  rig.seconds(2.2);
}

TEST(Placement, OneMarkerPerPinInItsUnvisitedState) {
  MapRig rig;
  rig.gps.at(kOriginLat, kOriginLon);
  untilPlaced(rig);
  GODropFeatures& drop = rig.drop();
  ASSERT_EQ(drop.redPin.size(), 3u);
  EXPECT_EQ(rig.logged(lineIs("dropTestPin")), 1);
  const LocationManager& manager = rig.manager();
  for (std::size_t n = 0; n < 3; ++n) {
    const GameObject m = drop.redPin[n];
    SCOPED_TRACE(n);
    EXPECT_EQ(m.path(), "Features/" + std::to_string(n));
    EXPECT_TRUE(m.activeInHierarchy());
    EXPECT_EQ(m.tag(), "PinMarker");
    EXPECT_EQ(m.layer(), 8);
    EXPECT_EQ(m.transform().localScale, (Vec3{30, 30, 30}));
    // A turn about the vertical axis only, by whole degrees.
    const Quat q = m.transform().localRotation;
    EXPECT_NEAR(q.x, 0, 1e-6);
    EXPECT_NEAR(q.z, 0, 1e-6);
    // A turn by an angle about the vertical axis has y = sin(angle / 2) and w = cos(angle / 2), so
    // twice the arc tangent gives the angle back. For y = w = 0.7071 that is 90 degrees.
    const double deg = 2 * std::atan2(q.y, q.w) * 180 / 3.14159265358979;
    EXPECT_NEAR(deg, std::round(deg), 1e-3);
    ASSERT_TRUE(rig.figure(n));
    // An unvisited figure must stand still on its first picture: not started by itself, paused,
    // and at time 0.
    EXPECT_FALSE(rig.figure(n)->playOnAwake);
    EXPECT_EQ(rig.figure(n)->state(), PlayState::Paused);
    EXPECT_EQ(rig.figure(n)->time(), 0);
    ASSERT_TRUE(rig.collider(n));
    EXPECT_TRUE(rig.collider(n)->enabled);
    // At the pin's coordinates, at the template's height.
    const Vec3 p = m.worldPosition();
    EXPECT_EQ(p.y, 2);
    // Converts the scene position back into coordinates, which checks the placement without
    // repeating its arithmetic. 1e-6 degrees of latitude is about 11 cm.
    const Coordinates c = manager.toCoordinates(p);
    EXPECT_NEAR(c.latitude, double(rig.feed().latPin[n]), 1e-6);
    EXPECT_NEAR(c.longitude, double(rig.feed().lonPin[n]), 1e-6);
  }
  EXPECT_EQ(rig.figure(0)->currentSprite(), "figure_open");
  EXPECT_EQ(rig.at("Features/0/Figure").get<Image>()->sprite, "figure_open");
}

TEST(Placement, MarkersTurnTheSameWayForTheSameSeed) {
  auto turns = [](std::uint32_t seed) {
    MapRig rig;
    // The seed is set after the scene has loaded but before any frame of the test, so the turns
    // drawn at the placement come from it.
    rig.engine->seed(seed);
    rig.gps.at(kOriginLat, kOriginLon);
    untilPlaced(rig);
    std::vector<float> out;
    for (const GameObject& m : rig.drop().redPin) out.push_back(m.transform().localRotation.y);
    return out;
  };
  const auto first = turns(1);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(turns(1), first);
  // Compares all three turns together, so it is enough that one of them differs.
  EXPECT_NE(turns(2), first);
}

TEST(Placement, AClickOnAnyDrawnPartOfAMarkerHitsItsCollider) {
  MapRig rig;
  rig.gps.at(kOriginLat, kOriginLon);
  untilPlaced(rig);
  // A ray test of its own over the same world, asked directly without going through a tap or a
  // screen point.
  const detail::PhysicsWorld physics(rig.engine->world(), rig.engine->context().screen);
  const PinMarkerShape shape = pinMarkerShape(GODropFeatures::kPinScale);
  for (std::size_t n = 0; n < rig.drop().redPin.size(); ++n) {
    const GameObject marker = rig.drop().redPin[n];
    const Vec3 base = marker.worldPosition();
    // The figure's top corners and middle, the post, the ring's edge all round; seen from
    // above at the map camera's slant, from every side (the figure turns to the camera).
    for (int side = 0; side < 8; ++side) {
      // Eight steps of 45 degrees. Side 2, at 90 degrees, gives across = (0, 0, 1) and toward =
      // (-1, 0, 0), so the two stay at right angles all the way round.
      const float a = static_cast<float>(side) * 3.14159265f / 4;
      const Vec3 across{std::cos(a), 0, std::sin(a)};
      const Vec3 toward{-std::sin(a), 0, std::cos(a)};
      // The factors keep each point just within the drawn edge: the figure reaches 0.5 of its size
      // to either side, and 0.48 of it is tested.
      const Vec3 points[] = {
          base + Vec3{0, shape.top() * 0.98f, 0} + across * (shape.figureSize * 0.48f),
          base + Vec3{0, shape.postHeight + shape.figureSize * 0.5f, 0},
          base + Vec3{0, shape.postHeight * 0.5f, 0},
          base + Vec3{0, 1.2f, 0} + across * (shape.ringRadius * 0.95f),
      };
      for (const Vec3& p : points) {
        SCOPED_TRACE(testing::Message() << "pin " << n << " side " << side << " at " << p.x << " "
                                        << p.y << " " << p.z);
        // From a camera up and back, looking down through the point at 60 degrees.
        const Vec3 dir = Vec3{0, -0.866f, 0} + toward * 0.5f;
        // The direction has length 1, since 0.866 squared plus 0.5 squared is 1, so the ray starts
        // 300 units before the point and well outside the marker.
        const Ray ray{p - dir * 300, dir};
        // With the mask limited to the pin layer the ground can never be the hit, so a gap in the
        // collider shows as no hit at all.
        const auto hit = physics.raycast(ray, 1 << GODropFeatures::kPinLayer);
        ASSERT_TRUE(hit);
        // The hit must belong to this very marker; a neighbour standing in the way would fail
        // here.
        EXPECT_EQ(hit->collider->gameObject(), marker);
      }
    }
  }
}

TEST(Placement, StoredPinStartsPlayingFromSixSeconds) {
  MapRig rig;
  // It is the presence of the key that makes a pin visited. Its text does not matter here, and
  // another test stores the integer 0 to the same effect.
  rig.prefs.setString("Pin1", "null");
  rig.gps.at(kOriginLat, kOriginLon);
  untilPlaced(rig);
  ASSERT_EQ(rig.drop().redPin.size(), 3u);
  EXPECT_EQ(rig.figure(1)->state(), PlayState::Playing);
  EXPECT_GE(rig.figure(1)->time(), 6.0);
  // The figure started at 6 s when the marker was placed, about 2 s after the start, and the wait
  // was 2.2 s. It can have played for 0.2 s at most.
  EXPECT_LT(rig.figure(1)->time(), 6.2);
  EXPECT_EQ(rig.at("Features/1/Figure").get<Image>()->sprite, "figure_loop");
  for (std::size_t n : {0u, 2u}) {
    EXPECT_EQ(rig.figure(n)->state(), PlayState::Paused);
    EXPECT_EQ(rig.figure(n)->time(), 0);
  }
}

TEST(Placement, MarkerThirteenIsMadeButHidden) {
  MapSetup setup;
  // Fifteen pins, so that there is a marker after number 13 to show that the hiding stops there.
  setup.mainText = pins(15);
  MapRig rig(setup);
  // Far from all pins, so that entering or leaving one cannot change what is checked here.
  rig.gps.at(kFarLat, kFarLon);
  untilPlaced(rig);
  ASSERT_EQ(rig.drop().redPin.size(), 15u);
  for (std::size_t n = 0; n < 15; ++n) EXPECT_EQ(rig.drop().redPin[n].activeSelf(), n != 13) << n;
  EXPECT_EQ(rig.drop().redPin[13].layer(), 8);
  // The hidden marker is complete, with layer and collider; it is merely switched off.
  EXPECT_TRUE(rig.collider(13));
}

TEST(Placement, LateOriginPlacesOnlyOnce) {
  MapRig rig;
  rig.seconds(3);
  EXPECT_TRUE(rig.drop().redPin.empty());
  // The placement has had its turn although there was no origin and no marker came of it. The
  // markers below therefore have to come from a later pass.
  EXPECT_TRUE(rig.manager().isPin);
  rig.gps.at(kOriginLat, kOriginLon);
  rig.seconds(0.5);
  EXPECT_EQ(rig.drop().redPin.size(), 3u);
  EXPECT_EQ(rig.logged(lineIs("dropTestPin")), 1);
  // Counts the children as well as the list, since a second placement could leave extra objects
  // that redPin no longer names.
  EXPECT_EQ(rig.at("Features").childCount(), 3u);
}

// The lists answer 3 s after the start, a second after the placement found no pin.
TEST(Placement, ListsArrivingAfterThePlacementGetTheirMarkers) {
  MapRig rig;
  rig.prefs.setString("Pin2", "null");
  // One poll per frame, so 3 s at 60 frames a second are about 180 polls.
  rig.web.answers[kMainUrl].extraPolls = static_cast<int>(3.0 / MapRig::kDt);
  rig.gps.at(kOriginLat, kOriginLon);
  untilPlaced(rig);
  EXPECT_TRUE(rig.manager().isPin);
  EXPECT_TRUE(rig.drop().redPin.empty());
  // 2.2 s have passed already, so this reaches 3.7 s, beyond the arrival of the list at about 3 s.
  rig.seconds(1.5);
  ASSERT_EQ(rig.drop().redPin.size(), 3u);
  for (std::size_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(rig.drop().redPin[n].name(), std::to_string(n));
    const Coordinates c = rig.manager().toCoordinates(rig.drop().redPin[n].worldPosition());
    EXPECT_NEAR(c.latitude, double(rig.feed().latPin[n]), 1e-6);
    // The key stored for pin 2 has to count on the late path too, not just at the regular
    // placement.
    EXPECT_EQ(rig.figure(n)->state(), n == 2 ? PlayState::Playing : PlayState::Paused);
  }
  // Standing on pin 0 opens its marker as on any visit.
  rig.gps.at(kPin0Lat, kPin0Lon);
  rig.seconds(0.5);
  EXPECT_TRUE(rig.collider(0)->enabled);
  EXPECT_EQ(rig.at("Features").childCount(), 3u);
}

TEST(Placement, UnequalListsAgreeOnOnePinCount) {
  MapSetup setup;
  // The extra record breaks off after its latitude. That gives four latitudes but three complete
  // pins, and anything counting by latPin alone would read past the end of the other lists.
  setup.mainText = std::string(LoadDataLocation::kBuiltinMain) + ";OC_Extra;14.0911884";
  MapRig rig(setup);
  rig.gps.at(14.0911884, 99.3058776);
  untilPlaced(rig);
  EXPECT_EQ(rig.feed().latPin.size(), 4u);
  EXPECT_EQ(rig.drop().redPin.size(), 3u);
  EXPECT_EQ(rig.manager().disBetween.size(), 3u);
  EXPECT_EQ(rig.manager().isNearPin.size(), 3u);
}

TEST(Placement, PinsBeyondTheTemplatesGetNoMarker) {
  MapSetup setup;
  // One template fewer than the built-in list has pins, so pin 2 is left without a marker.
  setup.templates = 2;
  MapRig rig(setup);
  const double pin2Lat = double(14.0903873443604f), pin2Lon = double(99.3056869506836f);
  rig.gps.at(pin2Lat, pin2Lon);
  untilPlaced(rig);
  EXPECT_EQ(rig.drop().redPin.size(), 2u);
  rig.frames(2);
  // The distance is still measured for a pin without a marker, but standing right on it does not
  // count as being near.
  EXPECT_NEAR(rig.manager().disBetween.at(2), 0, 1e-9);
  EXPECT_FALSE(rig.manager().isNearPin.at(2));
}

// [SECTION] Enter and leave

TEST(Proximity, StandingOnAPinIsInside) {
  MapRig rig;
  rig.gps.at(kPin0Lat, kPin0Lon);
  untilPlaced(rig);
  // One more frame, so that the proximity pass has run with the markers in place.
  rig.frames(1);
  EXPECT_EQ(rig.manager().disBetween.at(0), 0);
  EXPECT_TRUE(rig.manager().isNearPin.at(0));
}

TEST(Proximity, UnvisitedPinPlaysOnEntryAndRewindsOnLeaving) {
  MapRig rig;
  rig.gps.at(kOriginLat, kOriginLon);
  untilPlaced(rig);
  // The distance is in kilometres: about 0.0345 north and 0.1405 east make 0.1447. That is well
  // outside the 50 m radius of pin 0.
  EXPECT_NEAR(rig.manager().disBetween.at(0), 0.1447, 5e-4);
  EXPECT_FALSE(rig.manager().isNearPin.at(0));

  rig.gps.at(kPin0Lat, kPin0Lon);
  rig.seconds(0.2);
  EXPECT_TRUE(rig.manager().isNearPin.at(0));
  EXPECT_EQ(rig.figure(0)->state(), PlayState::Playing);
  EXPECT_EQ(rig.logged(lineIs("Play: Playing")), 1);
  // Switched off by hand to show that the pass sets it again each frame and not just at the moment
  // of entering.
  rig.collider(0)->enabled = false;
  rig.frames(1);
  EXPECT_TRUE(rig.collider(0)->enabled) << "inside, the collider is switched on every frame";
  rig.seconds(1);
  EXPECT_EQ(rig.logged(lineIs("Play: Playing")), 1) << "entering is a one-time event";

  rig.gps.at(kOriginLat, kOriginLon);
  rig.seconds(0.12);
  EXPECT_FALSE(rig.manager().isNearPin.at(0));
  EXPECT_FALSE(rig.collider(0)->enabled);
  EXPECT_EQ(rig.figure(0)->state(), PlayState::Playing);
  // The figure had been playing for more than a second, so a time under 0.2 s shows that leaving
  // took it back to the start.
  EXPECT_LT(rig.figure(0)->time(), 0.2);
  rig.seconds(0.3);
  // After the rewind the figure plays on for about 0.2 s and is then paused, so leaving has two
  // steps: at 0.12 s it still plays, at 0.42 s it stands.
  EXPECT_EQ(rig.figure(0)->state(), PlayState::Paused);
  EXPECT_EQ(rig.logged(lineIs("Pause: Paused")), 1);
  const double pausedAt = rig.figure(0)->time();
  EXPECT_NEAR(pausedAt, 0.2, 0.05);

  rig.gps.at(kPin0Lat, kPin0Lon);
  rig.seconds(0.2);
  EXPECT_EQ(rig.logged(lineIs("Play: Playing")), 2);
  // A second entry goes on from where the figure was paused and does not start again at 0.
  EXPECT_GT(rig.figure(0)->time(), pausedAt);
}

TEST(Proximity, VisitedPinResumesAndPausesWhereItStands) {
  MapRig rig;
  // The value 0 counts as visited as well, since it is the key that matters.
  rig.prefs.setInt("Pin0", 0);
  rig.gps.at(kOriginLat, kOriginLon);
  untilPlaced(rig);
  // A visited figure plays from its placement on. It is paused here so that the entry can be seen
  // to start it again.
  rig.figure(0)->pause();
  rig.gps.at(kPin0Lat, kPin0Lon);
  rig.seconds(0.2);
  EXPECT_EQ(rig.figure(0)->state(), PlayState::Playing);
  rig.gps.at(kOriginLat, kOriginLon);
  rig.seconds(0.2);
  const double at = rig.figure(0)->time();
  EXPECT_EQ(rig.figure(0)->state(), PlayState::Paused);
  // Still beyond 6 s: leaving a visited pin pauses the figure without a rewind.
  EXPECT_GT(at, 6.0);
  rig.seconds(0.5);
  EXPECT_EQ(rig.figure(0)->time(), at);
  // These two lines belong to the unvisited case, so a visited pin must enter and leave without
  // them.
  EXPECT_EQ(rig.logged(lineIs("Play: Playing")), 0);
  EXPECT_EQ(rig.logged(lineIs("Pause: Paused")), 0);
}

TEST(Proximity, StayingInsideLoopsFrom385BackToSix) {
  MapRig rig;
  rig.gps.at(kPin0Lat, kPin0Lon);
  untilPlaced(rig);
  rig.frames(1);
  // Two frames of 1/60 s add 0.033 s, which takes the time past 385 and so makes the loop jump
  // back to 6.
  rig.figure(0)->setTime(384.99);
  rig.frames(2);
  EXPECT_EQ(rig.figure(0)->state(), PlayState::Playing);
  EXPECT_GE(rig.figure(0)->time(), 6.0);
  EXPECT_LT(rig.figure(0)->time(), 6.1);
}

TEST(Proximity, StandingStillKeepsEveryDistanceAsIfMeasuredAgain) {
  MapSetup setup;
  setup.mainText = pins(3);
  MapRig rig(setup);
  rig.gps.at(kOriginLat, kOriginLon);
  untilPlaced(rig);
  // Measures each distance afresh and compares it exactly, without a tolerance, so a kept distance
  // has to be the same number that a new measurement gives.
  auto expectMeasured = [&](const char* when) {
    SCOPED_TRACE(when);
    const LoadDataLocation& feed = rig.feed();
    const auto& d = rig.manager().disBetween;
    ASSERT_EQ(d.size(), feed.pinCount());
    for (std::size_t n = 0; n < d.size(); ++n)
      EXPECT_EQ(d[n], LocationManager::DistanceTo(rig.manager().currentLocation.latitude,
                                                  rig.manager().currentLocation.longitude,
                                                  feed.latPin[n], feed.lonPin[n]))
          << n;
  };
  rig.frames(30);
  expectMeasured("standing");
  // The feed grows while the visitor stands: the new pin is measured too.
  rig.feed().latPin.push_back(14.1f);
  // The feed's lists run in parallel, so latitude, longitude and radius are all extended before
  // the next frame reads them.
  rig.feed().lonPin.push_back(99.31f);
  rig.feed().disPin.push_back(0.02f);
  rig.frames(1);
  expectMeasured("after the feed grew");
  // A step of a hair's breadth is a new location.
  rig.gps.at(kOriginLat + 1e-6, kOriginLon);
  rig.seconds(0.2);
  expectMeasured("after a step");
}

TEST(Proximity, NoMarkersLeavesThePassIdle) {
  MapSetup setup;
  // An origin and no records: the map gets its place but there is nothing to put on it.
  setup.mainText = "14.090878;99.304575";
  MapRig rig(setup);
  rig.gps.at(kOriginLat, kOriginLon);
  // Beyond the popup decision at 3 s, which with no pin near has to offer the guide.
  rig.seconds(3.2);
  EXPECT_TRUE(rig.drop().redPin.empty());
  EXPECT_FALSE(rig.manager().isNearAreaPin);
  EXPECT_TRUE(rig.at("Canvas/PopupVGuide").activeSelf());
}

// [SECTION] Guide popup at 3 s

TEST(GuidePopup, OfferedUnlessStoredOrNearAPin) {
  struct Case {
    const char* what;
    // No value means that the key is absent, which is expected to act like a stored 0.
    std::optional<int> stored;
    // Being near a pin does not hide the popup but leaves it as the scene has it, so the same
    // place is tested with both starting states.
    bool sceneShows;
    double lat, lon;
    bool shown;
  } cases[] = {
      {"no key, far from every pin", std::nullopt, false, kFarLat, kFarLon, true},
      {"no key, a pin under 1 km away", std::nullopt, false, kOriginLat, kOriginLon, false},
      {"no key, near, scene shows it", std::nullopt, true, kOriginLat, kOriginLon, true},
      {"dismissed before", 1, true, kFarLat, kFarLon, false},
      {"reset to 0", 0, false, kFarLat, kFarLon, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MapSetup setup;
    setup.popupShown = c.sceneShows;
    MapRig rig(setup);
    if (c.stored) rig.prefs.setInt("PopupVGuide", *c.stored);
    rig.gps.at(c.lat, c.lon);
    // 2.9 s and then 3.1 s enclose the decision at 3 s: before it the scene's own state must still
    // stand.
    rig.seconds(2.9);
    EXPECT_EQ(rig.at("Canvas/PopupVGuide").activeSelf(), c.sceneShows);
    rig.seconds(0.2);
    EXPECT_EQ(rig.at("Canvas/PopupVGuide").activeSelf(), c.shown);
    EXPECT_TRUE(rig.prefs.hasKey("PopupVGuide"));
    if (!c.stored) {
      // The decision writes the absent key as the integer 0, so reading it with another type would
      // throw here.
      EXPECT_EQ(std::get<std::int32_t>(rig.prefs.saved.at("PopupVGuide")), 0);
    }
  }
}

TEST(Buttons, BackToMainAndRefresh) {
  {
    MapRig rig;
    rig.prefs.setInt("PopupVGuide", 1);
    rig.frames(2);
    // Set to landscape first, so that the return to portrait below is a visible change.
    rig.screen.setOrientation(Orientation::LandscapeLeft);
    rig.manager().OnBackToMain();
    rig.frames(1);
    EXPECT_EQ(rig.engine->currentIndex(), 0);
    // Going back to the start clears the dismissal, so the next visit offers the popup again.
    // OnRefresh() below keeps the 1.
    EXPECT_EQ(std::get<std::int32_t>(rig.prefs.saved.at("PopupVGuide")), 0);
    EXPECT_EQ(rig.screen.orientation(), Orientation::Portrait);
  }
  {
    MapRig rig;
    rig.prefs.setInt("PopupVGuide", 1);
    rig.frames(2);
    rig.manager().OnRefresh();
    rig.frames(1);
    EXPECT_EQ(rig.engine->currentIndex(), 1);
    EXPECT_EQ(rig.prefs.getInt("PopupVGuide"), 1);
  }
}

// [SECTION] Feed and location sources

TEST(Feed, DownloadsFailuresAndReachability) {
  {
    MapRig rig;
    rig.seconds(1);
    // The comparison is exact: one request for each list, the main list first, and no repeats.
    EXPECT_EQ(rig.web.requested, (std::vector<std::string>{kMainUrl, kEnviUrl}));
    EXPECT_EQ(rig.logged(lineIs("Internet Connected")), 1);
    EXPECT_GT(rig.logged(lineStartsWith("Received: 14.090878;99.304575;OC_Pumpkin_Hat")), 0);
    EXPECT_EQ(rig.feed().pinCount(), 3u);
    EXPECT_EQ(rig.feed().namePrefab.size(), 13u);
  }
  {
    MapSetup setup;
    // A failed transfer falls back to the built-in list. The page in the next block arrives
    // without a network error, so there is no fallback and no pin.
    setup.mainText.reset();
    MapRig rig(setup);
    rig.web.answers[kMainUrl + "?nothing"] = {};
    rig.seconds(1);
    EXPECT_EQ(rig.logged(lineIs("Error: Could not resolve host: " + kMainUrl)), 1);
    EXPECT_EQ(rig.feed().nameMainpiont,
              (std::vector<std::string>{"OC_Pumpkin_Hat", "OC_Corn_Hat", "OC_Flower_Hat"}));
  }
  {
    MapSetup setup;
    setup.mainText = "<html>Not found</html>";
    MapRig rig(setup);
    rig.seconds(1);
    EXPECT_EQ(rig.feed().pinCount(), 0u)
        << "an error page is taken as it is, and parses to nothing";
  }
  {
    MapRig rig;
    // Can be set after the rig is built, because the feed does not ask before the first frames
    // run.
    rig.web.reachable = false;
    rig.seconds(1);
    EXPECT_TRUE(rig.web.requested.empty());
    EXPECT_EQ(rig.logged(lineIs("Error!. Please Check Internet Connection")), 1);
    // Without a connection nothing is requested and the built-in lists are not used either; the
    // lists stay empty.
    EXPECT_TRUE(rig.feed().latPin.empty());
    EXPECT_TRUE(rig.feed().namePrefab.empty());
  }
  {
    MapSetup setup;
    // Without a web service the feed reports the same line as for an unreachable network.
    setup.installWeb = false;
    MapRig rig(setup);
    rig.seconds(1);
    EXPECT_EQ(rig.logged(lineIs("Error!. Please Check Internet Connection")), 1);
  }
}

TEST(Feed, TestAddressesReplaceTheAddresses) {
  MapSetup setup;
  setup.testUrl = true;
  MapRig rig(setup);
  rig.seconds(1);
  // The exact list shows that the test addresses are asked instead of the normal ones and not in
  // addition to them.
  EXPECT_EQ(rig.web.requested, (std::vector<std::string>{kMainUrl + "?test", kEnviUrl + "?test"}));
  // Nothing answers there: both failures are reported and both lists fall back to the built-in
  // ones.
  EXPECT_EQ(rig.logged(lineIs("Error: Could not resolve host: " + kMainUrl + "?test")), 1);
  EXPECT_EQ(rig.logged(lineIs("Error: Could not resolve host: " + kEnviUrl + "?test")), 1);
  EXPECT_EQ(rig.feed().pinCount(), 3u);
  EXPECT_EQ(rig.feed().namePrefab.size(), 13u);
}

TEST(LocationSources, DemoPlacesAndModes) {
  {
    MapSetup setup;
    setup.motionMode = "Avatar";
    MapRig rig(setup);
    rig.seconds(0.1);
    EXPECT_EQ(
        rig.logged(lineIs("[Location Manager] set origin 14.0911884307861, 99.3058776855469")), 1);
    EXPECT_TRUE(rig.manager().originSet);
    // The world origin is not the demo place itself, whose latitude is 14.091188, but the centre
    // of the map tile around it. The block with the custom place below works that centre out.
    EXPECT_NEAR(rig.manager().worldOrigin.latitude, 14.091293258684978, 1e-9);
    // The avatar carried onto pin 0 puts the visitor inside it.
    rig.at("Map/Avatar").setWorldPosition(rig.manager().toScenePosition({kPin0Lat, kPin0Lon, 0}));
    rig.seconds(3.2);
    EXPECT_NEAR(rig.manager().currentLocation.latitude, kPin0Lat, 1e-6);
    EXPECT_TRUE(rig.manager().isNearPin.at(0));
  }
  {
    MapSetup setup;
    setup.motionMode = "Avatar";
    setup.demoLocation = "SearchMode";
    MapRig rig(setup);
    rig.seconds(3.2);
    // This choice gives no place to start from, so without a GPS no origin is set and no marker
    // can be placed.
    EXPECT_FALSE(rig.manager().originSet);
    EXPECT_TRUE(rig.drop().redPin.empty());
    EXPECT_EQ(rig.logged(lineStartsWith("[Location Manager] set origin")), 0);
  }
  {
    MapSetup setup;
    setup.motionMode = "Avatar";
    setup.demoLocation = "Custom";
    setup.manager = {{"originLatitude", 14.1}, {"originLongitude", 99.3}};
    MapRig rig(setup);
    rig.seconds(0.1);
    EXPECT_EQ(rig.manager().currentLocation.latitude, 14.1);
    EXPECT_EQ(rig.manager().currentLocation.longitude, 99.3);
    const Coordinates centre = detail::tileCentre(detail::tileOf({14.1, 99.3, 0}, 16), 16);
    EXPECT_EQ(rig.manager().worldOrigin, centre);
  }
  {
    MapSetup setup;
    setup.platform = PlatformKind::Desktop;
    setup.demoLocation = "Quorvant";
    MapRig rig(setup);
    rig.seconds(0.5);
    EXPECT_FALSE(rig.manager().useLocationServices);
    // On the desktop the GPS must not even be started although the motion mode is still GPS; the
    // location then comes from the demo place.
    EXPECT_EQ(rig.gps.starts, 0);
    EXPECT_TRUE(rig.manager().originSet);
    EXPECT_NEAR(rig.manager().currentLocation.latitude, 14.0953016281128, 1e-6);
  }
}

TEST(LocationSources, TheMovementKeysWalkTheVisitorWheneverTheKeyboardGivesTheLocation) {
  struct Case {
    const char* name;
    std::string motionMode;
    bool servicesOff;
    bool fixLost;
  } cases[] = {
      {"location services off", "GPS", true, false},
      {"avatar mode", "Avatar", false, false},
      {"the GPS fix lost", "GPS", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapSetup setup;
    setup.motionMode = c.motionMode;
    // Goes into the scene through MapSetup::manager, so the setting is there before the manager
    // starts.
    if (c.servicesOff) setup.manager = {{"useLocationServices", false}};
    MapRig rig(setup);
    rig.gps.at(kOriginLat, kOriginLon);
    rig.seconds(1.5);
    if (c.fixLost) {
      // The origin has been set from this fix already. Taking away both the fix and the running
      // state leaves the keyboard as the source of the location.
      rig.gps.fix.reset();
      rig.gps.state = LocationStatus::Stopped;
      rig.seconds(0.5);
    }
    ASSERT_TRUE(rig.manager().originSet);
    const Coordinates before = rig.manager().currentLocation;
    rig.engine->input().push(detail::InputEvent::keyEvent(detail::InputEvent::Key::Right, true));
    rig.seconds(2.1);
    rig.engine->input().push(detail::InputEvent::keyEvent(detail::InputEvent::Key::Right, false));
    // Gives the last step time to reach currentLocation before it is read. The key is up by now,
    // so the later comparison can demand exactly the same longitude.
    rig.seconds(1.1);
    const Coordinates after = rig.manager().currentLocation;
    // East, and nowhere else.
    EXPECT_GT(after.longitude, before.longitude + 1e-5);
    EXPECT_NEAR(after.latitude, before.latitude, 1e-7);
    // Once the key is up the visitor stands.
    rig.seconds(1.1);
    EXPECT_EQ(rig.manager().currentLocation.longitude, after.longitude);
  }
}

TEST(LocationSources, GpsBannerTexts) {
  MapRig rig;
  rig.seconds(0.3);
  auto bannerText = [&] { return rig.at("Canvas/Banner").get<Text>()->text; };
  EXPECT_EQ(bannerText(), "Waiting for GPS signal");
  EXPECT_TRUE(rig.at("Canvas/Banner").activeSelf());
  rig.gps.at(kOriginLat, kOriginLon, 100);
  rig.seconds(0.2);
  EXPECT_EQ(bannerText(), "GPS signal is weak");
  // A fix with an accuracy of 100 is too coarse to set the origin; the one of 10 below is
  // accepted.
  EXPECT_FALSE(rig.manager().originSet);
  rig.gps.at(kOriginLat, kOriginLon, 10);
  rig.seconds(0.2);
  EXPECT_EQ(bannerText(), "GPS signal ok!");
  EXPECT_TRUE(rig.manager().originSet);
  rig.seconds(1.1);
  EXPECT_FALSE(rig.at("Canvas/Banner").activeSelf()) << "slid out over 1 s";
  // The good fix is still there, so the failed state has to take precedence over it in the banner.
  rig.gps.state = LocationStatus::Failed;
  rig.seconds(0.2);
  EXPECT_EQ(bannerText(), "GPS signal not found");
}

TEST(LocationSources, ReadOuts) {
  MapRig rig;
  rig.gps.at(kOriginLat, kOriginLon);
  rig.seconds(1);
  EXPECT_EQ(rig.at("Canvas/LatLon").get<Text>()->text, "14.090878, 99.304575");
  const std::string d = rig.at("Canvas/Distance").get<Text>()->text;
  // rfind() with position 0 tests for a prefix, so the distance after the equals sign is left
  // open.
  EXPECT_EQ(d.rfind("14.09088,99.30457 = ", 0), 0u) << d;
}

TEST(LocationSources, FarFixMovesTheOrigin) {
  MapRig rig;
  rig.gps.at(kOriginLat, kOriginLon);
  rig.seconds(0.5);
  // Roughly 125 km from the first fix, so positions measured from the old origin would be far from
  // the centre of the scene.
  rig.gps.at(15.0, 100.0);
  rig.seconds(0.2);
  EXPECT_EQ(rig.logged(lineIs("[LocationManager] too far from origin, reset.")), 1);
  // The origin is a tile centre and not the fix itself. A tile at zoom 16 is about 0.0055 degrees
  // wide, so 0.01 allows for the difference.
  EXPECT_NEAR(rig.manager().worldOrigin.latitude, 15.0, 0.01);
  EXPECT_NEAR(rig.manager().currentLocation.latitude, 15.0, 1e-6);
}

TEST(Timelines, MissingAssetIsReportedWithObjectAndField) {
  MapRig rig;
  rig.gps.at(kOriginLat, kOriginLon);
  untilPlaced(rig);
  TimelinePlayer* figure = rig.figure(0);
  // setAsset() reports the failure by its result and in the log, where the line names the object,
  // the field and the file.
  EXPECT_FALSE(figure->setAsset("no_such_figure"));
  const std::string reported =
      "Error: Features/0: TimelinePlayer.asset: timelines/no_such_figure.json: cannot read the "
      "timeline";
  EXPECT_EQ(rig.log.lines().back(), reported);
  EXPECT_EQ(rig.logged(lineIs(reported)), 1);
  figure->play();
  rig.frames(2);
  EXPECT_EQ(figure->time(), 0) << "nothing to play";
}

}  // namespace
}  // namespace tg::loctest
