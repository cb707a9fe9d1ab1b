// Taps on the map: the tap rule of each platform, the ray test, and what a tap on a pin marker,
// on the ground and on the guide popup's button leaves behind.

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "guide_rig.h"
#include "location/go_coordinates_raycast.h"
#include "platform/physics.h"

namespace tg {
namespace {

using guidetest::GuideRig;
using guidetest::json;
using guidetest::mapScene;
using guidetest::node;
using guidetest::pinMarker;
using testsupport::lineHas;

// One frame's input as the tap rule reads it: a touch with its events' times, or a mouse release.
struct Given {
  // Filled by position in touchOf() and mouseRelease(), so a new field belongs at the end.
  int touches = 0;
  Touch finger;
  bool released = false;
  bool dragged = false;
  bool onInterface = false;
};

// Serves the same fixed frame however often it is asked. touch() ignores its index, so with two
// touches both are the same finger.
class FrameInput final : public Input {
 public:
  explicit FrameInput(const Given& g) : g_(g) {}
  bool backKeyReleased() const override { return false; }
  int touchCount() const override { return g_.touches; }
  Touch touch(int) const override { return g_.finger; }
  bool mouseButtonHeld() const override { return false; }
  bool mouseButtonPressed() const override { return false; }
  bool mouseButtonReleased() const override { return g_.released; }
  Vec2 pointerPosition() const override { return {}; }
  bool pointerDragged() const override { return g_.dragged; }
  bool pressOnInterface() const override { return g_.onInterface; }

