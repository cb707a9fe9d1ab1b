// Object handles and component references after destruction, hierarchy lookups, and the
// callbacks of components that were hidden when their scene loaded.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace tg::enginetest {
namespace {

// Validity is tested first, so a dead handle is not asked for its components. A live object
// without a Probe also reads as "sees nothing".
std::string look(const GameObject& o) {
  return o.valid() && o.get<Probe>() != nullptr ? "sees " + o.name() : "sees nothing";
}

// Waits before its first look, so when started in frame 1 it first notes something in frame 2. The
// handle is taken by value and lives in the coroutine, while self is a reference and must outlive
// the routine.
Routine lookEveryFrame(Probe& self, GameObject target) {
  for (;;) {
    co_await nextFrame();
    self.note(look(target));
  }
}

// Destroyed in the frame callbacks of frame 2: the rest of that phase still sees the object,
// the routines of the same frame no longer do.
TEST(Handles, DestroyedObjectReadsAsEmptyOnceThePhaseIsOver) {
  Rig rig;
  rig.writeScene(0, R"({"objects": [
    {"name": "Root", "components": [{"type": "Probe", "id": "K"}], "children": [
      {"name": "Doomed", "components": [{"type": "Probe", "id": "D"}], "children": [
        {"name": "Child", "components": [{"type": "Probe", "id": "C"}]}]},
      {"name": "Other"}]}
  ]})");
  ASSERT_TRUE(rig.launch());
  const GameObject doomed = rig.at("Root/Doomed");
  const GameObject child = rig.at("Root/Doomed/Child");
  const Ref<Probe> ref = &rig.get("Root/Doomed/Child");
  Probe& k = rig.get("Root");
  // The start callbacks run in the first frame, not in launch, so hooks set here are still in
  // time.
  k.whenStarted = [doomed](Probe& p) { p.start(lookEveryFrame(p, doomed)); };
  // Twice, and its child after it, all in one phase: the flush must cope with both.
  k.whenFrame = [doomed, child](Probe& p) {
    if (p.frame() != 2) return;
    p.context().scenes.destroy(doomed);
    p.context().scenes.destroy(doomed);
    p.context().scenes.destroy(child);
    p.note(look(doomed));
  };

  rig.frames(3);

  std::vector<Event> looks;
  // K also notes its create, start, frame and after callbacks, which say nothing about the doomed
  // object.
  for (const Event& e : Rig::notesOf("K"))
    if (e.what.starts_with("sees")) looks.push_back(e);
  // In frame 2 the first look comes from K's frame callback, right after the destroy calls, and
  // the second from the routine, once the phase has ended. Frame 3 has only the routine's look, as
  // the callback returns early.
  EXPECT_EQ(looks,
            (std::vector<Event>{{2, "sees Doomed"}, {2, "sees nothing"}, {3, "sees nothing"}}));
  // Its own frame callback of frame 2 still ran; nothing after it did.
  const std::vector<Event> lastOfDoomed = {
      {1, "create"}, {1, "start"}, {1, "frame"}, {1, "after"}, {2, "frame"}};
  // K comes before its children, so Doomed and Child were already marked when their turn came in
  // frame 2. They still get that frame callback, but not the after callback of the same frame.
  EXPECT_EQ(Rig::notesOf("D"), lastOfDoomed);
  EXPECT_EQ(Rig::notesOf("C"), lastOfDoomed);
  for (const GameObject& gone : {doomed, child}) {
    EXPECT_FALSE(gone.valid());
    EXPECT_EQ(gone.name(), "");
    EXPECT_EQ(gone.path(), "");
    EXPECT_TRUE(gone.components().empty());
  }
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_FALSE(ref.gameObject().valid());
  // Stops here on a wrong count, so that child(0) is not read from an empty list. Other has moved
  // up from index 1 to 0.
  ASSERT_EQ(rig.at("Root").childCount(), 1u);
  EXPECT_EQ(rig.at("Root").child(0).name(), "Other");
}

