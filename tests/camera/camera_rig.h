#pragma once
// The runtime on headless services with the camera, quality and permission services of a
// launch, an in-memory store and either the demo scenes or a fixture scene written by the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/session.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/scene_loader.h"
#include "services/camera_service.h"
#include "services/permissions_desktop.h"
#include "services/quality_headless.h"

namespace tg::cameratest {

class MemoryPrefs final : public Prefs {
 public:
  std::map<std::string, std::variant<std::string, std::int32_t>, std::less<>> values;
  int saves = 0;
  bool hasKey(std::string_view key) const override { return values.find(key) != values.end(); }
  std::string getString(std::string_view key) const override {
    auto it = values.find(key);
    auto* s = it == values.end() ? nullptr : std::get_if<std::string>(&it->second);
    return s ? *s : std::string();
  }
  std::int32_t getInt(std::string_view key) const override {
    auto it = values.find(key);
    auto* i = it == values.end() ? nullptr : std::get_if<std::int32_t>(&it->second);
    return i ? *i : 0;
  }
  void setString(std::string_view key, std::string_view v) override {
    values[std::string(key)] = std::string(v);
  }
  void setInt(std::string_view key, std::int32_t v) override { values[std::string(key)] = v; }
  void deleteKey(std::string_view key) override {
    if (auto it = values.find(key); it != values.end()) values.erase(it);
  }
  void save() override { ++saves; }
};

// A content directory whose scene 0 is the given scene document.
inline std::filesystem::path fixtureContent(const std::string& sceneJson) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "tg_camera_" + std::string(info->test_suite_name()) + "_" + info->name();
  std::replace(name.begin(), name.end(), '/', '_');
  const auto dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "scenes.json")
      << R"({"build": [{"name": "Fixture", "file": "fixture.json"}], "named": {}})";
  std::ofstream(dir / "scenes" / "fixture.json") << sceneJson;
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
};

class Rig {
 public:
  explicit Rig(RigOptions o = {}) : permissions(trace, o.denied) {
    app::registerAllTypes(types);
    std::string problem;
    auto catalogue = detail::SceneCatalogue::read(o.content, problem);
    EXPECT_TRUE(catalogue) << problem;
    if (!catalogue) return;
    detail::BackendServices services{prefs, log, trace, screen, application, headset, audio};
    engine = std::make_unique<detail::Engine>(services, types, std::move(*catalogue));
    headset.useClock(engine->context().clock);
    cameras = std::make_unique<CameraService>(log, trace, engine->context().clock);
    for (const auto& spec : o.cameras) cameras->addTestPattern(spec);
    engine->services().install<Cameras>(*cameras);
    engine->addFrameService(*cameras);
    engine->services().install<Quality>(quality);
    engine->services().install<Permissions>(permissions);
    std::vector<std::string> errors;
    EXPECT_TRUE(engine->launch(errors)) << (errors.empty() ? "" : errors.front());
  }
  ~Rig() { engine.reset(); }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // The named scene replaces scene 0 before any of scene 0's callbacks run.
  void startIn(std::string_view name) {
    engine->load(name);
    frames(1);
  }
  void frames(int n = 1, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) engine->frame(dt);
  }
  GameObject at(std::string_view path) const {
    const auto& roots = engine->world().roots();
    GameObject o = detail::findPath(engine->world(), {roots.data(), roots.size()}, path);
    EXPECT_TRUE(o) << "no object at " << path;
    return o;
  }
  template <class T>
  T* first() {
    for (Component* c : engine->world().components())
      if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  long logged(std::string_view line) const {
    return std::count(log.lines().begin(), log.lines().end(), line);
  }
  long events(std::string_view event) const {
    return std::count(trace.events().begin(), trace.events().end(), event);
  }
  // A press through the first shown button bound to the handler.
  void press(std::string_view handler, std::string_view arg = {}) {
    for (Component* c : engine->world().components()) {
      auto* b = dynamic_cast<Button*>(c);
      if (!b || !b->onClick.handler || b->onClick.handler->name != handler) continue;
      if (!arg.empty() && b->onClick.arg.text != arg) continue;
      const auto r = engine->layout().screenRect(b->gameObject());
      ASSERT_TRUE(r);
      ASSERT_EQ(engine->layout().buttonAt(r->centre()), b) << handler << " is covered";
      engine->input().push({detail::InputEvent::Type::PointerDown, r->centre(), true});
      engine->input().push({detail::InputEvent::Type::PointerUp, r->centre(), true});
      frames(1);
      return;
    }
    ADD_FAILURE() << "no button bound to " << handler;
  }

  MemoryPrefs prefs;
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  detail::HeadlessScreen screen{trace};
  detail::HeadlessApplication application{trace, PlatformKind::Mobile};
  detail::HeadlessHeadset headset{trace};
  detail::HeadlessAudio audio{trace};
  HeadlessQuality quality{trace};
  DesktopPermissions permissions;
  detail::TypeLibrary types;
  std::unique_ptr<CameraService> cameras;
  // Last, so it goes before the services its controllers use.
  std::unique_ptr<detail::Engine> engine;
};

}  // namespace tg::cameratest
