#pragma once
// What the server reads of a built province pack (tourguide-pack build OUT), in one place:
//   OUT/province.json   id, name {th, en}, bounds {west, south, east, north}, centre {latitude,
//                       longitude}, pointLists {NAME: "content/location/NAME.txt"},
//                       attribution
//   OUT/content/        the app's content directory (the lists under content/location/)
//   OUT/map/            province.mbtiles, province_labels_th.mbtiles, province_labels_en.mbtiles
//   OUT/web/            the web site
// "envipoint" is an object list (kind, latitude, longitude); every other list holds pins.

#include <filesystem>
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

  std::filesystem::path web() const { return root / "web"; }
  std::filesystem::path map() const { return root / "map"; }
};

// Reads OUT/province.json; nothing, with every problem named (file and field), when the pack
// cannot serve.
std::optional<ProvincePack> readProvincePack(const std::filesystem::path& root,
                                             std::vector<std::string>& problems);

// The pack's own lists, parsed; nothing with a problem naming the file.
std::optional<PointList> readPackList(const PackList& list, std::string& problem);

}  // namespace tg::server
