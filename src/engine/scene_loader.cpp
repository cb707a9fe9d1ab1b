/*
 * Turns a scene file's JSON into objects and components in a World, adding the problems it meets
 * to the caller's error list. The text is first rewritten so that numbers too large for a double
 * survive parsing, then parsed with a nesting limit. The builder creates the whole object tree
 * with its components and only then sets the component fields, because a field may name an object
 * that stands later in the file. Objects made before an error stay in the world when the build
 * returns false.
 */
#include "engine/scene_loader.h"

#include "platform/number_chars.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

namespace tg::detail {

using nlohmann::json;

namespace {

// Whole numbers from 0 up are stored unsigned and tested as such first: 18446744073709551615 read
// as signed 64-bit would be -1 and seem to fit.
bool fitsInt32(const json& j) {
  if (j.is_number_unsigned()) return j.get<std::uint64_t>() <= INT32_MAX;
  return j.is_number_integer() && j.get<std::int64_t>() >= INT32_MIN &&
         j.get<std::int64_t>() <= INT32_MAX;
}

// Deeper scene files are refused: the builder walks objects recursively, and a few hundred
// levels is far beyond any real scene.
constexpr int kMaxJsonDepth = 1000;
// Each object level takes two JSON levels, the object and its list of children. The list refused
// at depth 200 thus sits at JSON level 402, well under kMaxJsonDepth, and the error can name the
// object's path.
constexpr int kMaxObjectDepth = 200;

// Texts of numbers beyond the 64-bit float range are rewritten to strings behind this prefix
// before parsing (the JSON parser would stop at them, without saying where they stand); the
// parser below turns them into binary values, which JSON text never produces, so the builder
// can name the field they stand in.
constexpr std::string_view kOverflowMark = "\\u0001overflow:";
// The same prefix once parsed.
constexpr std::string_view kOverflowParsed = "\x01overflow:";

// The range error is the same for too large and too small, so the direction is read off the text:
// 1e400 is beyond the range, while 1e-400 is not.
bool beyondDouble(std::string_view token) {
  double v = 0;
  const auto [end, ec] = tg::fromChars(token.data(), token.data() + token.size(), v);
  if (ec != std::errc::result_out_of_range) return false;
  // Out of range one way or the other: far too small becomes 0, which the parser takes.
  const auto e = token.find_first_of("eE");
  if (e != std::string_view::npos) return e + 1 >= token.size() || token[e + 1] != '-';
  return !(token.starts_with("0.") || token.starts_with("-0."));
}

// One pass over the raw text that keeps track of strings, since digits inside them are not
// numbers. copied marks how much of text is already in out, so the stretch before a rewritten
// number is appended in one piece. A bare 1e999 comes out as a quoted string of the mark and
// 1e999.
std::string markOverflows(std::string text) {
  std::string out;
  bool inString = false;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Steps over the escaped character, so that an escaped quote does not end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
      continue;
    }
    if (c != '-' && !(c >= '0' && c <= '9')) continue;
    std::size_t j = i;
    // strchr also finds the zero that ends its own list, so a zero byte in the text has to be
    // ruled out separately.
    while (j < text.size() && std::strchr("0123456789+-.eE", text[j]) != nullptr && text[j] != 0)
      ++j;
    const std::string_view token(text.data() + i, j - i);
    if (beyondDouble(token)) {
      out.append(text, copied, i - copied);
      out += '"';
      out += kOverflowMark;
      out += token;
      out += '"';
      copied = j;
    }
    i = j - 1;
  }
  // A rewrite leaves copied above zero, so zero means nothing was changed.
  if (copied == 0) return text;
  out.append(text, copied, std::string::npos);
  return out;
}

