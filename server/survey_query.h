#pragma once
// The survey record in the request the app sends:
//   /gateway/tallowmere/test/write.php?file=ID.txt&lat=LAT;&long=LON;&name=NAME;&radius=R;
// each value percent-encoded (RFC 3986) and, but for `file`, followed by an unencoded ";".

#include <string>
#include <string_view>
#include <variant>

namespace tg::server {

inline constexpr std::string_view kSurveyPath = "/gateway/tallowmere/test/write.php";

struct SurveyRecord {
  // As sent, ".txt" included.
  std::string file;
  double lat = 0;
  double lon = 0;
  // UTF-8, Thai kept.
  std::string name;
  // Kilometres.
  double radius = 0;
};

// Bounds of what a record may hold.
inline constexpr std::size_t kMaxQueryBytes = 4096;
inline constexpr std::size_t kMaxFileBytes = 128;
inline constexpr std::size_t kMaxNameCodePoints = 256;
inline constexpr double kMaxRadiusKm = 100;

// The record, or why the query holds none (a sentence for the 400 answer).
std::variant<SurveyRecord, std::string> parseSurveyQuery(std::string_view query);

}  // namespace tg::server
