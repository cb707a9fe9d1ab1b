/*
 * Stores map tiles by zoom and position in an SQLite table and evicts by recency once their data
 * exceeds a byte limit. open() obtains the database and readies three statements that get() and
 * put() reuse; if either step fails, the object stays without statements and both calls do
 * nothing. Reads and writes draw from one counter, which gives each used row its place in the
 * eviction order. Failures in get() and put() go through failed(), which reports once and drops
 * the database when it is damaged.
 */
#include "services/tile_cache.h"

#include <sqlite3.h>

#include <vector>

namespace tg {

namespace {

using sqlite_file::Database;
using sqlite_file::Statement;

// "TGTC" in the file header marks a cache of ours; anything else is not ours to change.
constexpr std::string_view kTables[] = {"tiles"};
constexpr sqlite_file::Mark kMark{0x54475443, 1, kTables};

sqlite_file::Schema schema() {
  using sqlite_file::Failure;
  // A cache need not survive a power cut, only never be corrupted by one: NORMAL in WAL mode.
  return {kMark, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;",
          [](Database& db, const sqlite_file::Classified&) -> std::optional<Failure> {
            if (db.exec("CREATE TABLE IF NOT EXISTS tiles (z INTEGER, x INTEGER, y INTEGER,"
                        " data BLOB NOT NULL, fetched INTEGER, expires INTEGER, used INTEGER,"
                        " PRIMARY KEY (z, x, y));"
                        "CREATE INDEX IF NOT EXISTS tiles_used ON tiles (used)") != SQLITE_OK)
              return sqlite_file::failureOf(db);
            // CREATE IF NOT EXISTS accepts an existing table of any shape, so preparing this query
            // checks the column names without reading a row.
            if (!db.prepare("SELECT z, x, y, data, fetched, expires, used FROM tiles LIMIT 0"))
              return Failure{sqlite_file::Trouble::Damaged,
                             "the tiles table does not have the expected columns"};
            return std::nullopt;
          }};
}

bool isDamage(int rc) {
  return sqlite_file::troubleOf(rc) == sqlite_file::Trouble::Damaged;
}

// Fills three consecutive parameters from first on: with first = 2, z, x and y go to 2, 3 and 4.
// Returns the statement so that calls can be chained.
Statement& bindKey(Statement& st, int first, const TileKey& key) {
  return st.bind(first, std::int64_t{key.z}).bind(first + 1, key.x).bind(first + 2, key.y);
}

}  // namespace

// Statements go before the connection, which SQLite does not fully close while any remain. Their
// emptiness afterwards is what turns get() and put() off.
void TileCache::close() {
  select_ = {};
  touch_ = {};
  insert_ = {};
  db_.close();
}

TileCache::~TileCache() {
  close();
}

// Readies the statements; false when the file cannot give them.
bool TileCache::prepare() {
  select_ =
      db_.prepare("SELECT data, fetched, expires FROM tiles WHERE z = ? AND x = ? AND y = ?", true);
  touch_ = db_.prepare("UPDATE tiles SET used = ? WHERE z = ? AND x = ? AND y = ?", true);
  // The values follow the column order of the CREATE TABLE, so a change there must be matched here
  // and in the binds of put().
  insert_ = db_.prepare("INSERT OR REPLACE INTO tiles VALUES (?, ?, ?, ?, ?, ?, ?)", true);
  // Resumes the counter from the highest stored use, so tiles used in this run rank above those of
  // earlier runs; an empty table gives 0.
  const auto used = db_.integer("SELECT coalesce(max(used), 0) FROM tiles");
  use_ = used.value_or(0);
  return select_ && touch_ && insert_ && used;
}

std::unique_ptr<TileCache> TileCache::open(const std::filesystem::path& dataDir,
                                           std::int64_t maxBytes, Tell tell) {
  using sqlite_file::Trouble;
  std::unique_ptr<TileCache> c(new TileCache());
  c->maxBytes_ = maxBytes;
  c->tell_ = std::move(tell);
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  const std::string file = (dataDir / kFileName).string();
  sqlite_file::Opened opened = sqlite_file::openOurs(file, schema());
  if (opened.aside) {
    const std::string problem = opened.asideTrouble == Trouble::Foreign
                                    ? std::string("it is not a tile cache of this app")
                                    : "it is damaged (" + opened.asideReason + ")";
    if (!opened.aside->error.empty()) {
      c->tell_("Map tile cache: " + file + ": " + problem +
               " and could not be moved aside: " + opened.aside->error + "; tiles are not kept");
      return c;
    }
    c->tell_("Map tile cache: " + file + ": " + problem + "; moved it aside to " +
             opened.aside->path.string() + " and started a fresh cache");
  }
  if (opened.db) {
    c->db_ = std::move(opened.db);
    if (c->prepare()) return c;
    // The error code and text are taken from the connection, so they must be read before close().
    opened.trouble = sqlite_file::troubleOf(c->db_.errorCode());
    opened.reason = c->db_.error();
    c->close();
  }
  // Said once, here: a cache that cannot be used is simply not used for the rest of the run.
  switch (opened.trouble) {
    case Trouble::ReadOnly:
      c->tell_("Map tile cache: " + file + " is read-only (" + opened.reason +
               "); tiles are not kept");
      break;
    case Trouble::Locked:
      c->tell_("Map tile cache: " + file + " is held by another process (" + opened.reason +
               "); tiles are not kept in this run");
      break;
    default:
      c->tell_("Map tile cache: " + file + " cannot be used (" + opened.reason +
               "); tiles are not kept");
      break;
  }
  return c;
}

// Said once a run: a full disk or a peer's long lock would otherwise say it for every tile. Damage
// ends the cache's use until the next launch moves the file aside.
void TileCache::failed(std::string_view what) {
  const int rc = db_.errorCode();
  if (!told_) {
    told_ = true;
    tell_("Map tile cache: " + std::string(what) + " (" + db_.error() + ")" +
          (isDamage(rc) ? "; the cache is damaged and is not used until the next start" : ""));
  }
  // Outside the told_ check: damage met after an earlier report still closes the cache, though
  // without a second message.
  if (isDamage(rc)) close();
}

// Expiry is not checked here; the caller judges it from the returned times.
std::optional<CachedTile> TileCache::get(const TileKey& key, std::int64_t now) {
  (void)now;
  if (!select_) return std::nullopt;
  select_.reset();
  const int rc = bindKey(select_, 1, key).step();
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) failed("a tile could not be read");
    select_.reset();
    return std::nullopt;
  }
  CachedTile t;
  t.bytes = select_.blob(0);
  t.fetched = select_.integer(1);
  t.expires = select_.integer(2);
  // Ends the read before the update below, since in WAL mode a write that grows out of an older
  // read can be refused as busy.
  select_.reset();
  touch_.reset();
  bindKey(touch_.bind(1, ++use_), 2, key).step();
  touch_.reset();
  return t;
}

