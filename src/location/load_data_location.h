#pragma once
// The point feed of the map: downloads the main point list (pins with position and radius) and
// the environment point list (decoration objects) and parses them into parallel lists. A failed
// download parses the built-in list instead.
//
// An address starting with "content:" names a file of the content directory
// ("content:location/mainpoint.txt") and is fetched as its file URL.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "location/text_list.h"
#include "platform/reflect.h"
#include "platform/routine.h"
#include "platform/web.h"

namespace tg {

class Jobs;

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

  Routine LoadStringMain();
  Routine LoadStringEnvi();
  Routine GetString();

  // Steps of the routines, callable on their own.
  // Splits the main text into positionString, reads the list origin and fills loMain; false
  // when the origin is not a number (the pin lists are then never filled).
  bool takeMainText(std::string_view text);
  // The same, sharing the text (a response body) instead of copying it.
  bool takeMainText(std::shared_ptr<const std::string> text);
  // Fills the pin lists from loMain, dropping empty fields at its end one per step.
  void fillPins();
  void takeEnviText(std::string_view text);
  void takeEnviText(std::shared_ptr<const std::string> text);
  // Pins with every field present: what consumers may read of the four pin lists by one index.
  std::size_t pinCount() const { return std::min({latPin.size(), lonPin.size(), disPin.size()}); }
  // The main list has been parsed into the pin lists (downloaded or built in); stays false when
  // its origin is not a number.
  bool pinsComplete() const { return pinsComplete_; }

  // A number field: optional white space, sign, digits, fraction and exponent, "." as the
  // decimal point; converted to the nearest 32-bit float.
  static std::optional<float> parseNumber(std::string_view field);

 private:
  // One field of a pin record by `count`; false when a number field is not a number.
  bool takePinField(std::string_view field);
  // The text an answer gives the parse (the built-in list on a failure), logged as the feed
  // logs it; jobs is set when the parse and the "Received: " line go off the frame.
  std::shared_ptr<const std::string> answerText(const WebRequest& request, std::string_view builtin,
                                                Jobs*& jobs);
  // The jobs service when a text of this size is read off the frame, else null.
  Jobs* jobsFor(std::size_t bytes) const;
  // Where an address is fetched from.
  std::string resolve(const std::string& address) const;
  std::int32_t count = 0;
  bool pinsComplete_ = false;
};

}  // namespace tg
