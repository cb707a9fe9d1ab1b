#include "engine/engine.h"

#include <exception>

namespace tg::detail {

Engine::Engine(const BackendServices& s, const TypeLibrary& types, SceneCatalogue catalogue)
    : services_(s),
      types_(types),
      catalogue_(std::move(catalogue)),
      context_{s.prefs,   s.log,   s.trace, clock_, s.screen,          s.app,
               s.headset, s.audio, input_,  *this,  services_registry_},
      world_(context_),
      layout_(world_, s.screen),
      gaze_(world_, input_, s.trace) {
  services_registry_.install<UiRaycast>(raycast_);
  services_registry_.install<HeadTracking>(gaze_);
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
  scheduler_.killAll();
  for (FrameService* f : frameServices_) f->sceneUnloading();
  pressed_ = {};
  world_.replaceRoots(std::move(staged));
  world_.setLive(true);
  current_ = &entry;
  services_.trace.record(entry.label());
  return true;
}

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

RoutineId Engine::startRoutine(Component& owner, Routine routine) {
  return scheduler_.adopt(owner, std::move(routine), clock_.sinceStart(), clock_.frameCount(),
                          phase_);
}

void Engine::applyPendingLoad() {
  if (!pending_) return;
  const SceneEntry* next = pending_;
  pending_ = nullptr;
  std::vector<std::string> errors;
  if (!loadNow(*next, errors)) {
    report("cannot load " + next->label() + "; the current scene stays");
    for (const auto& e : errors) services_.log.write(e);
  }
}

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

void Engine::runInput() {
  input_.deliver([this](const InputEvent& e) {
    using T = InputEvent::Type;
    if (e.type == T::PointerDown) {
      pressed_ = Ref<Button>(layout_.buttonAt(e.position));
      scrollViews_.press(e.position);
    } else if (e.type == T::PointerMove) {
      // A press that turns into a drag scrolls and no longer clicks.
      if (scrollViews_.move(e.position)) pressed_ = {};
    } else if (e.type == T::PointerUp) {
      scrollViews_.release();
      Button* b = layout_.buttonAt(e.position);
      const bool same = b != nullptr && b == pressed_.get();
      pressed_ = {};
      if (!same) return;
      try {
        b->click();
      } catch (const std::exception& ex) {
        report("button " + b->gameObject().path() + ": " + ex.what());
      }
    }
  });
}

void Engine::frame(double dt) {
  clock_.advance(dt);
  const double now = clock_.sinceStart();
  const std::uint64_t f = clock_.frameCount();

  applyPendingLoad();
  phase_ = Phase::Start;
  runCreation();
  runStart();
  world_.flushDestroyed();

  phase_ = Phase::Input;
  runInput();
  gaze_.update();
  world_.flushDestroyed();

  phase_ = Phase::Frame;
  each(false, [](Component& c) { c.onFrame(); });
  world_.flushDestroyed();

  phase_ = Phase::Routines;
  scheduler_.run(Phase::Routines, now, f);
  world_.flushDestroyed();

  for (FrameService* service : frameServices_) service->poll();

  phase_ = Phase::AfterFrame;
  each(true, [](Component& c) { c.onAfterFrame(); });
  world_.flushDestroyed();

  scrollViews_.layout();
  if (onRender) onRender();

  phase_ = Phase::EndOfFrame;
  scheduler_.run(Phase::EndOfFrame, now, f);
  world_.flushDestroyed();

  // A load requested during the frame is built now, so that between frames the new scene
  // stands loaded with its callbacks still to come, just as scene 0 does at launch.
  applyPendingLoad();
}

}  // namespace tg::detail
