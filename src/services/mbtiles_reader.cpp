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
  if (sqlite3_open_v2(file.c_str(), &r->db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    problem = file.string() + ": cannot be opened: " + sqlite3_errmsg(r->db_);
    return nullptr;
  }
  // No value the pack hands back may be larger than a tile (a view could make 64 MB a row).
  sqlite3_limit(r->db_, SQLITE_LIMIT_LENGTH, static_cast<int>(kMaxTileBytes));
  sqlite3_stmt* meta = nullptr;
  if (sqlite3_prepare_v2(r->db_, "SELECT name, value FROM metadata", -1, &meta, nullptr) !=
      SQLITE_OK) {
    problem = file.string() + ": not a tile pack (" + sqlite3_errmsg(r->db_) + ")";
    return nullptr;
  }
  std::map<std::string, std::string> values;
  // A metadata table is a few rows; a view of millions is not read to its end.
  for (int row = 0; row < 1000 && sqlite3_step(meta) == SQLITE_ROW; ++row) {
    const auto* n = sqlite3_column_text(meta, 0);
    const auto* v = sqlite3_column_text(meta, 1);
    if (n && v) values[reinterpret_cast<const char*>(n)] = reinterpret_cast<const char*>(v);
  }
  sqlite3_finalize(meta);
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
  if (sqlite3_prepare_v3(r->db_,
                         "SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? "
                         "AND tile_row = ?",
                         -1, SQLITE_PREPARE_PERSISTENT, &r->select_, nullptr) != SQLITE_OK) {
    problem = file.string() + ": not a tile pack (" + sqlite3_errmsg(r->db_) + ")";
    return nullptr;
  }
  return r;
}

MbtilesReader::~MbtilesReader() {
  sqlite3_finalize(select_);
  sqlite3_close_v2(db_);
}

TileStatus MbtilesReader::fetch(const TileKey& key, std::string& bytes) {
  if (key.z < 0 || key.z > 30) return TileStatus::Absent;
  const std::int64_t row = (std::int64_t{1} << key.z) - 1 - key.y;
  sqlite3_reset(select_);
  sqlite3_bind_int(select_, 1, key.z);
  sqlite3_bind_int64(select_, 2, key.x);
  sqlite3_bind_int64(select_, 3, row);
  const int rc = sqlite3_step(select_);
  if (rc != SQLITE_ROW) {
    sqlite3_reset(select_);
    if (rc != SQLITE_TOOBIG) return TileStatus::Absent;
    bytes = "more than a tile's " + std::to_string(kMaxTileBytes) + " bytes";
    return TileStatus::Refused;
  }
  const void* blob = sqlite3_column_blob(select_, 0);
  const int size = sqlite3_column_bytes(select_, 0);
  if (!blob || size <= 0) {
    sqlite3_reset(select_);
    return TileStatus::Absent;
  }
  bytes.assign(static_cast<const char*>(blob), static_cast<std::size_t>(size));
  sqlite3_reset(select_);
  return TileStatus::Ready;
}

}  // namespace tg
