// The demo map in a whole launch on the desktop: where the keyboard walked the visitor and the
// view's zoom survive leaving the map and coming back (a new launch starts afresh), and a drag
// pans from where it was pressed.

#include <gtest/gtest.h>

#include "engine/map_navigation.h"
#include "location/location_manager.h"
#include "platform/physics.h"
#include "session_rig.h"

namespace tg {
namespace {

class MapVisit : public testsupport::SessionRig {
 public:
  MapVisit() : SessionRig("tg-map-memory") { relaunch(); }

  void relaunch() {
    app::SessionConfig config;
    config.contentDir = TG_TEST_CONTENT_DIR;
    config.platform = PlatformKind::Desktop;
    ASSERT_TRUE(launch(config)) << launchError();
    session->store().setInt("Tutorial", 1);
    session->store().setString("language", "EN");
    frames(2);
  }
  // The map, past its location start-up.
  void enterMap() {
    engine().load(2);
    seconds(0.5);
  }
  void push(detail::InputEvent e) { engine().input().push(e); }
  LocationManager& manager() { return first<LocationManager>(); }
  float zoom() { return first<detail::MapNavigation>().zoom; }
};

TEST(MapMemory, TheKeyboardWalkAndTheZoomSurviveLeavingTheMap) {
  MapVisit rig;
  rig.enterMap();
  const Coordinates start = rig.manager().currentLocation;
  const float sceneZoom = rig.zoom();
  using E = detail::InputEvent;
  rig.push(E::keyEvent(E::Key::Right, true));
  rig.seconds(1);
  rig.push(E::keyEvent(E::Key::Right, false));
  E wheel{E::Type::Wheel, {540, 960}, false};
  wheel.amount = -2;
  rig.push(wheel);
  rig.frames(2);
  const Coordinates walked = rig.manager().currentLocation;
  const float zoomed = rig.zoom();
  ASSERT_GT(LocationManager::DistanceTo(start.latitude, start.longitude, walked.latitude,
                                        walked.longitude),
            0.01)
      << "walked east";
  ASSERT_NE(zoomed, sceneZoom);

  // Away to the main menu and back (as from a guide): the same place and zoom.
  rig.engine().load(1);
  rig.frames(2);
  rig.enterMap();
  EXPECT_NEAR(rig.manager().currentLocation.latitude, walked.latitude, 1e-7);
  EXPECT_NEAR(rig.manager().currentLocation.longitude, walked.longitude, 1e-7);
  EXPECT_FLOAT_EQ(rig.zoom(), zoomed);

  // A new launch starts at the demo place with the scene's zoom.
  rig.relaunch();
  rig.enterMap();
  EXPECT_NEAR(rig.manager().currentLocation.latitude, start.latitude, 1e-7);
  EXPECT_NEAR(rig.manager().currentLocation.longitude, start.longitude, 1e-7);
  EXPECT_FLOAT_EQ(rig.zoom(), sceneZoom);
}

TEST(MapPan, ADragPansFromWhereItWasPressedUnlessThatWasOnTheInterface) {
  // The press and all its moves arrive in one slow frame, as a quick flick does.
  for (const bool onButton : {false, true}) {
    SCOPED_TRACE(onButton ? "pressed on Centre on me" : "pressed on the map");
    MapVisit rig;
    rig.enterMap();
    const Physics& physics = *rig.engine().services().find<Physics>();
    const GameObject visitor = rig.at("Map/Avatar");
    const Vec2 before = *physics.worldToScreenPoint(visitor.worldPosition());
    const auto button = rig.engine().layout().screenRect(rig.at("MainCanvas/ButtonCentre"));
    ASSERT_TRUE(button);
    const Vec2 from = onButton ? button->centre() : Vec2{540, 1200};
    using T = detail::InputEvent::Type;
    rig.push({T::PointerDown, from, false});
    for (int i = 1; i <= 10; ++i) rig.push({T::PointerMove, from + Vec2{0, -30.0f * i}, false});
    rig.frames(1);
    rig.push({T::PointerUp, from + Vec2{0, -300}, false});
    rig.frames(1);
    const Vec2 after = *physics.worldToScreenPoint(visitor.worldPosition());
    EXPECT_EQ(rig.first<detail::MapNavigation>().following, onButton);
    if (onButton) {
      EXPECT_NEAR(after.y, before.y, 1);
    } else {
      // The map follows the pointer, nearly one for one near the middle of the view.
      EXPECT_NEAR(after.y - before.y, -300, 60);
    }
  }
}

}  // namespace
}  // namespace tg
