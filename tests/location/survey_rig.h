#pragma once
// The survey end to end on the runtime: a map scene holding only the location manager and its
// save panel, the real web client and the real outbox in a data directory of the test, and a
// collection server on a loopback port that records every query it decodes.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/session.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/scene_loader.h"
#include "location/location_manager.h"
#include "location_rig.h"
#include "platform/input_field.h"
#include "services/survey_outbox.h"
#include "services/web_client.h"

namespace tg::surveytest {

using nlohmann::json;
using namespace std::chrono_literals;

inline const char* kWritePath = "/gateway/tallowmere/test/write.php";

// What the server received for one request: the raw target and the decoded query values.
struct Received {
  std::string target;
  std::string file, lat, lon, name, radius;
};

class CollectionServer {
 public:
  // port 0: any free one.
  explicit CollectionServer(int port = 0) {
    server_.Get(kWritePath, [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      received_.push_back({req.target, req.get_param_value("file"), req.get_param_value("lat"),
                           req.get_param_value("long"), req.get_param_value("name"),
                           req.get_param_value("radius")});
      res.status = status;
      res.set_content(answerBytes > 0 ? std::string(answerBytes, 's') : "saved", "text/plain");
    });
    if (port == 0) {
      port_ = server_.bind_to_any_port("127.0.0.1");
    } else if (server_.bind_to_port("127.0.0.1", port)) {
      port_ = port;
    }
    EXPECT_GT(port_, 0) << "no loopback port";
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~CollectionServer() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<Received> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  int status = 200;
  // An answer of this many bytes instead of "saved".
  std::size_t answerBytes = 0;

 private:
  httplib::Server server_;
  mutable std::mutex mutex_;
  std::vector<Received> received_;
  int port_ = -1;
  std::thread thread_;
};

// A loopback base address with nothing listening: uploads fail at the network level.
inline std::string closedBase() {
  return "http://127.0.0.1:1";
}

class SurveyRig {
 public:
  // dataDir holds the outbox; it outlives the rig so that a second rig finds what is left.
  SurveyRig(const std::filesystem::path& dataDir, const std::string& base,
            WebSettings webSettings = {})
      : application{trace, PlatformKind::Mobile}, web{trace, webSettings} {
    dir_ = dataDir / "content";
    std::filesystem::create_directories(dir_ / "scenes");
    write("scenes/scenes.json", R"({"build": [{"name": "Start", "file": "empty.json"},
      {"name": "Menu", "file": "empty.json"}, {"name": "Map", "file": "map.json"}]})");
    write("scenes/empty.json", R"({"objects": []})");
    write("scenes/map.json", scene(base).dump(1));

    app::registerAllTypes(types);
    std::string problem;
    auto catalogue = detail::SceneCatalogue::read(dir_, problem);
    EXPECT_TRUE(catalogue) << problem;
    detail::BackendServices services{prefs, log, trace, screen, application, headset, audio};
    engine = std::make_unique<detail::Engine>(services, types, std::move(*catalogue));
    outbox = SqliteSurveyOutbox::open(dataDir, [this](std::string_view l) { log.write(l); });
    engine->services().install<Web>(web);
    engine->addFrameService(web);
    engine->services().install<SurveyOutbox>(*outbox);
    std::vector<std::string> errors;
    EXPECT_TRUE(engine->launch(errors)) << (errors.empty() ? "" : errors.front());
    engine->load(2);
    frames(1);
  }
  // Ends like a kill: nothing is saved or sent on the way out.
  ~SurveyRig() { engine.reset(); }
  SurveyRig(const SurveyRig&) = delete;
  SurveyRig& operator=(const SurveyRig&) = delete;

  static json scene(const std::string& base) {
    auto node = [](const char* name, json components = json::array(),
                   json children = json::array()) {
      return json{{"name", name}, {"components", components}, {"children", children}};
    };
    auto field = [&](const char* name) {
      return node(name, json::array({{{"type", "InputField"}}}));
    };
    json manager = {
        {"type", "LocationManager"},           {"serverBaseAddress", base},
        {"fileID", "Canvas/Panel/FileID"},     {"namePrefab", "Canvas/Panel/Name"},
        {"areaRadius", "Canvas/Panel/Radius"}, {"panelConfirm", "Canvas/Panel"},
        {"saveButton", "Canvas/Save"},         {"saveLocation", "Canvas/Panel/Position"}};
    json panel = node("Panel", json::array(),
                      json::array({field("FileID"), field("Name"), field("Radius"),
                                   node("Position", json::array({{{"type", "Text"}}}))}));
    panel["active"] = false;
    json canvas = node("Canvas", json::array(),
                       json::array({panel, node("Save", json::array({{{"type", "Button"}}}))}));
    return {{"objects", json::array({node("Manager", json::array({manager})), canvas})}};
  }

  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine->frame(1.0 / 60);
  }
  // Runs frames in real time until the condition holds (transfers need the wall clock).
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 8s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      frames(1);
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  long logged(std::string_view prefix) const {
    long n = 0;
    for (const auto& l : log.lines()) n += l.rfind(prefix, 0) == 0;
    return n;
  }

  LocationManager& manager() {
    for (Component* c : engine->world().components())
      if (auto* m = dynamic_cast<LocationManager*>(c)) return *m;
    throw std::runtime_error("no LocationManager");
  }
  InputField& input(Ref<InputField> LocationManager::*field) { return *(manager().*field); }
  // Captures the position, types the three values and confirms, as the surveyor does.
  void confirm(const std::string& file, const std::string& name, const std::string& radius) {
    manager().currentLocation = {14.0911884307861, 99.3058776855469, 0};
    manager().OnSvaeLocation();
    input(&LocationManager::fileID).typeText(file);
    input(&LocationManager::namePrefab).typeText(name);
    input(&LocationManager::areaRadius).typeText(radius);
    manager().OnConfirmLocation();
  }

  loctest::MemoryPrefs prefs;
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  detail::HeadlessScreen screen{trace};
  detail::HeadlessApplication application;
  detail::HeadlessHeadset headset{trace};
  detail::HeadlessAudio audio{trace};
  WebClient web;
  std::unique_ptr<SqliteSurveyOutbox> outbox;
  detail::TypeLibrary types;
  std::unique_ptr<detail::Engine> engine;

 private:
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }
  std::filesystem::path dir_;
};

// A fresh data directory per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    static int serial = 0;
    path = std::filesystem::temp_directory_path() /
           ("tg-survey-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

}  // namespace tg::surveytest
