/*
 * Turns a component class into a table of closures, so that a value held in a variant can be
 * written to a typed member found by name. describeType fills a ComponentType by passing a
 * TypeBuilder to the class's describe(), whose field() and handler() calls append the entries.
 * FieldTraits, chosen at compile time by the member's type, checks and converts values in both
 * directions, and a refused value comes back as a message, not an exception. The closures cast
 * Component& to the described class without a check, so an entry may be used only on a component
 * of the type its table describes.
 */
#pragma once
// Field and handler tables. Every component declares, in one static describe() function, the
// fields a scene file may set (with the exact names the scenes use) and the handlers a control
// may be bound to. The scene loader and the script runner work only through these tables.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace tg {

// Argument of a handler bound in a scene: none, or one integer, text or boolean.
struct HandlerArg {
  enum class Kind { None, Int, Text, Bool };
  // The calls TypeBuilder makes do not look at this; each reads just the member its method's
  // parameter needs. Whoever makes a binding must match it to HandlerDesc::arg, or an Int handler
  // given only a text would receive 0.
  Kind kind = Kind::None;
  std::int32_t number = 0;
  std::string text;
  bool flag = false;
  friend bool operator==(const HandlerArg&, const HandlerArg&) = default;
};

struct HandlerDesc {
  std::string name;
  HandlerArg::Kind arg = HandlerArg::Kind::None;
  std::function<void(Component&, const HandlerArg&)> call;
};

// A handler bound to a control: target component, handler and argument.
struct HandlerBinding {
  Ref<Component> target;
  // Not owned. ComponentType::handler() returns a pointer into the table's handlers vector, so the
  // table must outlive the binding and gain no handlers once bindings point into it.
  const HandlerDesc* handler = nullptr;
  HandlerArg arg;
  explicit operator bool() const { return handler != nullptr && target; }
  // Does nothing when the target yields no component or no handler was set. The target is resolved
  // once, so the pointer tested is the one used.
  void invoke() const {
    if (Component* t = target.get(); t != nullptr && handler != nullptr) handler->call(*t, arg);
  }
};

enum class FieldKind {
  Bool,
  Int,
  Float,
  Text,
  Enum,
  Object,
  Component,
  Handler,
  Vec2,
  Vec3,
  Color,
  Quat
};

// Declared ahead because the value is recursive: a list is a vector of values, and a vector type
// may be named while its element type is still incomplete.
struct FieldValue;
using FieldList = std::vector<FieldValue>;
struct FieldValue {
  std::variant<std::monostate, bool, std::int64_t, double, std::string, GameObject, HandlerBinding,
               FieldList>
      v;
};

struct FieldShape {
  FieldShape() = default;
  FieldShape(FieldKind k, bool isArray = false, std::string targetName = {},
             const std::vector<std::string>* names = nullptr)
      : kind(k), array(isArray), target(std::move(targetName)), enumNames(names) {}
  FieldKind kind = FieldKind::Int;
  bool array = false;
  // Component type of a Component field; enumeration name of an Enum field.
  std::string target;
  // Points at the list EnumNames<E>::names() returns, so that must be a reference to something
  // that lives as long as the table. Null for the kinds that are not enumerations.
  const std::vector<std::string>* enumNames = nullptr;
};

