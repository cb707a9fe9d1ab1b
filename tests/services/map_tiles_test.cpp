// The offline pack reader and the tile cache on small files made by the test.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/mbtiles_reader.h"
#include "services/tile_cache.h"

namespace {

namespace fs = std::filesystem;
using tg::TileKey;

class TileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tg-tiles-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void sql(const fs::path& file, const std::string& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
  // A pack of zoom 3 with one tile whose row is counted from the south, as the format has it.
  fs::path pack(const std::string& metadata) {
    const fs::path file = dir_ / "pack.mbtiles";
    sql(file,
        "CREATE TABLE metadata (name TEXT, value TEXT);"
        "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER,"
        " tile_data BLOB);"
        "INSERT INTO tiles VALUES (3, 5, 1, 'south-row-1');" +
            metadata);
    return file;
  }
  std::vector<std::string> told_;
  fs::path dir_;
};

TEST_F(TileFiles, PackRowsCountFromTheSouthAndTheMetadataIsRead) {
  std::string problem;
  auto reader = tg::MbtilesReader::open(
      pack("INSERT INTO metadata VALUES ('name', 'demo'), ('format', 'png'),"
           " ('minzoom', '2'), ('maxzoom', '9'), ('attribution', 'Demo data');"),
      problem);
  ASSERT_TRUE(reader) << problem;
  EXPECT_EQ(reader->info().name, "demo");
  EXPECT_EQ(reader->info().attribution, "Demo data");
  EXPECT_EQ(reader->info().minZoom, 2);
  EXPECT_EQ(reader->info().maxZoom, 9);
  std::string bytes;
  // Row 1 from the south of 8 rows is row 6 from the north.
  EXPECT_EQ(reader->fetch({3, 5, 6}, bytes), tg::TileStatus::Ready);
  EXPECT_EQ(bytes, "south-row-1");
  EXPECT_EQ(reader->fetch({3, 5, 1}, bytes), tg::TileStatus::Absent);
  EXPECT_EQ(reader->fetch({4, 5, 6}, bytes), tg::TileStatus::Absent);
}

TEST_F(TileFiles, PacksThatCannotBeReadAreRefusedWithTheReason) {
  struct Case {
    const char* metadata;
    const char* reason;
  };
  const Case cases[] = {
      {"INSERT INTO metadata VALUES ('format', 'png');", "has no name"},
      {"INSERT INTO metadata VALUES ('name', 'demo');", "has no format"},
      {"INSERT INTO metadata VALUES ('name', 'demo'), ('format', 'pbf');", "cannot be drawn"},
      // Zooms beyond 22 would have the map walk 2^80 tiles; a reversed range covers nothing.
      {"INSERT INTO metadata VALUES ('name', 'demo'), ('format', 'png'), ('minzoom', '40');",
       "minzoom \"40\" is not a zoom from 0 to 22"},
      {"INSERT INTO metadata VALUES ('name', 'demo'), ('format', 'png'), ('maxzoom', '-1');",
       "maxzoom \"-1\" is not a zoom"},
      {"INSERT INTO metadata VALUES ('name', 'demo'), ('format', 'png'), ('maxzoom', '1e3');",
       "maxzoom \"1e3\" is not a zoom"},
      {"INSERT INTO metadata VALUES ('name', 'demo'), ('format', 'png'), ('minzoom', '12'),"
       " ('maxzoom', '9');",
       "minzoom 12 is above its maxzoom 9"},
  };
  for (const Case& c : cases) {
    fs::remove(dir_ / "pack.mbtiles");
    std::string problem;
    EXPECT_FALSE(tg::MbtilesReader::open(pack(c.metadata), problem));
    EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
  }
  std::string problem;
  EXPECT_FALSE(tg::MbtilesReader::open(dir_ / "none.mbtiles", problem));
  EXPECT_NE(problem.find("no such tile pack"), std::string::npos) << problem;
  std::ofstream(dir_ / "text.mbtiles") << "not a database at all, just some text";
  EXPECT_FALSE(tg::MbtilesReader::open(dir_ / "text.mbtiles", problem));
  EXPECT_NE(problem.find("not a tile pack"), std::string::npos) << problem;
}

TEST_F(TileFiles, APackTileIsReadOnlyUpToATilesBytes) {
  // A tiles "table" that is a view making 64 MB a row must not be read whole.
  const fs::path file = dir_ / "view.mbtiles";
  sql(file,
      "CREATE TABLE metadata (name TEXT, value TEXT);"
      "INSERT INTO metadata VALUES ('name', 'huge'), ('format', 'png');"
      "CREATE VIEW tiles AS SELECT 3 AS zoom_level, 5 AS tile_column, 1 AS tile_row,"
      " zeroblob(64000000) AS tile_data UNION ALL SELECT 3, 6, 1, x'89504e47';");
  std::string problem;
  auto reader = tg::MbtilesReader::open(file, problem);
  ASSERT_TRUE(reader) << problem;
  std::string bytes;
  EXPECT_EQ(reader->fetch({3, 5, 6}, bytes), tg::TileStatus::Refused);
  EXPECT_NE(bytes.find("more than a tile's"), std::string::npos) << bytes.substr(0, 80);
  // The reader goes on with the next tile.
  EXPECT_EQ(reader->fetch({3, 6, 6}, bytes), tg::TileStatus::Ready);
  EXPECT_EQ(bytes, "\x89PNG");
}

TEST_F(TileFiles, CacheKeepsItsByteBoundByDroppingTheLeastRecentlyUsed) {
  auto cache =
      tg::TileCache::open(dir_, 2500, [this](std::string_view l) { told_.emplace_back(l); });
  const std::string kilobyte(1000, 'k');
  cache->put({1, 0, 0}, kilobyte, 100, 200);
  cache->put({1, 1, 0}, kilobyte, 100, 200);
  // Reading the first makes the second the least recently used.
  ASSERT_TRUE(cache->get({1, 0, 0}, 150));
  cache->put({1, 1, 1}, kilobyte, 100, 200);
  EXPECT_LE(cache->totalBytes(), 2500);
  EXPECT_TRUE(cache->get({1, 0, 0}, 150));
  EXPECT_FALSE(cache->get({1, 1, 0}, 150));
  auto kept = cache->get({1, 1, 1}, 150);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->bytes, kilobyte);
  EXPECT_EQ(kept->expires, 200);
  EXPECT_TRUE(told_.empty());
  // A tile larger than the whole bound is never kept.
  cache->put({2, 0, 0}, std::string(3000, 'x'), 100, 200);
  EXPECT_FALSE(cache->get({2, 0, 0}, 150));
  // What was kept outlives the launch.
  cache.reset();
  cache = tg::TileCache::open(dir_, 2500, [](std::string_view) {});
  EXPECT_TRUE(cache->get({1, 1, 1}, 150));
}

TEST_F(TileFiles, DamagedOrForeignCacheIsMovedAsideAndAFreshOneStarted) {
  const fs::path file = dir_ / tg::TileCache::kFileName;
  struct Case {
    std::function<void()> make;
    const char* reason;
  };
  const Case cases[] = {
      {[&] { std::ofstream(file) << std::string(4096, 'Z'); }, "damaged"},
      {[&] { sql(file, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine');"); },
       "not a tile cache of this app"},
  };
  for (const Case& c : cases) {
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
    told_.clear();
    c.make();
    auto cache =
        tg::TileCache::open(dir_, 1 << 20, [this](std::string_view l) { told_.emplace_back(l); });
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_NE(told_[0].find(c.reason), std::string::npos) << told_[0];
    EXPECT_NE(told_[0].find("moved it aside"), std::string::npos) << told_[0];
    cache->put({0, 0, 0}, "tile", 1, 2);
    EXPECT_TRUE(cache->get({0, 0, 0}, 1));
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir_))
      aside += e.path().filename().string().find(".corrupt-") != std::string::npos;
    EXPECT_GE(aside, 1);
  }
}

}  // namespace
