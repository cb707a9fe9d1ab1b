// Building scenes from their files: every field kind, the exact message for each kind of
// fault, what a failed load leaves behind, and field values given outside the files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"

namespace tg::enginetest {
namespace {

// Root carries a Kinds component with the given fields; Plain has no component and Target a
// probe, for references to point at.
std::string withKinds(const std::string& fields) {
  // The comma is added only when there are fields, as a stray one would make the JSON invalid.
  // Callers pass the fields without a leading comma.
  return R"({"objects": [
    {"name": "Root", "components": [{"type": "Kinds")" +
         (fields.empty() ? "" : ", " + fields) + R"(}], "children": [
      {"name": "Plain"},
      {"name": "Target", "components": [{"type": "Probe", "id": "t"}]}]}
  ]})";
}

// The references and the binding point at children of the object that holds them, which come later
// in the file, so a path may name an object that is written after its use.
TEST(SceneLoader, EveryFieldKindIsTakenFromTheFile) {
  Rig rig;
  // The count is the lowest 32-bit value, and the ratio is a whole number given to a float field,
  // which is accepted.
  rig.writeScene(0, withKinds(R"(
    "flag": true, "count": -2147483648, "ratio": 3, "label": "ท่าน้ำ", "mood": "busy",
    "target": "Root/Plain", "probe": "Root/Target",
    "action": {"target": "Root/Target", "component": "Probe", "handler": "say", "arg": "hi"},
    "size": [1.5, 2], "offset": [1, 2, 3], "tint": [0.5, 0.25, 1], "turn": [0, 0, 1, 0],
    "names": ["a", "b"], "stops": ["Root/Target", "Root"])"));
  // Without a scene the lookups below have nothing to find, so the test ends here and prints what
  // the loader reported.
  ASSERT_TRUE(rig.launch()) << testing::PrintToString(rig.launchErrors);
  const Kinds& k = rig.get<Kinds>("Root");
  EXPECT_TRUE(k.flag);
  // Written as a subtraction because the minus sign is not part of a literal, and 2147483648 does
  // not fit a 32-bit int.
  EXPECT_EQ(k.count, -2147483647 - 1);
  EXPECT_EQ(k.ratio, 3.0f);
  EXPECT_EQ(k.label, "ท่าน้ำ");
  EXPECT_EQ(k.mood, Mood::Busy);
  // Both references are written as an object's path. This field yields the object itself, the next
  // one the Probe that sits on it.
  EXPECT_EQ(k.target, rig.at("Root/Plain"));
  EXPECT_EQ(k.probe.get(), &rig.get("Root/Target"));
  // The two checks after this one read the binding's target and argument, which mean something
  // only if it is bound.
  ASSERT_TRUE(k.action);
  EXPECT_EQ(k.action.target.get(), &rig.get("Root/Target"));
  EXPECT_EQ(k.action.arg.text, "hi");
  EXPECT_EQ(k.size, (Vec2{1.5f, 2}));
  EXPECT_EQ(k.offset, (Vec3{1, 2, 3}));
  // A colour without alpha stays opaque.
  EXPECT_EQ(k.tint, (Color{0.5f, 0.25f, 1, 1}));
  EXPECT_EQ(k.turn, (Quat{0, 0, 1, 0}));
  EXPECT_EQ(k.names, (std::vector<std::string>{"a", "b"}));
  // Entries keep the order of the file, and one of them may name the very object that carries the
  // list.
  EXPECT_EQ(k.stops, (std::vector<GameObject>{rig.at("Root/Target"), rig.at("Root")}));
}

// A count of zero or less gives an empty text.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Root with `depth` levels of children named C below it.
std::string nested(int depth) {
  // Both halves grow in step, so each list and object that is opened gets closed again. Root comes
  // on top of the depth: nested(300) is 301 levels of objects.
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += R"(, "children": [{"name": "C")";
    close += "}]";
  }
  return R"({"objects": [{"name": "Root")" + open + close + "}]}";
}

