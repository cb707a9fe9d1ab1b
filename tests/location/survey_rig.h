#pragma once
// The survey end to end on the runtime: a map scene holding only the location manager and its
// save panel, the real web client and the real outbox in a data directory of the test, and a
// collection server on a loopback port that records every query it decodes.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/session.h"
#include "content_dir.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/scene_loader.h"
#include "headless_rig.h"
#include "location/location_manager.h"
#include "location_rig.h"
#include "platform/input_field.h"
#include "services/survey_outbox.h"
#include "services/web_client.h"

namespace tg::surveytest {

using testsupport::lineHas;
using testsupport::lineStartsWith;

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
      std::unique_lock lock(mutex_);
      received_.push_back({req.target, req.get_param_value("file"), req.get_param_value("lat"),
                           req.get_param_value("long"), req.get_param_value("name"),
                           req.get_param_value("radius")});
      gate_.wait(lock, [this] { return !held_; });
      res.status = status;
      res.set_content(answerBytes > 0 ? std::string(answerBytes, 's') : "saved", "text/plain");
    });
    // One request per connection: a held answer must not keep a worker waiting on an idle
    // connection afterwards, while other requests queue for it.
    server_.set_keep_alive_max_count(1);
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
    answer();
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<Received> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // Requests are recorded as they arrive but not answered until answer().
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void answer() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    gate_.notify_all();
  }
  int status = 200;
  // An answer of this many bytes instead of "saved".
  std::size_t answerBytes = 0;

 private:
  httplib::Server server_;
  mutable std::mutex mutex_;
  std::condition_variable gate_;
  bool held_ = false;
  std::vector<Received> received_;
  int port_ = -1;
  std::thread thread_;
};

// A loopback base address with nothing listening: uploads fail at the network level.
inline std::string closedBase() {
  return "http://127.0.0.1:1";
}

class SurveyRig : public testsupport::HeadlessRig {
 public:
  // dataDir holds the outbox; it outlives the rig so that a second rig finds what is left.
  SurveyRig(const std::filesystem::path& dataDir, const std::string& base, WebSettings webSettings)
      : SurveyRig(dataDir, base, true, std::move(webSettings)) {}
  // withFix false: the device GPS is read and reports none.
  SurveyRig(const std::filesystem::path& dataDir, const std::string& base, bool withFix = true,
            WebSettings webSettings = {})
      : web{trace, webSettings}, content_("tg-survey-content"), withFix_(withFix) {
    content_.sceneList({{"Start", "empty.json"}, {"MainMenu", "empty.json"}, {"Map", "map.json"}});
    content_.scene("empty.json", R"({"objects": []})");
    content_.scene("map.json", scene(base, withFix).dump(1));

    app::registerAllTypes(types);
    outbox = SqliteSurveyOutbox::open(dataDir, [this](std::string_view l) { log.write(l); });
    const bool launched = start(content_.path, [&](detail::Engine& e) {
      e.services().install<Web>(web);
      e.addFrameService(web);
      e.services().install<SurveyOutbox>(*outbox);
    });
    EXPECT_TRUE(launched) << (launchErrors.empty() ? "" : launchErrors.front());
    engine->load(2);
    frames(1);
  }
  // Ends like a kill: nothing is saved or sent on the way out. Before the services below,
  // which its controllers use.
  ~SurveyRig() override { engine.reset(); }

  static json scene(const std::string& base, bool withFix) {
    auto node = [](const char* name, json components = json::array(),
                   json children = json::array()) {
      return json{{"name", name}, {"components", components}, {"children", children}};
    };
    auto field = [&](const char* name) {
      return node(name, json::array({{{"type", "InputField"}}}));
    };
    json manager = {{"type", "LocationManager"},
                    {"serverBaseAddress", base},
                    {"fileID", "Canvas/Panel/FileID"},
                    {"namePrefab", "Canvas/Panel/Name"},
                    {"areaRadius", "Canvas/Panel/Radius"},
                    {"panelConfirm", "Canvas/Panel"},
                    {"saveButton", "Canvas/Save"},
                    {"saveLocation", "Canvas/Panel/Position"},
                    {"surveyMessage", "Canvas/Panel/Message"},
                    {"surveyStatus", "Canvas/Status"},
                    // A demo place stands in for the fix; without one the device GPS is asked.
                    {"useLocationServices", !withFix}};
    const json text = json::array({{{"type", "Text"}}});
    json panel = node("Panel", json::array(),
                      json::array({field("FileID"), field("Name"), field("Radius"),
                                   node("Position", text), node("Message", text)}));
    panel["active"] = false;
    json canvas = node("Canvas", json::array(),
                       json::array({panel, node("Save", json::array({{{"type", "Button"}}})),
                                    node("Status", text)}));
    return {{"objects", json::array({node("Manager", json::array({manager})), canvas})}};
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

  LocationManager& manager() { return first<LocationManager>(); }
  SurveyPanel& survey() { return manager().survey; }
  InputField& input(Ref<InputField> SurveyPanel::*field) { return *(survey().*field); }
  std::string message() { return survey().surveyMessage->text; }
  std::string status() { return survey().surveyStatus->text; }
  // Captures the position, types the three values and confirms, as the surveyor does.
  void confirm(const std::string& file, const std::string& name, const std::string& radius) {
    if (withFix_) manager().currentLocation = {14.0911884307861, 99.3058776855469, 0};
    manager().OnSvaeLocation();
    input(&SurveyPanel::fileID).typeText(file);
    input(&SurveyPanel::namePrefab).typeText(name);
    input(&SurveyPanel::areaRadius).typeText(radius);
    manager().OnConfirmLocation();
  }

  WebClient web;
  std::unique_ptr<SqliteSurveyOutbox> outbox;

 private:
  testsupport::ContentDir content_;
  bool withFix_;
};

// A fresh data directory per test, removed afterwards.
using TempDir = testsupport::TempDir;

}  // namespace tg::surveytest
