// When routines resume relative to the callbacks of a frame, and that they never outlive
// their owner.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace tg::enginetest {
namespace {

// Runs routines on Probe components for a few frames and checks in the shared journal when each
// one resumed. Entries carry a probe's id or a label given to noteAs, and notesOf picks out those
// of one id or label. Tests hang their callbacks on the probe after launch and before the first
// frame, because the start callbacks run in frame 1. A routine started there resumes from
// nextFrame in frame 2, but from endOfFrame still in frame 1. The last test also checks that the
// scheduler holds nothing once the owners are gone.
constexpr const char* kOneProbe = R"({"objects": [
  {"name": "Root", "components": [{"type": "Probe", "id": "A"}]}
]})";

// Notes under a label of its own, so a routine's entries can be told from its owner's.
void noteAs(const Probe& self, const std::string& label, const std::string& what) {
  journal().push_back({self.frame(), label + " " + what});
}

// The label is taken by value because the coroutine keeps its own copy across waits; a reference
// to the caller's temporary would dangle after the first one. self stays a reference, which is
// sound only because a routine ends with its owner.
Routine everyFrame(Probe& self, std::string label) {
  for (;;) {
    co_await nextFrame();
    noteAs(self, label, "tick");
  }
}

// The order-of-frame table needs one routine per kind of wait.
Routine everyFrameEnd(Probe& self) {
  for (;;) {
    co_await endOfFrame();
    self.note("end of frame");
  }
}
Routine afterSeconds(Probe& self, double s) {
  co_await seconds(s);
  self.note("seconds");
}
Routine untilFrame(Probe& self, std::uint64_t frame) {
  // The condition is tested while the routine is suspended, so it needs a live probe for as long
  // as the wait lasts. It holds the frame number by copy.
  co_await until([&self, frame] { return self.frame() >= frame; });
  self.note("until");
}

