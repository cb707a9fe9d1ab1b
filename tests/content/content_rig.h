#pragma once
// A scene written for the test into a fresh content directory (scene list, scene file and
// picture catalogue), run on the headless services with an in-memory store.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "app/session.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/scene_loader.h"
#include "engine/sprite_catalogue.h"
#include "services/link_opener.h"

namespace tg::contenttest {

using nlohmann::json;

class MemoryPrefs final : public Prefs {
 public:
  using Value = std::variant<std::string, std::int32_t>;
  std::map<std::string, Value, std::less<>> values;
  std::map<std::string, Value, std::less<>> saved;

  bool hasKey(std::string_view key) const override { return values.find(key) != values.end(); }
  std::string getString(std::string_view key) const override {
    auto it = values.find(key);
    const auto* s = it == values.end() ? nullptr : std::get_if<std::string>(&it->second);
    return s ? *s : std::string();
  }
  std::int32_t getInt(std::string_view key) const override {
    auto it = values.find(key);
    const auto* i = it == values.end() ? nullptr : std::get_if<std::int32_t>(&it->second);
    return i ? *i : 0;
  }
  void setString(std::string_view key, std::string_view value) override {
    values[std::string(key)] = std::string(value);
  }
  void setInt(std::string_view key, std::int32_t value) override {
    values[std::string(key)] = value;
  }
  void deleteKey(std::string_view key) override {
    if (auto it = values.find(key); it != values.end()) values.erase(it);
  }
  void save() override { saved = values; }
};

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

class Rig {
 public:
  static constexpr double kDt = 1.0 / 60.0;

  // roots: the scene's objects; sprites: picture name to native size.
  Rig(json roots, const std::map<std::string, Vec2>& sprites) {
    char pattern[] = "/tmp/tg-content-XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    dir_ = made ? made : "/tmp";
    std::filesystem::create_directories(dir_ / "scenes");
    std::filesystem::create_directories(dir_ / "sprites");
    json list = json::array();
    list.push_back({{"name", "Test"}, {"file", "test.json"}});
    for (int i = 1; i < 5; ++i)
      list.push_back({{"name", "Other" + std::to_string(i)}, {"file", "empty.json"}});
    write("scenes/scenes.json", {{"build", list}});
    write("scenes/test.json", {{"objects", std::move(roots)}});
    write("scenes/empty.json", {{"objects", json::array()}});
    json cat = json::object();
    for (const auto& [name, size] : sprites)
      cat[name] = {{"size", {size.x, size.y}}, {"kind", "panel"}};
    write("sprites/catalogue.json", cat);

    app::registerAllTypes(types);
    std::string problem;
    auto catalogue = detail::SceneCatalogue::read(dir_, problem);
    if (!catalogue) abandon("the scene list does not load: " + problem);
    std::vector<std::string> errors;
    assets = detail::SpriteCatalogue::read(dir_, errors);
    detail::BackendServices services{prefs, log, trace, screen, application, headset, audio};
    engine = std::make_unique<detail::Engine>(services, types, std::move(*catalogue));
    headset.useClock(engine->context().clock);
    engine->services().install<Assets>(assets);
    engine->services().install<Links>(links);
    if (!engine->launch(errors))
      abandon("the scene does not launch: " + (errors.empty() ? std::string() : errors.front()));
  }
  ~Rig() {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine->frame(kDt);
  }
  GameObject at(std::string_view path) const {
    const auto& roots = engine->world().roots();
    GameObject o = detail::findPath(engine->world(), {roots.data(), roots.size()}, path);
    EXPECT_TRUE(o) << "no object at " << path;
    return o;
  }
  template <class T>
  T& get(std::string_view path) const {
    T* t = at(path).get<T>();
    EXPECT_NE(t, nullptr) << path << " has no " << T::kTypeName;
    if (t == nullptr) throw std::runtime_error("missing component");
    return *t;
  }
  // A press and release at the centre of the object through the pointer path, in one frame.
  void click(std::string_view path) {
    GameObject o = at(path);
    auto r = engine->layout().screenRect(o);
    ASSERT_TRUE(r) << path << " is not on a canvas";
    const Vec2 p = r->centre();
    Button* b = engine->layout().buttonAt(p);
    ASSERT_TRUE(b && b->gameObject() == o)
        << "the press on " << path << " at " << p.x << "," << p.y << " goes to "
        << (engine->layout().hitTest(p) ? engine->layout().hitTest(p).path() : "nothing");
    engine->input().push({detail::InputEvent::Type::PointerDown, p, true});
    engine->input().push({detail::InputEvent::Type::PointerUp, p, true});
    frames(1);
  }
  long count(std::string_view event) const {
    return std::count(trace.events().begin(), trace.events().end(), event);
  }
  // Log lines that contain every given text.
  long logged(std::initializer_list<std::string_view> parts) const {
    long n = 0;
    for (const auto& line : log.lines()) {
      bool all = true;
      for (auto p : parts) all = all && line.find(p) != std::string::npos;
      n += all ? 1 : 0;
    }
    return n;
  }

  MemoryPrefs prefs;
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  detail::HeadlessScreen screen{trace};
  detail::HeadlessApplication application{trace, PlatformKind::Mobile};
  detail::HeadlessHeadset headset{trace};
  detail::HeadlessAudio audio{trace};
  detail::SpriteCatalogue assets;
  HeadlessLinkOpener links{log, trace};
  detail::TypeLibrary types;
  std::unique_ptr<detail::Engine> engine;

 private:
  // A scene that does not launch stops the test here, not later on an empty object.
  [[noreturn]] void abandon(const std::string& why) {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    throw std::runtime_error(why);
  }
  void write(const std::string& file, const json& doc) {
    std::ofstream(dir_ / file) << doc.dump(1);
  }
  std::filesystem::path dir_;
};

}  // namespace tg::contenttest
