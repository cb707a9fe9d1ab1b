/*
 * Plays a script of one command per line against a launched app and turns the first stop into exit
 * code 1 or 2 with the script's name and line. Each line is cut into words, then looked up among
 * the subsystems' commands and after that in the runner's own table. Commands act by queueing
 * input events and running frames, or they read the scene, the store and the recorded log. A
 * failure travels as a thrown RunnerStop up to the read loop, or to a command that called runLine.
 * The session is replaced on a relaunch, while the frame count, log and trace run on through the
 * whole script.
 */
#include "app/script_runner.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner_api.h"
#include "engine/scene_loader.h"
#include "platform/input_field.h"
#include "platform/number_chars.h"
#include "platform/ui.h"

namespace tg::app {

namespace {

using Stop = RunnerStop;

// Cuts a line into words at white space. A '#' starts a comment where a word would begin, so `a#b`
// stays one word. Inside quotes a backslash takes the next character as it is: `say "a \"b\"" # x`
// gives `say` and `a "b"`. A closing quote ends the word, so `"a"b` gives two, and `""` gives an
// empty word that still counts as an argument.
std::vector<std::string> tokenize(const std::string& line, std::string& error) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size() || line[i] == '#') break;
    std::string tok;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '\\' && i < line.size()) {
          tok += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          tok += c;
        }
      }
      if (!closed) {
        // The empty list returned here looks like a blank line, so callers must test error before
        // they test for no words.
        error = "unterminated quoted text";
        return {};
      }
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
        tok += line[i++];
    }
    out.push_back(std::move(tok));
  }
  return out;
}

