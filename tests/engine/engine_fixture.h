#pragma once
// The runtime over the headless services, an in-memory store and a scratch content directory
// that each test fills with its own scene files, plus test components that note what happens.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>  // mkdtemp
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/scene_loader.h"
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

// Reads see every write; save() is a no-op since nothing here outlives a test.
class MemoryPrefs final : public Prefs {
 public:
  bool hasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }
  std::string getString(std::string_view key) const override {
    auto it = values_.find(key);
    const auto* s = it == values_.end() ? nullptr : std::get_if<std::string>(&it->second);
    return s ? *s : std::string();
  }
  std::int32_t getInt(std::string_view key) const override {
    auto it = values_.find(key);
    const auto* i = it == values_.end() ? nullptr : std::get_if<std::int32_t>(&it->second);
    return i ? *i : 0;
  }
  void setString(std::string_view key, std::string_view value) override {
    values_[std::string(key)] = std::string(value);
  }
  void setInt(std::string_view key, std::int32_t value) override {
    values_[std::string(key)] = value;
  }
  void deleteKey(std::string_view key) override {
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
  }
  void save() override {}

 private:
  std::map<std::string, std::variant<std::string, std::int32_t>, std::less<>> values_;
};

struct SceneOverride {
  std::string scene;
  detail::FieldOverride value;
};

class Rig {
 public:
  static constexpr double kDt = 1.0 / 60.0;

  explicit Rig(int portraitWidth = 1080, int portraitHeight = 1920)
      : screen(trace, portraitWidth, portraitHeight) {
    journal().clear();
    detail::registerBuiltins(types);
    types.registerType<Probe>();
    types.registerType<Kinds>();
    std::string pattern = (std::filesystem::temp_directory_path() / "tg_engine_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a scratch directory";
    dir_ = pattern;
    std::filesystem::create_directories(dir_ / "scenes");
  }

  ~Rig() {
    engine.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    // A line nobody asked for is a failure the test did not expect.
    for (const auto& line : takeLog()) ADD_FAILURE() << "log: " << line;
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Scene `index` of the build list, named "Scene<index>", in the file "scene<index>.json".
  void writeScene(int index, std::string_view json) {
    const std::string file = "scene" + std::to_string(index) + ".json";
    std::ofstream(dir_ / "scenes" / file) << json;
    build_[index] = file;
    std::string list = "{\"build\": [";
    for (const auto& [i, f] : build_) {
      list += (i == build_.begin()->first ? "" : ", ") + std::string("{\"name\": \"Scene") +
              std::to_string(i) + "\", \"file\": \"" + f + "\"}";
    }
    std::ofstream(dir_ / "scenes" / "scenes.json") << list << "]}";
  }
  // How the loader names the file of scene `index` in its messages.
  std::string sceneFile(int index) const {
    return (dir_ / "scenes" / ("scene" + std::to_string(index) + ".json")).string();
  }

  // Builds the runtime over the scenes written so far and builds scene 0; errors land in
  // launchErrors.
  bool launch(const std::vector<SceneOverride>& overrides = {}) {
    // The list numbers scenes by position, so a gap would shift every later index.
    EXPECT_TRUE(!build_.empty() && build_.rbegin()->first + 1 == static_cast<int>(build_.size()));
    std::string problem;
    auto catalogue = detail::SceneCatalogue::read(dir_, problem);
    if (!catalogue) {
      ADD_FAILURE() << problem;
      return false;
    }
    detail::BackendServices services{prefs, log, trace, screen, application, headset, audio};
    engine = std::make_unique<detail::Engine>(services, types, std::move(*catalogue));
    for (const auto& o : overrides) engine->addOverride(o.scene, o.value);
    launchErrors.clear();
    return engine->launch(launchErrors);
  }

  void frames(int n = 1, double dt = kDt) {
    for (int i = 0; i < n; ++i) engine->frame(dt);
  }

  GameObject at(std::string_view path) const {
    const auto& roots = engine->world().roots();
    GameObject o = detail::findPath(engine->world(), {roots.data(), roots.size()}, path);
    EXPECT_TRUE(o) << "no object at " << path;
    return o;
  }
  template <class T = Probe>
  T& get(std::string_view path) const {
    T* c = at(path).get<T>();
    if (c == nullptr) {
      // Thrown so that the test stops here and the rest of the suite still runs.
      throw std::runtime_error("no " + std::string(T::kTypeName) + " at " + std::string(path));
    }
    return *c;
  }

  // Log lines written since the last call.
  std::vector<std::string> takeLog() {
    const auto& lines = log.lines();
    std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(logSeen_),
                                   lines.end());
    logSeen_ = lines.size();
    return fresh;
  }

  // Journal entries of one probe, without its id.
  static std::vector<Event> notesOf(std::string_view id) {
    std::vector<Event> out;
    const std::string prefix = std::string(id) + " ";
    for (const Event& e : journal())
      if (e.what.starts_with(prefix)) out.push_back({e.frame, e.what.substr(prefix.size())});
    return out;
  }

  MemoryPrefs prefs;
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  detail::HeadlessScreen screen;
  detail::HeadlessApplication application{trace, PlatformKind::Mobile};
  detail::HeadlessHeadset headset{trace};
  detail::HeadlessAudio audio{trace};
  detail::TypeLibrary types;
  std::vector<std::string> launchErrors;
  // Last, so that it goes before the services its components use.
  std::unique_ptr<detail::Engine> engine;

 private:
  std::filesystem::path dir_;
  std::map<int, std::string> build_;
  std::size_t logSeen_ = 0;
};

}  // namespace tg::enginetest
