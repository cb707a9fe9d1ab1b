#pragma once
// The ';' point lists as whole texts: a pin list (the list origin, then records of name,
// latitude, longitude and radius in km) and an object list (records of kind, latitude and
// longitude). There is no quoting: a field never holds ";", and a line break is part of the
// field it stands in. Two readings: the strict one of a whole list with the writing (for the
// programs that publish the lists), and the feed's, which takes what a list gives up to the
// first field that is not a number and keeps the lists' rules for the end of the text (the
// app's feed and the content checker).

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/point_number.h"
#include "formats/text_list.h"

namespace tg {

enum class PointListForm { Pins, Objects };

struct ListedPoint {
  // The pin's name, or the object's kind.
  std::string name;
  double lat = 0;
  double lon = 0;
  // Kilometres; not written in an object list.
  double radius = 0;
  friend bool operator==(const ListedPoint&, const ListedPoint&) = default;
};

struct PointList {
  PointListForm form = PointListForm::Pins;
  // The list origin of a pin list.
  double originLat = 0;
  double originLon = 0;
  std::vector<ListedPoint> points;
  friend bool operator==(const PointList&, const PointList&) = default;
};

// The whole text, one trailing separator (or a run of them) allowed. Nothing when a number
// field is not a number or a record is cut short; `problem` then names the field.
std::optional<PointList> parsePointList(std::string_view text, PointListForm form,
                                        std::string& problem);

// The text the feed reads: fields joined by ";", numbers in the general form to 15
// significant digits with "." as the decimal point, no separator at the end.
std::string writePointList(const PointList& list);

// Whether a text can stand as one field of a list (no ";"; no zero byte).
bool fitsListField(std::string_view field);

// A number of the lists' grammar, as a 64-bit float (the app narrows it to 32 bits).
std::optional<double> parseListNumber(std::string_view field);

// --- The feed's reading ----------------------------------------------------------------------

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

}  // namespace tg
