#pragma once
// The runtime on headless services with the camera, quality and permission services of a
// launch, an in-memory store and either the demo scenes or a fixture scene written by the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "content_dir.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/scene_loader.h"
#include "headless_rig.h"
#include "services/camera_service.h"
#include "services/permissions_desktop.h"
#include "services/quality_headless.h"

namespace tg::cameratest {

using testsupport::lineIs;

using MemoryPrefs = testsupport::MemoryPrefs;
using Fixture = std::shared_ptr<const testsupport::ContentDir>;

// A content directory whose scene 0 is the given scene document, kept while a rig uses it.
inline Fixture fixtureContent(const std::string& sceneJson) {
  auto dir = std::make_shared<testsupport::ContentDir>("tg-camera");
  dir->sceneList({{"Fixture", "fixture.json"}}, "{}");
  dir->scene("fixture.json", sceneJson);
  return dir;
}

inline TestPatternSpec cam(int width = 1280, int height = 720, int rotation = 0,
                           bool mirrored = false, bool broken = false) {
  TestPatternSpec s;
  s.width = width;
  s.height = height;
  s.rotation = rotation;
  s.mirrored = mirrored;
  s.broken = broken;
  return s;
}

// One test camera, nothing denied and the demo scenes, unless the test says otherwise.
struct RigOptions {
  std::vector<TestPatternSpec> cameras{cam()};
  std::vector<std::string> denied;
  std::filesystem::path content = TG_TEST_CONTENT_DIR;

  RigOptions& withCameras(std::vector<TestPatternSpec> c) {
    cameras = std::move(c);
    return *this;
  }
  RigOptions& denying(std::vector<std::string> d) {
    denied = std::move(d);
    return *this;
  }
  RigOptions& in(std::filesystem::path dir) {
    content = std::move(dir);
    return *this;
  }
  RigOptions& in(Fixture dir) {
    content = dir->path;
    fixture = std::move(dir);
    return *this;
  }
  Fixture fixture;
};

class Rig : public testsupport::HeadlessRig {
 public:
  explicit Rig(RigOptions o = {}) : permissions(trace, o.denied), fixture_(std::move(o.fixture)) {
    app::registerAllTypes(types);
    const bool launched = start(o.content, [&](detail::Engine& e) {
      cameras = std::make_unique<CameraService>(log, trace, e.context().clock);
      for (const auto& spec : o.cameras) cameras->addTestPattern(spec);
      e.services().install<Cameras>(*cameras);
      e.addFrameService(*cameras);
      e.services().install<Quality>(quality);
      e.services().install<Permissions>(permissions);
    });
    EXPECT_TRUE(launched) << (launchErrors.empty() ? "" : launchErrors.front());
  }
  // Before the services below, which its controllers use.
  ~Rig() override { engine.reset(); }

  // The named scene replaces scene 0 before any of scene 0's callbacks run.
  void startIn(std::string_view name) {
    engine->load(name);
    frames(1);
  }
  // The first component of the type in the loaded scene, or null.
  template <class T>
  T* first() {
    return findFirst<T>();
  }
  // Log lines equal to the text; they are expected from then on.
  // A press through the first shown button bound to the handler.
  void press(std::string_view handler, std::string_view arg = {}) {
    for (Component* c : engine->world().components()) {
      auto* b = dynamic_cast<Button*>(c);
      if (!b || !b->onClick.handler || b->onClick.handler->name != handler) continue;
      if (!arg.empty() && b->onClick.arg.text != arg) continue;
      std::string problem;
      const auto p = testsupport::pressPoint(*engine, b->gameObject(), problem);
      ASSERT_TRUE(p) << handler << ": " << problem;
      testsupport::pushTouch(*engine, *p);
      frames(1);
      return;
    }
    ADD_FAILURE() << "no button bound to " << handler;
  }

  HeadlessQuality quality{trace};
  DesktopPermissions permissions;
  std::unique_ptr<CameraService> cameras;

 private:
  Fixture fixture_;
};

}  // namespace tg::cameratest