TEST(Handles, ReusedSlotDoesNotReviveOldHandlesOrRefs) {
  Rig rig;
  rig.writeScene(0, R"({"objects": [
    {"name": "Root", "children": [
      {"name": "Old", "components": [{"type": "Probe", "id": "O"}], "children": [
        {"name": "OldChild", "components": [{"type": "Probe", "id": "P"}]}]}]}
  ]})");
  ASSERT_TRUE(rig.launch());
  rig.frames(1);
  const GameObject old = rig.at("Root/Old");
  const GameObject oldChild = rig.at("Root/Old/OldChild");
  const Ref<Probe> oldRef = &rig.get("Root/Old");
  const Ref<Probe> oldChildRef = &rig.get("Root/Old/OldChild");
  rig.engine->destroy(old);
  // Destruction is deferred, so a frame has to pass before the slots are free to be taken.
  rig.frames(1);

  // Both freed slots are taken again, so a handle that ignored generations would resolve.
  detail::World& world = rig.engine->world();
  const GameObject fresh[] = {world.create("Fresh", rig.at("Root")),
                              world.create("Fresher", rig.at("Root"))};
  // The new objects get probes of their own, so that an old Ref or an old handle's get would have
  // a live Probe to find by mistake.
  for (const GameObject& f : fresh) world.addComponent(f, *rig.types.find("Probe"));
  rig.frames(1);

  for (const GameObject& f : fresh) {
    EXPECT_TRUE(f.valid());
    EXPECT_NE(f, old);
    EXPECT_NE(f, oldChild);
  }
  for (const GameObject& gone : {old, oldChild}) {
    EXPECT_FALSE(gone.valid());
    EXPECT_EQ(gone.name(), "");
    EXPECT_EQ(gone.get<Probe>(), nullptr);
  }
  EXPECT_FALSE(oldRef);
  EXPECT_FALSE(oldChildRef);
  EXPECT_EQ(oldRef.get(), nullptr);
}

// The search includes the object it starts from, and the names are deliberately out of
// alphabetical order so that sorting would show.
TEST(Handles, ComponentsInChildrenGoDepthFirstInChildOrder) {
  Rig rig;
  rig.writeScene(0, R"({"objects": [
    {"name": "Root", "components": [{"type": "Probe", "id": "r"}], "children": [
      {"name": "Zed", "components": [{"type": "Probe", "id": "z1"}, {"type": "Probe", "id": "z2"}]},
      {"name": "Hidden", "active": false, "components": [{"type": "Probe", "id": "h"}],
       "children": [{"name": "Deep", "components": [{"type": "Probe", "id": "d"}]}]},
      {"name": "Alpha", "components": [{"type": "Kinds"}, {"type": "Probe", "id": "a"}],
       "children": [{"name": "Leaf", "components": [{"type": "Probe", "id": "l"}]}]}]}
  ]})");
  ASSERT_TRUE(rig.launch());
  struct Case {
    const char* from;
    bool includeInactive;
    std::vector<std::string> expected;
  };
  // Leaving out hidden objects drops whole branches: without them Root loses both h and d. Deep is
  // active itself, yet a search from it finds nothing because its parent Hidden is not.
  const Case cases[] = {
      {"Root", true, {"r", "z1", "z2", "h", "d", "Kinds", "a", "l"}},
      {"Root", false, {"r", "z1", "z2", "Kinds", "a", "l"}},
      {"Root/Hidden", true, {"h", "d"}},
      {"Root/Hidden", false, {}},
      {"Root/Hidden/Deep", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.from << (c.includeInactive ? " with" : " without") << " hidden objects");
    std::vector<std::string> seen;
    for (Component* comp : rig.at(c.from).componentsInChildren(c.includeInactive)) {
      // A component that is no Probe has no id, so it is listed by its type name, here "Kinds".
      auto* p = dynamic_cast<Probe*>(comp);
      seen.push_back(p ? p->id : std::string(comp->type().name));
    }
    EXPECT_EQ(seen, c.expected);
    std::vector<std::string> probes;
    for (Probe* p : rig.at(c.from).getInChildren<Probe>(c.includeInactive)) probes.push_back(p->id);
    // With the other type removed, the typed search must give the same probes in the same order.
    std::erase(seen, "Kinds");
    EXPECT_EQ(probes, seen);
  }
}

