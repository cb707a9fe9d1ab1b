// The server's reading of a survey query: any bytes either give a record that a point list
// can carry (a name without ";", numbers in range) or a reason; never a crash.

#include <cmath>
#include <cstdint>
#include <string_view>

#include "formats/point_list.h"
#include "survey_query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view query(reinterpret_cast<const char*>(data), size);
  const auto parsed = tg::server::parseSurveyQuery(query);
  if (const auto* r = std::get_if<tg::server::SurveyRecord>(&parsed)) {
    if (!tg::fitsListField(r->name) || r->name.empty()) __builtin_trap();
    if (!(std::fabs(r->lat) <= 90 && std::fabs(r->lon) <= 180)) __builtin_trap();
    if (!(r->radius > 0 && r->radius <= tg::server::kMaxRadiusKm)) __builtin_trap();
  } else if (std::get<std::string>(parsed).empty()) {
    __builtin_trap();
  }
  return 0;
}
