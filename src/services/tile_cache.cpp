/*
 * Stores map tiles in one SQLite table and evicts by a use counter. open() makes up to two
 * attempts: prepare() accepts or rejects the file, and a rejected one is moved aside before the
 * second. get() and put() both advance use_ and write it to the row they touch, and put() deletes
 * the rows with the smallest values when the data exceeds maxBytes_. After a failed open() the
 * connection and statements are null, which turns get(), put() and totalBytes() into calls that do
 * nothing.
 */
#include "services/tile_cache.h"

#include <sqlite3.h>

#include <vector>

#include "services/sqlite_file.h"

namespace tg {

namespace {

// "TGTC" in the file header marks a cache of ours; anything else is not ours to change.
constexpr int kApplicationId = 0x54475443;

int exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

bool isDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

// Also runs between the attempts in open(), after a prepare() that may have stopped halfway:
// finalizing null does nothing, and the cleared pointers let a second call pass without effect.
void TileCache::close() {
  sqlite3_finalize(select_);
  sqlite3_finalize(touch_);
  sqlite3_finalize(insert_);
  select_ = touch_ = insert_ = nullptr;
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

TileCache::~TileCache() {
  close();
}

// Checks that the file is ours (or new) and readies the statements; false with a problem when
// the file must be moved aside.
bool TileCache::prepare(std::string& problem) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA application_id", -1, &st, nullptr);
  int id = 0;
  if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) id = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    problem = std::string("it is damaged (") + sqlite3_errstr(rc) + ")";
    return false;
  }
  if (id != kApplicationId) {
    int tables = 0;
    rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_schema", -1, &st, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) tables = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) {
      problem = std::string("it is damaged (") + sqlite3_errstr(rc) + ")";
      return false;
    }
    // A new file has id 0 and an empty schema. Id 0 with something in the schema, or another id,
    // means another program's file, and it is left unchanged here.
    if (id != 0 || tables != 0) {
      problem = "it is not a tile cache of this app";
      return false;
    }
    const std::string mark = "PRAGMA application_id = " + std::to_string(kApplicationId);
    exec(db_, mark.c_str());
  }
  // With WAL and NORMAL a power cut may lose the latest commits but does not corrupt the file, and
  // a lost tile can be fetched again. The index on used serves max(used) below and the eviction
  // scan in put().
  rc = exec(db_,
            "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
            "CREATE TABLE IF NOT EXISTS tiles (z INTEGER, x INTEGER, y INTEGER, data BLOB NOT NULL,"
            " fetched INTEGER, expires INTEGER, used INTEGER, PRIMARY KEY (z, x, y));"
            "CREATE INDEX IF NOT EXISTS tiles_used ON tiles (used)");
  // rc carries the first failure past the remaining steps. An existing tiles table without the
  // expected columns fails to compile here and so counts as damaged.
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v3(
        db_, "SELECT data, fetched, expires FROM tiles WHERE z = ? AND x = ? AND y = ?", -1,
        SQLITE_PREPARE_PERSISTENT, &select_, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v3(db_, "UPDATE tiles SET used = ? WHERE z = ? AND x = ? AND y = ?", -1,
                            SQLITE_PREPARE_PERSISTENT, &touch_, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO tiles VALUES (?, ?, ?, ?, ?, ?, ?)", -1,
                            SQLITE_PREPARE_PERSISTENT, &insert_, nullptr);
  if (rc == SQLITE_OK) {
    // The counter goes on from the largest stored value, so recency survives a restart: with 41 in
    // the file the next use is 42.
    rc = sqlite3_prepare_v2(db_, "SELECT coalesce(max(used), 0) FROM tiles", -1, &st, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) use_ = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  if (rc != SQLITE_OK) {
    problem = std::string("it is damaged (") + sqlite3_errmsg(db_) + ")";
    return false;
  }
  return true;
}

std::unique_ptr<TileCache> TileCache::open(const std::filesystem::path& dataDir,
                                           std::int64_t maxBytes, Tell tell) {
  std::unique_ptr<TileCache> c(new TileCache());
  c->maxBytes_ = maxBytes;
  c->tell_ = std::move(tell);
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  const auto file = dataDir / kFileName;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (sqlite3_open_v2(file.c_str(), &c->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
      c->tell_("Map tile cache: " + file.string() + " cannot be opened (" + sqlite3_errmsg(c->db_) +
               "); tiles are not kept");
      c->close();
      return c;
    }
    std::string problem;
    if (c->prepare(problem)) return c;
    // Closed before the rename, so this connection no longer holds the file and the next attempt
    // starts with null pointers.
    c->close();
    if (attempt == 1) break;
    const sqlite_file::Aside aside = sqlite_file::moveAside(file);
    if (!aside.error.empty()) {
      c->tell_("Map tile cache: " + file.string() + ": " + problem +
               " and could not be moved aside: " + aside.error + "; tiles are not kept");
      return c;
    }
    c->tell_("Map tile cache: " + file.string() + ": " + problem + "; moved it aside to " +
             aside.path.string() + " and started a fresh cache");
  }
  c->tell_("Map tile cache: " + file.string() + " cannot be used; tiles are not kept");
  return c;
}

std::optional<CachedTile> TileCache::get(const TileKey& key, std::int64_t now) {
  (void)now;
  if (!select_) return std::nullopt;
  sqlite3_reset(select_);
  sqlite3_bind_int(select_, 1, key.z);
  sqlite3_bind_int64(select_, 2, key.x);
  sqlite3_bind_int64(select_, 3, key.y);
  const int rc = sqlite3_step(select_);
  if (rc != SQLITE_ROW) {
    if (isDamage(rc)) tell_("Map tile cache: damaged, a tile could not be read");
    sqlite3_reset(select_);
    return std::nullopt;
  }
  // The blob pointer is valid until the statement is reset, so the bytes are copied first.
  CachedTile t;
  t.bytes.assign(static_cast<const char*>(sqlite3_column_blob(select_, 0)),
                 static_cast<std::size_t>(sqlite3_column_bytes(select_, 0)));
  t.fetched = sqlite3_column_int64(select_, 1);
  t.expires = sqlite3_column_int64(select_, 2);
  sqlite3_reset(select_);
  sqlite3_reset(touch_);
  sqlite3_bind_int64(touch_, 1, ++use_);
  sqlite3_bind_int(touch_, 2, key.z);
  sqlite3_bind_int64(touch_, 3, key.x);
  sqlite3_bind_int64(touch_, 4, key.y);
  sqlite3_step(touch_);
  sqlite3_reset(touch_);
  return t;
}

void TileCache::put(const TileKey& key, std::string_view bytes, std::int64_t fetched,
                    std::int64_t expires) {
  // A tile larger than the whole bound could not stay even alone.
  if (!insert_ || static_cast<std::int64_t>(bytes.size()) > maxBytes_) return;
  sqlite3_reset(insert_);
  sqlite3_bind_int(insert_, 1, key.z);
  sqlite3_bind_int64(insert_, 2, key.x);
  sqlite3_bind_int64(insert_, 3, key.y);
  sqlite3_bind_blob(insert_, 4, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(insert_, 5, fetched);
  sqlite3_bind_int64(insert_, 6, expires);
  sqlite3_bind_int64(insert_, 7, ++use_);
  sqlite3_step(insert_);
  sqlite3_reset(insert_);
  // Oldest use first, until what is left fits.
  std::int64_t total = totalBytes();
  if (total <= maxBytes_) return;
  std::vector<TileKey> victims;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db_, "SELECT z, x, y, length(data) FROM tiles ORDER BY used", -1, &st,
                     nullptr);
  // With a bound of 100, a total of 130 and oldest tiles of 20 and 25, the scan stops at 85 with
  // two victims. The tile just stored has the highest used value and fits on its own, so it is not
  // among them.
  while (total > maxBytes_ && sqlite3_step(st) == SQLITE_ROW) {
    victims.push_back(
        {sqlite3_column_int(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 2)});
    total -= sqlite3_column_int64(st, 3);
  }
  sqlite3_finalize(st);
  sqlite3_stmt* del = nullptr;
  sqlite3_prepare_v2(db_, "DELETE FROM tiles WHERE z = ? AND x = ? AND y = ?", -1, &del, nullptr);
  // The scan is finished before rows are deleted, and one transaction makes the deletes one
  // commit.
  exec(db_, "BEGIN");
  for (const TileKey& k : victims) {
    sqlite3_reset(del);
    sqlite3_bind_int(del, 1, k.z);
    sqlite3_bind_int64(del, 2, k.x);
    sqlite3_bind_int64(del, 3, k.y);
    sqlite3_step(del);
  }
  sqlite3_finalize(del);
  exec(db_, "COMMIT");
}

// Counts tile data, not the size of the file, and adds it up anew at each call; the sum over no
// rows is NULL, hence coalesce.
std::int64_t TileCache::totalBytes() const {
  if (!db_) return 0;
  sqlite3_stmt* st = nullptr;
  std::int64_t total = 0;
  if (sqlite3_prepare_v2(db_, "SELECT coalesce(sum(length(data)), 0) FROM tiles", -1, &st,
                         nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    total = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return total;
}

}  // namespace tg
