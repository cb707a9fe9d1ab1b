#pragma once
// The runtime on headless services loading two small scenes written by each test: a map with a
// camera looking straight down, a ground, pin markers and the tap controller (scene 2), and the
// guide scene with its timeline controller (scene 3).

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/session.h"
#include "content_dir.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/physics_raycast.h"
#include "engine/timeline_library.h"
#include "headless_rig.h"
#include "location_rig.h"

namespace tg::guidetest {

using testsupport::lineHas;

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

class GuideRig : public testsupport::HeadlessRig {
 public:
  static constexpr double kDt = 0.01;

  GuideRig(const json& map, const json& guide, PlatformKind platform = PlatformKind::Mobile)
      : HeadlessRig({.platform = platform, .dt = kDt}), content_("tg-guide") {
    content_.sceneList({{"Start", "empty.json"},
                        {"MainMenu", "empty.json"},
                        {"Map", "map.json"},
                        {"Guide", "guide.json"}});
    content_.scene("empty.json", R"({"objects": []})");
    content_.scene("map.json", map.dump(1));
    content_.scene("guide.json", guide.dump(1));
    for (const char* name : {"scene_own", "pin_th", "pin_en", "general_th", "general_en"})
      content_.write(
          std::string("timelines/") + name + ".json",
          R"({"duration": 40, "tracks": [{"kind": "audio", "clips": [{"time": 0, "clip": ")" +
              std::string(name) + R"("}]}]})");
    content_.write("timelines/broken_th.json", R"({"duration": "long"})");

    // The map's feed asks for its lists on a device without web requests.
    expectLog("Error!. Please Check Internet Connection");
    app::registerAllTypes(types);
    timelines = std::make_unique<detail::FileTimelineLibrary>(content_.path);
    const bool launched = start(content_.path, [&](detail::Engine& e) {
      physics = std::make_unique<detail::PhysicsWorld>(e.world(), screen);
      e.services().install<TimelineLibrary>(*timelines);
      e.services().install<Physics>(*physics);
    });
    EXPECT_TRUE(launched) << (launchErrors.empty() ? "" : launchErrors.front());
  }
  // Before the services below, which its controllers use.
  ~GuideRig() override { engine.reset(); }

  void load(int scene) {
    engine->load(scene);
    frames(1);
  }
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

  // The first component of the type in the loaded scene, or null.
  template <class T>
  T* first() {
    return findFirst<T>();
  }
  // The object at the path, empty when there is none.
  GameObject at(std::string_view path) const { return find(path); }
  long named(std::string_view name) const {
    long n = 0;
    for (const auto* r : engine->world().roots()) n += r->name == name;
    return n;
  }
  long traced(std::string_view text) const { return events(text); }

  std::unique_ptr<detail::FileTimelineLibrary> timelines;
  std::unique_ptr<detail::PhysicsWorld> physics;

 private:
  testsupport::ContentDir content_;
};

}  // namespace tg::guidetest