// Must equal the loader's own limit, since the expected message takes both its number and its path
// from here. Root is level 1, so the path of the deepest object allowed is Root followed by 199
// times "/C".
constexpr int kMaxObjectDepth = 200;

// Each scene holds a single fault and must give a single line, which leads from the file to the
// object and on to the component and field where there is one. List entries count from 0, so the 2
// in ["a", 2] is entry 1.
TEST(SceneLoader, EachFaultIsReportedAsOneExactLine) {
  struct Case {
    const char* fault;
    // The text of a whole scene file, because some faults lie outside the Kinds component or in
    // the JSON itself.
    std::string scene;
    // After "FILE: ".
    std::string line;
    // For messages that quote the JSON parser.
    bool prefixOnly = false;
  };
  // Stops where the handler's name belongs. A row adds the quoted name, an argument if it has one,
  // and the closing brace.
  const std::string pick = R"("component": "Probe", "target": "Root/Target", "handler": )";
  // Many numbers here break one limit while keeping the next. 2147483648 is one above the largest
  // 32-bit integer, and 4294967303 is 2^32 + 7, which would pass as 7 if cut to 32 bits. 3e38 fits
  // a float, so the range of share refuses it; -1e308 fits only a double, and 1e400 not even that.
  // The 300 nested children need some 600 levels of JSON, which is under the 1000 allowed there,
  // so the limit on objects is the one reported.
  const Case cases[] = {
      {"unknown component type",
       R"({"objects": [{"name": "Root", "children": [
         {"name": "Plain", "components": [{"type": "Nope"}]}]}]})",
       "Root/Plain: Nope: unknown component type"},
      {"unknown field", withKinds(R"("nope": 1)"), "Root: Kinds.nope: unknown field"},
      {"bool given a number", withKinds(R"("flag": 1)"),
       "Root: Kinds.flag: expected true or false"},
      {"int given a fraction", withKinds(R"("count": 1.5)"),
       "Root: Kinds.count: expected a whole number"},
      {"int given a text", withKinds(R"("count": "3")"),
       "Root: Kinds.count: expected a whole number"},
      {"int beyond 32 bits", withKinds(R"("count": 2147483648)"),
       "Root: Kinds.count: whole number out of the 32-bit range"},
      {"int beyond 64 bits", withKinds(R"("count": 18446744073709551615)"),
       "Root: Kinds.count: whole number out of the 32-bit range"},
      {"float given a text", withKinds(R"("ratio": "fast")"),
       "Root: Kinds.ratio: expected a number"},
      {"float beyond a 32-bit float", withKinds(R"("ratio": -1e308)"),
       "Root: Kinds.ratio: number out of range"},
      {"number above its field's range", withKinds(R"("share": 3e38)"),
       "Root: Kinds.share: expected a number from 0 to 1"},
      {"number below its field's range", withKinds(R"("share": -1e30)"),
       "Root: Kinds.share: expected a number from 0 to 1"},
      {"whole number beyond its field's range", withKinds(R"("level": 40)"),
       "Root: Kinds.level: expected a number from 0 to 22"},
      {"text given a number", withKinds(R"("label": 3)"), "Root: Kinds.label: expected a text"},
      {"enum given an unknown name", withKinds(R"("mood": "angry")"),
       "Root: Kinds.mood: expected one of calm, busy"},
      {"list given a text", withKinds(R"("names": "a")"), "Root: Kinds.names: expected a list"},
      {"list with a bad entry", withKinds(R"("names": ["a", 2])"),
       "Root: Kinds.names: entry 1: expected a text"},
      {"vector too short", withKinds(R"("offset": [1, 2])"),
       "Root: Kinds.offset: expected a list of 3 numbers"},
      {"reference to a missing path", withKinds(R"("target": "Root/Missing")"),
       "Root: Kinds.target: no object at Root/Missing"},
      {"missing path inside a list", withKinds(R"("stops": ["Root/Plain", "Root/Plain/Gone"])"),
       "Root: Kinds.stops: entry 1: no object at Root/Plain/Gone"},
      {"component reference to an object without it", withKinds(R"("probe": "Root/Plain")"),
       "Root: Kinds.probe: object Root/Plain has no Probe"},
      {"binding to an object without the component",
       withKinds(R"("action": {"target": "Root/Plain", "component": "Probe", "handler": "ping"})"),
       "Root: Kinds.action: object Root/Plain has no Probe"},
      {"binding to a missing handler", withKinds(R"("action": {)" + pick + R"("shout"})"),
       "Root: Kinds.action: Probe has no handler shout"},
      {"binding with a text for a number",
       withKinds(R"("action": {)" + pick + R"("pick", "arg": "7"})"),
       "Root: Kinds.action: pick takes a whole number"},
      {"binding with a number beyond 32 bits",
       withKinds(R"("action": {)" + pick + R"("pick", "arg": 4294967303})"),
       "Root: Kinds.action: pick takes a whole number"},
      {"binding with an argument for none",
       withKinds(R"("action": {)" + pick + R"("ping", "arg": 1})"),
       "Root: Kinds.action: ping takes no argument"},
      {"binding without its argument", withKinds(R"("action": {)" + pick + R"("toggle"})"),
       "Root: Kinds.action: toggle takes true or false"},
      {"invalid JSON", R"({"objects": [{"name": "Root",]})", "invalid JSON: ", true},
      {"object without a name", R"({"objects": [{"tag": "Root"}]})",
       "objects: every object needs a \"name\" text"},
      {"child without a name", R"({"objects": [{"name": "Root", "children": [{"name": 3}]}]})",
       "Root: every object needs a \"name\" text"},
      {"float beyond the double range", withKinds(R"("ratio": 1e400)"),
       "Root: Kinds.ratio: number 1e400 is beyond the range of a 64-bit float"},
      {"beyond the double range in a list", withKinds(R"("names": ["a", -2e999])"),
       "Root: Kinds.names: entry 1: number -2e999 is beyond the range of a 64-bit float"},
      {"beyond the double range in a position",
       R"({"objects": [{"name": "Root", "position": [0, 1e400, 0]}]})",
       "Root: position: number 1e400 is beyond the range of a 64-bit float"},
      {"objects nested too deep", nested(300),
       "Root" + repeat("/C", kMaxObjectDepth - 1) + ": children: objects nested deeper than " +
           std::to_string(kMaxObjectDepth) + " levels"},
      {"JSON nested too deep", "{\"objects\": " + repeat("[", 5000) + repeat("]", 5000) + "}",
       "invalid JSON: nested deeper than 1000 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Rig rig;
    rig.writeScene(0, c.scene);
    EXPECT_FALSE(rig.launch());
    // Messages open with the file as the rig names it, which the table leaves out.
    const std::string line = rig.sceneFile(0) + ": " + c.line;
    // Not an assertion: one faulty case must not hide the ones after it.
    EXPECT_EQ(rig.launchErrors.size(), 1u) << testing::PrintToString(rig.launchErrors);
    // With no message there is no element 0 to compare below, and with several the count has
    // already failed the row.
    if (rig.launchErrors.size() != 1) continue;
    if (c.prefixOnly) {
      // What follows the prefix is the parser's own wording, so only the beginning is compared.
      EXPECT_TRUE(rig.launchErrors[0].starts_with(line)) << rig.launchErrors[0];
    } else {
      EXPECT_EQ(rig.launchErrors[0], line);
    }
  }
}

