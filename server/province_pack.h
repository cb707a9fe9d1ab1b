#pragma once
// What the server reads of a built province pack (tourguide-pack build OUT), in one place:
//   OUT/province.json   id, name {th, en}, bounds {west, south, east, north}, centre {latitude,
//                       longitude}, pointLists {NAME: "content/location/NAME.txt"},
//                       sparePins {NAME: [N, ...]} (the numbers after the pack's pins whose
//                       marker the map scene has laid out for the sites the server adds),
//                       attribution
//   OUT/content/        the app's content directory (the lists under content/location/, the
//                       map scene scenes/map.json)
//   OUT/map/            province.mbtiles (the base map), province_labels.json (its names)
//   OUT/web/            the web site
// A pack built before sparePins was recorded has the numbers in its map scene's pin templates.
// "envipoint" is an object list (kind, latitude, longitude); every other list holds pins.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/point_list.h"

namespace tg::server {

struct PackList {
  // The name the list is served by ("mainpoint" is served as /points/mainpoint.txt).
  std::string name;
  std::filesystem::path file;
  PointListForm form = PointListForm::Pins;
};

struct ProvincePack {
  std::filesystem::path root;
  std::string id;
  std::string nameTh;
  std::string nameEn;
  // West, south, east, north, degrees.
  double bounds[4] = {-180, -85, 180, 85};
  double centreLat = 0;
  double centreLon = 0;
  std::vector<PackList> lists;
  std::string attribution;
  // By pin list, ascending; a list absent here has no marker templates the pack recorded.
  std::map<std::string, std::vector<std::int64_t>> sparePins;

  std::filesystem::path web() const { return root / "web"; }
  std::filesystem::path map() const { return root / "map"; }
  std::filesystem::path baseMap() const { return map() / "province.mbtiles"; }
  std::filesystem::path mapLabels() const { return map() / "province_labels.json"; }

  // The numbers a site the server adds to a pin list may take (Approval::numbers): the spare
  // pins, or for a list the pack says nothing of, any number but the app's hidden marker.
  std::vector<std::int64_t> newPinNumbers(const std::string& list) const;
};

// The pin whose marker the app never shows.
inline constexpr std::int64_t kHiddenMarker = 13;

// Reads OUT/province.json; nothing, with every problem named (file and field), when the pack
// cannot serve.
std::optional<ProvincePack> readProvincePack(const std::filesystem::path& root,
                                             std::vector<std::string>& problems);

// The pack's own lists, parsed; nothing with a problem naming the file.
std::optional<PointList> readPackList(const PackList& list, std::string& problem);

}  // namespace tg::server