struct FieldDesc {
  std::string name;
  FieldShape shape;
  // Returns the problem, or the empty text when the value was taken.
  std::function<std::string(Component&, const FieldValue&)> set;
  std::function<FieldValue(const Component&)> get;
};

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> make;
  // Whether the type has its own frame and after-frame callbacks: the frame loop calls only
  // those that do.
  bool framed = true;
  bool afterFramed = true;
  std::vector<FieldDesc> fields;
  std::vector<HandlerDesc> handlers;

  // Null when no field has the name; of two with the same name the first is found. The pointer
  // goes into the vector, so adding a field can invalidate it.
  const FieldDesc* field(std::string_view n) const {
    for (const auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
  const HandlerDesc* handler(std::string_view n) const {
    for (const auto& h : handlers)
      if (h.name == n) return &h;
    return nullptr;
  }
};

// Names of an enumeration's values 0..N-1; specialise for every enumeration used in a field.
template <class E>
struct EnumNames;

// [SECTION] Field traits: how each member type is shaped, set and read.
template <class T, class = void>
struct FieldTraits;

namespace detail {
// Null unless the value holds exactly T. Nothing is converted, so the number 1 is no boolean and
// the text "5" is no number.
template <class T>
const T* alt(const FieldValue& v) {
  return std::get_if<T>(&v.v);
}
// Lets a whole number stand where a fraction is allowed. The result points either into v or at
// scratch, so both must live as long as it is used.
inline const double* number(const FieldValue& v, double& scratch) {
  if (auto* d = alt<double>(v)) return d;
  if (auto* i = alt<std::int64_t>(v)) {
    scratch = static_cast<double>(*i);
    return &scratch;
  }
  return nullptr;
}
// Naming T::kTypeName fails quietly for a type without one, which leaves this false version in
// force; describeType can then stop with a readable message.
template <class T, class = void>
struct HasTypeName : std::false_type {};
template <class T>
struct HasTypeName<T, std::void_t<decltype(T::kTypeName)>> : std::true_type {};
}  // namespace detail

// A new member type becomes usable as a field by adding a specialisation with shape, set and get.
// The general template is only declared, so a field of an unsupported type does not compile.
template <>
struct FieldTraits<bool> {
  static FieldShape shape() { return {FieldKind::Bool}; }
  static std::string set(bool& m, const FieldValue& v) {
    if (auto* b = detail::alt<bool>(v)) {
      m = *b;
      return {};
    }
    return "expected true or false";
  }
  static FieldValue get(const bool& m) { return {m}; }
};

template <>
struct FieldTraits<std::int32_t> {
  static FieldShape shape() { return {FieldKind::Int}; }
  static std::string set(std::int32_t& m, const FieldValue& v) {
    auto* i = detail::alt<std::int64_t>(v);
    if (!i) return "expected a whole number";
    // Compared in 64 bits before narrowing: 2147483648 is refused here, where the cast would give
    // a different number.
    if (*i < std::numeric_limits<std::int32_t>::min() ||
        *i > std::numeric_limits<std::int32_t>::max())
      return "whole number out of the 32-bit range";
    m = static_cast<std::int32_t>(*i);
    return {};
  }
  // Widened because the variant holds whole numbers in 64 bits only.
  static FieldValue get(const std::int32_t& m) { return {std::int64_t{m}}; }
};

template <class F>
struct FieldTraits<F, std::enable_if_t<std::is_floating_point_v<F>>> {
  static FieldShape shape() { return {FieldKind::Float}; }
  static std::string set(F& m, const FieldValue& v) {
    double scratch = 0;
    auto* d = detail::number(v, scratch);
    if (!d) return "expected a number";
    // A number the field cannot hold (1e308 in a 32-bit float) would turn into infinity.
    if (!std::isfinite(*d) || std::fabs(*d) > static_cast<double>(std::numeric_limits<F>::max()))
      return "number out of range";
    m = static_cast<F>(*d);
    return {};
  }
  // Widening shows the rounding done by set: a 32-bit field given 0.1 reads back as about
  // 0.1000000015.
  static FieldValue get(const F& m) { return {static_cast<double>(m)}; }
};

template <>
struct FieldTraits<std::string> {
  static FieldShape shape() { return {FieldKind::Text}; }
  static std::string set(std::string& m, const FieldValue& v) {
    if (auto* s = detail::alt<std::string>(v)) {
      m = *s;
      return {};
    }
    return "expected a text";
  }
  static FieldValue get(const std::string& m) { return {m}; }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static FieldShape shape() {
    // The address of names() is kept in the shape, so a specialisation of EnumNames must supply
    // kName and a names() that returns a lasting list.
    return {FieldKind::Enum, false, std::string(EnumNames<E>::kName), &EnumNames<E>::names()};
  }
  static std::string set(E& m, const FieldValue& v) {
    auto* s = detail::alt<std::string>(v);
    const auto& names = EnumNames<E>::names();
    if (s)
      for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == *s) {
          // The position in the list is the value, so the names must stand in the order of the
          // enumerators: the third name gives 2.
          m = static_cast<E>(i);
          return {};
        }
    // Reached for an unknown name and for a value that is not a text alike, so an enumeration
    // cannot be set by its number.
    std::string all;
    for (const auto& n : names) all += (all.empty() ? "" : ", ") + n;
    return "expected one of " + all;
  }
  static FieldValue get(const E& m) {
    const auto& names = EnumNames<E>::names();
    const auto i = static_cast<std::size_t>(m);
    // A value beyond the list comes back as its number in text, which avoids indexing past the
    // names.
    return {i < names.size() ? names[i] : std::to_string(i)};
  }
};

