#include "services/tile_cache.h"

#include <sqlite3.h>

#include <vector>

namespace tg {

namespace {

using sqlite_file::Database;
using sqlite_file::Statement;

// "TGTC" in the file header marks a cache of ours; anything else is not ours to change.
constexpr int kApplicationId = 0x54475443;

bool isDamage(int rc) {
  return sqlite_file::troubleOf(rc) == sqlite_file::Trouble::Damaged;
}

Statement& bindKey(Statement& st, int first, const TileKey& key) {
  return st.bind(first, std::int64_t{key.z}).bind(first + 1, key.x).bind(first + 2, key.y);
}

}  // namespace

void TileCache::close() {
  select_ = {};
  touch_ = {};
  insert_ = {};
  db_.close();
}

TileCache::~TileCache() {
  close();
}

// Checks that the file is ours (or new) and readies the statements; false with a problem when
// the file must be moved aside.
bool TileCache::prepare(std::string& problem) {
  const auto id = db_.integer("PRAGMA application_id");
  if (!id) {
    problem = "it is damaged (" + db_.error() + ")";
    return false;
  }
  if (*id != kApplicationId) {
    const auto tables = db_.integer("SELECT count(*) FROM sqlite_schema");
    if (!tables) {
      problem = "it is damaged (" + db_.error() + ")";
      return false;
    }
    if (*id != 0 || *tables != 0) {
      problem = "it is not a tile cache of this app";
      return false;
    }
    db_.exec("PRAGMA application_id = " + std::to_string(kApplicationId));
  }
  int rc = db_.exec(
      "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
      "CREATE TABLE IF NOT EXISTS tiles (z INTEGER, x INTEGER, y INTEGER, data BLOB NOT NULL,"
      " fetched INTEGER, expires INTEGER, used INTEGER, PRIMARY KEY (z, x, y));"
      "CREATE INDEX IF NOT EXISTS tiles_used ON tiles (used)");
  if (rc == SQLITE_OK) {
    select_ = db_.prepare(
        "SELECT data, fetched, expires FROM tiles WHERE z = ? AND x = ? AND y = ?", true);
    touch_ = db_.prepare("UPDATE tiles SET used = ? WHERE z = ? AND x = ? AND y = ?", true);
    insert_ = db_.prepare("INSERT OR REPLACE INTO tiles VALUES (?, ?, ?, ?, ?, ?, ?)", true);
    const auto used = db_.integer("SELECT coalesce(max(used), 0) FROM tiles");
    if (!select_ || !touch_ || !insert_ || !used) rc = db_.errorCode();
    use_ = used.value_or(0);
  }
  if (rc != SQLITE_OK) {
    problem = "it is damaged (" + db_.error() + ")";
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
    c->db_ = Database::open(file.string(), Database::Mode::ReadWrite);
    if (!c->db_) {
      c->tell_("Map tile cache: " + file.string() + " cannot be opened (" + c->db_.error() +
               "); tiles are not kept");
      c->close();
      return c;
    }
    std::string problem;
    if (c->prepare(problem)) return c;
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
  select_.reset();
  const int rc = bindKey(select_, 1, key).step();
  if (rc != SQLITE_ROW) {
    if (isDamage(rc)) tell_("Map tile cache: damaged, a tile could not be read");
    select_.reset();
    return std::nullopt;
  }
  CachedTile t;
  t.bytes = select_.blob(0);
  t.fetched = select_.integer(1);
  t.expires = select_.integer(2);
  select_.reset();
  touch_.reset();
  bindKey(touch_.bind(1, ++use_), 2, key).step();
  touch_.reset();
  return t;
}

void TileCache::put(const TileKey& key, std::string_view bytes, std::int64_t fetched,
                    std::int64_t expires) {
  if (!insert_ || static_cast<std::int64_t>(bytes.size()) > maxBytes_) return;
  insert_.reset();
  bindKey(insert_, 1, key).bindBlob(4, bytes).bind(5, fetched).bind(6, expires).bind(7, ++use_);
  insert_.step();
  insert_.reset();
  // Oldest use first, until what is left fits.
  std::int64_t total = totalBytes();
  if (total <= maxBytes_) return;
  std::vector<TileKey> victims;
  {
    Statement oldest = db_.prepare("SELECT z, x, y, length(data) FROM tiles ORDER BY used");
    while (total > maxBytes_ && oldest.step() == SQLITE_ROW) {
      victims.push_back(
          {static_cast<int>(oldest.integer(0)), oldest.integer(1), oldest.integer(2)});
      total -= oldest.integer(3);
    }
  }
  Statement del = db_.prepare("DELETE FROM tiles WHERE z = ? AND x = ? AND y = ?");
  sqlite_file::Transaction transaction(db_);
  for (const TileKey& k : victims) {
    del.reset();
    bindKey(del, 1, k).step();
  }
  transaction.commit();
}

std::int64_t TileCache::totalBytes() const {
  return db_.integer("SELECT coalesce(sum(length(data)), 0) FROM tiles").value_or(0);
}

}  // namespace tg