// The document parser, with nesting bounded and the overflow marks turned into binary values.
class SceneSax {
 public:
  explicit SceneSax(json& doc) : dom_(doc, false) {}
  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const std::string& s) {
    return dom_.number_float(v, s);
  }
  bool string(json::string_t& v) {
    if (!v.starts_with(kOverflowParsed)) return dom_.string(v);
    json::binary_t text(std::vector<std::uint8_t>(v.begin() + kOverflowParsed.size(), v.end()));
    return dom_.binary(text);
  }
  bool binary(json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return deeper() && dom_.start_object(n); }
  bool key(json::string_t& k) { return dom_.key(k); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return deeper() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    problem = e.what();
    return false;
  }
  std::string problem;

 private:
  // Called before the DOM parser sees the new level. Returning false ends the parse, and the
  // reason is set here because parse_error() is not called in that case.
  bool deeper() {
    if (++depth_ <= kMaxJsonDepth) return true;
    problem = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return false;
  }
  nlohmann::detail::json_sax_dom_parser<json> dom_;
  int depth_ = 0;
};

// The problem of a value that was a number beyond the 64-bit float range, if it was one.
std::optional<std::string> overflowed(const json& j, bool deep = false) {
  if (deep && (j.is_array() || j.is_object())) {
    // The vectors of positions and rectangles hold their numbers one level down.
    for (const auto& e : j)
      if (auto p = overflowed(e, true)) return p;
  }
  if (!j.is_binary()) return std::nullopt;
  const auto& bytes = j.get_binary();
  return "number " + std::string(bytes.begin(), bytes.end()) +
         " is beyond the range of a 64-bit float";
}

// A component already in the world whose fields still wait to be set. fields is a separate copy,
// so an override can replace a value without touching the document. The component must stay at
// this address until bindAll() has run.
struct Pending {
  Component* component;
  std::string objectPath;
  json fields;
};

// Works in two steps: objects() creates objects and components and queues the fields, and
// bindAll() sets them once the paths can be found. A problem is recorded and work goes on with the
// next object, key or field, so one run can report many.
class Builder {
 public:
  Builder(World& world, const TypeLibrary& types, std::string file,
          std::vector<std::string>& errors)
      : world_(world), types_(types), file_(std::move(file)), errors_(errors) {}

