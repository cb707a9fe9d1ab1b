/*
 * Builds a small map scene as JSON, starts the engine on it with fake services and gives tests
 * direct access to the controllers. A test fills a MapSetup; the MapRig constructor then writes
 * the content directory, enters the web answers, installs the fakes and loads scene 2. After that
 * the test moves the fake GPS and lets time pass. The web fake is both a service and a frame
 * service, so requests made by the feed are answered while frames run. The fakes are public
 * members that tests change between frames, and the engine must be gone before they are.
 */
#pragma once
// The runtime on headless services with a fake web client and a fake GPS, loading a small map
// scene written for each test: a location manager, the feed with its marker placement, one
// marker template with a figure timeline, a guide popup and the read-outs.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/session.h"
#include "content_dir.h"
#include "engine/content_locator.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/scene_loader.h"
#include "engine/timeline_library.h"
#include "headless_rig.h"
#include "location/go_drop_features.h"
#include "location/load_data_location.h"
#include "location/location_manager.h"
#include "platform/location_service.h"
#include "platform/web.h"

namespace tg::loctest {

using testsupport::lineIs;
using testsupport::lineStartsWith;

using nlohmann::json;

// Answers requests on the next poll, as a real transfer would; unknown addresses fail at the
// network level.
class FakeWeb final : public Web, public FrameService {
 public:
  // Filled by position in the rig, as {networkError, text, status}, so the order of the fields
  // matters. The default is a successful, empty transfer.
  struct Answer {
    bool networkError = false;
    std::string text;
    long status = 200;
    // Frames the transfer takes beyond the first (a slow server).
    int extraPolls = 0;
  };
  // Keyed by the full address, query included: the addresses ending in "?test" have no entry
  // unless a test adds one.
  std::map<std::string, Answer> answers;
  std::vector<std::string> requested;
  // Changes just what internetReachable() reports. get() would still queue a request, so an empty
  // `requested` shows that the caller held back by itself.
  bool reachable = true;

  WebRequest get(std::string_view url) override {
    requested.emplace_back(url);
    // The pending entry and the caller share this response; answer() later fills the very object
    // the caller is watching.
    auto r = std::make_shared<WebResponse>();
    pending_.push_back({r, std::string(url), 0});
    return r;
  }
  bool internetReachable() const override { return reachable; }
  void poll() override {
    // The predicate does the work: answer() fills the response and returns true when its entry can
    // go. A request with polls left stays for the next frame.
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
    // Bound by reference, so that the count raised below is kept in the entry from one frame to
    // the next.
    auto& [r, url, polls] = p;
    {
      auto it = answers.find(url);
      // With extraPolls = 2 the count reads 0 and then 1, both below 2, so two polls pass and the
      // third answers. The entry is looked up at each poll, so a test may still change it after
      // the request.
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
      // Set on the failing branch too: a network error also finishes the request, and a caller
      // waiting on done must not wait forever.
      r->done = true;
    }
    return true;
  }
  std::vector<Pending> pending_;
};

// start() and stop() change the state and leave the fix alone, so a fix set before the start is
// there as soon as the service runs.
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
    // Each call gets a later stamp (1, 2, 3), so a repeated position still counts as a new fix.
    stamp_ += 1;
    fix = LocationFix{lat, lon, 0, accuracy, stamp_};
  }

 private:
  double stamp_ = 0;
};

using MemoryPrefs = testsupport::MemoryPrefs;

inline const std::string kMainUrl = "http://127.0.0.1/main.txt";
inline const std::string kEnviUrl = "http://127.0.0.1/envi.txt";

// The figure: opening until 6 s, then the part that the tracking loops until 385 s.
inline const char* kFigureTimeline = R"({"duration": 390, "wrapMode": "Hold", "tracks": [
  {"kind": "sprite", "target": "Figure", "frames": [{"time": 0, "sprite": "figure_open"},
                                                    {"time": 6, "sprite": "figure_loop"}]}]})";

