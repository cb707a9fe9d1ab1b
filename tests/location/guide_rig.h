#pragma once
// The runtime on headless services loading two small scenes written by each test: a map with a
// camera looking straight down, a ground, pin markers and the tap controller (scene 2), and the
// guide scene with its timeline controller (scene 3).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/session.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/physics_raycast.h"
#include "engine/timeline_library.h"
#include "location_rig.h"

namespace tg::guidetest {

using nlohmann::json;

inline json node(const std::string& name, json components = json::array(),
                 json children = json::array()) {
  return json{{"name", name}, {"components", components}, {"children", children}};
}

// Camera 100 units above the origin looking down; the screen's centre sees the origin.
inline json mapScene(json extraObjects = json::array(), bool withCanvasManager = true,
                     json tapFields = json::object()) {
  json cam = node("Cam", json::array({{{"type", "Camera"}, {"fieldOfView", 60}}}));
  cam["tag"] = "MainCamera";
  cam["position"] = {0, 100, 0};
  cam["rotation"] = {90, 0, 0};
  json ground =
      node("Ground",
           json::array(
               {{{"type", "BoxCollider"}, {"size", {1000, 1, 1000}}, {"center", {0, -0.5, 0}}}}));
  json map = node("Map", json::array({{{"type", "MapView"}}}));
  json features =
      node("Features",
           json::array({{{"type", "LoadDataLocation"}},
                        {{"type", "GODropFeatures"}, {"map", "Map"}, {"tagPin", "PinMarker"}}}));
  json tapMarker = node("TapMarker");
  json templates = node("Templates", json::array(), json::array({tapMarker}));
  templates["active"] = false;
  json tap = {{"type", "GOCoordinatesRaycast"},
              {"projectorPrefab", "Templates/TapMarker"},
              {"dataLocation", "Features"},
              {"soundClick", "MapTap"}};
  tap.update(tapFields);
  json mapTap = node("MapTap", json::array({tap, {{"type", "AudioSource"}, {"clip", "click"}}}));
  json canvasComponents = json::array({{{"type", "Canvas"}}});
  if (withCanvasManager)
    canvasComponents.push_back({{"type", "CanvasManager"}, {"blockObj", "MainCanvas/BlockObj"}});
  json block = node("BlockObj");
  block["active"] = false;
  json canvas = node("MainCanvas", canvasComponents, json::array({block}));
  canvas["tag"] = "MainCanvas";
  json objects = json::array({cam, ground, map, features, templates, mapTap, canvas});
  for (auto& o : extraObjects) objects.push_back(o);
  return {{"objects", objects}};
}

// A pin marker: a box of 10 units a side standing on the ground at (x, z).
inline json pinMarker(const std::string& name, float x, float z, bool enabled = true, int layer = 8,
                      const std::string& tag = "PinMarker") {
  json m = node(name, json::array({{{"type", "BoxCollider"}, {"enabled", enabled}}}));
  m["position"] = {x, 5, z};
  m["scale"] = {10, 10, 10};
  m["layer"] = layer;
  m["tag"] = tag;
  return m;
}

class GuideRig {
 public:
  static constexpr double kDt = 0.01;

  GuideRig(const json& map, const json& guide, PlatformKind platform = PlatformKind::Mobile)
      : application{trace, platform} {
    dir_ = std::filesystem::temp_directory_path() /
           ("tg-guide-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial()++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "scenes");
    std::filesystem::create_directories(dir_ / "timelines");
    write("scenes/scenes.json", R"({"build": [{"name": "Start", "file": "empty.json"},
      {"name": "Menu", "file": "empty.json"}, {"name": "Map", "file": "map.json"},
      {"name": "Guide", "file": "guide.json"}]})");
    write("scenes/empty.json", R"({"objects": []})");
    write("scenes/map.json", map.dump(1));
    write("scenes/guide.json", guide.dump(1));
    for (const char* name : {"scene_own", "pin_th", "pin_en", "general_th", "general_en"})
      write(std::string("timelines/") + name + ".json",
            R"({"duration": 40, "tracks": [{"kind": "audio", "clips": [{"time": 0, "clip": ")" +
                std::string(name) + R"("}]}]})");
    write("timelines/broken_th.json", R"({"duration": "long"})");

    app::registerAllTypes(types);
    std::string problem;
    auto catalogue = detail::SceneCatalogue::read(dir_, problem);
    EXPECT_TRUE(catalogue) << problem;
    detail::BackendServices services{prefs, log, trace, screen, application, headset, audio};
    engine = std::make_unique<detail::Engine>(services, types, std::move(*catalogue));
    timelines = std::make_unique<detail::FileTimelineLibrary>(dir_);
    physics = std::make_unique<detail::PhysicsWorld>(engine->world(), screen);
    engine->services().install<TimelineLibrary>(*timelines);
    engine->services().install<Physics>(*physics);
    std::vector<std::string> errors;
    EXPECT_TRUE(engine->launch(errors)) << (errors.empty() ? "" : errors.front());
  }
  ~GuideRig() {
    engine.reset();
    std::filesystem::remove_all(dir_);
  }
  GuideRig(const GuideRig&) = delete;
  GuideRig& operator=(const GuideRig&) = delete;

  void load(int scene) {
    engine->load(scene);
    frames(1);
  }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine->frame(kDt);
  }
  void seconds(double s) { frames(static_cast<int>(s / kDt + 0.5)); }
  // A touch (or, off the phone, a mouse press) at a pixel, lifted after the held frames.
  void touch(Vec2 at, int heldFrames = 1) {
    const bool finger = application.platformKind() == PlatformKind::Mobile;
    engine->input().push({detail::InputEvent::Type::PointerDown, at, finger});
    frames(heldFrames);
    engine->input().push({detail::InputEvent::Type::PointerUp, at, finger});
    frames(1);
  }
  Vec2 centre() const {
    return {static_cast<float>(screen.width()) / 2, static_cast<float>(screen.height()) / 2};
  }

  template <class T>
  T* first() {
    for (Component* c : engine->world().components())
      if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  GameObject at(std::string_view path) const {
    const auto& roots = engine->world().roots();
    return detail::findPath(engine->world(), {roots.data(), roots.size()}, path);
  }
  long named(std::string_view name) const {
    long n = 0;
    for (const auto* r : engine->world().roots()) n += r->name == name;
    return n;
  }
  bool logged(std::string_view text) const {
    for (const auto& l : log.lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  long traced(std::string_view text) const {
    long n = 0;
    for (const auto& e : trace.events()) n += e == text;
    return n;
  }

  loctest::MemoryPrefs prefs;
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  detail::HeadlessScreen screen{trace};
  detail::HeadlessApplication application;
  detail::HeadlessHeadset headset{trace};
  detail::HeadlessAudio audio{trace};
  detail::TypeLibrary types;
  std::unique_ptr<detail::FileTimelineLibrary> timelines;
  std::unique_ptr<detail::PhysicsWorld> physics;
  std::unique_ptr<detail::Engine> engine;

 private:
  static int& serial() {
    static int n = 0;
    return n;
  }
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }
  std::filesystem::path dir_;
};

}  // namespace tg::guidetest
