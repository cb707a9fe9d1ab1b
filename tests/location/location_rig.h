#pragma once
// The runtime on headless services with a fake web client and a fake GPS, loading a small map
// scene written for each test: a location manager, the feed with its marker placement, one
// marker template with a figure timeline, a guide popup and the read-outs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/session.h"
#include "engine/content_locator.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/scene_loader.h"
#include "engine/timeline_library.h"
#include "location/go_drop_features.h"
#include "location/load_data_location.h"
#include "location/location_manager.h"
#include "platform/location_service.h"
#include "platform/web.h"

namespace tg::loctest {

using nlohmann::json;

// Answers requests on the next poll, as a real transfer would; unknown addresses fail at the
// network level.
class FakeWeb final : public Web, public FrameService {
 public:
  struct Answer {
    bool networkError = false;
    std::string text;
    long status = 200;
    // Frames the transfer takes beyond the first (a slow server).
    int extraPolls = 0;
  };
  std::map<std::string, Answer> answers;
  std::vector<std::string> requested;
  bool reachable = true;

  WebRequest get(std::string_view url) override {
    requested.emplace_back(url);
    auto r = std::make_shared<WebResponse>();
    pending_.push_back({r, std::string(url), 0});
    return r;
  }
  bool internetReachable() const override { return reachable; }
  void poll() override {
    std::erase_if(pending_, [this](Pending& p) { return answer(p); });
  }
  void sceneUnloading() override { pending_.clear(); }

 private:
  struct Pending {
    std::shared_ptr<WebResponse> r;
    std::string url;
    int polls;
  };
  // True once the request is done.
  bool answer(Pending& p) {
    auto& [r, url, polls] = p;
    {
      auto it = answers.find(url);
      if (it != answers.end() && polls++ < it->second.extraPolls) return false;
      if (it == answers.end()) {
        r->networkError = true;
        r->error = "Could not resolve host: " + url;
      } else {
        r->networkError = it->second.networkError;
        r->error = it->second.networkError ? "Couldn't connect to server" : "";
        r->text = it->second.text;
        r->status = it->second.status;
      }
      r->done = true;
    }
    return true;
  }
  std::vector<Pending> pending_;
};

class FakeGps final : public LocationService {
 public:
  LocationStatus state = LocationStatus::Stopped;
  std::optional<LocationFix> fix;
  int starts = 0;
  void start(double, double) override {
    ++starts;
    state = LocationStatus::Running;
  }
  void stop() override { state = LocationStatus::Stopped; }
  LocationStatus status() const override { return state; }
  std::optional<LocationFix> lastFix() const override { return fix; }

  void at(double lat, double lon, double accuracy = 5) {
    stamp_ += 1;
    fix = LocationFix{lat, lon, 0, accuracy, stamp_};
  }

 private:
  double stamp_ = 0;
};

// Reads see every write; `saved` holds what the last save() made durable.
class MemoryPrefs final : public Prefs {
 public:
  std::map<std::string, std::variant<std::string, std::int32_t>, std::less<>> values, saved;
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
  void setString(std::string_view key, std::string_view v) override {
    values[std::string(key)] = std::string(v);
  }
  void setInt(std::string_view key, std::int32_t v) override { values[std::string(key)] = v; }
  void deleteKey(std::string_view key) override {
    if (auto it = values.find(key); it != values.end()) values.erase(it);
  }
  void save() override { saved = values; }
};

inline const std::string kMainUrl = "http://127.0.0.1/main.txt";
inline const std::string kEnviUrl = "http://127.0.0.1/envi.txt";

// The figure: opening until 6 s, then the part that the tracking loops until 385 s.
inline const char* kFigureTimeline = R"({"duration": 390, "wrapMode": "Hold", "tracks": [
  {"kind": "sprite", "target": "Figure", "frames": [{"time": 0, "sprite": "figure_open"},
                                                    {"time": 6, "sprite": "figure_loop"}]}]})";

struct MapSetup {
  std::string motionMode = "GPS";
  std::string demoLocation = "HuaiSaiNgamFalls";
  int templates = 20;
  bool popupShown = false;
  PlatformKind platform = PlatformKind::Mobile;
  // Extra LocationManager fields.
  json manager = json::object();
  std::optional<std::string> mainText = std::string(LoadDataLocation::kBuiltinMain);
  bool installWeb = true;
  bool testUrl = false;
  bool installGps = true;
};

class MapRig {
 public:
  static constexpr double kDt = 1.0 / 60.0;

  explicit MapRig(const MapSetup& setup = {}) : application{trace, setup.platform} {
    dir_ = std::filesystem::temp_directory_path() /
           ("tg-location-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial()++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "scenes");
    std::filesystem::create_directories(dir_ / "timelines");
    write("scenes/scenes.json", R"({"build": [{"name": "Start", "file": "empty.json"},
      {"name": "Menu", "file": "empty.json"}, {"name": "Map", "file": "map.json"}]})");
    write("scenes/empty.json", R"({"objects": []})");
    write("timelines/figure.json", kFigureTimeline);
    write("scenes/map.json", scene(setup).dump(1));

    if (setup.mainText) web.answers[kMainUrl] = {false, *setup.mainText, 200};
    web.answers[kEnviUrl] = {false, std::string(LoadDataLocation::kBuiltinEnvi), 200};

