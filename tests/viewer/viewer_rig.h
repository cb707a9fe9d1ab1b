#pragma once
// One launch of the app (the real session: store, gyroscope, skybox, gaze) standing in the 360
// viewer after its first frame, in landscape-left as the menu leaves it.

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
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
#include "viewer/camera_rotate.h"
#include "viewer/camera_touch_rotate.h"
#include "viewer/demo_scene_manager.h"

namespace tg::viewertest {

struct RigOptions {
  bool gyroscope = true;
  PlatformKind platform = PlatformKind::Mobile;
  const char* language = "EN";
  bool tutorialDone = true;
  const char* nameImage = nullptr;
  std::vector<detail::FieldOverride> overrides;
};

class Rig {
 public:
  static constexpr double kDt = 1.0 / 60.0;

  explicit Rig(const RigOptions& o = {}) {
    static std::atomic<int> counter{0};
    dir = std::filesystem::temp_directory_path() /
          ("tg-viewer-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    app::registerAllTypes(types);
    app::SessionConfig config;
    config.contentDir = TG_TEST_CONTENT_DIR;
    config.dataDir = dir;
    config.platform = o.platform;
    config.gyroscope = o.gyroscope;
    std::vector<std::string> errors;
    session = app::Session::launch(config, types, log, trace, errors);
    if (!session) {
      ADD_FAILURE() << (errors.empty() ? "launch failed" : errors.front());
      return;
    }
    Prefs& p = session->store();
    p.setInt("Tutorial", 1);
    if (o.language) p.setString("language", o.language);
    if (o.tutorialDone) p.setInt("First", 1);
    if (o.nameImage) p.setString("NameImage", o.nameImage);
    for (const auto& ov : o.overrides) engine().addOverride("4", ov);
    engine().context().screen.setOrientation(Orientation::LandscapeLeft);
    engine().load(4);
    frames(1);
    EXPECT_EQ(engine().currentIndex(), 4);
  }
  ~Rig() {
    session.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  detail::Engine& engine() { return session->engine(); }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) session->frame(kDt);
  }
  GameObject at(std::string_view path) {
    const auto& roots = engine().world().roots();
    GameObject o = detail::findPath(engine().world(), {roots.data(), roots.size()}, path);
    EXPECT_TRUE(o) << "no object at " << path;
    return o;
  }
  bool shown(std::string_view path) { return at(path).activeInHierarchy(); }
  template <class T>
  T& first() {
    for (Component* c : engine().world().components())
      if (auto* t = dynamic_cast<T*>(c)) return *t;
    ADD_FAILURE() << "no " << T::kTypeName;
    throw std::runtime_error("missing component");
  }
  DemoSceneManager& manager() { return first<DemoSceneManager>(); }
  detail::SimulatedGyroscope& gyro() {
    return *engine().services().find<detail::SimulatedGyroscope>();
  }
  const Material& sky() { return engine().services().find<Skybox>()->material(); }
  std::size_t logCount(std::string_view line) const {
    std::size_t n = 0;
    for (const auto& l : log.lines()) n += l == line;
    return n;
  }

  void push(detail::InputEvent::Type type, Vec2 p) {
    engine().input().push(
        {type, p, session->engine().context().app.platformKind() == PlatformKind::Mobile});
  }
  // Down, one move per step, up: a frame each.
  void drag(Vec2 from, Vec2 to, int steps = 4) {
    using T = detail::InputEvent::Type;
    push(T::PointerDown, from);
    frames(1);
    for (int i = 1; i <= steps; ++i) {
      push(T::PointerMove, from + (to - from) * (static_cast<float>(i) / steps));
      frames(1);
    }
    push(T::PointerUp, to);
    frames(1);
  }
  Vec2 centreOf(std::string_view path) { return engine().layout().screenRect(at(path))->centre(); }
  float width() { return static_cast<float>(engine().context().screen.width()); }
  float height() { return static_cast<float>(engine().context().screen.height()); }

  std::filesystem::path dir;
  detail::TypeLibrary types;
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  std::unique_ptr<app::Session> session;
};

inline ::testing::AssertionResult Turned(Quat got, Quat want) {
  if (sameRotation(got, want, 1e-4f)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "rotation (" << got.x << ", " << got.y << ", " << got.z << ", " << got.w
         << "), wanted (" << want.x << ", " << want.y << ", " << want.z << ", " << want.w << ")";
}

}  // namespace tg::viewertest