  void objects(const json& list, GameObject parent, const std::string& parentPath, int depth = 0) {
    if (!list.is_array()) {
      error(parentPath.empty() ? "objects" : parentPath + ": children", "expected a list");
      return;
    }
    if (depth >= kMaxObjectDepth) {
      error(parentPath + ": children",
            "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
      return;
    }
    for (const auto& o : list) object(o, parent, parentPath, depth);
  }

  // Overrides go into the queued fields first, so they replace the file's values and pass through
  // the same conversion and checks.
  void bindAll(const std::vector<FieldOverride>& overrides) {
    for (const auto& ov : overrides) applyOverride(ov);
    for (auto& p : pending_) bind(p);
  }

  // Number of roots the world had before this scene. find() skips that many, so paths reach only
  // this scene's objects even when an earlier root has the same name. This relies on new roots
  // being added at the end.
  std::size_t firstRoot = 0;

 private:
  void error(const std::string& where, const std::string& what) {
    errors_.push_back(file_ + ": " + where + ": " + what);
  }

  static std::optional<Vec2> vec2(const json& j) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return {};
    return Vec2{j[0].get<float>(), j[1].get<float>()};
  }
  static std::optional<Vec3> vec3(const json& j) {
    if (!j.is_array() || j.size() != 3) return {};
    for (const auto& x : j)
      if (!x.is_number()) return {};
    return Vec3{j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  }

  // Creates one object, fills it from its keys and then goes down to its children. An entry
  // without a name is dropped with everything below it. Paths are joined with slashes, as in
  // Root/Panel/Button, the form find() takes.
  void object(const json& o, GameObject parent, const std::string& parentPath, int depth) {
    if (!o.is_object() || !o.contains("name") || !o["name"].is_string()) {
      error(parentPath.empty() ? "objects" : parentPath, "every object needs a \"name\" text");
      return;
    }
    const std::string name = o["name"].get<std::string>();
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    GameObject obj = world_.create(name, parent);
    Node* n = world_.nodeOf(obj);
    for (const auto& [key, value] : o.items()) {
      if (key == "name") continue;
      if (key == "tag" && value.is_string()) {
        n->tag = value.get<std::string>();
      } else if (key == "layer" && value.is_number_integer() && value.get<int>() >= 0 &&
                 value.get<int>() < 32) {
        n->layer = value.get<int>();
      } else if (key == "active" && value.is_boolean()) {
        world_.setActive(n, value.get<bool>());
      } else if (key == "position" && vec3(value)) {
        n->transform.localPosition = *vec3(value);
      } else if (key == "rotation" && vec3(value)) {
        const Vec3 e = *vec3(value);
        n->transform.localRotation = Quat::euler(e.x, e.y, e.z);
      } else if (key == "scale" && vec3(value)) {
        n->transform.localScale = *vec3(value);
      } else if (key == "rect" && value.is_object()) {
        rect(value, *n, path);
      } else if (key == "components" && value.is_array()) {
        for (const auto& c : value) component(c, obj, path);
      } else if (key == "children") {
        // Children come after the object's own components, whatever the key order.
      } else if (auto problem = key != "components" ? overflowed(value, true) : std::nullopt) {
        // A position of [1e999, 0, 0] fails vec3(), because the marked number is now a binary
        // value, and ends up here with the number named.
        error(path, key + ": " + *problem);
      } else {
        error(path, "bad or unknown key \"" + key + "\"");
      }
    }
    if (o.contains("children")) objects(o["children"], obj, path, depth + 1);
  }

  void rect(const json& r, Node& n, const std::string& path) {
    RectTransform rt;
    // Kept aside until the loop is done: the keys come in alphabetical order, so offsetMax and
    // offsetMin are met before pivot, pos and size.
    std::optional<Vec2> lowerLeft, upperRight;
    for (const auto& [key, value] : r.items()) {
      auto v = vec2(value);
      if (!v) {
        error(path, "rect." + key + ": expected two numbers");
        continue;
      }
      if (key == "anchorMin") {
        rt.anchorMin = *v;
      } else if (key == "anchorMax") {
        rt.anchorMax = *v;
      } else if (key == "pivot") {
        rt.pivot = *v;
      } else if (key == "pos") {
        rt.anchoredPosition = *v;
      } else if (key == "size") {
        rt.size = *v;
      } else if (key == "offsetMin") {
        lowerLeft = v;
      } else if (key == "offsetMax") {
        upperRight = v;
      } else {
        error(path, "rect." + key + ": unknown key");
      }
    }
    // Stretched rectangles are easier to write as corner offsets than as position and size.
    if (lowerLeft) rt.setLowerLeftOffset(*lowerLeft);
    if (upperRight) rt.setUpperRightOffset(*upperRight);
    n.rect = rt;
  }

  void component(const json& c, GameObject obj, const std::string& path) {
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
      error(path, "every component needs a \"type\" text");
      return;
    }
    const std::string typeName = c["type"].get<std::string>();
    const ComponentType* type = types_.find(typeName);
    if (!type) {
      error(path, typeName + ": unknown component type");
      return;
    }
    Component& comp = world_.addComponent(obj, *type);
    json fields = c;
    fields.erase("type");
    pending_.push_back({&comp, path, std::move(fields)});
  }

  // Changes only the first queued component of the type, in order of creation, where an object's
  // own components come before those of its children.
  void applyOverride(const FieldOverride& ov) {
    for (auto& p : pending_) {
      if (p.component->type().name != ov.component) continue;
      // Text that is not valid JSON is taken as a plain string: 12 becomes a number and Hello a
      // text, so a text field that is to hold 12 needs it in JSON quotes.
      json value = json::parse(ov.value, nullptr, false);
      if (value.is_discarded()) value = ov.value;
      p.fields[ov.field] = std::move(value);
      return;
    }
    error("--set " + ov.component + "." + ov.field, "no " + ov.component + " in this scene");
  }

  void bind(Pending& p) {
    const ComponentType& type = p.component->type();
    for (const auto& [key, value] : p.fields.items()) {
      const std::string where = p.objectPath + ": " + type.name + "." + key;
      const FieldDesc* f = type.field(key);
      if (!f) {
        errors_.push_back(file_ + ": " + where + ": unknown field");
        continue;
      }
      std::string problem;
      auto v = convert(value, f->shape, problem);
      if (v) problem = f->set(*p.component, *v);
      if (!problem.empty()) errors_.push_back(file_ + ": " + where + ": " + problem);
    }
  }

