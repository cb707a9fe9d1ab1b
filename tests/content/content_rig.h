#pragma once
// A scene written for the test into a fresh content directory (scene list, scene file and
// picture catalogue), run on the headless services with an in-memory store.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/session.h"
#include "content_dir.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/scene_loader.h"
#include "engine/sprite_catalogue.h"
#include "headless_rig.h"
#include "services/link_opener.h"

namespace tg::contenttest {

using testsupport::lineHas;
using testsupport::lineHasAll;

using nlohmann::json;

using MemoryPrefs = testsupport::MemoryPrefs;

// Helpers that write scene objects the way the demo builders do.
inline json rectBox(float x, float y, float w, float h, std::array<float, 2> anchor = {0.5f, 0.5f},
                    std::array<float, 2> pivot = {0.5f, 0.5f}) {
  return {{"anchorMin", anchor},
          {"anchorMax", anchor},
          {"pivot", pivot},
          {"pos", {x, y}},
          {"size", {w, h}}};
}
inline json stretched() {
  return {
      {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"offsetMin", {0, 0}}, {"offsetMax", {0, 0}}};
}
// Lists of objects and components are vectors: a braced list holding one json value copies that
// value under some compilers instead of making a one-element array.
using Objects = std::vector<json>;
inline json node(const std::string& name, Objects components, Objects children = {},
                 json rect = nullptr, bool active = true) {
  json o = {{"name", name}, {"components", components}};
  if (!children.empty()) o["children"] = children;
  if (!rect.is_null()) o["rect"] = std::move(rect);
  if (!active) o["active"] = false;
  return o;
}
inline json image(const std::string& sprite = "") {
  json i = {{"type", "Image"}};
  if (!sprite.empty()) i["sprite"] = sprite;
  return i;
}
inline json onClick(const std::string& target, const std::string& component,
                    const std::string& handler) {
  return {{"type", "Button"},
          {"onClick", {{"target", target}, {"component", component}, {"handler", handler}}}};
}

class Rig : public testsupport::HeadlessRig {
 public:
  static constexpr double kDt = 1.0 / 60.0;

  // roots: the scene's objects; sprites: picture name to native size.
  Rig(json roots, const std::map<std::string, Vec2>& sprites) : content_("tg-content") {
    // The test's scene first, then the app's scenes by the names its controllers load them by.
    std::vector<testsupport::SceneEntry> list{{"Test", "test.json"}};
    for (const char* name : {"MainMenu", "Map", "Guide", "Viewer"})
      list.push_back({name, "empty.json"});
    content_.sceneList(list);
    content_.scene("test.json", json{{"objects", std::move(roots)}}.dump(1));
    content_.scene("empty.json", json{{"objects", json::array()}}.dump(1));
    json cat = json::object();
    for (const auto& [name, size] : sprites)
      cat[name] = {{"size", {size.x, size.y}}, {"kind", "panel"}};
    content_.write("sprites/catalogue.json", cat.dump(1));

    app::registerAllTypes(types);
    std::vector<std::string> errors;
    assets = detail::SpriteCatalogue::read(content_.path, errors);
    const bool launched = start(content_.path, [&](detail::Engine& e) {
      e.services().install<Assets>(assets);
      e.services().install<Links>(links);
    });
    // A scene that does not launch stops the test here, not later on an empty object.
    if (!launched)
      throw std::runtime_error("the scene does not launch: " +
                               (launchErrors.empty() ? std::string() : launchErrors.front()));
  }
  // Before the services below, which its controllers use.
  ~Rig() override { engine.reset(); }

  template <class T>
  T& get(std::string_view path) const {
    T* t = at(path).get<T>();
    EXPECT_NE(t, nullptr) << path << " has no " << T::kTypeName;
    if (t == nullptr) throw std::runtime_error("missing component");
    return *t;
  }
  // A press and release at the centre of the object through the pointer path, in one frame.
  void click(std::string_view path) {
    std::string problem;
    const auto p = testsupport::pressPoint(*engine, at(path), problem);
    ASSERT_TRUE(p) << problem;
    testsupport::pushTouch(*engine, *p);
    frames(1);
  }
  long count(std::string_view event) const { return events(event); }

  detail::SpriteCatalogue assets;
  HeadlessLinkOpener links{log, trace};

 private:
  testsupport::ContentDir content_;
};

}  // namespace tg::contenttest
