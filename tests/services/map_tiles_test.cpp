// The offline pack reader and the tile cache on small files made by the test.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/mbtiles_reader.h"
#include "services/tile_cache.h"
#include "store_files.h"

namespace {

namespace fs = std::filesystem;
using tg::TileKey;

class TileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart and the test name keeps tests within one run apart.
    dir_ = fs::temp_directory_path() /
           ("tg-tiles-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died may have left files under the same name, and they would be read as this
    // test's pack or cache.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void sql(const fs::path& file, const std::string& statements) {
    tg::testsupport::runSql(file, statements);
  }
  // The files of the cache directory that were moved aside.
  int asideFiles() const {
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir_))
      aside += e.path().filename().string().find(".corrupt-") != std::string::npos;
    return aside;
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
  // Row 1 from the north is row 6 from the south, which the pack lacks. A reader that forgot to
  // flip rows would find the tile here.
  EXPECT_EQ(reader->fetch({3, 5, 1}, bytes), tg::TileStatus::Absent);
  // Zoom 4 is within the declared 2 to 9 but has no tile, and that is an absence too.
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
  // Two such tiles fit the bound of 2500 bytes and a third does not.
  const std::string kilobyte(1000, 'k');
  cache->put({1, 0, 0}, kilobyte, 100, 200);
  cache->put({1, 1, 0}, kilobyte, 100, 200);
  // Reading the first makes the second the least recently used.
  ASSERT_TRUE(cache->get({1, 0, 0}, 150));
  // This would make 3000 bytes, so one tile has to go. Dropping {1, 1, 0} brings the tiles back to
  // 2000.
  cache->put({1, 1, 1}, kilobyte, 100, 200);
  EXPECT_LE(cache->totalBytes(), 2500);
  EXPECT_TRUE(cache->get({1, 0, 0}, 150));
  EXPECT_FALSE(cache->get({1, 1, 0}, 150));
  auto kept = cache->get({1, 1, 1}, 150);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->bytes, kilobyte);
  // The last argument of put comes back as `expires`, and the reads at 150 come before it.
  EXPECT_EQ(kept->expires, 200);
  // Dropping tiles to stay within the bound is ordinary work and must not be reported.
  EXPECT_TRUE(told_.empty());
  // A tile larger than the whole bound is never kept.
  cache->put({2, 0, 0}, std::string(3000, 'x'), 100, 200);
  EXPECT_FALSE(cache->get({2, 0, 0}, 150));
  // What was kept outlives the launch.
  cache.reset();
  // The first cache is destroyed before this open, so the hit below has to come from the file.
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
      // Only the quick check at open finds a page in the middle: the header and the schema
      // read well.
      {[&] {
         {
           auto cache = tg::TileCache::open(dir_, 1 << 20, [](std::string_view) {});
           for (int x = 0; x < 100; ++x) cache->put({7, x, 0}, std::string(1000, 't'), 1, 2);
         }
         tg::testsupport::damagePage(file, tg::testsupport::pageCount(file) / 2);
       },
       "damaged"},
  };
  for (const Case& c : cases) {
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
    told_.clear();
    c.make();
    const std::string found = tg::testsupport::readFile(file);
    auto cache =
        tg::TileCache::open(dir_, 1 << 20, [this](std::string_view l) { told_.emplace_back(l); });
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_NE(told_[0].find(c.reason), std::string::npos) << told_[0];
    EXPECT_NE(told_[0].find("moved it aside"), std::string::npos) << told_[0];
    cache->put({0, 0, 0}, "tile", 1, 2);
    EXPECT_TRUE(cache->get({0, 0, 0}, 1));
    ASSERT_EQ(asideFiles(), 1);
    // The file moved aside is the file as it was found.
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name.find(".corrupt-") != std::string::npos && !name.ends_with("-journal")) {
        EXPECT_EQ(tg::testsupport::readFile(e.path()), found);
      }
    }
  }
}

// A cache another process holds, or one that cannot be written, is no damage: it stays as it is,
// is said once, and the map goes on without keeping tiles.
TEST_F(TileFiles, LockedOrReadOnlyCacheIsLeftAsItIsAndSaidOnce) {
  const fs::path file = dir_ / tg::TileCache::kFileName;
  auto existing = [&] {
    auto cache = tg::TileCache::open(dir_, 1 << 20, [](std::string_view) {});
    cache->put({0, 0, 0}, "kept", 1, 2);
  };
  struct Case {
    const char* what;
    std::function<void()> arrange;  // as the test's own user
    fs::perms dirMode;
    const char* said;
    bool lockedByAPeer = false;
  };
  const fs::perms all = fs::perms::all;
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec;
  const Case cases[] = {
      {"a cache a starting peer holds", [] {}, all, "held by another process", true},
      {"a read-only cache",
       [&] {
         existing();
         fs::permissions(file,
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       all, "read-only"},
      {"a cache in a read-only directory", existing, readOnly, "read-only"},
      {"no cache yet in a read-only directory", [] {}, readOnly, "read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
    c.arrange();
    const bool had = fs::exists(file);
    const std::string found = had ? tg::testsupport::readFile(file) : std::string();
    fs::permissions(dir_, c.dirMode);
    tg::testsupport::ChildProcess child([&](int out) {
      // A peer creating the cache: its first transaction is under way.
      sqlite3* peer = nullptr;
      if (c.lockedByAPeer) {
        sqlite3_open(file.c_str(), &peer);
        sqlite3_exec(peer, "BEGIN EXCLUSIVE; CREATE TABLE starting (x);", nullptr, nullptr,
                     nullptr);
      } else if (!tg::testsupport::becomeOrdinaryUser()) {
        return 2;
      }
      auto cache = tg::TileCache::open(
          dir_, 1 << 20, [&](std::string_view l) { tg::testsupport::ChildProcess::say(out, l); });
      cache->put({0, 0, 1}, "new", 1, 2);
      const bool served = cache->get({0, 0, 1}, 1).has_value();
      sqlite3_close(peer);
      return served ? 3 : 0;
    });
    std::vector<std::string> said;
    EXPECT_EQ(child.wait(&said), 0);
    fs::permissions(dir_, all);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(c.said), std::string::npos) << said[0];
    EXPECT_EQ(said[0].find("damaged"), std::string::npos) << said[0];
    EXPECT_EQ(asideFiles(), 0);
    if (had) {
      EXPECT_EQ(tg::testsupport::readFile(file), found);
    }
  }
}

}  // namespace