template <>
struct FieldTraits<GameObject> {
  static FieldShape shape() { return {FieldKind::Object}; }
  static std::string set(GameObject& m, const FieldValue& v) {
    if (auto* o = detail::alt<GameObject>(v)) {
      m = *o;
      return {};
    }
    // An empty value is a valid setting here: it unbinds the field.
    if (std::holds_alternative<std::monostate>(v.v)) {
      m = {};
      return {};
    }
    return "expected an object path";
  }
  static FieldValue get(const GameObject& m) { return {m}; }
};

template <class C>
struct FieldTraits<Ref<C>> {
  // The field holds a component, but values name the object that carries it. set looks the
  // component up on that object, and get gives the object back.
  static FieldShape shape() { return {FieldKind::Component, false, std::string(C::kTypeName)}; }
  static std::string set(Ref<C>& m, const FieldValue& v) {
    if (std::holds_alternative<std::monostate>(v.v)) {
      m = {};
      return {};
    }
    auto* o = detail::alt<GameObject>(v);
    if (!o) return "expected an object path";
    C* c = o->get<C>();
    // Names both the object and the wanted type, since the path was good and only the component is
    // absent. The member keeps its old reference.
    if (!c) return "object " + o->path() + " has no " + std::string(C::kTypeName);
    m = Ref<C>(c);
    return {};
  }
  static FieldValue get(const Ref<C>& m) { return {m.gameObject()}; }
};

template <>
struct FieldTraits<HandlerBinding> {
  static FieldShape shape() { return {FieldKind::Handler}; }
  static std::string set(HandlerBinding& m, const FieldValue& v) {
    // Takes a finished binding as it is; whether its handler suits the target and its argument is
    // settled by whoever built it.
    if (auto* h = detail::alt<HandlerBinding>(v)) {
      m = *h;
      return {};
    }
    if (std::holds_alternative<std::monostate>(v.v)) {
      m = {};
      return {};
    }
    return "expected a handler binding";
  }
  static FieldValue get(const HandlerBinding& m) { return {m}; }
};

template <class V, int N>
struct NumberTupleTraits {
  static std::string take(const FieldValue& v, float* out, int minCount) {
    // Accepts from minCount to N entries, whole or fractional. A short list leaves the remaining
    // floats as they were. out stands for N floats in list order, so the order in which Vec2,
    // Vec3, Color and Quat declare their members is the order scenes must write.
    auto* l = detail::alt<FieldList>(v);
    if (!l || static_cast<int>(l->size()) < minCount || static_cast<int>(l->size()) > N)
      return "expected a list of " + std::to_string(N) + " numbers";
    for (std::size_t i = 0; i < l->size(); ++i) {
      double scratch = 0;
      auto* d = detail::number((*l)[i], scratch);
      if (!d) return "expected a list of " + std::to_string(N) + " numbers";
      out[i] = static_cast<float>(*d);
    }
    return {};
  }
  static FieldValue list(std::initializer_list<float> xs) {
    FieldList l;
    for (float x : xs) l.push_back({static_cast<double>(x)});
    return {l};
  }
};

template <>
struct FieldTraits<Vec2> : NumberTupleTraits<Vec2, 2> {
  static FieldShape shape() { return {FieldKind::Vec2}; }
  static std::string set(Vec2& m, const FieldValue& v) { return take(v, &m.x, 2); }
  static FieldValue get(const Vec2& m) { return list({m.x, m.y}); }
};
template <>
struct FieldTraits<Vec3> : NumberTupleTraits<Vec3, 3> {
  static FieldShape shape() { return {FieldKind::Vec3}; }
  static std::string set(Vec3& m, const FieldValue& v) { return take(v, &m.x, 3); }
  static FieldValue get(const Vec3& m) { return list({m.x, m.y, m.z}); }
};
template <>
struct FieldTraits<Color> : NumberTupleTraits<Color, 4> {
  static FieldShape shape() { return {FieldKind::Color}; }
  // Three numbers are enough; the alpha then keeps the value it had, which is 1 in a fresh Color.
  static std::string set(Color& m, const FieldValue& v) { return take(v, &m.r, 3); }
  static FieldValue get(const Color& m) { return list({m.r, m.g, m.b, m.a}); }
};

