#pragma once
// One launch of the app (the real session: store, gyroscope, skybox, gaze) standing in the 360
// viewer after its first frame, in landscape-left as the menu leaves it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/scene_loader.h"
#include "platform/camera.h"
#include "platform/gaze.h"
#include "platform/rotation.h"
#include "platform/screen.h"
#include "platform/skybox.h"
#include "session_rig.h"
#include "viewer/camera_rotate.h"
#include "viewer/camera_touch_rotate.h"
#include "viewer/demo_scene_manager.h"

namespace tg::viewertest {

using testsupport::lineStartsWith;

// Launch settings of one test. A null string leaves its key out of the store, which is how a test
// gets a viewer without a chosen picture.
struct RigOptions {
  bool gyroscope = true;
  PlatformKind platform = PlatformKind::Mobile;
  const char* language = "EN";
  bool tutorialDone = true;
  const char* nameImage = nullptr;
  std::vector<detail::FieldOverride> overrides;
};

// The drag drive at the component's own signs (a drag to the right turns the view right), for
// tests of its arithmetic; the demo scene gives the opposite signs.
inline RigOptions plainDrive(RigOptions o = {}) {
  for (const auto& [field, value] : {std::pair{"speedH", "2"},
                                     {"speedV", "2"},
                                     {"dragDegreesH", "180"},
                                     {"dragDegreesV", "-90"}})
    o.overrides.push_back({"CameraTouchRotate", field, value});
  return o;
}

class Rig : public testsupport::SessionRig {
 public:
  static constexpr double kDt = 1.0 / 60.0;

  explicit Rig(const RigOptions& o = {}) : SessionRig("tg-viewer") {
    app::SessionConfig config;
    config.contentDir = TG_TEST_CONTENT_DIR;
    config.platform = o.platform;
    config.gyroscope = o.gyroscope;
    // ASSERT macros cannot be used in a constructor, so a failed launch is recorded and the rest
    // of the setup skipped.
    if (!launch(config)) {
      ADD_FAILURE() << launchError();
      return;
    }
    Prefs& p = session->store();
    p.setInt("Tutorial", 1);
    if (o.language) p.setString("language", o.language);
    // "First" marks the viewer's own tutorial as done; without it the overlay opens with the
    // scene.
    if (o.tutorialDone) p.setInt("First", 1);
    if (o.nameImage) p.setString("NameImage", o.nameImage);
    // Overrides are keyed by the scene's number as text and must be registered before the load
    // below.
    for (const auto& ov : o.overrides) engine().addOverride("4", ov);
    engine().context().screen.setOrientation(Orientation::LandscapeLeft);
    engine().load(4);
    frames(1);
    EXPECT_EQ(engine().currentIndex(), 4);
  }

  // False also when the object itself is on but a parent is off.
  bool shown(std::string_view path) { return at(path).activeInHierarchy(); }
  DemoSceneManager& manager() { return first<DemoSceneManager>(); }
  detail::SimulatedGyroscope& gyro() {
    return *engine().services().find<detail::SimulatedGyroscope>();
  }
  const Material& sky() { return engine().services().find<Skybox>()->material(); }
  // Log lines equal to the text; they are expected from then on.
  std::size_t logCount(std::string_view line) {
    return static_cast<std::size_t>(guard.count([&](std::string_view l) { return l == line; }));
  }

  void push(detail::InputEvent::Type type, Vec2 p) {
    // The flag follows the platform, so the same helpers serve touch on Mobile and mouse on
    // Desktop.
    engine().input().push(
        {type, p, session->engine().context().app.platformKind() == PlatformKind::Mobile});
  }
  // Down, one move per step, up: a frame each.
  void drag(Vec2 from, Vec2 to, int steps = 4) {
    using T = detail::InputEvent::Type;
    push(T::PointerDown, from);
    frames(1);
    for (int i = 1; i <= steps; ++i) {
      // Positions are measured from the start, so the last step arrives at `to`. The default of 4
      // steps takes 6 frames with the press and the release.
      push(T::PointerMove, from + (to - from) * (static_cast<float>(i) / steps));
      frames(1);
    }
    push(T::PointerUp, to);
    frames(1);
  }
  Vec2 centreOf(std::string_view path) { return engine().layout().screenRect(at(path))->centre(); }
  float width() { return static_cast<float>(engine().context().screen.width()); }
  float height() { return static_cast<float>(engine().context().screen.height()); }
};

// Returns an AssertionResult so that a failed EXPECT_TRUE prints both quaternions instead of just
// "false".
inline ::testing::AssertionResult Turned(Quat got, Quat want) {
  if (sameRotation(got, want, 1e-4f)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "rotation (" << got.x << ", " << got.y << ", " << got.z << ", " << got.w
         << "), wanted (" << want.x << ", " << want.y << ", " << want.z << ", " << want.w << ")";
}

}  // namespace tg::viewertest