// Must be complete before the rig is built, since the constructor writes the scene from it. The
// defaults give a phone on GPS with the three built-in pins.
struct MapSetup {
  std::string motionMode = "GPS";
  std::string demoLocation = "HuaiSaiNgamFalls";
  // How many times the one template is listed in pinPrefab. The number of entries limits how many
  // pins can get a marker.
  int templates = 20;
  bool popupShown = false;
  PlatformKind platform = PlatformKind::Mobile;
  // Extra LocationManager fields.
  json manager = json::object();
  // Without a value the address gets no answer and fails at the network level; an empty string
  // would be a successful, empty download.
  std::optional<std::string> mainText = std::string(LoadDataLocation::kBuiltinMain);
  bool installWeb = true;
  bool testUrl = false;
  bool installGps = true;
};

class MapRig : public testsupport::HeadlessRig {
 public:
  static constexpr double kDt = 1.0 / 60.0;

  explicit MapRig(const MapSetup& setup = {})
      : HeadlessRig({.platform = setup.platform, .dt = kDt}), content_("tg-location") {
    // The order gives the scene indices that tests compare with currentIndex(): Start 0, MainMenu
    // 1, Map 2.
    content_.sceneList({{"Start", "empty.json"}, {"MainMenu", "empty.json"}, {"Map", "map.json"}});
    content_.scene("empty.json", R"({"objects": []})");
    content_.scene("map.json", scene(setup).dump(1));
    content_.write("timelines/figure.json", kFigureTimeline);

    if (setup.mainText) web.answers[kMainUrl] = {false, *setup.mainText, 200};
    web.answers[kEnviUrl] = {false, std::string(LoadDataLocation::kBuiltinEnvi), 200};

    app::registerAllTypes(types);
    timelines = std::make_unique<detail::FileTimelineLibrary>(content_.path);
    const bool launched = start(content_.path, [&](detail::Engine& e) {
      if (setup.installWeb) e.services().install<Web>(web);
      if (setup.installGps) e.services().install<LocationService>(gps);
      e.services().install<TimelineLibrary>(*timelines);
      e.addFrameService(web);
    });
    // EXPECT and not ASSERT, because an ASSERT returns from the function with a value, which a
    // constructor cannot do.
    EXPECT_TRUE(launched) << (launchErrors.empty() ? "" : launchErrors.front());
    engine->load(2);
  }
  // Before the services below, which its controllers use.
  ~MapRig() override { engine.reset(); }

  static json scene(const MapSetup& s) {
    json manager = {{"type", "LocationManager"},      {"motionMode", s.motionMode},
                    {"demoLocation", s.demoLocation}, {"avatar", "Map/Avatar"},
                    {"dropFeatures", "Features"},     {"popupVGuide", "Canvas/PopupVGuide"},
                    {"latlonText", "Canvas/LatLon"},  {"distanceText", "Canvas/Distance"},
                    {"banner", "Canvas/Banner"},      {"bannerText", "Canvas/Banner"}};
    // Keys given by the test replace the defaults above or add to them, for example
    // useLocationServices.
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
    // json::array spells out that this is a list. A brace list made up of string-led pairs becomes
    // an object, which is what feed and drop themselves rely on.
    json features = node("Features", json::array({feed, drop}));
    json pin = node("Pin", json::array({{{"type", "TimelinePlayer"}, {"asset", "figure"}}}),
                    json::array({node("Figure", json::array({{{"type", "Image"}}}))}));
    // A height other than 0 lets a test see that markers keep the template's height.
    pin["position"] = {0, 2, 0};
    json templates = node("Templates", json::array(), json::array({pin}));
    // Keeps the template itself off the map; the placed markers are children of Features and so
    // are not hidden with it.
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

  LocationManager& manager() { return first<LocationManager>(); }
  LoadDataLocation& feed() { return first<LoadDataLocation>(); }
  GODropFeatures& drop() { return first<GODropFeatures>(); }
  // The object at the path, empty when there is none (tests ask after removed markers).
  GameObject at(std::string_view path) const { return find(path); }
  TimelinePlayer* figure(std::size_t pin) { return drop().markerTimeline(pin); }
  Collider* collider(std::size_t pin) { return drop().markerCollider(pin); }

  // As members of the derived class these go before the base class and its engine, which is why
  // the destructor has to reset the engine by hand.
  FakeWeb web;
  FakeGps gps;
  std::unique_ptr<detail::FileTimelineLibrary> timelines;

 private:
  testsupport::ContentDir content_;
};

}  // namespace tg::loctest
