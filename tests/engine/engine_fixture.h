#pragma once
// The runtime over the headless services, an in-memory store and a scratch content directory
// that each test fills with its own scene files, plus test components that note what happens.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content_dir.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/scene_loader.h"
#include "headless_rig.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace tg::enginetest {

// One thing a test component noticed, with the frame it happened in.
struct Event {
  std::uint64_t frame = 0;
  std::string what;
  friend bool operator==(const Event&, const Event&) = default;
  friend void PrintTo(const Event& e, std::ostream* os) { *os << e.frame << ":" << e.what; }
};

// Shared by every probe so that the order across components shows.
inline std::vector<Event>& journal() {
  static std::vector<Event> events;
  return events;
}

// Notes its callbacks and handler calls as "ID what"; a test adds behaviour through the hooks.
class Probe : public Component {
 public:
  static constexpr std::string_view kTypeName = "Probe";
  static void describe(TypeBuilder<Probe>& t) {
    t.field("id", &Probe::id)
        .handler("ping", &Probe::ping)
        .handler("pick", &Probe::pick)
        .handler("say", &Probe::say)
        .handler("toggle", &Probe::toggle);
  }

  void onCreate() override { run("create", whenCreated); }
  void onStart() override { run("start", whenStarted); }
  void onFrame() override { run("frame", whenFrame); }
  void onAfterFrame() override { run("after", whenAfterFrame); }

  void ping() { note("ping"); }
  void pick(std::int32_t n) { note("pick " + std::to_string(n)); }
  void say(const std::string& s) { note("say " + s); }
  void toggle(bool b) { note(b ? "toggle on" : "toggle off"); }

  std::uint64_t frame() const { return context().clock.frameCount(); }
  void note(const std::string& what) { journal().push_back({frame(), id + " " + what}); }

  std::string id;
  std::function<void(Probe&)> whenCreated, whenStarted, whenFrame, whenAfterFrame;
  // Routines keep their ids here when they need to stop themselves or each other.
  std::map<std::string, RoutineId> routines;

 private:
  void run(const char* what, const std::function<void(Probe&)>& hook) {
    note(what);
    if (hook) hook(*this);
  }
};

enum class Mood { Calm, Busy };

}  // namespace tg::enginetest

namespace tg {
template <>
struct EnumNames<enginetest::Mood> {
  static constexpr std::string_view kName = "Mood";
  static const std::vector<std::string>& names() {
    static const std::vector<std::string> n{"calm", "busy"};
    return n;
  }
};
}  // namespace tg

namespace tg::enginetest {

// A field of every kind the scene files can set.
class Kinds : public Component {
 public:
  static constexpr std::string_view kTypeName = "Kinds";
  static void describe(TypeBuilder<Kinds>& t) {
    t.field("flag", &Kinds::flag)
        .field("count", &Kinds::count)
        .field("ratio", &Kinds::ratio)
        .field("share", &Kinds::share, 0.0f, 1.0f)
        .field("level", &Kinds::level, 0, 22)
        .field("label", &Kinds::label)
        .field("mood", &Kinds::mood)
        .field("target", &Kinds::target)
        .field("probe", &Kinds::probe)
        .field("action", &Kinds::action)
        .field("size", &Kinds::size)
        .field("offset", &Kinds::offset)
        .field("tint", &Kinds::tint)
        .field("turn", &Kinds::turn)
        .field("names", &Kinds::names)
        .field("stops", &Kinds::stops);
  }
  bool flag = false;
  std::int32_t count = 0;
  float ratio = 0;
  float share = 0.5f;
  std::int32_t level = 3;
  std::string label;
  Mood mood = Mood::Calm;
  GameObject target;
  Ref<Probe> probe;
  HandlerBinding action;
  Vec2 size;
  Vec3 offset;
  Color tint;
  Quat turn;
  std::vector<std::string> names;
  std::vector<GameObject> stops;
};

using MemoryPrefs = testsupport::MemoryPrefs;

struct SceneOverride {
  std::string scene;
  detail::FieldOverride value;
};

// Every log line is a failure unless the test took it.
class Rig : public testsupport::HeadlessRig {
 public:
  static constexpr double kDt = 1.0 / 60.0;

  explicit Rig(int portraitWidth = 1080, int portraitHeight = 1920)
      : HeadlessRig({.portraitWidth = portraitWidth,
                     .portraitHeight = portraitHeight,
                     .dt = kDt,
                     .watch = testsupport::LogGuard::Watch::EveryLine}),
        content_("tg_engine") {
    journal().clear();
    detail::registerBuiltins(types);
    types.registerType<Probe>();
    types.registerType<Kinds>();
  }

  // Scene `index` of the build list, named "Scene<index>", in the file "scene<index>.json".
  void writeScene(int index, std::string_view json) {
    const std::string file = "scene" + std::to_string(index) + ".json";
    content_.scene(file, json);
    build_[index] = file;
    std::vector<testsupport::SceneEntry> list;
    for (const auto& [i, f] : build_) list.push_back({"Scene" + std::to_string(i), f});
    content_.sceneList(list);
  }
  // How the loader names the file of scene `index` in its messages.
  std::string sceneFile(int index) const {
    return (content_.path / "scenes" / ("scene" + std::to_string(index) + ".json")).string();
  }

  // Builds the runtime over the scenes written so far and builds scene 0; errors land in
  // launchErrors.
  bool launch(const std::vector<SceneOverride>& overrides = {}) {
    // The list numbers scenes by position, so a gap would shift every later index.
    EXPECT_TRUE(!build_.empty() && build_.rbegin()->first + 1 == static_cast<int>(build_.size()));
    return start(content_.path, [&](detail::Engine& e) {
      for (const auto& o : overrides) e.addOverride(o.scene, o.value);
    });
  }

  template <class T = Probe>
  T& get(std::string_view path) const {
    return HeadlessRig::get<T>(path);
  }

  // Log lines written since the last call.
  std::vector<std::string> takeLog() { return guard.take(); }

  // Journal entries of one probe, without its id.
  static std::vector<Event> notesOf(std::string_view id) {
    std::vector<Event> out;
    const std::string prefix = std::string(id) + " ";
    for (const Event& e : journal())
      if (e.what.starts_with(prefix)) out.push_back({e.frame, e.what.substr(prefix.size())});
    return out;
  }

 private:
  testsupport::ContentDir content_;
  std::map<int, std::string> build_;
};

}  // namespace tg::enginetest
