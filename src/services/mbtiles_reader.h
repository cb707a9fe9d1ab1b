#pragma once
// An offline tile pack in the MBTiles format (an SQLite file: a `metadata` table of name/value
// pairs and a `tiles` table whose rows count from the south, so row = 2^z - 1 - y).

#include <filesystem>
#include <memory>
#include <string>

#include "platform/tile_source.h"
#include "services/sqlite_file.h"

namespace tg {

class MbtilesReader final : public TileSource {
 public:
  // Opens the pack read-only. Null with a problem for a missing file, a file that is not
  // SQLite, no tiles table, or metadata without its name and format.
  static std::unique_ptr<MbtilesReader> open(const std::filesystem::path& file,
                                             std::string& problem);
  MbtilesReader(const MbtilesReader&) = delete;
  MbtilesReader& operator=(const MbtilesReader&) = delete;

  const TileSetInfo& info() const override { return info_; }
  // Ready or Absent; a pack never makes anyone wait.
  TileStatus fetch(const TileKey& key, std::string& bytes) override;

 private:
  MbtilesReader() = default;
  sqlite_file::Database db_;
  sqlite_file::Statement select_;
  TileSetInfo info_;
};

}  // namespace tg