// The number must fill the whole word: `12x` gives nothing instead of 12.
std::optional<double> toNumber(const std::string& s) {
  double v = 0;
  auto [p, ec] = fromChars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Base ten with an optional minus, and no plus sign or spaces. A value beyond 64 bits gives
// nothing instead of a clamped number.
std::optional<std::int64_t> toInt(const std::string& s) {
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string formatNumber(double v) {
  std::ostringstream o;
  // Nine significant digits tell any two floats apart, so a float 0.1 widened to double shows as
  // 0.100000001, while 2.0 shows as 2.
  o.precision(9);
  o << v;
  return o.str();
}

// Text for the "found" half of a failed `expect value`. Strings are quoted so that the text "none"
// differs from an empty reference, a binding shows its handler's name without the argument, and
// lists recurse, as in `[1 2 3]`.
std::string show(const FieldValue& v) {
  struct V {
    std::string operator()(std::monostate) const { return "none"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return formatNumber(d); }
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    std::string operator()(const GameObject& o) const { return o ? o.path() : "none"; }
    std::string operator()(const HandlerBinding& h) const {
      return h.handler ? h.handler->name : "none";
    }
    std::string operator()(const FieldList& l) const {
      std::string s = "[";
      for (std::size_t i = 0; i < l.size(); ++i) {
        if (i) s += ' ';
        s += show(l[i]);
      }
      return s + "]";
    }
  };
  return std::visit(V{}, v.v);
}

class Runner final : public RunnerApi {
 public:
  Runner(const std::filesystem::path& script, const RunnerConfig& config, std::ostream& out,
         std::ostream& err)
      : script_(script), config_(config), out_(out), err_(err) {
    // The types must be registered before launch hands them to the session and before fieldRef
    // looks up a name.
    registerAllTypes(types_);
    for (auto& c : extraRunnerCommands()) extra_.push_back(std::move(c));
    // Both listeners hold `this`, so a Runner has to stay where it was built.
    log_.listener = [this](std::string_view l) { out_ << "    log: " << l << "\n"; };
    trace_.listener = [this](std::string_view e) { out_ << "    event: " << e << "\n"; };
  }

  // Returns 0 when every command held, 1 for a failed expectation and 2 for a bad line or a failed
  // launch. The app is launched before the first line is read, so even an empty script needs a
  // launch that works.
  int run(std::istream& in) {
    if (!launch(0)) return 2;
    std::string line;
    // Counts blank and comment lines too, so that messages match the line in an editor; `commands`
    // counts just the lines that hold words.
    int number = 0;
    int commands = 0;
    while (std::getline(in, line)) {
      ++number;
      // Editors on some systems start a UTF-8 file with a byte-order mark.
      if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
      std::string problem;
      auto words = tokenize(line, problem);
      if (!problem.empty()) return fail({2, problem}, number);
      if (words.empty()) continue;
      ++commands;
      out_ << script_.filename().string() << ":" << number << ": " << line << "\n";
      try {
        command(words);
      } catch (const Stop& stop) {
        return fail(stop, number);
      }
    }
    out_ << "script " << script_.string() << ": " << commands << " commands, " << frames_
         << " frames, every expectation held\n";
    if (session_) session_->exitNormally();
    return 0;
  }

 private:
  int fail(const Stop& stop, int line) {
    err_ << script_.string() << ":" << line << ": " << stop.message << "\n";
    return stop.code;
  }

  // RunnerApi
  Session& session() override { return *session_; }
  double dt() const override { return config_.dt; }
  // An app that quits in the last of the n frames is fine. If it quits earlier, the next turn
  // calls frame() with ended_ set, which stops the script with code 2.
  void frames(long n) override {
    for (long i = 0; i < n; ++i) frame(config_.dt);
  }
  bool frame(double dt) override {
    // A launch that ended itself (the back key on the first screen) runs no more frames; a
    // restart launches again.
    if (ended_) malformed("the app has ended; restart launches it again");
    // A limit of 0 or less means no limit. frames_ is not reset by a relaunch, so the limit covers
    // the whole script: with 100, a hundred frames run and the next one stops.
    if (config_.maxFrames > 0 && frames_ >= config_.maxFrames)
      throw Stop{2, "the script ran out of its " + std::to_string(config_.maxFrames) + " frames"};
    session_->frame(dt);
    ++frames_;
    // Looked at after the frame, so the frame in which the app asks to quit runs to its end and is
    // counted.
    if (!session_->engine().context().app.quitRequested()) return true;
    session_->exitNormally();
    ended_ = true;
    out_ << "    the app ended normally\n";
    return false;
  }
  FieldValue value(const std::string& ref) override {
    auto f = fieldRef(ref);
    if (!f) malformed(ref + " is not a Component.field reference");
    return read(*f);
  }
  Vec2 screenCentre(GameObject o, const std::string& ref) override { return centreOf(o, ref); }
  const std::vector<std::string>& logLines() const override { return log_.lines(); }
  const std::vector<std::string>& events() const override { return trace_.events(); }
  // Uses the same splitting and lookup as a script line, but lets a stop pass to the caller.
  // `input` relies on that: while it awaits a condition it catches code 1 and tries again in a
  // later frame. A blank or comment line does nothing and is not echoed.
  void runLine(const std::string& line, const std::string& label) override {
    std::string problem;
    const auto words = tokenize(line, problem);
    if (!problem.empty()) malformed(problem);
    if (words.empty()) return;
    if (!label.empty()) out_ << label << ": " << line << "\n";
    command(words);
  }

  // The pointer leads into extra_, which is filled in the constructor and not changed afterwards.
  // With equal names the first one wins.
  const RunnerCommand* extra(const std::string& name) const {
    for (const auto& c : extra_)
      if (c.name == name) return &c;
    return nullptr;
  }

  bool launch(int line) {
    // On failure session_ is left null and the reasons go to err_, so a caller must not go on to
    // run commands.
    std::vector<std::string> errors;
    session_ = Session::launch(config_.session, types_, log_, trace_, errors);
    if (session_) return true;
    for (const auto& e : errors) err_ << e << "\n";
    if (line) err_ << script_.string() << ":" << line << ": the relaunch failed\n";
    return false;
  }

  // n counts the command word itself: `frames N` has an arity of 2.
  static void arity(const std::vector<std::string>& w, std::size_t n, const char* form) {
    if (w.size() != n) malformed(std::string("usage: ") + form);
  }

  // [SECTION] References

  struct FieldRef {
    // Not owned, and good just for the scene as it stands: resolve and read in one go, with no
    // frame in between.
    Component* component = nullptr;
    const FieldDesc* field = nullptr;
    // Empty when the reference means the whole field.
    std::optional<std::size_t> index;
    // The reference as the script wrote it, kept for messages.
    std::string text;
  };

  // There are three outcomes: a resolved field, nothing when the text is not a field reference
  // (object() then tries it as a path), or a stop when the type is known but the rest is wrong.
  std::optional<FieldRef> fieldRef(const std::string& ref) {
    // "Path/To/Object:Component.field": the first such component on that object.
    const auto colon = ref.find(':');
    // Searching from the colon on keeps dots in the object path out of it: in `A.b/C:Text.text`
    // the dot found is the one after `Text`.
    const auto dot = ref.find('.', colon == std::string::npos ? 0 : colon);
    const auto slash = ref.find('/');
    if (dot == std::string::npos) return {};
    // A slash before the dot marks a plain object path, such as `Menu/v1.2`.
    if (colon == std::string::npos && slash != std::string::npos && slash < dot) return {};
    const std::size_t typeStart = colon == std::string::npos ? 0 : colon + 1;
    const std::string typeName = ref.substr(typeStart, dot - typeStart);
    const ComponentType* type = types_.find(typeName);
    // An unregistered type name is no error here, so an object whose own name holds a dot can
    // still be found as a path.
    if (!type) return {};
    std::string fieldName = ref.substr(dot + 1);
    std::optional<std::size_t> index;
    if (auto open = fieldName.find('['); open != std::string::npos) {
      if (fieldName.back() != ']') malformed("bad index in " + ref);
      // For `items[2]` open is 5 and the size 8, so this takes one character from position 6, the
      // `2`. Empty brackets leave an empty text, which toInt refuses.
      auto i = toInt(fieldName.substr(open + 1, fieldName.size() - open - 2));
      if (!i || *i < 0) malformed("bad index in " + ref);
      index = static_cast<std::size_t>(*i);
      fieldName = fieldName.substr(0, open);
    }
    const FieldDesc* field = type->field(fieldName);
    // From here on the type is known, so a mistake stops the script instead of being tried as a
    // path.
    if (!field)
      malformed("unknown reference " + ref + ": " + typeName + " has no field " + fieldName);
    Component* found = nullptr;
    if (colon != std::string::npos) {
      const std::string path = ref.substr(0, colon);
      const auto& roots = engine().world().roots();
      GameObject o = detail::findPath(engine().world(), {roots.data(), roots.size()}, path);
      if (!o) malformed("unknown reference " + path);
      for (Component* c : o.components())
        if (&c->type() == type) {
          found = c;
          break;
        }
      // Code 1, unlike the unknown path above: a component may still be added, so an `await` on it
      // keeps waiting, while a wrong path ends the script.
      if (!found) expected("a " + typeName + " on " + path, "none");
      return FieldRef{found, field, index, ref};
    }
    // Without a path the first component of exactly this type counts, whether its object is active
    // or not. Where a scene has several, the form with a path picks one.
    for (Component* c : engine().world().components())
      if (&c->type() == type) {
        found = c;
        break;
      }
    if (!found) expected("a " + typeName + " in the loaded scene", "none");
    return FieldRef{found, field, index, ref};
  }

  FieldValue read(const FieldRef& r) {
    FieldValue v = r.field->get(*r.component);
    if (!r.index) return v;
    auto* list = std::get_if<FieldList>(&v.v);
    if (!list) malformed(r.text + " is not a list");
    // Indexes start at 0, so `[3]` on a list of three stops here. It is code 1 because the list
    // may yet grow, which lets an `await` wait for the entry.
    if (*r.index >= list->size())
      expected(r.text + " to exist", "a list of " + std::to_string(list->size()));
    return (*list)[*r.index];
  }

  // Tries a field first and a path second. A field that refers to nothing gives back the empty
  // GameObject, not a stop.
  GameObject object(const std::string& ref) override {
    if (auto f = fieldRef(ref)) {
      FieldValue v = read(*f);
      if (auto* o = std::get_if<GameObject>(&v.v)) return *o;
      malformed(ref + " does not name an object");
    }
    const auto& roots = engine().world().roots();
    GameObject o = detail::findPath(engine().world(), {roots.data(), roots.size()}, ref);
    if (!o) malformed("unknown reference " + ref);
    return o;
  }

  // [SECTION] Input

  void pointerAt(Vec2 p) {
    const bool touch = engine().context().app.platformKind() == PlatformKind::Mobile;
    // Down and up go into the same frame, which makes a click cost one frame; `tap` spreads them
    // over two.
    engine().input().push({detail::InputEvent::Type::PointerDown, p, touch});
    engine().input().push({detail::InputEvent::Type::PointerUp, p, touch});
    frames(1);
  }

  Vec2 centreOf(GameObject o, const std::string& ref) {
    auto r = engine().layout().screenRect(o);
    if (!r) expected(ref + " on a canvas", "an object without a screen rectangle");
    return r->centre();
  }

  // Compares as text, so `07` does not match the number 7. A button without an argument matches no
  // ARG; press handles that case itself.
  static bool argMatches(const HandlerArg& a, const std::string& text) {
    switch (a.kind) {
      case HandlerArg::Kind::None:
        return false;
      case HandlerArg::Kind::Int:
        return std::to_string(a.number) == text;
      case HandlerArg::Kind::Text:
        return a.text == text;
      case HandlerArg::Kind::Bool:
        return (a.flag ? "true" : "false") == text;
    }
    return false;
  }

  // Finds a button by its handler, not by its place. Inactive buttons are skipped, so the same
  // handler on a hidden page does not get in the way. The first match decides: if it is covered,
  // the script stops, and no later match is tried.
  void press(const std::vector<std::string>& w) {
    if (w.size() != 2 && w.size() != 3) malformed("usage: press HANDLER [ARG]");
    for (Component* c : engine().world().components()) {
      auto* b = dynamic_cast<Button*>(c);
      if (!b || !b->onClick.handler || !b->gameObject().activeInHierarchy()) continue;
      if (b->onClick.handler->name != w[1]) continue;
      if (w.size() == 3 && !argMatches(b->onClick.arg, w[2])) continue;
      // Without ARG just a button bound without an argument will do, so the script cannot press
      // one of several numbered buttons by chance.
      if (w.size() == 2 && b->onClick.arg.kind != HandlerArg::Kind::None) continue;
      // Both checks below come before pointerAt, so a refused press sends no event and runs no
      // frame.
      const Vec2 at = centreOf(b->gameObject(), w[1]);
      // A press that something else would swallow says so instead of passing silently.
      if (engine().layout().buttonAt(at) != b) {
        const GameObject top = engine().layout().hitTest(at);
        expected("the press to reach " + b->gameObject().path(),
                 "it blocked by " + (top ? top.path() : std::string("nothing")));
      }
      if (engine().pressIsSecondOfADoubleClick(at))
        expected("the press to reach " + b->gameObject().path(),
                 "it the second press of a double click on another button (wait half a second)");
      pointerAt(at);
      return;
    }
    expected("a shown button bound to " + w[1] + (w.size() == 3 ? " " + w[2] : ""), "none");
  }

  // [SECTION] Commands

  // The runner's own commands, by name; an expectation's name is "expect" and its first word.
  // The subsystems add theirs (extraRunnerCommands), and the README's table lists them all.
  struct CoreCommand {
    std::string_view name;
    void (Runner::*run)(const std::vector<std::string>&);
  };
  static std::span<const CoreCommand> coreCommands() {
    // Static, because the returned span points into it. Handlers listed under two names tell them
    // apart by the command's words: relaunch by w[0], expectShown and expectSeen by w[1].
    static constexpr CoreCommand kCommands[] = {
        {"frames", &Runner::framesCommand},
        {"seconds", &Runner::secondsCommand},
        {"click", &Runner::click},
        {"press", &Runner::press},
        {"tap", &Runner::tap},
        {"key", &Runner::key},
        {"pref", &Runner::pref},
        {"restart", &Runner::relaunch},
        {"kill", &Runner::relaunch},
        {"expect scene", &Runner::expectScene},
        {"expect shown", &Runner::expectShown},
        {"expect hidden", &Runner::expectShown},
        {"expect pref", &Runner::expectPref},
        {"expect nopref", &Runner::expectNoPref},
        {"expect value", &Runner::expectValue},
        {"expect offsets", &Runner::expectOffsets},
        {"expect log", &Runner::expectSeen},
        {"expect event", &Runner::expectSeen},
    };
    return kCommands;
  }

 public:
  // Static, so the names can be listed without launching an app.
  static std::vector<std::string> commandNames() {
    std::vector<std::string> names;
    for (const CoreCommand& c : coreCommands()) names.emplace_back(c.name);
    for (const RunnerCommand& c : extraRunnerCommands()) names.push_back(c.name);
    return names;
  }

 private:
  void command(const std::vector<std::string>& w) {
    const std::string name = w[0] == "expect" && w.size() >= 2 ? "expect " + w[1] : w[0];
    // Subsystem commands come first, so one with the same name as a core command replaces it.
    if (const RunnerCommand* e = extra(name)) return e->run(*this, w);
    for (const CoreCommand& c : coreCommands())
      if (c.name == name) return (this->*c.run)(w);
    if (w[0] != "expect") malformed("unknown command " + w[0]);
    // A lone `expect` keeps its bare name, matches nothing above and ends up here.
    malformed(w.size() < 2 ? "expect what?" : "unknown expectation " + w[1]);
  }

  void framesCommand(const std::vector<std::string>& w) {
    arity(w, 2, "frames N");
    auto n = toInt(w[1]);
    if (!n || *n < 0) malformed("frames needs a whole number");
    frames(static_cast<long>(*n));
  }

  void secondsCommand(const std::vector<std::string>& w) {
    arity(w, 2, "seconds S");
    auto s = toNumber(w[1]);
    if (!s || *s < 0) malformed("seconds needs a number");
    // Rounds up to whole frames: 0.5 s at a frame time of 0.2 s is 2.5, so 3 frames. The small
    // subtraction keeps a quotient that rounding left just above a whole number, such as
    // 60.0000000001, at 60 instead of 61.
    frames(static_cast<long>(std::ceil(*s / config_.dt - 1e-6)));
  }

  void click(const std::vector<std::string>& w) {
    arity(w, 2, "click REF");
    GameObject o = object(w[1]);
    // Unlike press, this does not check what lies on top: the click goes to the centre, whatever
    // takes it there.
    pointerAt(centreOf(o, w[1]));
  }

  // tap X Y; tap REF is the map's (the extra command "tap REF").
  void tap(const std::vector<std::string>& w) {
    // The map's form is registered under a name with a space, which the usual lookup by the first
    // word `tap` does not find. If it is not registered, the arity check below reports the usage.
    if (w.size() == 2)
      if (const RunnerCommand* e = extra("tap REF")) return e->run(*this, w);
    arity(w, 3, "tap X Y");
    auto x = toNumber(w[1]);
    auto y = toNumber(w[2]);
    if (!x || !y) malformed("tap needs two pixel coordinates");
    // A touch of one frame: down in this frame, up in the next, as a finger does.
    const Vec2 p{static_cast<float>(*x), static_cast<float>(*y)};
    const bool touch = engine().context().app.platformKind() == PlatformKind::Mobile;
    engine().input().push({detail::InputEvent::Type::PointerDown, p, touch});
    frames(1);
    engine().input().push({detail::InputEvent::Type::PointerUp, p, touch});
    frames(1);
  }

  // restart: a normal exit and a new launch; kill: the same without the exit, as a crash.
  void relaunch(const std::vector<std::string>& w) {
    const bool restart = w[0] == "restart";
    arity(w, 1, restart ? "restart" : "kill");
    // When the app ended itself, frame() has already made the normal exit, so it is not made
    // twice.
    if (restart && !ended_) session_->exitNormally();
    // The old session must be gone before launch builds the next one; the assignment in launch
    // alone would leave both alive for a while.
    session_.reset();
    // Without this frame() would go on refusing to run.
    ended_ = false;
    if (!launch(0)) throw Stop{2, "the relaunch failed"};
  }

  // key back: the phone's back key. key NAME [SECONDS]: a keyboard key (w, a, s, d, left,
  // right, up, down, escape, backspace, enter) down for one frame or held for SECONDS, then up.
  void key(const std::vector<std::string>& w) {
    if (w.size() != 2 && w.size() != 3) malformed("usage: key back | key NAME [SECONDS]");
    using E = detail::InputEvent;
    // `key back 2` does not come in here and finds no `back` in the table, so it stops as an
    // unknown key.
    if (w[1] == "back" && w.size() == 2) {
      engine().input().push({E::Type::Back, {}, false});
      frames(1);
      return;
    }
    // The letters and the arrow names differ: `w` gives Key::Up, while `up` gives Key::TurnUp.
    static const std::pair<const char*, E::Key> kKeys[] = {
        {"w", E::Key::Up},          {"a", E::Key::Left},
        {"s", E::Key::Down},        {"d", E::Key::Right},
        {"left", E::Key::TurnLeft}, {"right", E::Key::TurnRight},
        {"up", E::Key::TurnUp},     {"down", E::Key::TurnDown},
        {"escape", E::Key::Escape}, {"backspace", E::Key::Backspace},
        {"enter", E::Key::Enter}};
    E::Key k = E::Key::None;
    for (const auto& [name, value] : kKeys)
      if (w[1] == name) k = value;
    if (k == E::Key::None) malformed("unknown key " + w[1]);
    long held = 1;
    if (w.size() == 3) {
      const double s = number(w[2], "key");
      if (s < 0) malformed("key needs seconds not below 0");
      // At least one frame, so that `key w 0` is still seen as down.
      held = std::max(1L, static_cast<long>(std::ceil(s / config_.dt - 1e-6)));
    }
    engine().input().push(E::keyEvent(k, true));
    frames(held);
    engine().input().push(E::keyEvent(k, false));
    // One more frame takes in the release: `key w 1` at a frame time of 0.02 s runs 50 frames held
    // and 1 after.
    frames(1);
  }

  void pref(const std::vector<std::string>& w) {
    Prefs& p = session_->store();
    if (w.size() == 5 && w[1] == "set" && w[3] == "int") {
      auto n = toInt(w[4]);
      // Checked before the cast, which would otherwise turn 2147483648 into -2147483648.
      if (!n || *n < INT32_MIN || *n > INT32_MAX)
        malformed("pref set KEY int needs a 32-bit number");
      p.setInt(w[2], static_cast<std::int32_t>(*n));
    } else if (w.size() == 5 && w[1] == "set" && w[3] == "text") {
      // The store holds texts as the app writes them: UTF-8, as `type` demands too.
      if (!utf8::valid(w[2]) || !utf8::valid(w[4]))
        malformed("pref set: the key or text is not valid UTF-8");
      p.setString(w[2], w[4]);
    } else if (w.size() == 3 && w[1] == "delete") {
      p.deleteKey(w[2]);
    } else if (w.size() == 2 && w[1] == "save") {
      p.save();
    } else {
      malformed("usage: pref set KEY int N | pref set KEY text T | pref delete KEY | pref save");
    }
  }

  void expectScene(const std::vector<std::string>& w) {
    arity(w, 3, "expect scene N|NAME");
    const auto* cur = engine().current();
    // A scene with an index is reported by its number even when the script asked by name; a
    // negative index means that the name is shown.
    const std::string found =
        cur ? (cur->index >= 0 ? std::to_string(cur->index) : cur->name) : "none";
    const bool ok = cur && (w[2] == std::to_string(cur->index) || w[2] == cur->name);
    if (!ok) expected("scene " + w[2], "scene " + found);
  }

  void expectShown(const std::vector<std::string>& w) {
    arity(w, 3, "expect shown|hidden REF");
    const std::string& what = w[1];
    // Shown means active together with its parents, not visible on the screen. An unknown REF
    // stops with code 2, so `expect hidden` does not pass on a misspelt path.
    const bool shown = object(w[2]).activeInHierarchy();
    if (shown != (what == "shown")) expected(w[2] + " " + what, shown ? "shown" : "hidden");
  }

  void expectPref(const std::vector<std::string>& w) {
    arity(w, 4, "expect pref KEY VALUE");
    const Prefs& p = session_->store();
    // Asked first, so that a missing key is reported as missing and not compared as an empty text
    // or a number.
    if (!p.hasKey(w[2])) expected("pref " + w[2] + " = " + w[3], "no such key");
    const std::string text = p.getString(w[2]);
    const auto wantInt = toInt(w[3]);
    // The text is compared first; an empty one is taken as a sign that the key may hold a number.
    // So `05` equals a stored number 5, but not a stored text `5`.
    const bool ok = text == w[3] || (text.empty() && wantInt && p.getInt(w[2]) == *wantInt);
    if (!ok)
      expected("pref " + w[2] + " = " + w[3],
               text.empty() ? std::to_string(p.getInt(w[2])) : "\"" + text + "\"");
  }

  void expectNoPref(const std::vector<std::string>& w) {
    arity(w, 3, "expect nopref KEY");
    if (session_->store().hasKey(w[2])) expected("no pref " + w[2], "the key");
  }

  void expectValue(const std::vector<std::string>& w) {
    arity(w, 4, "expect value REF VALUE");
    value(w[2], w[3]);
  }

  void expectOffsets(const std::vector<std::string>& w) {
    arity(w, 7, "expect offsets REF X1 Y1 X2 Y2");
    offsets(w);
  }

  // expect log TEXT, expect event TEXT: some log line or platform event so far holds TEXT.
  void expectSeen(const std::vector<std::string>& w) {
    arity(w, 3, "expect log|event TEXT");
    const std::string& what = w[1];
    // Both records belong to the Runner and reach back to the script's start, so a line from
    // before a relaunch, or from long before this command, also counts.
    const auto& lines = what == "log" ? log_.lines() : trace_.events();
    for (const auto& l : lines)
      if (l.find(w[2]) != std::string::npos) return;
    expected(what + " containing \"" + w[2] + "\"",
             lines.empty() ? "none" : "\"" + lines.back() + "\" last");
  }

  // The type the field holds decides how `want` is read. A value that no branch covers, such as a
  // handler binding, does not match.
  void value(const std::string& ref, const std::string& want) {
    auto f = fieldRef(ref);
    if (!f) malformed(ref + " is not a Component.field reference");
    const FieldValue v = read(*f);
    bool ok = false;
    if (auto* b = std::get_if<bool>(&v.v)) {
      ok = (want == "true" && *b) || (want == "false" && !*b);
    } else if (auto* i = std::get_if<std::int64_t>(&v.v)) {
      // Text that is no whole number gives an empty optional, which equals no integer, so it fails
      // as a mismatch and not as a malformed line.
      ok = toInt(want) == *i;
    } else if (auto* d = std::get_if<double>(&v.v)) {
      auto n = toNumber(want);
      // Fields stored as floats rarely equal the decimal in the script exactly: 0.1 comes back as
      // about 0.1000000015.
      ok = n && std::fabs(*n - *d) <= 1e-4;
    } else if (auto* s = std::get_if<std::string>(&v.v)) {
      ok = *s == want;
    } else if (auto* o = std::get_if<GameObject>(&v.v)) {
      ok = (want == "none" && !*o) || (*o && o->path() == want);
    } else if (auto* list = std::get_if<FieldList>(&v.v)) {
      // Vectors, colours and rotations: "X Y Z W", each within 1e-4.
      std::istringstream parts(want);
      // The numbers arrive as one word, so the script has to quote them: `"1 2 3"`.
      std::vector<double> numbers;
      for (std::string t; parts >> t;) {
        auto n = toNumber(t);
        if (!n) malformed("expected numbers in \"" + want + "\"");
        numbers.push_back(*n);
      }
      // The counts must agree, so `"1 2"` fails against three entries, and an empty text matches
      // an empty list.
      ok = numbers.size() == list->size();
      for (std::size_t i = 0; ok && i < numbers.size(); ++i) {
        // Entries that are not doubles fail the comparison, so lists of objects or integers cannot
        // be checked whole, just entry by entry with an index.
        const auto* d = std::get_if<double>(&(*list)[i].v);
        ok = d && std::fabs(*d - numbers[i]) <= 1e-4;
      }
    }
    if (!ok) expected(ref + " = " + want, show(v));
  }

  void offsets(const std::vector<std::string>& w) {
    GameObject o = object(w[2]);
    const RectTransform* r = o.rect();
    if (!r) expected(w[2] + " with a rectangle", "none");
    // The order matches X1 Y1 X2 Y2 in the command: lower left first, then upper right.
    const float got[4] = {r->lowerLeftOffset().x, r->lowerLeftOffset().y, r->upperRightOffset().x,
                          r->upperRightOffset().y};
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
      const std::string& t = w[3 + i];
      if (t == "*") continue;
      auto n = toNumber(t);
      if (!n) malformed("offsets are numbers or *");
      // The loop goes on after a mismatch, so a malformed number further along still stops with
      // code 2 instead of being hidden by a failed expectation.
      ok = ok && std::fabs(*n - got[i]) <= 1e-3;
    }
    if (!ok)
      expected("offsets " + w[3] + " " + w[4] + " " + w[5] + " " + w[6],
               formatNumber(got[0]) + " " + formatNumber(got[1]) + " " + formatNumber(got[2]) +
                   " " + formatNumber(got[3]));
  }

  // Used for messages; the lines themselves come from the stream given to run().
  std::filesystem::path script_;
  RunnerConfig config_;
  std::ostream& out_;
  std::ostream& err_;
  detail::TypeLibrary types_;
  detail::MemoryLog log_;
  detail::MemoryTrace trace_;
  // Declared after types_, log_ and trace_, so it is destroyed before them. Keep this order, as
  // the session is launched with all three.
  std::unique_ptr<Session> session_;
  std::vector<RunnerCommand> extra_;
  long frames_ = 0;
  // Set when the app quit by itself, cleared by a relaunch; while it is set, frame() stops the
  // script.
  bool ended_ = false;
};

}  // namespace

int runScript(const std::filesystem::path& script, const RunnerConfig& config, std::ostream& out,
              std::ostream& err) {
  std::ifstream in(script);
  if (!in) {
    err << script.string() << ": cannot read the script\n";
    return 2;
  }
  return runScript(in, script, config, out, err);
}

// The name serves for messages and is not opened, so a script can come from any stream. Each call
// builds its own Runner, so nothing carries over from one script to the next.
int runScript(std::istream& in, const std::filesystem::path& name, const RunnerConfig& config,
              std::ostream& out, std::ostream& err) {
  Runner runner(name, config, out, err);
  return runner.run(in);
}

std::vector<std::string> scriptCommandNames() {
  return Runner::commandNames();
}

}  // namespace tg::app