TEST(Handles, FindWithTagTakesTheFirstActiveObjectInSceneOrder) {
  Rig rig;
  rig.writeScene(0, R"({"objects": [
    {"name": "Root", "children": [
      {"name": "Hidden", "tag": "Stop", "active": false},
      {"name": "Folder", "active": false, "children": [{"name": "Inside", "tag": "Stop"}]},
      {"name": "Shown", "tag": "Stop"},
      {"name": "Later", "tag": "Stop"}]}
  ]})");
  ASSERT_TRUE(rig.launch());
  rig.frames(1);
  auto show = [&rig](const char* path, bool on) { rig.at(path).setActive(on); };
  struct Step {
    std::function<void()> change;
    const char* found;
  };
  // The steps build on each other. Scene order is Hidden, Inside, Shown, Later: showing Hidden
  // puts it first, hiding it and Shown leaves Later, and showing Folder puts Inside ahead of Later
  // although Inside itself was never switched. The last step hides all four.
  const Step steps[] = {
      {[] {}, "Root/Shown"},
      {[&] { show("Root/Hidden", true); }, "Root/Hidden"},
      {[&] {
         show("Root/Hidden", false);
         show("Root/Shown", false);
       },
       "Root/Later"},
      {[&] { show("Root/Folder", true); }, "Root/Folder/Inside"},
      {[&] {
         show("Root/Folder", false);
         show("Root/Later", false);
       },
       ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.found);
    s.change();
    EXPECT_EQ(rig.engine->findWithTag("Stop").path(), s.found);
  }
  EXPECT_FALSE(rig.engine->findWithTag("Stop").valid());
}

// Hidden before frame 5 and shown again by frame 6: one creation when first shown, one start
// before the first frame callback, and no callbacks while hidden.
TEST(Handles, ComponentsHiddenAtLoadAreCreatedAndStartedWhenFirstShown) {
  struct Case {
    const char* by;
    bool fromCallback;
    // Frames in which, or after which, the object is shown, hidden and shown again.
    std::uint64_t show, hide, showAgain;
  };
  // The frame numbers differ because a change inside K's callback takes effect for L within the
  // same frame, while one made between frames counts from the next. Hiding in the callback of
  // frame 5 or after frame 4 both cost L exactly frame 5.
  const Case cases[] = {
      {"another component's frame callback", true, 3, 5, 6},
      {"the test between frames", false, 3, 4, 5},
  };
  // Creation happens at once when shown in frame 3, but start and the first frame callback wait
  // for frame 4. Being shown again in frame 6 brings neither a second create nor a second start.
  const std::vector<Event> expected = {{3, "create"}, {4, "start"}, {4, "frame"}, {4, "after"},
                                       {6, "frame"},  {6, "after"}, {7, "frame"}, {7, "after"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.by);
    Rig rig;
    rig.writeScene(0, R"({"objects": [
      {"name": "Root", "components": [{"type": "Probe", "id": "K"}], "children": [
        {"name": "Late", "active": false, "components": [{"type": "Probe", "id": "L"}],
         "children": [{"name": "LateChild", "components": [{"type": "Probe", "id": "M"}]}]}]}
    ]})");
    ASSERT_TRUE(rig.launch());
    const GameObject late = rig.at("Root/Late");
    // The handle is copied, while the case is held by reference and outlives the rig of its loop
    // pass.
    auto change = [late, &c](std::uint64_t frame) {
      if (frame == c.show || frame == c.showAgain) late.setActive(true);
      if (frame == c.hide) late.setActive(false);
    };
    if (c.fromCallback) rig.get("Root").whenFrame = [change](Probe& k) { change(k.frame()); };
    // Counts from 1 so that f equals the rig's frame count, as the probes note it.
    for (std::uint64_t f = 1; f <= 7; ++f) {
      rig.frames(1);
      if (!c.fromCallback) change(f);
    }
    EXPECT_EQ(Rig::notesOf("L"), expected);
    // LateChild is never switched itself; it follows its parent through the same callbacks.
    EXPECT_EQ(Rig::notesOf("M"), expected);
  }
}

}  // namespace
}  // namespace tg::enginetest