// The frame runs the steps of kFrameSteps in their order, and each kind of callback and
// resumption happens in the step the table names for it. The expected journal is written from
// the table, so a step added, moved or renamed there must be placed here too.
TEST(RoutineTiming, CallbacksAndResumptionsFollowTheFrameTable) {
  Rig rig;
  rig.writeScene(0, R"({"objects": [
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "A", "components": [{"type": "Probe", "id": "A"}]},
      {"name": "B", "components": [{"type": "Probe", "id": "B"}]},
      {"name": "Button",
       "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0]},
       "components": [
         {"type": "Image"},
         {"type": "Button",
          "onClick": {"target": "Canvas/A", "component": "Probe", "handler": "ping"}}]}
    ]}
  ]})");
  ASSERT_TRUE(rig.launch());
  // Stands in for a platform service, so that the services step leaves an entry with its frame
  // number.
  struct Poller final : FrameService {
    explicit Poller(const Clock& c) : clock(c) {}
    void poll() override { journal().push_back({clock.frameCount(), "poll"}); }
    const Clock& clock;
  } poller(rig.engine->context().clock);
  rig.engine->addFrameService(poller);
  const Clock& clock = rig.engine->context().clock;
  rig.engine->onRender = [&clock] { journal().push_back({clock.frameCount(), "render"}); };
  // Each step is closed by its name in brackets, so an entry belongs to the first bracketed name
  // that follows it. This is what tells, say, a routine resumed in the update step from one
  // resumed in its own.
  rig.engine->afterStep = [&clock](detail::FrameStep step) {
    for (const auto& s : detail::kFrameSteps)
      if (s.step == step)
        journal().push_back({clock.frameCount(), "[" + std::string(s.name) + "]"});
  };
  // Only A starts routines; B shows that the plain callbacks of two probes run in scene order. The
  // first three waits all end in frame 2, and their order here is the order in which they are
  // expected to resume. Half a frame's time has surely passed by then, so rounding plays no part.
  rig.get("Canvas/A").whenStarted = [](Probe& p) {
    p.start(everyFrame(p, "A"));
    p.start(afterSeconds(p, Rig::kDt / 2));
    p.start(untilFrame(p, 2));
    p.start(everyFrameEnd(p));
  };

  rig.frames(1);
  // Queued between the frames, so the input step of frame 2 takes in both events. The button is
  // stretched over the whole canvas, so the point is bound to hit it.
  rig.engine->input().push({detail::InputEvent::Type::PointerDown, {540, 960}, true});
  rig.engine->input().push({detail::InputEvent::Type::PointerUp, {540, 960}, true});
  rig.frames(1);

  using Entries = std::map<std::string_view, std::vector<std::string>>;
  // clang-format off
  const Entries frame1 = {
      {"load between frames", {}},
      {"creation", {"A create", "B create"}},
      {"start", {"A start", "B start"}},
      {"input", {}},
      {"gaze", {}},
      {"update", {"A frame", "B frame"}},
      {"routines", {}},
      {"services", {"poll"}},
      {"after update", {"A after", "B after"}},
      {"layout", {}},
      {"render", {"render"}},
      {"end of frame", {"A end of frame"}},
      {"load during frame", {}},
  };
  // Frame 2 repeats frame 1 except for the four steps below: creation and start happen once per
  // component, the click arrives, and the waits begun in frame 1 end.
  Entries frame2 = frame1;
  frame2["creation"] = {};
  frame2["start"] = {};
  frame2["input"] = {"A ping"};
  // The same step is empty in frame 1, though the waits had already begun in the start step before
  // it: a wait for the next frame must not end in the frame it began in.
  frame2["routines"] = {"A tick", "A seconds", "A until"};
  // clang-format on
  std::vector<Event> expected;
  const std::pair<std::uint64_t, const Entries*> frames[] = {{1, &frame1}, {2, &frame2}};
  for (const auto& [frame, entries] : frames) {
    // The order comes from kFrameSteps. The map only looks up what belongs to a name, and its own
    // alphabetical order plays no part.
    for (const auto& step : detail::kFrameSteps) {
      auto it = entries->find(step.name);
      ASSERT_NE(it, entries->end()) << "a step this test does not know: " << step.name;
      for (const auto& what : it->second) expected.push_back({frame, what});
      expected.push_back({frame, "[" + std::string(step.name) + "]"});
    }
    // The lookup above catches a step missing from the map; equal sizes catch the reverse, an
    // entry here for a step that is no longer in the table.
    EXPECT_EQ(entries->size(), detail::kFrameSteps.size());
  }
  // The whole journal is compared, so launching must leave no entry of its own: even the create
  // callbacks belong to frame 1.
  EXPECT_EQ(journal(), expected);
}

// The frame time is a sum of steps that rarely adds up exactly; the wait must still end on
// the first frame at which the time has passed, never one later.
TEST(RoutineTiming, SecondsWaitEndsOnTheFirstFrameItsTimeHasPassed) {
  struct Case {
    double wait;
    double dt;
    // Frames that pass after the one in which the wait began.
    int frames;
  };
  // Ten additions of 0.1 in double give 0.9999999999999999, so a bare comparison with 1.0 would
  // end the third wait a frame late. With 0.25 at 0.1 per frame, two frames reach only 0.2 and the
  // third ends the wait.
  const Case cases[] = {
      {2.0, 1.0 / 60, 120}, {0.5, 1.0 / 60, 30},      {1.0, 0.1, 10},
      {0.25, 0.1, 3},       {1.0 / 120, 1.0 / 60, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wait << " s at " << c.dt << " s per frame");
    Rig rig;
    rig.writeScene(0, kOneProbe);
    ASSERT_TRUE(rig.launch());
    rig.get("Root").whenStarted = [&c](Probe& p) { p.start(afterSeconds(p, c.wait)); };
    // The extra frames let a wait that ends late show up with its wrong frame number instead of as
    // a missing entry.
    rig.frames(c.frames + 5, c.dt);
    // Started in the start callback of frame 1.
    EXPECT_EQ(Rig::notesOf("A").at(1), (Event{1, "start"}));
    const auto notes = Rig::notesOf("A");
    auto it = std::find_if(notes.begin(), notes.end(),
                           [](const Event& e) { return e.what == "seconds"; });
    EXPECT_NE(it, notes.end());
    if (it != notes.end()) {
      // The wait begins in frame 1, so 0.5 s at 60 frames per second, 30 frames, ends in frame 31.
      EXPECT_EQ(it->frame, 1u + c.frames);
    }
  }
}