// A fault does not end the reading: one launch lists them all, then fails without leaving an
// object or component in the world.
TEST(SceneLoader, FailedLaunchReportsEveryFaultAndBuildsNothing) {
  Rig rig;
  // Mixes an unknown key, an unknown component type, wrong values and a path to a missing object.
  // The unknown type on A does not keep the Probe beside it from being checked.
  rig.writeScene(0, R"({"objects": [
    {"name": "Root", "colour": 1, "components": [{"type": "Kinds", "flag": 0, "count": true}],
     "children": [
       {"name": "A", "components": [{"type": "Nope"}, {"type": "Probe", "id": 4}]},
       {"name": "B", "components": [{"type": "Kinds", "target": "Root/C"}]}]}
  ]})");
  EXPECT_FALSE(rig.launch());
  const std::string file = rig.sceneFile(0) + ": ";
  // The order counts. Unknown keys and types come first for the whole tree and field values after
  // them, so the Nope on A precedes the fields of Root, its parent. Within a component the file's
  // order does not hold: flag is written before count but reported after it.
  const std::vector<std::string> expected = {
      file + "Root: bad or unknown key \"colour\"",
      file + "Root/A: Nope: unknown component type",
      file + "Root: Kinds.count: expected a whole number",
      file + "Root: Kinds.flag: expected true or false",
      file + "Root/A: Probe.id: expected a text",
      file + "Root/B: Kinds.target: no object at Root/C",
  };
  EXPECT_EQ(rig.launchErrors, expected);
  EXPECT_TRUE(rig.engine->world().roots().empty());
  EXPECT_TRUE(rig.engine->world().components().empty());
  // No scene has become current, which the index shows as -1.
  EXPECT_EQ(rig.engine->currentIndex(), -1);
}