template <>
struct FieldTraits<Quat> : NumberTupleTraits<Quat, 4> {
  static FieldShape shape() { return {FieldKind::Quat}; }
  // All four are required, w last, and are stored as given without being normalised.
  static std::string set(Quat& m, const FieldValue& v) { return take(v, &m.x, 4); }
  static FieldValue get(const Quat& m) { return list({m.x, m.y, m.z, m.w}); }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static FieldShape shape() {
    // The element's kind, target and names are kept, so a list of enumerations still carries its
    // allowed names.
    FieldShape s = FieldTraits<T>::shape();
    s.array = true;
    return s;
  }
  static std::string set(std::vector<T>& m, const FieldValue& v) {
    auto* l = detail::alt<FieldList>(v);
    if (!l) return "expected a list";
    // Filled aside and moved in at the end, so one bad entry leaves the old list whole. The new
    // list replaces the old one, and its entries start from T's defaults.
    std::vector<T> out(l->size());
    for (std::size_t i = 0; i < l->size(); ++i) {
      std::string err = FieldTraits<T>::set(out[i], (*l)[i]);
      // Counted from 0: a text as the third of a list of floats gives "entry 2: expected a
      // number".
      if (!err.empty()) return "entry " + std::to_string(i) + ": " + err;
    }
    m = std::move(out);
    return {};
  }
  static FieldValue get(const std::vector<T>& m) {
    FieldList l;
    l.reserve(m.size());
    for (const auto& x : m) l.push_back(FieldTraits<T>::get(x));
    return {std::move(l)};
  }
};

// [SECTION] Building a component's table.
template <class C>
class TypeBuilder {
 public:
  // Only refers to the table, which must outlive the builder. The closures capture member pointers
  // and not the builder, so the table stays usable after the builder is gone.
  explicit TypeBuilder(ComponentType& type) : type_(type) {}

  template <class M>
  TypeBuilder& field(std::string name, M C::*member) {
    // The type of the member picks the traits, so shape, set and get cannot disagree. A name used
    // twice is not noticed here; lookup then finds the first entry.
    type_.fields.push_back(FieldDesc{std::move(name), FieldTraits<M>::shape(),
                                     [member](Component& c, const FieldValue& v) {
                                       return FieldTraits<M>::set(static_cast<C&>(c).*member, v);
                                     },
                                     [member](const Component& c) {
                                       return FieldTraits<M>::get(static_cast<const C&>(c).*member);
                                     }});
    return *this;
  }
  // A field of a part the component holds, bound by name on the component itself: scenes and
  // scripts see it as the component's own.
  template <class P, class M>
  TypeBuilder& field(std::string name, P C::*part, M P::*member) {
    // Both member pointers are captured and applied in turn, the part first and then its member,
    // so the closure works on whichever component it is given.
    type_.fields.push_back(
        FieldDesc{std::move(name), FieldTraits<M>::shape(),
                  [part, member](Component& c, const FieldValue& v) {
                    return FieldTraits<M>::set((static_cast<C&>(c).*part).*member, v);
                  },
                  [part, member](const Component& c) {
                    return FieldTraits<M>::get((static_cast<const C&>(c).*part).*member);
                  }});
    return *this;
  }