  // Checks the JSON value against the shape and gives it in the form the field's set() takes. For
  // a list field it calls itself on each entry with the array mark off, and the first bad entry
  // ends the work with a problem such as "entry 2: expected a number".
  std::optional<FieldValue> convert(const json& j, const FieldShape& shape, std::string& problem) {
    // Asked first, since a marked number is binary and would otherwise fail below with a vaguer
    // text.
    if (auto p = overflowed(j)) {
      problem = *p;
      return {};
    }
    if (shape.array) {
      if (!j.is_array()) {
        problem = "expected a list";
        return {};
      }
      FieldShape element = shape;
      element.array = false;
      FieldList list;
      for (std::size_t i = 0; i < j.size(); ++i) {
        auto v = convert(j[i], element, problem);
        if (!v) {
          problem = "entry " + std::to_string(i) + ": " + problem;
          return {};
        }
        list.push_back(std::move(*v));
      }
      return FieldValue{std::move(list)};
    }
    switch (shape.kind) {
      case FieldKind::Bool:
        if (j.is_boolean()) return FieldValue{j.get<bool>()};
        problem = "expected true or false";
        return {};
      case FieldKind::Int:
        // Above this limit, reading the number as signed 64-bit would give a negative one.
        if (j.is_number_unsigned() && j.get<std::uint64_t>() > INT64_MAX) {
          problem = "whole number out of the 32-bit range";
          return {};
        }
        // 3.0 is a float to the JSON library and is refused here, while a Float field takes both 3
        // and 3.0.
        if (j.is_number_integer()) return FieldValue{j.get<std::int64_t>()};
        problem = "expected a whole number";
        return {};
      case FieldKind::Float:
        if (j.is_number()) return FieldValue{j.get<double>()};
        problem = "expected a number";
        return {};
      case FieldKind::Text:
      case FieldKind::Enum:
        if (j.is_string()) return FieldValue{j.get<std::string>()};
        problem = shape.kind == FieldKind::Text ? "expected a text" : "expected a name";
        return {};
      case FieldKind::Object:
      case FieldKind::Component:
        return reference(j, problem);
      case FieldKind::Handler:
        return handler(j, problem);
      case FieldKind::Vec2:
      case FieldKind::Vec3:
      case FieldKind::Color:
      case FieldKind::Quat: {
        FieldList list;
        if (j.is_array())
          for (const auto& x : j) {
            // Stopping early leaves list shorter than j, which the size check below turns into the
            // error: [1, "a", 3] stops with one entry against three. How many numbers the type
            // needs is not checked here.
            if (!x.is_number()) break;
            list.push_back({x.get<double>()});
          }
        if (!j.is_array() || list.size() != j.size()) {
          problem = "expected a list of numbers";
          return {};
        }
        return FieldValue{std::move(list)};
      }
    }
    problem = "unsupported field";
    return {};
  }

  // A null gives an empty value rather than an error. For a Component field, too, the result is
  // the object and not one of its components.
  std::optional<FieldValue> reference(const json& j, std::string& problem) {
    if (j.is_null()) return FieldValue{};
    if (!j.is_string()) {
      problem = "expected an object path";
      return {};
    }
    GameObject o = find(j.get<std::string>());
    if (!o) {
      problem = "no object at " + j.get<std::string>();
      return {};
    }
    return FieldValue{o};
  }