void TileCache::put(const TileKey& key, std::string_view bytes, std::int64_t fetched,
                    std::int64_t expires) {
  // A tile larger than the whole limit would push out everything else and still not fit.
  if (!insert_ || static_cast<std::int64_t>(bytes.size()) > maxBytes_) return;
  insert_.reset();
  bindKey(insert_, 1, key).bindBlob(4, bytes).bind(5, fetched).bind(6, expires).bind(7, ++use_);
  const int rc = insert_.step();
  if (rc != SQLITE_DONE) failed("a tile could not be kept");
  insert_.reset();
  if (rc != SQLITE_DONE) return;
  // Oldest use first, until what is left fits.
  std::int64_t total = totalBytes();
  if (total <= maxBytes_) return;
  std::vector<TileKey> victims;
  {
    // Victims are collected first and the query ends with this block, so no rows are deleted under
    // a running select. With a limit of 100 and sizes 40, 40 and 30 from oldest to newest, the
    // total of 110 drops to 70 after one victim.
    Statement oldest = db_.prepare("SELECT z, x, y, length(data) FROM tiles ORDER BY used");
    while (total > maxBytes_ && oldest.step() == SQLITE_ROW) {
      victims.push_back(
          {static_cast<int>(oldest.integer(0)), oldest.integer(1), oldest.integer(2)});
      total -= oldest.integer(3);
    }
  }
  Statement del = db_.prepare("DELETE FROM tiles WHERE z = ? AND x = ? AND y = ?");
  // One transaction makes the deletions a single commit instead of one for each tile.
  sqlite_file::Transaction transaction(db_);
  for (const TileKey& k : victims) {
    del.reset();
    bindKey(del, 1, k).step();
  }
  transaction.commit();
}

// A failed query counts as 0, so put() then evicts nothing.
std::int64_t TileCache::totalBytes() const {
  return db_.integer("SELECT coalesce(sum(length(data)), 0) FROM tiles").value_or(0);
}

}  // namespace tg