  // A number field whose value must lie from lo to hi: a scene value outside is refused with
  // the range, like a value of the wrong type, and the field keeps its default.
  template <class M>
  TypeBuilder& field(std::string name, M C::*member, M lo, M hi) {
    // lo, hi and the member must all deduce the same M, so a float field needs 0.0f and not 0.
    static_assert(std::is_arithmetic_v<M>, "ranges are for number fields");
    type_.fields.push_back(
        FieldDesc{std::move(name), FieldTraits<M>::shape(),
                  [member, lo, hi](Component& c, const FieldValue& v) -> std::string {
                    // Converted into a local first, so a value of the wrong type or outside the
                    // range never reaches the component. Both bounds are allowed values.
                    M value{};
                    if (std::string err = FieldTraits<M>::set(value, v); !err.empty()) return err;
                    if (!(value >= lo && value <= hi))
                      return "expected a number from " + rangeText(lo) + " to " + rangeText(hi);
                    static_cast<C&>(c).*member = value;
                    return {};
                  },
                  [member](const Component& c) {
                    return FieldTraits<M>::get(static_cast<const C&>(c).*member);
                  }});
    return *this;
  }

  // The method's parameter picks the overload and with it the argument kind the table announces. A
  // const method or one that returns a value matches none of the four.
  TypeBuilder& handler(std::string name, void (C::*fn)()) {
    return add(std::move(name), HandlerArg::Kind::None,
               [fn](Component& c, const HandlerArg&) { (static_cast<C&>(c).*fn)(); });
  }
  TypeBuilder& handler(std::string name, void (C::*fn)(std::int32_t)) {
    return add(std::move(name), HandlerArg::Kind::Int,
               [fn](Component& c, const HandlerArg& a) { (static_cast<C&>(c).*fn)(a.number); });
  }
  TypeBuilder& handler(std::string name, void (C::*fn)(const std::string&)) {
    // The method receives a reference to the text inside the caller's HandlerArg, so it must copy
    // the text to keep it.
    return add(std::move(name), HandlerArg::Kind::Text,
               [fn](Component& c, const HandlerArg& a) { (static_cast<C&>(c).*fn)(a.text); });
  }
  TypeBuilder& handler(std::string name, void (C::*fn)(bool)) {
    return add(std::move(name), HandlerArg::Kind::Bool,
               [fn](Component& c, const HandlerArg& a) { (static_cast<C&>(c).*fn)(a.flag); });
  }

 private:
  template <class M>
  static std::string rangeText(M v) {
    // Whole numbers must not reach the trimming below, which would turn "10" into "1".
    if constexpr (std::is_integral_v<M>) {
      return std::to_string(v);
    } else {
      // Gives six decimals, so there is always a point to stop the trimming: "100.000000" becomes
      // "100." and then "100", with its own zeros intact.
      std::string t = std::to_string(static_cast<double>(v));
      // "0.500000" reads as "0.5", "22.000000" as "22".
      t.erase(t.find_last_not_of('0') + 1);
      if (!t.empty() && t.back() == '.') t.pop_back();
      return t;
    }
  }
  TypeBuilder& add(std::string name, HandlerArg::Kind kind,
                   std::function<void(Component&, const HandlerArg&)> call) {
    type_.handlers.push_back(HandlerDesc{std::move(name), kind, std::move(call)});
    return *this;
  }
  ComponentType& type_;
};

template <class C>
ComponentType describeType() {
  // Checked first, as both the table's name and the messages of Ref fields are taken from
  // kTypeName.
  static_assert(detail::HasTypeName<C>::value, "components declare kTypeName");
  ComponentType t;
  t.name = std::string(C::kTypeName);
  // Needs C to have a default constructor; the fields then start from the defaults written in the
  // class.
  t.make = [] { return std::make_unique<C>(); };
  // A type that does not override a callback names the base's own member.
  t.framed = !std::is_same_v<decltype(&C::onFrame), void (Component::*)()>;
  // An override in a class between C and Component counts too, since the member then belongs to
  // that class and its pointer type differs from the base's.
  t.afterFramed = !std::is_same_v<decltype(&C::onAfterFrame), void (Component::*)()>;
  TypeBuilder<C> builder(t);
  C::describe(builder);
  return t;
}

// Where each layer registers its component types.
class TypeRegistry {
 public:
  virtual ~TypeRegistry() = default;
  virtual void add(ComponentType type) = 0;
  template <class C>
  void registerType() {
    // A template cannot be virtual, so the typed work is done here and add receives a plain table
    // that no longer depends on C's type.
    add(describeType<C>());
  }
};

}  // namespace tg