 private:
  Given g_;
};

// A touch that began late enough for its times to carry rounding and lasted `seconds`.
Given touchOf(double seconds, TouchPhase phase = TouchPhase::Ended, int touches = 1) {
  // 12.34 has no exact binary form, so the end minus the start need not be exactly 0.3 for the 0.3
  // s case. The rule has to count that touch all the same.
  const double t0 = 12.34;
  return {touches, {{}, phase, t0, t0 + seconds}};
}
Given mouseRelease() {
  // No touch, an unused finger and the release. The length of the press is not part of the input
  // at all, so the desktop rule cannot depend on it.
  return {0, {}, true};
}
// Works on a copy and returns it, so that it can wrap touchOf() or mouseRelease() inside the case
// table.
Given dragged(Given g) {
  g.dragged = true;
  return g;
}
Given onInterface(Given g) {
  g.onInterface = true;
  return g;
}

// Each platform listens to one source: the phone rows with a mouse release and the desktop row
// with a finger must both come out false. A drag or a press on the interface rules out a tap on
// both platforms.
TEST(TapRule, ShortStillSingleTouchesOnThePhoneAndAnyStillReleaseOffIt) {
  using P = PlatformKind;
  struct Case {
    const char* what;
    PlatformKind platform;
    Given input;
    bool tap;
  };
  const Case cases[] = {
      {"a 0.2 s touch", P::Mobile, touchOf(0.2), true},
      {"0.3 s counts", P::Mobile, touchOf(0.3), true},
      {"0.31 s does not", P::Mobile, touchOf(0.31), false},
      {"still down", P::Mobile, touchOf(0.05, TouchPhase::Stationary), false},
      {"two fingers", P::Mobile, touchOf(0.05, TouchPhase::Ended, 2), false},
      {"moved past the slop", P::Mobile, dragged(touchOf(0.1)), false},
      {"began on the interface", P::Mobile, onInterface(touchOf(0.1)), false},
      {"a mouse release on the phone", P::Mobile, mouseRelease(), false},
      {"desktop: a release, however long the press", P::Desktop, mouseRelease(), true},
      {"desktop: a drag", P::Desktop, dragged(mouseRelease()), false},
      {"desktop: a release on the interface", P::Desktop, onInterface(mouseRelease()), false},
      {"desktop: a finger is no mouse", P::Desktop, touchOf(0.05), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GOCoordinatesRaycast::IsTap(FrameInput(c.input), c.platform), c.tap) << c.what;
}

TEST(RayTest, NearestEnabledColliderOnTheMaskedLayers) {
  // Two units scaled by 10 make a box 20 across with its top at y = 10. Unturned it would end at x
  // = 310; turned by 45 degrees its corner reaches about 314.14, so the rays at 313 and 315 fall
  // on either side of it.
  json boxRotated = node("Turned", json::array({{{"type", "BoxCollider"}, {"size", {2, 2, 2}}}}));
  boxRotated["position"] = {300, 0, 0};
  boxRotated["rotation"] = {0, 45, 0};
  boxRotated["scale"] = {10, 10, 10};
  // The largest scale axis is 10, so the radius is 5 and the top lies at 20 + 5 = 25. Using the 4
  // of the other axes would give a radius of 2 and a top at 22.
  json sphere = node("Ball", json::array({{{"type", "SphereCollider"}, {"radius", 0.5}}}));
  sphere["position"] = {-300, 20, 0};
  sphere["scale"] = {4, 10, 4};
  json hidden = pinMarker("Hidden", 0, 300);
  hidden["active"] = false;
  GuideRig rig(
      mapScene(json::array({pinMarker("Tall", 0, 0), pinMarker("Off", 100, 0, false),
                            pinMarker("Layer3", 200, 0, true, 3), boxRotated, sphere, hidden})),
      json{{"objects", json::array()}});
  rig.load(2);
  const Vec3 down{0, -1, 0};
  struct Case {
    const char* what;
    Vec3 origin;
    // One bit per layer: 1 << 3 admits layer 3 alone, ~(1 << 3) admits all but layer 3, and 0
    // admits nothing.
    std::int32_t mask;
    const char* object;
    float y;
  };
  const Case cases[] = {
      {"the marker before the ground", {0, 100, 0}, kEveryLayer, "Tall", 10},
      {"a disabled collider is passed through", {100, 100, 0}, kEveryLayer, "Ground", 0},
      {"a layer outside the mask is passed through", {200, 100, 0}, ~(1 << 3), "Ground", 0},
      {"a layer inside the mask is hit", {200, 100, 0}, 1 << 3, "Layer3", 10},
      {"an inactive object is passed through", {0, 100, 300}, kEveryLayer, "Ground", 0},
      // Turned by 45 degrees: the corner at x = 300 + 10 * sqrt(2) - 1 still lies inside.
      {"a turned, scaled box", {313, 100, 0}, kEveryLayer, "Turned", 10},
      {"past the turned box's corner", {315, 100, 0}, kEveryLayer, "Ground", 0},
      // The radius grows with the largest axis of the scale: 0.5 * 10.
      {"a scaled sphere", {-300, 100, 0}, kEveryLayer, "Ball", 25},
      {"far away, no length limit", {0, 1e6f, 0}, kEveryLayer, "Tall", 10},
      {"nothing on the mask", {0, 100, 0}, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    const auto hit = rig.physics->raycast({c.origin, down}, c.mask);
    // A null name marks the row that must hit nothing. For the others the hit has to be asserted
    // before it is dereferenced.
    if (!c.object) {
      EXPECT_FALSE(hit) << c.what;
      continue;
    }
    ASSERT_TRUE(hit) << c.what;
    EXPECT_EQ(hit->object.name(), c.object) << c.what;
    // 32-bit floats near 1e6 are 0.0625 apart, so a fixed tolerance would fail for the far ray.
    // From a height of 100 the tolerance is 0.01, from 1e6 it is 10.
    EXPECT_NEAR(hit->point.y, c.y, 1e-2 * std::max(1.0f, std::fabs(c.origin.y) / 1000)) << c.what;
    EXPECT_NEAR(hit->distance, c.origin.y - c.y, 1e-2 * std::max(1.0f, c.origin.y / 1000))
        << c.what;
  }
  EXPECT_FALSE(rig.physics->raycast({{0, 100, 0}, {0, 1, 0}}, kEveryLayer)) << "pointing away";
  EXPECT_FALSE(rig.physics->raycast({{0, 100, 0}, {0, 0, 0}}, kEveryLayer)) << "no direction";
}

TEST(RayTest, MovedTurnedAndReshapedCollidersAreHitWhereTheyNowAre) {
  GuideRig rig(mapScene(json::array({pinMarker("Tall", 0, 0)})), json{{"objects", json::array()}});
  rig.load(2);
  const Vec3 down{0, -1, 0};
  auto hitAt = [&](Vec3 origin) {
    const auto hit = rig.physics->raycast({origin, down}, kEveryLayer);
    return hit ? hit->object.name() : std::string("nothing");
  };
  // Placements are kept between ray tests; each change below must be seen by the next one.
  ASSERT_EQ(hitAt({0, 100, 0}), "Tall");
  GameObject tall = rig.at("Tall");
  // No frame runs between these changes and the ray tests, so the ray test itself has to notice
  // them and cannot count on a per-frame update.
  tall.setLocalPosition({50, 0, 0});
  EXPECT_EQ(hitAt({0, 100, 0}), "Ground") << "moved away";
  EXPECT_EQ(hitAt({50, 100, 0}), "Tall") << "moved here";
  // At a hundredth of its size the box no longer reaches the ray half a unit beside its centre.
  tall.setLocalScale({0.01f, 0.01f, 0.01f});
  EXPECT_EQ(hitAt({50.5f, 100, 0}), "Ground") << "shrunk";
  // The centre is given in the box's own units: 50 at scale 0.01 is 0.5 in the scene, which puts
  // the box at 50.5, right under the ray.
  tall.get<BoxCollider>()->center = {50, 0, 0};
  EXPECT_EQ(hitAt({50.5f, 100, 0}), "Tall") << "its centre moved";
}

TEST(RayTest, AZoomedOutMapsGrownMarkersAreHitAsTheyAreDrawn) {
  // A pin marker (a box on a ring mesh) and a plain box beside it, each 10 m across.
  json marker = pinMarker("Pin", 0, 0);
  marker["components"].push_back({{"type", "MeshRenderer"}, {"mesh", "ring"}});
  GuideRig rig(mapScene(json::array({marker, pinMarker("Box", 100, 0)})),
               json{{"objects", json::array()}});
  rig.load(2);
  auto hitAt = [&](Vec3 origin) {
    const auto hit = rig.physics->raycast({origin, {0, -1, 0}}, kEveryLayer);
    return hit ? hit->object.name() : std::string("nothing");
  };
  ASSERT_EQ(hitAt({8, 100, 0}), "Ground");
  // The pin reaches 5 m from its centre, so a ray at x = 8 misses it. Grown three times it reaches
  // 15 m and is hit. The plain box at x = 100 is tested at the same distance of 8 m and must stay
  // missed.
  rig.first<MapView>()->markerGrowth = 3;
  EXPECT_EQ(hitAt({8, 100, 0}), "Pin") << "drawn three times as large about its foot";
  EXPECT_EQ(hitAt({108, 100, 0}), "Ground") << "a box that is no marker keeps its size";
  rig.first<MapView>()->markerGrowth = 1;
  EXPECT_EQ(hitAt({8, 100, 0}), "Ground");
}

TEST(RayTest, ScreenPointsAndScenePositionsAgreeThroughTheMainCamera) {
  GuideRig rig(mapScene(), json{{"objects", json::array()}});
  rig.load(2);
  // A point on the ground, y = 0, so the ray back through its screen point has to end at this very
  // place.
  const Vec3 p{20, 0, -35};
  const auto at = rig.physics->worldToScreenPoint(p);
  ASSERT_TRUE(at);
  const auto ray = rig.physics->screenPointToRay(*at);
  ASSERT_TRUE(ray);
  const auto hit = rig.physics->raycast(*ray, kEveryLayer);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.x, p.x, 1e-2);
  EXPECT_NEAR(hit->point.z, p.z, 1e-2);
  // A point behind the camera must give no result; a plain projection would mirror it onto the
  // screen.
  EXPECT_FALSE(rig.physics->worldToScreenPoint({0, 200, 0})) << "behind the camera";
}

TEST(MapTap, PinTapStoresTheVisitCoversTheMapAndOpensTheGuide) {
  GuideRig rig(mapScene(json::array({pinMarker("4", 0, 0)})), json{{"objects", json::array()}});
  rig.load(2);
  rig.touch(rig.centre());
  // The saved values are variants of a string and a 32-bit integer, so comparing with a typed
  // variant checks the stored type as well as the value.
  EXPECT_EQ(rig.prefs.saved.at("VGuide"), (std::variant<std::string, std::int32_t>("Close")));
  EXPECT_EQ(rig.prefs.saved.at("Pin4"), (std::variant<std::string, std::int32_t>("4")));
  EXPECT_EQ(rig.traced("sound click"), 1);
  EXPECT_EQ(rig.engine->currentIndex(), 3) << "loaded at the end of the tap's frame";
}

TEST(MapTap, CoverIsShownBeforeTheLoad) {
  GuideRig rig(mapScene(json::array({pinMarker("4", 0, 0)})), json{{"objects", json::array()}});
  rig.load(2);
  auto* tap = rig.first<GOCoordinatesRaycast>();
  // Calling TapAt() directly runs no frame. The scene change it asked for is therefore still
  // waiting, and the covered map can be looked at.
  ASSERT_TRUE(tap->TapAt(rig.centre()));
  EXPECT_TRUE(rig.at("MainCanvas/BlockObj").activeSelf());
  EXPECT_TRUE(tap->isClick);
  EXPECT_EQ(rig.engine->currentIndex(), 2);
}

TEST(MapTap, WithoutTheMenuControllerTheGuideStillOpens) {
  // The second argument leaves the menu controller out of the scene, so opening the guide may not
  // depend on finding one.
  GuideRig rig(mapScene(json::array({pinMarker("4", 0, 0)}), false),
               json{{"objects", json::array()}});
  rig.load(2);
  rig.touch(rig.centre());
  EXPECT_EQ(rig.engine->currentIndex(), 3);
}

TEST(MapTap, SecondPinTapBeforeTheLoadStoresNothingButLeavesItsMarker) {
  // With atomic off a new tap marker does not replace the one before, so both taps can be counted
  // below.
  GuideRig rig(mapScene(json::array({pinMarker("4", 0, 0), pinMarker("5", 30, 0)}), true,
                        {{"atomic", false}}),
               json{{"objects", json::array()}});
  rig.load(2);
  auto* tap = rig.first<GOCoordinatesRaycast>();
  ASSERT_TRUE(tap->TapAt(rig.centre()));
  // Removed by hand so that a second store would show: if the second tap wrote the key again,
  // hasKey() would find it.
  rig.prefs.deleteKey("VGuide");
  // Marker 5 stands at x = 30 and is 10 high, so this aims at the middle of its top.
  const auto second = rig.physics->worldToScreenPoint({30, 10, 0});
  ASSERT_TRUE(second);
  ASSERT_TRUE(tap->TapAt(*second));
  EXPECT_FALSE(rig.prefs.hasKey("VGuide"));
  EXPECT_FALSE(rig.prefs.hasKey("Pin5"));
  EXPECT_EQ(rig.traced("sound click"), 1);
  EXPECT_EQ(rig.named("TapMarker"), 2);
  rig.frames(1);
  EXPECT_EQ(rig.engine->currentIndex(), 3);
}

TEST(MapTap, GroundTapsLeaveTapMarkersAboveTheHit) {
  // With atomic on, each tap replaces the marker of the last one, and one is left after three
  // taps; with it off all three stay.
  for (const bool atomic : {true, false}) {
    GuideRig rig(mapScene(json::array(), true, {{"atomic", atomic}}),
                 json{{"objects", json::array()}});
    rig.load(2);
    const Vec3 points[] = {{10, 0, 10}, {-20, 0, 5}, {0, 0, -30}};
    for (const Vec3& p : points) rig.touch(*rig.physics->worldToScreenPoint(p));
    EXPECT_EQ(rig.named("TapMarker"), atomic ? 1 : 3) << "atomic " << atomic;
    const GameObject last = rig.first<GOCoordinatesRaycast>()->currentProjector;
    ASSERT_TRUE(last);
    EXPECT_NEAR(last.worldPosition().x, 0, 1e-3);
    // The last tap hit the ground at y = 0, so 5.5 is the height at which a tap marker stands
    // above its hit.
    EXPECT_NEAR(last.worldPosition().y, 5.5, 1e-3);
    EXPECT_NEAR(last.worldPosition().z, -30, 1e-3);
    EXPECT_FALSE(rig.prefs.hasKey("VGuide"));
    EXPECT_EQ(rig.engine->currentIndex(), 2);
  }
}

TEST(MapTap, LongTouchAndMarkersOffTheMapLayersAreNoPinTaps) {
  json map = mapScene(json::array({pinMarker("4", 0, 0)}));
  GuideRig rig(map, json{{"objects", json::array()}});
  rig.load(2);
  // The rig's frames last 0.01 s, so 31 of them are just over the 0.3 s that still count as a tap.
  rig.touch(rig.centre(), 31);  // 0.31 s
  EXPECT_FALSE(rig.prefs.hasKey("Pin4"));
  EXPECT_EQ(rig.named("TapMarker"), 0);

  // This reaches into the layout made by mapScene(): the third object's first component has to be
  // the tap controller. The value 1 is the bit of layer 0, so the ray passes through the pin and
  // the tap lands on the ground below, which is why one tap marker is expected.
  map["objects"][2]["components"][0]["activeLayers"] = 1;  // ground only
  GuideRig groundOnly(map, json{{"objects", json::array()}});
  groundOnly.load(2);
  groundOnly.touch(groundOnly.centre());
  EXPECT_FALSE(groundOnly.prefs.hasKey("Pin4"));
  EXPECT_EQ(groundOnly.named("TapMarker"), 1);
}

TEST(MapTap, ATouchLastsAsLongAsItsEventsSayNotTheFramesThatSawIt) {
  // A finger down for 0.2 s seen by frames a second apart is a tap; one down for 0.5 s whose
  // events arrive in two quick frames is not.
  for (const auto& [downFor, framesBetween, tapped] :
       {std::tuple{0.2, 100, true}, std::tuple{0.5, 1, false}}) {
    SCOPED_TRACE(downFor);
    GuideRig rig(mapScene(json::array({pinMarker("4", 0, 0)})), json{{"objects", json::array()}});
    rig.load(2);
    using T = detail::InputEvent::Type;
    detail::InputEvent down{T::PointerDown, rig.centre(), true};
    down.time = 500;
    detail::InputEvent up{T::PointerUp, rig.centre(), true};
    up.time = 500 + downFor;
    rig.engine->input().push(down);
    // 100 frames of 0.01 s keep the finger down for a second of frame time although its events are
    // 0.2 s apart. In the other case a single frame separates events that are 0.5 s apart. A rule
    // that measured frames would get both wrong.
    rig.frames(framesBetween);
    // The start is the event's own time, not the time of the frame that read it.
    EXPECT_FLOAT_EQ(rig.first<GOCoordinatesRaycast>()->touchStartTime, 500);
    rig.engine->input().push(up);
    rig.frames(1);
    EXPECT_EQ(rig.prefs.hasKey("Pin4"), tapped);
  }
}

TEST(MapTap, APressOnTheInterfaceOverAMarkerIsTheInterfacesAlone) {
  // A button of a screen canvas over the marker; a quick click (down and up in one frame, as a
  // mouse gives them) or a touch of two frames, and a press whose button is hidden before the
  // release (as a click that closes its panel does).
  json button = node("Button", json::array({{{"type", "Image"}}, {{"type", "Button"}}}));
  // 200 by 200 about the middle of the screen, so it covers the point where the marker is tapped.
  button["rect"] = {{"anchorMin", {0.5, 0.5}}, {"anchorMax", {0.5, 0.5}}, {"size", {200, 200}}};
  json ui = node("Ui", json::array({{{"type", "Canvas"}}}), json::array({button}));
  struct Case {
    const char* what;
    PlatformKind platform;
    bool sameFrame;
    bool hideBeforeRelease;
  };
  const Case cases[] = {
      {"desktop, one frame", PlatformKind::Desktop, true, false},
      {"desktop, hidden before the release", PlatformKind::Desktop, false, true},
      {"phone, two frames", PlatformKind::Mobile, false, false},
      {"phone, hidden before the release", PlatformKind::Mobile, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuideRig rig(mapScene(json::array({pinMarker("4", 0, 0), ui})),
                 json{{"objects", json::array()}}, c.platform);
    rig.load(2);
    const bool finger = c.platform == PlatformKind::Mobile;
    using T = detail::InputEvent::Type;
    rig.engine->input().push({T::PointerDown, rig.centre(), finger});
    if (!c.sameFrame) rig.frames(1);
    // At the release nothing of the interface is left under the pointer, so the decision has to be
    // remembered from the press.
    if (c.hideBeforeRelease) rig.at("Ui/Button").setActive(false);
    rig.engine->input().push({T::PointerUp, rig.centre(), finger});
    rig.frames(2);
    EXPECT_FALSE(rig.prefs.hasKey("Pin4"));
    EXPECT_EQ(rig.named("TapMarker"), 0) << "no tap ring";
    EXPECT_EQ(rig.engine->currentIndex(), 2);
  }
  // Without the button the same touch taps the marker.
  GuideRig bare(mapScene(json::array({pinMarker("4", 0, 0)})), json{{"objects", json::array()}});
  // Without this check the cases above could pass simply because the press missed the marker.
  bare.load(2);
  bare.touch(bare.centre());
  EXPECT_TRUE(bare.prefs.hasKey("Pin4"));
}

TEST(MapTap, DesktopClickOfAnyLengthOnAMarkerIsAPinTap) {
  GuideRig rig(mapScene(json::array({pinMarker("4", 0, 0)})), json{{"objects", json::array()}},
               PlatformKind::Desktop);
  rig.load(2);
  // 200 frames of 0.01 s, far beyond the limit that holds on the phone.
  rig.touch(rig.centre(), 200);  // 2 s
  EXPECT_EQ(rig.prefs.getString("Pin4"), "4");
  EXPECT_EQ(rig.engine->currentIndex(), 3);
}

TEST(MapTap, DesktopDragThatPansIsNoTapButASmallWobbleStillIs) {
  for (const float moved : {40.0f, 6.0f}) {
    SCOPED_TRACE(moved);
    GuideRig rig(mapScene(json::array({pinMarker("4", 0, 0)})), json{{"objects", json::array()}},
                 PlatformKind::Desktop);
    rig.load(2);
    // Both drags end on the marker and differ just in their length, so a missing tap can come from
    // the distance alone.
    const Vec2 from = rig.centre() - Vec2{moved, 0};
    using T = detail::InputEvent::Type;
    rig.engine->input().push({T::PointerDown, from, false});
    rig.frames(1);
    rig.engine->input().push({T::PointerMove, rig.centre(), false});
    rig.frames(1);
    rig.engine->input().push({T::PointerUp, rig.centre(), false});
    rig.frames(1);
    // The expectation follows kDragSlop. The test covers both outcomes as long as that value lies
    // above 6 and not above 40.
    const bool tapped = moved < kDragSlop;
    EXPECT_EQ(rig.prefs.hasKey("Pin4"), tapped);
    if (!tapped) {
      EXPECT_EQ(rig.named("TapMarker"), 0) << "a pan leaves no tap marker";
    }
  }
}

TEST(MapTap, DebugLogWritesThePoint) {
  GuideRig rig(mapScene(json::array(), true, {{"debugLog", true}}),
               json{{"objects", json::array()}});
  rig.load(2);
  rig.touch(*rig.physics->worldToScreenPoint({10, 0, 20}));
  // Matches the x coordinate alone and asks for at least one line, so the format of the rest is
  // left open.
  EXPECT_GT(rig.logged(lineHas("Tap: 10, ")), 0)
      << (rig.log.lines().empty() ? "" : rig.log.lines().back());
}

TEST(GuideButton, StoresTheGeneralGuideAndOpensTheGuide) {
  GuideRig rig(mapScene(), json{{"objects", json::array()}});
  rig.load(2);
  rig.first<GOCoordinatesRaycast>()->OnButtonVGuide();
  // The integer 1 is the value with which the map no longer offers its popup. "Open" stands for
  // the general guide, where a pin tap stores "Close".
  EXPECT_EQ(rig.prefs.saved.at("PopupVGuide"), (std::variant<std::string, std::int32_t>(1)));
  EXPECT_EQ(rig.prefs.saved.at("VGuide"), (std::variant<std::string, std::int32_t>("Open")));
  EXPECT_TRUE(rig.at("MainCanvas/BlockObj").activeSelf());
  EXPECT_EQ(rig.traced("sound click"), 1);
  rig.frames(1);
  EXPECT_EQ(rig.engine->currentIndex(), 3);
}

}  // namespace
}  // namespace tg
