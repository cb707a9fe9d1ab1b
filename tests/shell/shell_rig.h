#pragma once
// One headless launch of the app (on the demo province's scenes unless told otherwise), with
// its store in a fresh directory, so the shell's controllers can be driven frame by frame and
// inspected between frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "app/session.h"
#include "engine/scene_loader.h"
#include "platform/ui.h"
#include "services/preference_store.h"
#include "session_rig.h"

namespace tg::shelltest {

class Rig : public testsupport::SessionRig {
 public:
  static constexpr double kDt = 1.0 / 60.0;
  using Value = std::variant<std::string, std::int32_t>;

  explicit Rig(const std::vector<app::FieldSetting>& settings = {},
               const std::filesystem::path& content = TG_TEST_CONTENT_DIR)
      : SessionRig("tg-shell") {
    app::SessionConfig config;
    config.contentDir = content;
    config.settings = settings;
    if (!launch(config)) throw std::runtime_error(launchError());
  }

  Prefs& prefs() { return session->store(); }
  Screen& screen() { return engine().context().screen; }
  Application& app() { return engine().context().app; }
  Headset& headset() { return engine().context().headset; }

  // A value an earlier launch stored and saved.
  void seed(const std::string& key, const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) {
      prefs().setString(key, *s);
    } else {
      prefs().setInt(key, std::get<std::int32_t>(v));
    }
    prefs().save();
  }
  // What a crash would keep: the rows committed to the store's file.
  bool savedHas(std::string_view key) const { return reopen()->hasKey(key); }
  std::optional<std::int32_t> savedInt(std::string_view key) const {
    auto store = reopen();
    if (!store->hasKey(key) || !store->getString(key).empty()) return std::nullopt;
    return store->getInt(key);
  }
  std::optional<std::string> savedText(std::string_view key) const {
    auto store = reopen();
    if (!store->hasKey(key) || (store->getString(key).empty() && store->getInt(key) != 0))
      return std::nullopt;
    return store->getString(key);
  }

  // Replaces scene 0 by the given scene before any callback of scene 0 runs.
  void startIn(int scene) { engine().load(scene); }

  // A later launch: the start scene hands over to the main menu at the end of the first frame,
  // which then stands built with its callbacks still to come.
  void arriveAtMenu() {
    seed("Tutorial", 1);
    frames(1);
    EXPECT_EQ(scene(), 1);
  }

  bool shown(std::string_view path) { return at(path).activeInHierarchy(); }
  // Its own flag, for objects under a hidden parent.
  bool on(std::string_view path) { return at(path).activeSelf(); }
  void show(std::string_view path, bool active = true) { at(path).setActive(active); }

  // A press and release at the centre of the object, through the pointer path, in one frame.
  void click(std::string_view path) {
    GameObject o = at(path);
    const auto r = engine().layout().screenRect(o);
    if (!r) {
      ADD_FAILURE() << path << " is not on a canvas";
      return;
    }
    std::string problem;
    EXPECT_TRUE(testsupport::pressPoint(engine(), o, problem)) << problem;
    // The press goes in even so and lands on whatever covers the button, as a finger's would.
    testsupport::pushTouch(engine(), r->centre());
    frames(1);
  }
  void backKey() {
    engine().input().push({detail::InputEvent::Type::Back, {}, false});
    frames(1);
  }

  int scene() { return engine().currentIndex(); }
  std::size_t mark() const { return trace.events().size(); }
  // Platform events equal to the text, from the given mark on.
  long count(std::string_view event, std::size_t from = 0) const { return events(event, from); }

 private:
  std::unique_ptr<PreferenceStore> reopen() const {
    return PreferenceStore::open(
        data.path, [](std::string_view line) { ADD_FAILURE() << "reopening the store: " << line; });
  }
};

}  // namespace tg::shelltest