Routine fiveFrameEnds(Probe& self) {
  for (int i = 0; i < 5; ++i) {
    co_await endOfFrame();
    noteAs(self, "R", "end");
  }
  // No wait separates this from the fifth end, so both carry the same frame number.
  noteAs(self, "R", "done");
}

TEST(RoutineTiming, EveryEndOfFrameWaitTakesAFrameEndOfItsOwn) {
  Rig rig;
  rig.writeScene(0, kOneProbe);
  ASSERT_TRUE(rig.launch());
  rig.get("Root").whenStarted = [](Probe& p) { p.start(fiveFrameEnds(p)); };
  // Three frames more than the loop needs, so a finished routine that was resumed again would be
  // noticed.
  rig.frames(8);
  // If a new wait joined the frame end being worked through, several of these entries would fall
  // in frame 1.
  const std::vector<Event> expected = {{1, "end"}, {2, "end"}, {3, "end"},
                                       {4, "end"}, {5, "end"}, {5, "done"}};
  EXPECT_EQ(Rig::notesOf("R"), expected);
}

Routine waitEndOfFrame(Probe& self) {
  noteAs(self, "W", "started");
  co_await endOfFrame();
  noteAs(self, "W", "resumed");
}
Routine nextFrameThenStart(Probe& self) {
  co_await nextFrame();
  self.start(waitEndOfFrame(self));
}
Routine endOfFrameThenStart(Probe& self) {
  co_await endOfFrame();
  self.start(waitEndOfFrame(self));
}

// An end-of-frame wait ends at the first frame end after it began; one begun during a frame
// end has already missed that one.
TEST(RoutineTiming, EndOfFrameWaitEndsAtTheNextFrameEndAfterItBegan) {
  struct Case {
    const char* startedIn;
    // Called after launch and before the first frame, to hang on the probe the callback that will
    // start the routine.
    std::function<void(Probe&)> setUp;
    std::uint64_t startFrame;
    std::uint64_t resumeFrame;
  };
  // Frame callbacks run in every frame; the test for frame 2 keeps this to a single start.
  auto inFrame2 = [](Probe& p) {
    if (p.frame() == 2) p.start(waitEndOfFrame(p));
  };
  // The first four start the wait in a step that comes before the end-of-frame step, so it ends in
  // the same frame. The last starts it while the end of frame 1 is being worked through, so it has
  // to wait for the end of frame 2.
  const Case cases[] = {
      {"start callback",
       [](Probe& p) { p.whenStarted = [](Probe& q) { q.start(waitEndOfFrame(q)); }; }, 1, 1},
      {"frame callback", [&](Probe& p) { p.whenFrame = inFrame2; }, 2, 2},
      {"after-frame callback", [&](Probe& p) { p.whenAfterFrame = inFrame2; }, 2, 2},
      {"routine resumed for the next frame",
       [](Probe& p) { p.whenStarted = [](Probe& q) { q.start(nextFrameThenStart(q)); }; }, 2, 2},
      {"routine resumed at the end of the frame",
       [](Probe& p) { p.whenStarted = [](Probe& q) { q.start(endOfFrameThenStart(q)); }; }, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startedIn);
    Rig rig;
    rig.writeScene(0, kOneProbe);
    ASSERT_TRUE(rig.launch());
    c.setUp(rig.get("Root"));
    rig.frames(4);
    const std::vector<Event> expected = {{c.startFrame, "started"}, {c.resumeFrame, "resumed"}};
    EXPECT_EQ(Rig::notesOf("W"), expected);
  }
}

