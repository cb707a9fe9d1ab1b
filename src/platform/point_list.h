#pragma once
// The two ';' point lists the map's pins come from, as values. The main list holds the list
// origin (latitude;longitude), then records of four fields (name;latitude;longitude;radius in
// kilometres), pin number j being record j. The environment list holds records of three
// (kind;latitude;longitude). There is no quoting and no record separator: a field never holds
// ';', and a line break is part of the field it stands in.
//
// Reading and writing are pure and need nothing of the runtime, so the app's feed, the content
// checker and the province's own programs share one format.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_list.h"

namespace tg {

// A number of the lists: optional white space, an optional sign, digits, an optional fraction
// and an optional exponent, "." as the decimal point, to the nearest 32-bit float. A number
// outside the float range still is a number: it becomes the nearest float (0 or the largest).
std::optional<float> parsePointNumber(std::string_view field);

// A field in a number position that is not a number. The read ends there: what came before it
// stays, nothing after it is read.
struct BadPointNumber {
  // The record it stands in (a pin number in the main list); none for the main list's origin.
  std::optional<std::size_t> record;
  // The record's first field: the pin's name, the object's kind.
  std::string name;
  // "latitude", "longitude" or "radius".
  std::string field;
  // The field as written.
  std::string text;

  // `LIST: record 15 (Wat_Khao_Noi): longitude "99,3031" is not a number`, where LIST names
  // the list (its file name). Long texts are shortened and line breaks shown as \n.
  std::string describe(std::string_view list) const;
};

struct MainPointList {
  // Every field of the text as split, empty ones included.
  TextList fields;
  // The origin as far as it was read.
  std::optional<float> latLo;
  std::optional<float> lonLo;
  // The origin did not stop the read (both fields numbers, or absent): the records were read.
  bool originRead = false;
  // The fields after the origin, as cut from the text.
  TextList afterOrigin;
  // The same once the read has dropped the empty fields at its end: one per field read, so a
  // run of them disappears while the records are walked.
  TextList read;
  // The pins, by pin number. A record cut short leaves the lists its fields reached one longer.
  std::vector<std::string> names;
  std::vector<float> latitudes;
  std::vector<float> longitudes;
  std::vector<float> radii;
  // Where the read ended early, if it did.
  std::optional<BadPointNumber> bad;

  // Pins with all four fields: what may be read of the four lists by one index.
  std::size_t pins() const { return std::min({latitudes.size(), longitudes.size(), radii.size()}); }
};

struct EnviPointList {
  TextList fields;
  std::vector<std::string> kinds;
  std::vector<float> latitudes;
  std::vector<float> longitudes;
  std::optional<BadPointNumber> bad;
};

// Reads a list's text. The shared forms keep the fields in the text they were cut from (a
// response body) instead of copying it.
MainPointList readMainPointList(std::string_view text);
MainPointList readMainPointList(std::shared_ptr<const std::string> text);
EnviPointList readEnviPointList(std::string_view text);
EnviPointList readEnviPointList(std::shared_ptr<const std::string> text);

// What the programs that publish the lists write. Coordinates and radii are written in the
// general decimal form to 15 significant digits, "." as the decimal point.
struct PinRecord {
  std::string name;
  double latitude = 0;
  double longitude = 0;
  double radius = 0;
};
struct EnviRecord {
  std::string kind;
  double latitude = 0;
  double longitude = 0;
};
// The text that reads back as these records; none, with the problem, when a name holds ';' or
// a number is not finite.
std::optional<std::string> writeMainPointList(double latLo, double lonLo,
                                              const std::vector<PinRecord>& pins,
                                              std::string& problem);
std::optional<std::string> writeEnviPointList(const std::vector<EnviRecord>& objects,
                                              std::string& problem);

}  // namespace tg
