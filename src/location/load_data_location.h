#pragma once
// The point feed of the map: downloads the main point list (pins with position and radius) and
// the environment point list (decoration objects) and parses them (formats/point_list.h) into
// parallel lists. A failed download parses the built-in list instead. A field in a number
// position that is not a number ends the read there, as the lists' format says, and is logged
// once with its record and field.
//
// An address starting with "content:" names a file of the content directory
// ("content:location/mainpoint.txt") and is fetched as its file URL.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/point_list.h"
#include "formats/text_list.h"
#include "platform/reflect.h"
#include "platform/routine.h"
#include "platform/web.h"

namespace tg {

class Jobs;

template <>
struct FieldTraits<TextList> {
  static FieldShape shape() { return {FieldKind::Text, true}; }
  static std::string set(TextList& m, const FieldValue& v) {
    const auto* l = std::get_if<FieldList>(&v.v);
    if (!l) return "expected a list";
    TextList out;
    for (const auto& e : *l) {
      const auto* s = std::get_if<std::string>(&e.v);
      if (!s) return "expected a text";
      out.push_back(*s);
    }
    m = std::move(out);
    return {};
  }
  static FieldValue get(const TextList& m) {
    FieldList l;
    for (std::size_t i = 0; i < m.size(); ++i) l.push_back({std::string(m[i])});
    return {std::move(l)};
  }
};

class LoadDataLocation : public Component {
 public:
  static constexpr std::string_view kTypeName = "LoadDataLocation";
  static void describe(TypeBuilder<LoadDataLocation>& t);

  static const std::string_view kBuiltinMain;
  static const std::string_view kBuiltinEnvi;

  std::string pathMainpoint;
  std::string pathEnvipoint;
  std::string pathMainpointTest;
  std::string pathEnvipointTest;
  bool isTestURL = false;
  TextList positionString;
  TextList enviString;
  std::vector<float> latPrefab;
  std::vector<float> lonPrefab;
  std::vector<std::string> namePrefab;
  std::vector<std::string> nameMainpiont;
  TextList loMain;
  std::vector<float> latPin;
  std::vector<float> lonPin;
  std::vector<float> disPin;
  float latLo = 0;
  float lonLo = 0;

  void onStart() override;

  // The routines: the two downloads share one fetch; GetString hands over the pins 0.5 s after
  // the main list has been read.
  Routine LoadStringMain();
  Routine LoadStringEnvi();
  Routine GetString();

  // A number field of the lists (formats/point_list.h).
  static std::optional<float> parseNumber(std::string_view field) {
    return parsePointNumber(field);
  }

  // Pins with every field present: what consumers may read of the four pin lists by one index.
  std::size_t pinCount() const { return std::min({latPin.size(), lonPin.size(), disPin.size()}); }
  // The main list has been parsed into the pin lists (downloaded or built in); stays false when
  // its origin is not a number.
  bool pinsComplete() const { return pinsComplete_; }

 private:
  enum class List { Main, Envi };
  // Downloads one list (the built-in one on a network failure), reads it, on another thread
  // when it is long, and takes what it gives.
  Routine fetchList(List which);
  // LoadStringMain's part of a read main list: the fields, the origin and the fields after it;
  // false when the origin stopped the read (the pins are then never filled).
  bool takeMainList(MainPointList list, const std::string& name);
  // GetString's part: appends the pins read.
  void fillPins();
  void takeEnviList(EnviPointList list, const std::string& name);
  // The text an answer gives the read (the built-in list on a failure), logged as the feed
  // logs it; jobs is set when the read and the "Received: " line go off the frame.
  std::shared_ptr<const std::string> answerText(const WebRequest& request, std::string_view builtin,
                                                Jobs*& jobs);
  // The jobs service when a text of this size is read off the frame, else null.
  Jobs* jobsFor(std::size_t bytes) const;
  // Where an address is fetched from.
  std::string resolve(const std::string& address) const;
  // The main list read, its pins still to be handed over; and the name its log lines give it.
  std::optional<MainPointList> read_;
  std::string readName_;
  bool pinsComplete_ = false;
};

}  // namespace tg
