#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/simulated_gyroscope.h"
#include "platform/input_field.h"
#include "platform/text_input.h"

namespace tg::detail {

Engine::Engine(const BackendServices& s, const TypeLibrary& types, SceneCatalogue catalogue)
    : services_(s),
      types_(types),
      catalogue_(std::move(catalogue)),
      context_{s.prefs,   s.log,   s.trace, clock_, s.screen,           s.app,
               s.headset, s.audio, input_,  *this,  services_registry_, random_},
      world_(context_),
      layout_(world_, s.screen),
      gaze_(world_, input_, s.trace) {
  services_registry_.install<UiRaycast>(raycast_);
  services_registry_.install<HeadTracking>(gaze_);
  // A routine refers to its owner, so it ends when the component is destroyed.
  world_.onComponentDestroyed = [this](Component& c) { scheduler_.killOwner(c); };
  world_.reportError = [this](const std::string& e) { report(e); };
  scheduler_.reportError = [this](const std::string& e) { report(e); };
}

Engine::~Engine() {
  // Routines hold references into components; they go first.
  scheduler_.killAll();
  world_.clear();
}

void Engine::report(const std::string& what) {
  services_.log.write("Error: " + what);
}

// Overrides are kept by catalogue entry and applied at each load of that scene, so they must be
// added before the load they are meant for. A reference the catalogue does not know is dropped
// silently.
void Engine::addOverride(const std::string& sceneRef, FieldOverride ov) {
  if (const SceneEntry* e = catalogue_.byRef(sceneRef)) overrides_[e].push_back(std::move(ov));
}

bool Engine::launch(std::vector<std::string>& errors) {
  const SceneEntry* first = catalogue_.byIndex(0);
  if (!first) {
    errors.push_back("the scene list has no scene 0");
    return false;
  }
  return loadNow(*first, errors);
}

// The new roots are built behind the current ones with the world not live, then taken out as a
// group. With 3 roots standing, base is 3 and the staged scene is what follows them. A failed
// build discards that group and leaves the old scene, its routines and its press as they were.
bool Engine::loadNow(const SceneEntry& entry, std::vector<std::string>& errors) {
  world_.setLive(false);
  const std::size_t base = world_.roots().size();
  auto it = overrides_.find(&entry);
  static const std::vector<FieldOverride> kNone;
  const bool ok =
      buildScene(world_, types_, entry.file, it == overrides_.end() ? kNone : it->second, errors);
  std::vector<Node*> staged = world_.takeRoots(base);
  if (!ok) {
    world_.discard(staged);
    world_.setLive(true);
    return false;
  }
  // Routines and frame services let go of the old scene while its objects still exist; replacing
  // the roots first would leave them holding components that are gone.
  scheduler_.killAll();
  for (FrameService* f : frameServices_) f->sceneUnloading();
  // A press begun in the old scene must not click in the new one.
  pressed_ = {};
  world_.replaceRoots(std::move(staged));
  world_.setLive(true);
  current_ = &entry;
  services_.trace.record(entry.label());
  return true;
}

// Only notes the request, so a callback can ask for a scene without its own objects vanishing
// under it. Of several requests before the next load step the last valid one wins; an unknown
// index is logged and leaves an earlier request standing.
void Engine::load(int buildIndex) {
  if (const SceneEntry* e = catalogue_.byIndex(buildIndex)) {
    pending_ = e;
  } else {
    report("no scene with build index " + std::to_string(buildIndex));
  }
}

void Engine::load(std::string_view name) {
  if (const SceneEntry* e = catalogue_.byName(name)) {
    pending_ = e;
  } else {
    report("no scene named " + std::string(name));
  }
}

const std::string& Engine::currentName() const {
  static const std::string kNone;
  return current_ ? current_->name : kNone;
}

// Searches depth first in scene order, a parent before its children, and returns the first active
// match, or an empty handle when there is none.
GameObject Engine::findWithTag(std::string_view tag) const {
  auto visit = [&](auto&& self, const Node* n) -> const Node* {
    if (n->activeInHierarchy && n->tag == tag) return n;
    for (const Node* c : n->children)
      if (const Node* f = self(self, c)) return f;
    return nullptr;
  };
  for (const Node* r : world_.roots())
    if (const Node* f = visit(visit, r)) return world_.handle(f);
  return {};
}

Component* Engine::addComponent(GameObject object, std::string_view typeName) {
  const ComponentType* type = types_.find(typeName);
  if (type == nullptr || world_.nodeOf(object) == nullptr) return nullptr;
  return &world_.addComponent(object, *type);
}

// The routine is adopted with the current time, frame number and phase, so the scheduler knows at
// which point of the frame it began.
RoutineId Engine::startRoutine(Component& owner, Routine routine) {
  return scheduler_.adopt(owner, std::move(routine), clock_.sinceStart(), clock_.frameCount(),
                          phase_);
}

void Engine::applyPendingLoad() {
  if (!pending_) return;
  const SceneEntry* next = pending_;
  // Cleared before loading, so a scene that fails to load is not tried again every frame.
  pending_ = nullptr;
  std::vector<std::string> errors;
  if (!loadNow(*next, errors)) {
    report("cannot load " + next->label() + "; the current scene stays");
    for (const auto& e : errors) services_.log.write(e);
  }
}

// Calls back the started components on active objects. The two lists are gathered again only when
// the world's component version changes, and one component's exception does not keep the others
// from their turn.
template <class F>
void Engine::each(bool after, F&& callback) {
  // Only the components with such a callback: a map of many markers has mostly none.
  auto& list = after ? afterFramed_ : framed_;
  if (callbackLists_ != world_.componentsVersion()) {
    callbackLists_ = world_.componentsVersion();
    framed_.clear();
    afterFramed_.clear();
    for (Component* c : world_.components()) {
      if (c->type().framed) framed_.push_back(c);
      if (c->type().afterFramed) afterFramed_.push_back(c);
    }
  }
  // Components made during the pass wait for their start; the index survives growth.
  const auto& order = list;
  const std::size_t count = order.size();
  for (std::size_t i = 0; i < count && i < order.size(); ++i) {
    Component* c = order[i];
    if (!World::isStarted(*c) || !c->gameObject().activeInHierarchy()) continue;
    try {
      callback(*c);
    } catch (const std::exception& e) {
      report(c->type().name + ": " + e.what());
    }
  }
}

void Engine::runCreation() {
  const auto& order = world_.unstarted();
  // The size is read again on each turn, so components appended by a creation callback are created
  // in this same pass.
  for (std::size_t i = 0; i < order.size(); ++i) {
    Component* c = order[i];
    if (!World::isCreated(*c) && c->gameObject().activeInHierarchy()) world_.create(*c);
  }
}

void Engine::runStart() {
  // A start callback may show objects whose components then start in this same frame.
  for (bool any = true; any;) {
    any = false;
    const auto& order = world_.unstarted();
    for (std::size_t i = 0; i < order.size(); ++i) {
      Component* c = order[i];
      if (!World::isCreated(*c) || World::isStarted(*c) || !c->gameObject().activeInHierarchy())
        continue;
      // Marked before the callback runs: a start that throws is then not repeated, and the outer
      // loop, which goes on until a pass starts nothing, can end.
      World::markStarted(*c);
      any = true;
      try {
        c->onStart();
      } catch (const std::exception& e) {
        report(c->type().name + " at start: " + e.what());
      }
    }
  }
  world_.dropStarted();
}

InputField* Engine::fieldAt(Vec2 position) const {
  InputField* field = nullptr;
  for (GameObject o = layout_.hitTest(position); o && !field; o = o.parent())
    field = o.get<InputField>();
  return field && field->interactable ? field : nullptr;
}

void Engine::setFocus(InputField* field) {
  focused_ = Ref<InputField>(field);
  input_.setTyping(field != nullptr);
  // The system's text entry (with its input method, so Thai can be typed) is open only while
  // a field has the focus; otherwise the keyboard keeps its keys.
  if (auto* text = services_registry_.find<TextInput>()) {
    // Begun and ended only on a change, so moving from one field to another keeps the text entry
    // open.
    if (field && !text->active()) text->begin();
    if (!field && text->active()) text->end();
  }
}

void Engine::keyEvent(const InputEvent& e) {
  using K = InputEvent::Key;
  InputField* field = focused_.get();
  // Arrows turn the simulated phone, 5 degrees a press (held keys repeat).
  constexpr float kTurnStep = 5;
  switch (e.key) {
    case K::Backspace:
      // While a field has the focus Backspace edits it; otherwise it is the back key.
      if (field) {
        if (e.down) field->backspace();
      } else if (!e.down) {
        input_.pressBack();
      }
      break;
    case K::Escape:
      if (field) {
        if (!e.down) setFocus(nullptr);
      } else if (!e.down) {
        input_.pressBack();
      }
      break;
    case K::Enter:
      if (field && !e.down) setFocus(nullptr);
      break;
    case K::TurnLeft:
    case K::TurnRight:
    case K::TurnUp:
    case K::TurnDown:
      if (e.down && !field) {
        const float yaw = e.key == K::TurnLeft ? -kTurnStep : e.key == K::TurnRight ? kTurnStep : 0;
        const float pitch = e.key == K::TurnUp ? kTurnStep : e.key == K::TurnDown ? -kTurnStep : 0;
        turnPhone(yaw, pitch);
        input_.addKeyTurn(yaw, pitch);
      }
      break;
    default:
      break;
  }
}

void Engine::turnPhone(float yaw, float pitch) {
  if (auto* gyro = services_registry_.find<SimulatedGyroscope>()) gyro->turn(yaw, pitch);
}

void Engine::runInput() {
  // A field that went away or was hidden (its panel closed) no longer takes the typing.
  if (InputField* f = focused_.get();
      input_.typing() && (!f || !f->gameObject().activeInHierarchy()))
    setFocus(nullptr);
  input_.deliver(clock_.sinceStart(), [this](const InputEvent& e) {
    using T = InputEvent::Type;
    if (e.type == T::Key) {
      keyEvent(e);
    } else if (e.type == T::Text) {
      if (InputField* field = focused_.get()) field->insert(e.text);
    } else if (e.type == T::Turn) {
      turnPhone(e.position.x, e.position.y);
    } else if (e.type == T::PointerDown) {
      // Whatever lies under the press now owns it, even if a click hides it before the release.
      input_.setPressOnInterface(layout_.hitTest(e.position).valid());
      Button* button = layout_.buttonAt(e.position);
      InputField* field = fieldAt(e.position);
      if (secondPressOfADoubleClick(e.position, button, field)) {
        // The page the first click opened took the place of what was clicked: the visitor
        // has not seen the control under the pointer yet, so the press acts on nothing.
        button = nullptr;
        field = nullptr;
      }
      setFocus(field);
      pressed_ = Ref<Button>(button);
      scrollViews_.press(e.position);
    } else if (e.type == T::PointerMove) {
      // A press that turns into a drag scrolls and no longer clicks.
      if (scrollViews_.move(e.position)) pressed_ = {};
    } else if (e.type == T::Wheel) {
      scrollViews_.wheel(e.position, e.amount);
    } else if (e.type == T::PointerUp) {
      scrollViews_.release();
      Button* b = layout_.buttonAt(e.position);
      const bool same = b != nullptr && b == pressed_.get();
      pressed_ = {};
      if (!same) return;
      lastClick_ = {b->gameObject().path(), e.position, clock_.sinceStart(), true};
      try {
        b->click();
      } catch (const std::exception& ex) {
        report("button " + b->gameObject().path() + ": " + ex.what());
      }
    }
  });
}

bool Engine::pressIsSecondOfADoubleClick(Vec2 at) const {
  return secondPressOfADoubleClick(at, layout_.buttonAt(at), fieldAt(at));
}

bool Engine::secondPressOfADoubleClick(Vec2 at, const Button* button,
                                       const InputField* field) const {
  // As long as a desktop's double click may take, at the place of the first as a tap counts it
  // (within the slop).
  constexpr double kDoubleClickSeconds = 0.5;
  if (!lastClick_.any || clock_.sinceStart() - lastClick_.time > kDoubleClickSeconds) return false;
  const Vec2 d = at - lastClick_.at;
  if (std::hypot(d.x, d.y) > kDragSlop) return false;
  return (button != nullptr && button->gameObject().path() != lastClick_.button) ||
         field != nullptr;
}

bool Engine::busy() const {
  for (const FrameService* f : frameServices_)
    if (f->busy()) return true;
  return false;
}

void Engine::buildDrawing() {
  const DrawInputs in{layout_, scrollViews_, input_, focused_.get(), busy(), clock_.sinceStart()};
  buildDrawList(world_, in, drawList_);
}

const DrawList& Engine::drawList() {
  // The list built in the layout step serves only until rendering ends. A caller at another time
  // gets one built from the scene as it then stands.
  if (!drawListFresh_) buildDrawing();
  return drawList_;
}

void Engine::runStep(FrameStep step, double now, std::uint64_t f) {
  switch (step) {
    case FrameStep::LoadBetweenFrames:
    case FrameStep::LoadDuringFrame:
      // Between frames the new scene then stands loaded with its callbacks still to come, just
      // as scene 0 does at launch.
      applyPendingLoad();
      break;
    case FrameStep::Creation:
      runCreation();
      break;
    case FrameStep::Start:
      runStart();
      break;
    case FrameStep::Input:
      runInput();
      break;
    case FrameStep::Gaze:
      gaze_.update();
      break;
    case FrameStep::Update:
      each(false, [](Component& c) { c.onFrame(); });
      break;
    case FrameStep::Routines:
      scheduler_.run(Phase::Routines, now, f);
      break;
    case FrameStep::Services:
      for (FrameService* service : frameServices_) service->poll();
      break;
    case FrameStep::AfterUpdate:
      each(true, [](Component& c) { c.onAfterFrame(); });
      break;
    case FrameStep::Layout:
      scrollViews_.layout();
      // Only a backend that draws pays for the list.
      if (onRender) {
        buildDrawing();
        drawListFresh_ = true;
      }
      break;
    case FrameStep::Render:
      if (onRender) onRender();
      drawListFresh_ = false;
      break;
    case FrameStep::EndOfFrame:
      scheduler_.run(Phase::EndOfFrame, now, f);
      break;
  }
}

// All steps of a frame share one time and frame number.
void Engine::frame(double dt) {
  clock_.advance(dt);
  const double now = clock_.sinceStart();
  const std::uint64_t f = clock_.frameCount();
  for (const FrameStepInfo& s : kFrameSteps) {
    // Set before the step runs, because startRoutine() hands it to the scheduler for routines
    // started within the step.
    phase_ = s.phase;
    runStep(s.step, now, f);
    // Destroyed objects go only after a step marked for it, and before afterStep, which thus sees
    // the world without them.
    if (s.flushesDestroyed) world_.flushDestroyed();
    if (afterStep) afterStep(s.step);
  }
}

}  // namespace tg::detail
