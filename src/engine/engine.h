#pragma once
// The runtime: one scene at a time, the frame loop, routines and the pointer path. A frame runs
// the steps of kFrameSteps (engine/frame_steps.h) in their order.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/draw_list.h"
#include "engine/frame_clock.h"
#include "engine/frame_steps.h"
#include "engine/gaze_input.h"
#include "engine/input_state.h"
#include "engine/layout_raycast.h"
#include "engine/scene_catalogue.h"
#include "engine/scene_loader.h"
#include "engine/scheduler.h"
#include "engine/scroll_views.h"
#include "engine/seeded_random.h"
#include "engine/type_library.h"
#include "engine/ui_layout.h"
#include "engine/world.h"
#include "platform/application.h"
#include "platform/audio.h"
#include "platform/context.h"
#include "platform/headset.h"
#include "platform/input_field.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "platform/screen.h"
#include "platform/services.h"

namespace tg::detail {

// Services a backend provides; the engine adds the clock, input and scenes itself.
struct BackendServices {
  Prefs& prefs;
  Log& log;
  Trace& trace;
  Screen& screen;
  Application& app;
  Headset& headset;
  Audio& audio;
};

class Engine final : public Scenes {
 public:
  Engine(const BackendServices& services, const TypeLibrary& types, SceneCatalogue catalogue);
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Field values given outside the scene files, by scene reference (index or name).
  void addOverride(const std::string& sceneRef, FieldOverride ov);
  // Builds scene 0. No callback runs until the first frame.
  bool launch(std::vector<std::string>& errors);
  // One whole frame of dt seconds.
  void frame(double dt);

  // Where the backend installs further services for the controllers.
  ServiceRegistry& services() { return services_registry_; }
  // A service polled once per frame, after the routines.
  void addFrameService(FrameService& service) { frameServices_.push_back(&service); }

  InputState& input() { return input_; }
  World& world() { return world_; }
  Context& context() { return context_; }
  const UiLayout& layout() const { return layout_; }
  // Whether a press at p now would be taken as the second press of a double click on a control
  // the first click brought up there, and so act on nothing.
  bool pressIsSecondOfADoubleClick(Vec2 p) const;
  GazeInput& gaze() { return gaze_; }
  const SceneCatalogue& catalogue() const { return catalogue_; }
  const SceneEntry* current() const { return current_; }
  Scheduler& scheduler() { return scheduler_; }
  // The input field that has the keyboard focus, if any (drawn with its focus and caret);
  // focusing one opens text entry.
  InputField* focused() const { return focused_.get(); }
  void setFocus(InputField* field);
  // Seeds the launch's random numbers; the same seed makes the same choices.
  void seed(std::uint32_t seed) { random_.reseed(seed); }
  // Called in the render step of every frame.
  std::function<void()> onRender;
  // Called after each step of a frame (tests watch the order with it).
  std::function<void(FrameStep)> afterStep;
  // What to draw of the scene as it stands: the list the frame's layout step built while the
  // render step runs, otherwise built afresh (a screenshot between frames).
  const DrawList& drawList();
  // Whether any frame service has work in flight (a download).
  bool busy() const;

  // Scenes
  void load(int buildIndex) override;
  void load(std::string_view name) override;
  int currentIndex() const override { return current_ ? current_->index : -1; }
  const std::string& currentName() const override;
  GameObject findWithTag(std::string_view tag) const override;
  GameObject instantiate(GameObject original, GameObject parent) override {
    return world_.clone(original, parent);
  }
  GameObject create(std::string name, GameObject parent) override {
    return world_.create(std::move(name), parent);
  }
  void destroy(GameObject object) override { world_.destroy(object); }
  Component* addComponent(GameObject object, std::string_view typeName) override;
  RoutineId startRoutine(Component& owner, Routine routine) override;
  void stopRoutine(RoutineId id) override { scheduler_.stop(id); }

 private:
  bool loadNow(const SceneEntry& entry, std::vector<std::string>& errors);
  void applyPendingLoad();
  void runCreation();
  void runStart();
  void runInput();
  // The interactable input field under the pointer, if any.
  InputField* fieldAt(Vec2 position) const;
  void keyEvent(const InputEvent& e);
  void turnPhone(float yawDegrees, float pitchDegrees);
  void runStep(FrameStep step, double now, std::uint64_t frame);
  void buildDrawing();
  template <class F>
  void each(bool after, F&& callback);
  void report(const std::string& what);

  BackendServices services_;
  const TypeLibrary& types_;
  SceneCatalogue catalogue_;
  std::map<const SceneEntry*, std::vector<FieldOverride>> overrides_;
  FrameClock clock_;
  InputState input_;
  ServiceRegistry services_registry_;
  SeededRandom random_;
  std::vector<FrameService*> frameServices_;
  Context context_;
  World world_;
  // The components with frame and after-frame callbacks, as of a components version.
  std::vector<Component*> framed_, afterFramed_;
  std::uint64_t callbackLists_ = ~std::uint64_t{0};
  Scheduler scheduler_;
  UiLayout layout_;
  ScrollViews scrollViews_{world_, layout_};
  LayoutRaycast raycast_{layout_};
  GazeInput gaze_;
  const SceneEntry* current_ = nullptr;
  const SceneEntry* pending_ = nullptr;
  Phase phase_ = Phase::Start;
  Ref<Button> pressed_;
  // The last click, for the second press of a double click: one soon after at the same place
  // reaches only the button the first one clicked (by its path, so a scene that the click
  // loaded again still has it), never one that click brought up there.
  struct LastClick {
    std::string button;
    Vec2 at;
    double time = 0;
    bool any = false;
  } lastClick_;
  bool secondPressOfADoubleClick(Vec2 at, const Button* button, const InputField* field) const;
  // The input field that takes typed text: a press on it focuses it, a press elsewhere, Enter
  // or Escape end the typing.
  Ref<InputField> focused_;
  DrawList drawList_;
  bool drawListFresh_ = false;
};

}  // namespace tg::detail