  // Looks up the target object, its first component of the type and the handler in turn, each with
  // its own error, then checks arg against the kind of argument the handler declares.
  std::optional<FieldValue> handler(const json& j, std::string& problem) {
    if (j.is_null()) return FieldValue{};
    if (!j.is_object() || !j.contains("target") || !j.contains("component") ||
        !j.contains("handler") || !j["target"].is_string() || !j["component"].is_string() ||
        !j["handler"].is_string()) {
      problem = "expected {\"target\": PATH, \"component\": TYPE, \"handler\": NAME[, \"arg\": V]}";
      return {};
    }
    const auto target = j["target"].get<std::string>();
    const auto typeName = j["component"].get<std::string>();
    const auto handlerName = j["handler"].get<std::string>();
    GameObject o = find(target);
    if (!o) {
      problem = "no object at " + target;
      return {};
    }
    Component* comp = nullptr;
    for (Component* c : o.components())
      if (c->type().name == typeName) comp = comp ? comp : c;
    if (!comp) {
      problem = "object " + target + " has no " + typeName;
      return {};
    }
    const HandlerDesc* h = comp->type().handler(handlerName);
    if (!h) {
      problem = typeName + " has no handler " + handlerName;
      return {};
    }
    HandlerBinding b;
    b.target = Ref<Component>(comp);
    b.handler = h;
    // A missing arg becomes null, which only a handler without an argument accepts.
    const json arg = j.value("arg", json());
    using K = HandlerArg::Kind;
    b.arg.kind = h->arg;
    const bool ok = (h->arg == K::None && arg.is_null()) || (h->arg == K::Int && fitsInt32(arg)) ||
                    (h->arg == K::Text && arg.is_string()) ||
                    (h->arg == K::Bool && arg.is_boolean());
    if (!ok) {
      static const char* kinds[] = {"no argument", "a whole number", "a text", "true or false"};
      problem = handlerName + " takes " + kinds[static_cast<int>(h->arg)];
      return {};
    }
    if (h->arg == K::Int) b.arg.number = arg.get<std::int32_t>();
    if (h->arg == K::Text) b.arg.text = arg.get<std::string>();
    if (h->arg == K::Bool) b.arg.flag = arg.get<bool>();
    return FieldValue{b};
  }

  GameObject find(std::string_view path) const {
    const auto& roots = world_.roots();
    return findPath(world_, {roots.data() + firstRoot, roots.size() - firstRoot}, path);
  }

  World& world_;
  const TypeLibrary& types_;
  std::string file_;
  std::vector<std::string>& errors_;
  std::vector<Pending> pending_;
};

}  // namespace

// Walks down one name per level and takes the first match without trying later ones: with two
// roots named A, A/B is looked for under the first only. A name that is not found gives an empty
// handle, and a single slash at the end makes no difference.
GameObject findPath(const World& world, std::span<Node* const> roots, std::string_view path) {
  const Node* found = nullptr;
  std::span<Node* const> level = roots;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    found = nullptr;
    for (const Node* n : level)
      if (n->name == name) {
        found = n;
        break;
      }
    if (!found) return {};
    level = {found->children.data(), found->children.size()};
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return world.handle(found);
}

bool buildScene(World& world, const TypeLibrary& types, const std::filesystem::path& file,
                const std::vector<FieldOverride>& overrides, std::vector<std::string>& errors) {
  std::ifstream in(file);
  if (!in) {
    errors.push_back(file.string() + ": cannot read the scene file");
    return false;
  }
  std::stringstream whole;
  whole << in.rdbuf();
  return buildSceneText(world, types, file.string(), std::move(whole).str(), overrides, errors);
}

bool buildSceneText(World& world, const TypeLibrary& types, const std::string& name,
                    std::string text, const std::vector<FieldOverride>& overrides,
                    std::vector<std::string>& errors) {
  // The caller's list may already hold errors, so success is judged by whether this build added to
  // it.
  const std::size_t before = errors.size();
  text = markOverflows(std::move(text));
  json doc;
  SceneSax sax(doc);
  if (!json::sax_parse(text, &sax)) {
    errors.push_back(name + ": invalid JSON: " + sax.problem);
    return false;
  }
  if (!doc.is_object() || !doc.contains("objects")) {
    errors.push_back(name + ": expected an object with \"objects\"");
    return false;
  }
  Builder b(world, types, name, errors);
  // Has to be taken before objects() runs, as that adds roots of its own.
  b.firstRoot = world.roots().size();
  b.objects(doc["objects"], {}, "");
  b.bindAll(overrides);
  return errors.size() == before;
}

}  // namespace tg::detail