// Has no end of its own. Each pass waits before it notes, so nothing is noted until the first
// resume. The reference is used after each wait, so the probe has to outlive the routine.
Routine tickEveryFrame(Probe& self) {
  for (;;) {
    co_await nextFrame();
    self.note("tick");
  }
}

// Scene 0 has a probe with a frame callback and a routine, and asks for a broken scene while
// running. Both must go on in the next frame as if nothing had been asked.
TEST(SceneLoader, FailedLaterLoadIsLoggedAndTheCurrentSceneRunsOn) {
  Rig rig;
  rig.writeScene(
      0, R"({"objects": [{"name": "Root", "components": [{"type": "Probe", "id": "A"}]}]})");
  // The probe "B" is valid in itself, so a scene built only in part would give itself away through
  // its notes.
  rig.writeScene(1, R"({"objects": [
    {"name": "Other", "components": [{"type": "Probe", "id": "B"}, {"type": "Kinds", "count": "x"}]},
    {"name": "Broken", "components": [{"type": "Nope"}]}
  ]})");
  ASSERT_TRUE(rig.launch());
  // The hooks are set after the launch and still take effect, because the probe starts in the
  // first frame and not during the launch.
  Probe& a = rig.get("Root");
  a.whenStarted = [](Probe& p) { p.start(tickEveryFrame(p)); };
  // The load is asked for within a callback of the scene it would replace, in frame 2, which
  // leaves frame 3 to show whether that scene lives on.
  a.whenFrame = [](Probe& p) {
    if (p.frame() == 2) p.context().scenes.load(1);
  };

  rig.frames(3);

  const std::string file = rig.sceneFile(1) + ": ";
  // One headline, then the faults in the same order as for a launch: the unknown type in Broken,
  // the second object, comes before the field value in Other.
  const std::vector<std::string> logged = {
      "Error: cannot load scene 1; the current scene stays",
      file + "Broken: Nope: unknown component type",
      file + "Other: Kinds.count: expected a whole number",
  };
  EXPECT_EQ(rig.takeLog(), logged);
  EXPECT_EQ(rig.engine->currentIndex(), 0);
  // The launch left the only entry; a failed load adds none.
  EXPECT_EQ(rig.trace.events(), (std::vector<std::string>{"scene 0"}));
  ASSERT_EQ(rig.engine->world().roots().size(), 1u);
  EXPECT_EQ(rig.engine->world().components().size(), 1u);
  // Neither the callbacks nor the routines of the running scene missed a beat.
  std::vector<Event> third;
  for (const Event& e : Rig::notesOf("A"))
    if (e.frame == 3) third.push_back(e);
  // The order within one frame: the frame callback, then the routine, then the callback after it.
  EXPECT_EQ(third, (std::vector<Event>{{3, "frame"}, {3, "tick"}, {3, "after"}}));
  // A probe notes its creation, so no notes at all means that "B" was not even built.
  EXPECT_TRUE(Rig::notesOf("B").empty());
}

