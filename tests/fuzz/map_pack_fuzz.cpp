// An offline map pack as any file may be: its metadata and its tiles, as the map reads them.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/tile_image.h"
#include "services/mbtiles_reader.h"

// Writes the input to a temporary file, opens it as a map pack and traps when what comes back
// breaks a promise the map relies on. A pack that opens must have an ordered zoom range within 0
// to 22. Its listed tiles are then fetched through the reader, and a ready tile must stay within
// the size limit before its bytes go to the image check. The file must outlive the reader's use of
// it, so it is removed last.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("tg-fuzz-pack-" + std::to_string(::getpid()) + ".mbtiles");
  // The unnamed stream closes at the end of this statement, so the bytes are on file before the
  // open.
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::string problem;
  auto reader = tg::MbtilesReader::open(file, problem);
  if (reader) {
    const tg::TileSetInfo& info = reader->info();
    if (info.minZoom < 0 || info.minZoom > info.maxZoom || info.maxZoom > 22) __builtin_trap();
    // The tiles the pack lists (a few), read as the map reads them.
    std::vector<tg::TileKey> keys;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT zoom_level, tile_column, tile_row FROM tiles LIMIT 8", -1,
                           &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) {
        const int z = sqlite3_column_int(st, 0);
        // Keeps the shift below in range.
        if (z < 0 || z > 22) continue;
        const std::int64_t row = sqlite3_column_int64(st, 2);
        // Rows are counted from the opposite edge: at zoom 2, row 3 becomes 4 - 1 - 3 = 0.
        keys.push_back({z, sqlite3_column_int64(st, 1), (std::int64_t{1} << z) - 1 - row});
      }
    sqlite3_finalize(st);
    sqlite3_close(db);
    // One fetch happens even when the query lists nothing.
    keys.push_back({info.minZoom, 0, 0});
    for (const tg::TileKey& k : keys) {
      std::string bytes;
      if (reader->fetch(k, bytes) == tg::TileStatus::Ready) {
        if (bytes.size() > tg::kMaxTileBytes) __builtin_trap();
        (void)tg::tileProblem(bytes, info.format);
      }
    }
  }
  std::filesystem::remove(file);
  return 0;
}
