#include "services/mbtiles_reader.h"

#include <sqlite3.h>

#include <charconv>
#include <map>

namespace tg {

namespace {

int toInt(const std::string& s, int fallback) {
  int v = fallback;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc{} ? v : fallback;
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
  sqlite_file::Statement meta = r->db_.prepare("SELECT name, value FROM metadata");
  if (!meta) {
    problem = file.string() + ": not a tile pack (" + r->db_.error() + ")";
    return nullptr;
  }
  std::map<std::string, std::string> values;
  while (meta.step() == SQLITE_ROW) {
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
  r->info_.minZoom = toInt(values["minzoom"], 0);
  r->info_.maxZoom = toInt(values["maxzoom"], 22);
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
  if (select_.step() != SQLITE_ROW) return TileStatus::Absent;
  bytes = select_.blob(0);
  select_.reset();
  return TileStatus::Ready;
}

}  // namespace tg