// Both scenes hold the same values, so anything other than 3 and "file" must come from the
// override. An override belongs to one scene, named by index or by name, and its value is checked
// like one from the file.
TEST(SceneLoader, OverridesReplaceFileValuesOrReportBadOnes) {
  struct Case {
    const char* name;
    // The scene, then the component, the field and the new value, all of them texts.
    SceneOverride ov;
    // Scene to go to after launch, if not scene 0.
    int load;
    // What the component on Root holds in the end. Rows with an error leave this and the label at
    // 0 and empty, as they stop before the comparison.
    std::int32_t count;
    std::string label;
    // After "FILE: ", for an override that must fail the launch.
    std::string error;
  };
  // A value that is JSON is read as such, and any other is taken as plain text. So 7 is a number,
  // hello there a text, and the quoted "42" a text without its quotes, while seven is a text,
  // which count refuses. An override for scene 1 is no fault while scene 0 launches; it waits for
  // its scene. If the component is missing there is no object to name, so the message names the
  // override instead.
  const Case cases[] = {
      {"number", {"0", {"Kinds", "count", "7"}}, 0, 7, "file", ""},
      {"plain text by scene name",
       {"Scene0", {"Kinds", "label", "hello there"}},
       0,
       3,
       "hello there",
       ""},
      {"JSON text", {"0", {"Kinds", "label", "\"42\""}}, 0, 3, "42", ""},
      {"for another scene", {"1", {"Kinds", "count", "7"}}, 0, 3, "file", ""},
      {"for a scene loaded later", {"1", {"Kinds", "count", "7"}}, 1, 7, "file", ""},
      {"bad value",
       {"0", {"Kinds", "count", "seven"}},
       0,
       0,
       "",
       "Root: Kinds.count: expected a whole number"},
      {"unknown field", {"0", {"Kinds", "nope", "1"}}, 0, 0, "", "Root: Kinds.nope: unknown field"},
      {"component not in the scene",
       {"0", {"Canvas", "match", "1"}},
       0,
       0,
       "",
       "--set Canvas.match: no Canvas in this scene"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.writeScene(0, withKinds(R"("count": 3, "label": "file")"));
    rig.writeScene(1, withKinds(R"("count": 3, "label": "file")"));
    // Overrides are given once, at launch, and also serve the scenes loaded later.
    const bool launched = rig.launch({c.ov});
    if (!c.error.empty()) {
      EXPECT_FALSE(launched);
      // Exactly one line, and under the scene's file although the bad value did not come from it.
      EXPECT_EQ(rig.launchErrors, (std::vector<std::string>{rig.sceneFile(0) + ": " + c.error}));
      continue;
    }
    EXPECT_TRUE(launched) << testing::PrintToString(rig.launchErrors);
    if (!launched) continue;
    if (c.load != 0) {
      rig.engine->load(c.load);
      // Gives the load a frame to take effect before the index and the fields are read.
      rig.frames(1);
      EXPECT_EQ(rig.engine->currentIndex(), c.load);
    }
    // Looked up only after the load, since Root of scene 1 is a different object from Root of
    // scene 0.
    const Kinds& k = rig.get<Kinds>("Root");
    EXPECT_EQ(k.count, c.count);
    EXPECT_EQ(k.label, c.label);
  }
}

}  // namespace
}  // namespace tg::enginetest