Routine stopAtFrame(Probe& self, std::uint64_t frame, std::string victim) {
  for (;;) {
    co_await nextFrame();
    // The id is looked up at the moment of stopping, so the victim may be started after this
    // routine, as the third case below does.
    if (self.frame() == frame) self.stop(self.routines[victim]);
  }
}
Routine finishNextFrame(Probe&) {
  co_await nextFrame();
}
Routine stopSelfAtFrame(Probe& self, std::uint64_t frame) {
  for (;;) {
    co_await nextFrame();
    noteAs(self, "R", "tick");
    if (self.frame() == frame) {
      self.stop(self.routines["R"]);
      // The step that stopped itself runs on to its next wait.
      noteAs(self, "R", "stopped");
    }
  }
}

TEST(RoutineTiming, StoppedRoutineNeverResumesAgain) {
  struct Case {
    const char* name;
    std::function<void(Probe&)> setUp;
    std::vector<Event> ticks;
  };
  // The frame callbacks run before the routines step, so a stop in frame 3 already prevents that
  // frame's tick. Within the routines step the order of starting decides: a stopper started first
  // silences R before its tick in frame 3, while one started after R comes too late for it.
  const Case cases[] = {
      {"stopped by its owner's frame callback",
       [](Probe& p) {
         p.whenStarted = [](Probe& q) { q.routines["R"] = q.start(everyFrame(q, "R")); };
         p.whenFrame = [](Probe& q) {
           if (q.frame() == 3) q.stop(q.routines["R"]);
         };
       },
       {{2, "tick"}}},
      {"stopping itself",
       [](Probe& p) {
         p.whenStarted = [](Probe& q) { q.routines["R"] = q.start(stopSelfAtFrame(q, 3)); };
       },
       {{2, "tick"}, {3, "tick"}, {3, "stopped"}}},
      {"stopped by an earlier routine in the same phase",
       [](Probe& p) {
         p.whenStarted = [](Probe& q) {
           q.start(stopAtFrame(q, 3, "R"));
           q.routines["R"] = q.start(everyFrame(q, "R"));
         };
       },
       {{2, "tick"}}},
      {"stopped by a later routine once it has run this frame",
       [](Probe& p) {
         p.whenStarted = [](Probe& q) {
           q.routines["R"] = q.start(everyFrame(q, "R"));
           q.start(stopAtFrame(q, 3, "R"));
         };
       },
       {{2, "tick"}, {3, "tick"}}},
      {"stopping a finished routine or no routine leaves others running",
       [](Probe& p) {
         p.whenStarted = [](Probe& q) {
           q.routines["done"] = q.start(finishNextFrame(q));
           q.start(everyFrame(q, "R"));
         };
         p.whenFrame = [](Probe& q) {
           if (q.frame() != 3) return;
           // This routine finished in frame 2, so its id is out of date by now. Neither it nor the
           // default id may be taken for the routine still ticking.
           q.stop(q.routines["done"]);
           q.stop(RoutineId{});
         };
       },
       {{2, "tick"}, {3, "tick"}, {4, "tick"}, {5, "tick"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.writeScene(0, kOneProbe);
    ASSERT_TRUE(rig.launch());
    c.setUp(rig.get("Root"));
    // Two frames follow the stop in frame 3, enough for a stray resumption to show.
    rig.frames(5);
    EXPECT_EQ(Rig::notesOf("R"), c.ticks);
  }
}

// The order matters: the last test uses these values as indexes into its list of names.
enum class Wait { NextFrame, EndOfFrame, Seconds, Until };

// Resumes again and again; each resumption reads its owner, so one that came after the owner
// is gone shows up under the address sanitizer.
Routine watch(Probe& self, Wait wait) {
  for (;;) {
    switch (wait) {
      case Wait::NextFrame:
        co_await nextFrame();
        break;
      case Wait::EndOfFrame:
        co_await endOfFrame();
        break;
      case Wait::Seconds:
        co_await seconds(0.1);
        break;
      case Wait::Until:
        // False until frame 4, by when the owner has been gone since frame 2. This wait must
        // therefore never end.
        co_await until([&self] { return self.frame() >= 4; });
        break;
    }
    self.note("resumed");
  }
}

// The owner goes in the after-frame callbacks of frame 2, or its scene at the end of frame 2.
TEST(RoutineTiming, RoutineDiesWithItsOwner) {
  enum class Gone { OwnObject, Parent, Scene };
  struct Case {
    Gone gone;
    Wait wait;
    std::vector<std::uint64_t> resumed;
  };
  // The after-frame callbacks run before the end-of-frame step, so an owner destroyed in frame 2
  // resumes from endOfFrame in frame 1 only. A scene is replaced after that step, so there the
  // routine still resumes in frame 2. With Seconds and Until the wait is unfinished when the owner
  // goes, and the list stays empty.
  const Case cases[] = {
      {Gone::OwnObject, Wait::NextFrame, {2}}, {Gone::OwnObject, Wait::EndOfFrame, {1}},
      {Gone::OwnObject, Wait::Seconds, {}},    {Gone::OwnObject, Wait::Until, {}},
      {Gone::Parent, Wait::NextFrame, {2}},    {Gone::Parent, Wait::EndOfFrame, {1}},
      {Gone::Scene, Wait::NextFrame, {2}},     {Gone::Scene, Wait::EndOfFrame, {1, 2}},
      {Gone::Scene, Wait::Seconds, {}},        {Gone::Scene, Wait::Until, {}},
  };
  for (const Case& c : cases) {
    const char* gone[] = {"own object destroyed", "parent destroyed", "scene replaced"};
    const char* wait[] = {"next frame", "end of frame", "seconds", "until"};
    SCOPED_TRACE(testing::Message() << gone[static_cast<int>(c.gone)] << ", waiting for "
                                    << wait[static_cast<int>(c.wait)]);
    Rig rig;
    rig.writeScene(0, R"({"objects": [
      {"name": "Root", "components": [{"type": "Probe", "id": "K"}], "children": [
        {"name": "Holder", "children": [
          {"name": "Owner", "components": [{"type": "Probe", "id": "O"}]}]}]}
    ]})");
    rig.writeScene(1, R"({"objects": [{"name": "Next"}]})");
    ASSERT_TRUE(rig.launch());
    rig.get("Root/Holder/Owner").whenStarted = [&c](Probe& p) { p.start(watch(p, c.wait)); };
    const GameObject victim = rig.at(c.gone == Gone::Parent ? "Root/Holder" : "Root/Holder/Owner");
    // The callback sits on Root because Root outlasts the destruction of either victim; the owner
    // itself only runs the routine.
    rig.get("Root").whenAfterFrame = [&c, victim](Probe& p) {
      if (p.frame() != 2) return;
      if (c.gone == Gone::Scene) {
        // Only asks for the change. The old scene lives on through the rest of the frame and is
        // replaced in the last step.
        p.context().scenes.load(1);
      } else {
        p.context().scenes.destroy(victim);
      }
    };

    // Runs well past frame 4, where the until condition would come true if anyone still tested it.
    rig.frames(12);

    std::vector<std::uint64_t> resumed;
    for (const Event& e : Rig::notesOf("O"))
      if (e.what == "resumed") resumed.push_back(e.frame);
    EXPECT_EQ(resumed, c.resumed);
    // The notes show only resumptions. A wait left behind that never came due would be visible
    // nowhere but here.
    EXPECT_EQ(rig.engine->scheduler().pending(), 0u);
  }
}

}  // namespace
}  // namespace tg::enginetest