    app::registerAllTypes(types);
    std::string problem;
    auto catalogue = detail::SceneCatalogue::read(dir_, problem);
    EXPECT_TRUE(catalogue) << problem;
    detail::BackendServices services{prefs, log, trace, screen, application, headset, audio};
    engine = std::make_unique<detail::Engine>(services, types, std::move(*catalogue));
    timelines = std::make_unique<detail::FileTimelineLibrary>(dir_);
    if (setup.installWeb) engine->services().install<Web>(web);
    if (setup.installGps) engine->services().install<LocationService>(gps);
    engine->services().install<TimelineLibrary>(*timelines);
    engine->addFrameService(web);
    std::vector<std::string> errors;
    EXPECT_TRUE(engine->launch(errors)) << (errors.empty() ? "" : errors.front());
    engine->load(2);
  }
  ~MapRig() {
    engine.reset();
    std::filesystem::remove_all(dir_);
  }
  MapRig(const MapRig&) = delete;
  MapRig& operator=(const MapRig&) = delete;

  static json scene(const MapSetup& s) {
    json manager = {{"type", "LocationManager"},      {"motionMode", s.motionMode},
                    {"demoLocation", s.demoLocation}, {"avatar", "Map/Avatar"},
                    {"dropFeatures", "Features"},     {"popupVGuide", "Canvas/PopupVGuide"},
                    {"latlonText", "Canvas/LatLon"},  {"distanceText", "Canvas/Distance"},
                    {"banner", "Canvas/Banner"},      {"bannerText", "Canvas/Banner"}};
    manager.update(s.manager);
    json prefabs = json::array();
    for (int i = 0; i < s.templates; ++i) prefabs.push_back("Templates/Pin");
    auto node = [](const char* name, json components = json::array(),
                   json children = json::array()) {
      return json{{"name", name}, {"components", components}, {"children", children}};
    };
    json map = node("Map", {{{"type", "MapView"}, {"locationManager", "Map/LocationManager"}}},
                    json::array({node("LocationManager", json::array({manager})), node("Avatar")}));
    json feed = {{"type", "LoadDataLocation"},
                 {"pathMainpoint", kMainUrl},
                 {"pathEnvipoint", kEnviUrl},
                 {"pathMainpointTest", kMainUrl + "?test"},
                 {"pathEnvipointTest", kEnviUrl + "?test"},
                 {"isTestURL", s.testUrl}};
    json drop = {{"type", "GODropFeatures"},
                 {"map", "Map"},
                 {"tagPin", "PinMarker"},
                 {"pinPrefab", prefabs}};
    json features = node("Features", json::array({feed, drop}));
    json pin = node("Pin", json::array({{{"type", "TimelinePlayer"}, {"asset", "figure"}}}),
                    json::array({node("Figure", json::array({{{"type", "Image"}}}))}));
    pin["position"] = {0, 2, 0};
    json templates = node("Templates", json::array(), json::array({pin}));
    templates["active"] = false;
    json popup = node("PopupVGuide");
    popup["active"] = s.popupShown;
    json banner = node("Banner", json::array({{{"type", "Text"}}}));
    banner["active"] = false;
    json canvas = node("Canvas", json::array(),
                       json::array({popup, node("LatLon", json::array({{{"type", "Text"}}})),
                                    node("Distance", json::array({{{"type", "Text"}}})), banner}));
    return {{"objects", json::array({map, features, templates, canvas})}};
  }

  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine->frame(kDt);
  }
  void seconds(double s) { frames(static_cast<int>(s / kDt + 0.5)); }

  template <class T>
  T& first() {
    for (Component* c : engine->world().components())
      if (auto* t = dynamic_cast<T*>(c)) return *t;
    ADD_FAILURE() << "no " << T::kTypeName;
    throw std::runtime_error("missing component");
  }
  LocationManager& manager() { return first<LocationManager>(); }
  LoadDataLocation& feed() { return first<LoadDataLocation>(); }
  GODropFeatures& drop() { return first<GODropFeatures>(); }
  GameObject at(std::string_view path) const {
    const auto& roots = engine->world().roots();
    return detail::findPath(engine->world(), {roots.data(), roots.size()}, path);
  }
  TimelinePlayer* figure(std::size_t pin) { return drop().markerTimeline(pin); }
  Collider* collider(std::size_t pin) { return drop().markerCollider(pin); }

  long logged(std::string_view text) const {
    long n = 0;
    for (const auto& l : log.lines()) n += l == text;
    return n;
  }
  bool loggedStart(std::string_view prefix) const {
    for (const auto& l : log.lines())
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }

  MemoryPrefs prefs;
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  detail::HeadlessScreen screen{trace};
  detail::HeadlessApplication application;
  detail::HeadlessHeadset headset{trace};
  detail::HeadlessAudio audio{trace};
  FakeWeb web;
  FakeGps gps;
  detail::TypeLibrary types;
  std::unique_ptr<detail::FileTimelineLibrary> timelines;
  std::unique_ptr<detail::Engine> engine;

 private:
  static int& serial() {
    static int n = 0;
    return n;
  }
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }
  std::filesystem::path dir_;
};

}  // namespace tg::loctest
