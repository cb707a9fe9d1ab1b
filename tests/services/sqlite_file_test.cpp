// What every SQLite file of the app gets from the one wrapper: several instances opening a new
// data directory at once, and the file kinds told apart at open.

#include "services/sqlite_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "services/preference_store.h"
#include "services/survey_outbox.h"
#include "services/tile_cache.h"
#include "store_files.h"

namespace {

namespace fs = std::filesystem;
using tg::testsupport::ChildProcess;

class SqliteFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("tg-sqlite-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

// One instance of the app on dir: opens its three stores and writes one thing of its own to each.
// Any report (a store in memory, a file moved aside, a tile not kept) is trouble.
int instance(const fs::path& dir, int n, int out) {
  bool trouble = false;
  const auto told = [&](std::string_view line) {
    trouble = true;
    ChildProcess::say(out, line);
  };
  auto prefs = tg::PreferenceStore::open(dir, told);
  prefs->setInt("instance" + std::to_string(n), n);
  prefs->save();
  auto cache = tg::TileCache::open(dir, 1 << 20, told);
  cache->put({1, n, 0}, "tile", 1, 2);
  if (!cache->get({1, n, 0}, 1)) told("tile " + std::to_string(n) + " was not kept");
  auto box = tg::SqliteSurveyOutbox::open(dir, told);
  if (box->keep("http://a/" + std::to_string(n)) == 0) told("no record kept");
  return trouble || prefs->inMemory() || box->inMemory() ? 1 : 0;
}

// Several instances started together on a new data directory each find the tables the first
// one made, instead of failing to make them again, and wait for each other's locks instead of
// taking them for damage.
TEST_F(SqliteFiles, InstancesStartedTogetherOnANewDataDirectoryAllKeepWhatTheyWrite) {
  constexpr int kRounds = 12;
  constexpr int kInstances = 4;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path dir = root_ / std::to_string(round);
    // Every instance waits at the start line until the test closes it, so all start at once.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<std::unique_ptr<ChildProcess>> instances;
    for (int n = 0; n < kInstances; ++n) {
      instances.push_back(std::make_unique<ChildProcess>([&, n](int out) {
        ::close(start[1]);
        char go = 0;
        [[maybe_unused]] const auto ended = ::read(start[0], &go, 1);
        return instance(dir, n, out);
      }));
      ASSERT_TRUE(instances.back()->started());
    }
    ::close(start[0]);
    ::close(start[1]);
    for (auto& child : instances) {
      std::vector<std::string> lines;
      EXPECT_EQ(child->wait(&lines), 0);
      for (const auto& line : lines) ADD_FAILURE() << line;
    }

    std::vector<std::string> reports;
    const auto told = [&](std::string_view line) { reports.emplace_back(line); };
    auto prefs = tg::PreferenceStore::open(dir, told);
    auto cache = tg::TileCache::open(dir, 1 << 20, told);
    auto box = tg::SqliteSurveyOutbox::open(dir, told);
    EXPECT_TRUE(reports.empty()) << reports.front();
    for (int n = 0; n < kInstances; ++n) {
      EXPECT_EQ(prefs->getInt("instance" + std::to_string(n)), n);
      EXPECT_TRUE(cache->get({1, n, 0}, 1)) << n;
    }
    EXPECT_EQ(box->waiting().size(), static_cast<std::size_t>(kInstances));
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();
  }
}

// Rows are read in rowid order around any damaged page; what is lost is what the damaged pages
// held, whether the rowids follow each other or lie far apart.
TEST_F(SqliteFiles, ReadAroundReadsEveryRowOutsideTheDamagedPages) {
  struct Case {
    const char* what;
    std::int64_t spacing;         // between consecutive rowids
    std::vector<double> damaged;  // where in the file, as fractions of its pages
  };
  const Case cases[] = {
      {"one page in the middle", 1, {0.5}},
      {"two pages apart", 1, {0.3, 0.7}},
      {"the last page", 1, {1.0}},
      {"the first leaf", 1, {0.0}},
      {"one page, rowids far apart", 1'000'000'007, {0.5}},
  };
  constexpr int kRows = 600;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = root_ / "rows.sqlite";
    fs::remove(file);
    tg::testsupport::runSql(
        file, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);" +
                  tg::testsupport::insertRows(
                      kRows, "t", std::to_string(c.spacing) + " * i, printf('%.300c', 'x')"));
    const std::size_t pages = tg::testsupport::pageCount(file);
    for (const double at : c.damaged)
      tg::testsupport::damagePage(file,
                                  std::max<std::size_t>(3, static_cast<std::size_t>(at * pages)));

    auto db =
        tg::sqlite_file::Database::open(file.string(), tg::sqlite_file::Database::Mode::ReadOnly);
    std::vector<std::int64_t> read;
    EXPECT_TRUE(tg::sqlite_file::readAround(db, "t", "v", [&](tg::sqlite_file::Statement& row) {
      read.push_back(row.integer(0) / c.spacing);
      EXPECT_EQ(row.text(1).size(), 300u);
    }));
    // A page holds a dozen of these rows.
    EXPECT_LT(read.size(), static_cast<std::size_t>(kRows));
    EXPECT_GE(read.size(), kRows - 15 * c.damaged.size());
    EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
    EXPECT_EQ(std::adjacent_find(read.begin(), read.end()), read.end()) << "a row read twice";
    if (c.damaged.front() > 0.0) {
      EXPECT_EQ(read.front(), 1);
    }
    if (c.damaged.back() < 1.0) {
      EXPECT_EQ(read.back(), kRows);
    }
  }
}

}  // namespace
