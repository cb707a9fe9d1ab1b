#include "services/mbtiles_reader.h"

#include <sqlite3.h>

#include <charconv>
#include <map>

#include "platform/tile_image.h"

namespace tg {

namespace {

// The zoom the metadata names, or -1 when it is not a whole number from 0 to 22 (a zoom of 40
// would have the map walk 2^80 tiles).
int zoomOf(const std::string& s) {
  int v = -1;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc{} && r.ptr == s.data() + s.size() && v >= 0 && v <= 22 ? v : -1;
}

}  // namespace

std::unique_ptr<MbtilesReader> MbtilesReader::open(const std::filesystem::path& file,
                                                   std::string& problem) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    problem = file.string() + ": no such tile pack";
    return nullptr;
  }
  std::unique_ptr<MbtilesReader> r(new MbtilesReader());
  r->db_ = sqlite_file::Database::open(file.string(), sqlite_file::Database::Mode::ReadOnly);
  if (!r->db_) {
    problem = file.string() + ": cannot be opened: " + r->db_.error();
    return nullptr;
  }
  // No value the pack hands back may be larger than a tile (a view could make 64 MB a row).
  r->db_.limitLength(static_cast<int>(kMaxTileBytes));
  sqlite_file::Statement meta = r->db_.prepare("SELECT name, value FROM metadata");
  if (!meta) {
    problem = file.string() + ": not a tile pack (" + r->db_.error() + ")";
    return nullptr;
  }
  std::map<std::string, std::string> values;
  // A metadata table is a few rows; a view of millions is not read to its end.
  for (int row = 0; row < 1000 && meta.step() == SQLITE_ROW; ++row) {
    if (meta.type(0) != SQLITE_NULL && meta.type(1) != SQLITE_NULL)
      values[meta.text(0)] = meta.text(1);
  }
  meta = {};
  for (const char* required : {"name", "format"})
    if (values.find(required) == values.end()) {
      problem = file.string() + ": the metadata has no " + required;
      return nullptr;
    }
  r->info_.name = values["name"];
  r->info_.format = values["format"];
  if (r->info_.format != "png" && r->info_.format != "jpg") {
    problem = file.string() + ": tiles in " + r->info_.format + " cannot be drawn (png or jpg)";
    return nullptr;
  }
  r->info_.attribution = values["attribution"];
  for (const char* key : {"minzoom", "maxzoom"}) {
    const auto it = values.find(key);
    if (it != values.end() && zoomOf(it->second) < 0) {
      problem = file.string() + ": the metadata's " + key + " \"" + it->second.substr(0, 40) +
                "\" is not a zoom from 0 to 22";
      return nullptr;
    }
  }
  if (values.count("minzoom")) r->info_.minZoom = zoomOf(values["minzoom"]);
  if (values.count("maxzoom")) r->info_.maxZoom = zoomOf(values["maxzoom"]);
  if (r->info_.minZoom > r->info_.maxZoom) {
    problem = file.string() + ": the metadata's minzoom " + std::to_string(r->info_.minZoom) +
              " is above its maxzoom " + std::to_string(r->info_.maxZoom);
    return nullptr;
  }
  r->select_ = r->db_.prepare(
      "SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND tile_row = ?",
      true);
  if (!r->select_) {
    problem = file.string() + ": not a tile pack (" + r->db_.error() + ")";
    return nullptr;
  }
  return r;
}

TileStatus MbtilesReader::fetch(const TileKey& key, std::string& bytes) {
  if (key.z < 0 || key.z > 30) return TileStatus::Absent;
  const std::int64_t row = (std::int64_t{1} << key.z) - 1 - key.y;
  select_.reset();
  select_.bind(1, std::int64_t{key.z}).bind(2, key.x).bind(3, row);
  const int rc = select_.step();
  if (rc != SQLITE_ROW) {
    select_.reset();
    // A tile over the length limit ends the step with an error: that tile is refused.
    if ((rc & 0xff) != SQLITE_TOOBIG) return TileStatus::Absent;
    bytes = "more than a tile's " + std::to_string(kMaxTileBytes) + " bytes";
    return TileStatus::Refused;
  }
  if (select_.type(0) == SQLITE_NULL || select_.bytes(0) <= 0) {
    select_.reset();
    return TileStatus::Absent;
  }
  bytes = select_.blob(0);
  select_.reset();
  return TileStatus::Ready;
}

}  // namespace tg
