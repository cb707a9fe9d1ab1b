#pragma once
// The ';' point lists as whole texts: a pin list (the list origin, then records of name,
// latitude, longitude and radius in km) and an object list (records of kind, latitude and
// longitude). There is no quoting: a field never holds ";". The app's feed reads these texts
// field by field as they arrive; this is the strict reading and the writing of a whole list.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace tg
