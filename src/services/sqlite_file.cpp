#include "services/sqlite_file.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <limits>
#include <set>
#include <system_error>
#include <utility>

namespace tg::sqlite_file {

namespace fs = std::filesystem;

// [SECTION] Statement

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

// A null pointer would bind as SQL NULL, and an empty string_view may well hold one.
Statement& Statement::bind(int index, std::string_view text) {
  sqlite3_bind_text64(stmt_, index, text.data() != nullptr ? text.data() : "", text.size(),
                      SQLITE_TRANSIENT, SQLITE_UTF8);
  return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes) {
  sqlite3_bind_blob64(stmt_, index, bytes.data() != nullptr ? bytes.data() : "", bytes.size(),
                      SQLITE_TRANSIENT);
  return *this;
}

int Statement::step() {
  return stmt_ != nullptr ? sqlite3_step(stmt_) : SQLITE_MISUSE;
}

void Statement::reset() {
  if (stmt_ == nullptr) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::type(int column) const {
  return sqlite3_column_type(stmt_, column);
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const {
  return sqlite3_column_double(stmt_, column);
}

std::string Statement::text(int column) const {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return bytes != nullptr
             ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
}

std::string Statement::blob(int column) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  return bytes != nullptr
             ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
}

std::int64_t Statement::bytes(int column) const {
  return sqlite3_column_bytes(stmt_, column);
}

// [SECTION] Database

Database Database::open(const std::string& location, Mode mode) {
  // One connection is only ever used from one thread at a time.
  const int flags =
      (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
      SQLITE_OPEN_NOMUTEX;
  Database result;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(location.c_str(), &raw, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open still hands back a handle (unless memory ran out) that must be closed.
    result.openCode_ = raw != nullptr ? sqlite3_extended_errcode(raw) : rc;
    result.openError_ = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    sqlite3_close_v2(raw);
    return result;
  }
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  result.db_ = raw;
  return result;
}

Database::~Database() {
  close();
}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      openCode_(other.openCode_),
      openError_(std::move(other.openError_)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    openCode_ = other.openCode_;
    openError_ = std::move(other.openError_);
  }
  return *this;
}

void Database::close() {
  // _v2: statements still alive (there should be none) keep the handle until they go.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

int Database::exec(const std::string& sql) {
  return db_ != nullptr ? sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) : SQLITE_MISUSE;
}

Statement Database::prepare(std::string_view sql, bool persistent) const {
  sqlite3_stmt* stmt = nullptr;
  if (db_ != nullptr) {
    sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                       persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr);
  }
  return Statement(stmt);
}

std::optional<std::int64_t> Database::integer(const std::string& sql) const {
  Statement stmt = prepare(sql);
  if (stmt.step() != SQLITE_ROW) return std::nullopt;
  return stmt.integer(0);
}

std::string Database::error() const {
  return db_ != nullptr ? sqlite3_errmsg(db_) : openError_.empty() ? "no database" : openError_;
}

int Database::errorCode() const {
  return db_ != nullptr   ? sqlite3_extended_errcode(db_)
         : openCode_ != 0 ? openCode_
                          : SQLITE_MISUSE;
}

std::int64_t Database::lastInsertRowid() const {
  return db_ != nullptr ? sqlite3_last_insert_rowid(db_) : 0;
}

int Database::changes() const {
  return db_ != nullptr ? sqlite3_changes(db_) : 0;
}

void Database::limitLength(int bytes) {
  if (db_ != nullptr) sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, bytes);
}

bool Database::readOnly() const {
  return db_ != nullptr && sqlite3_db_readonly(db_, "main") == 1;
}

bool Database::inTransaction() const {
  return db_ != nullptr && sqlite3_get_autocommit(db_) == 0;
}

// [SECTION] Transaction

Transaction::Transaction(Database& db) : db_(db), begun_(db.exec("BEGIN IMMEDIATE")) {
  open_ = begun_ == SQLITE_OK;
}

Transaction::~Transaction() {
  // A failed statement may already have rolled the transaction back.
  if (open_ && db_.inTransaction()) db_.exec("ROLLBACK");
}

int Transaction::commit() {
  if (!open_) return begun_ != SQLITE_OK ? begun_ : SQLITE_MISUSE;
  const int rc = db_.exec("COMMIT");
  // A commit that failed (a full disk) leaves the transaction open, and the error to be read;
  // the destructor rolls it back so that the connection is usable again.
  if (rc == SQLITE_OK) open_ = false;
  return rc;
}

// [SECTION] Files of ours

Trouble troubleOf(int resultCode) {
  switch (resultCode & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return Trouble::None;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return Trouble::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Trouble::Locked;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return Trouble::ReadOnly;
    default:
      return Trouble::Unusable;
  }
}

Classified classify(Database& db, const Mark& mark) {
  Classified result;
  const auto id = db.integer("PRAGMA application_id");
  const auto version = id ? db.integer("PRAGMA user_version") : std::nullopt;
  if (!id || !version) {
    result.reason = db.error();
    result.resultCode = db.errorCode();
    return result;
  }
  result.version = static_cast<std::int32_t>(*version);
  if (*id == mark.applicationId) {
    if (*version <= mark.version) {
      result.kind = Kind::Ours;
      return result;
    }
    result.reason = "written by a later version (schema " + std::to_string(*version) + ")";
    return result;
  }
  if (*id != 0) {
    result.reason = "another application's database (application id " + std::to_string(*id) + ")";
    return result;
  }
  std::set<std::string, std::less<>> tables;
  Statement names = db.prepare(
      "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') AND "
      "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
  int rc = SQLITE_ROW;
  while (names && (rc = names.step()) == SQLITE_ROW) tables.emplace(names.text(0));
  if (!names || rc != SQLITE_DONE) {
    result.reason = db.error();
    result.resultCode = db.errorCode();
    return result;
  }
  if (tables.empty()) {
    result.kind = Kind::Fresh;
    return result;
  }
  const std::set<std::string, std::less<>> ours(mark.tables.begin(), mark.tables.end());
  if (tables == ours) {
    result.kind = Kind::Ours;
    return result;
  }
  // Name a table that is not ours, or failing that one of ours that is missing.
  std::string odd = *tables.begin();
  for (const auto& t : tables)
    if (!ours.contains(t)) odd = t;
  result.reason = "not a file of this app (it holds the table " + odd + ")";
  return result;
}

bool writtenByUs(Database& db, const Mark& mark) {
  const auto id = db.integer("PRAGMA application_id");
  if (id == mark.applicationId) return true;
  return id == 0 && classify(db, mark).kind == Kind::Ours;
}

bool stamp(Database& db, const Mark& mark) {
  // Already marked: no write, so an open costs no commit (and no sync).
  if (db.integer("PRAGMA application_id") == mark.applicationId &&
      db.integer("PRAGMA user_version") == mark.version)
    return true;
  return db.exec("PRAGMA application_id=" + std::to_string(mark.applicationId) +
                 "; PRAGMA user_version=" + std::to_string(mark.version) + ";") == SQLITE_OK;
}

Check quickCheck(Database& db) {
  Statement check = db.prepare("PRAGMA quick_check");
  const int rc = check.step();
  if (rc == SQLITE_ROW) return {SQLITE_OK, check.text(0)};
  // A check that could not run at all says so with its own code: a lock is not damage.
  return {db.errorCode(), db.error()};
}

namespace {

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

bool taken(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

fs::path withSuffix(const fs::path& path, std::string_view suffix) {
  fs::path result = path;
  result += suffix;
  return result;
}

}  // namespace

// The files SQLite keeps beside a database: the rollback journal, or the write-ahead log and its
// index. Each belongs to its database and only to it.
constexpr std::string_view kCompanions[] = {"-journal", "-wal", "-shm"};

// Renames rather than deletes so whatever was in the file can still be recovered by hand. The
// journal (or log) travels with it because it may hold the half of a transaction the file is
// missing, and because a fresh file must not find it beside it.
Aside moveAside(const fs::path& file) {
  const fs::path base = withSuffix(file, ".corrupt-" + timestamp());
  fs::path aside = base;
  const auto occupied = [](const fs::path& path) {
    if (taken(path)) return true;
    for (const auto suffix : kCompanions)
      if (taken(withSuffix(path, suffix))) return true;
    return false;
  };
  // rename() silently replaces its target, which would destroy an earlier aside file.
  for (int n = 2; occupied(aside); ++n) {
    aside = withSuffix(withSuffix(base, "-"), std::to_string(n));
  }
  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) return {aside, ec.message()};
  for (const auto suffix : kCompanions) {
    const fs::path companion = withSuffix(file, suffix);
    if (!taken(companion)) continue;
    fs::rename(companion, withSuffix(aside, suffix), ec);
    if (ec) return {aside, "its " + companion.string() + " stayed behind: " + ec.message()};
  }
  return {aside, {}};
}

// [SECTION] Opening a file of ours

Failure failureOf(const Database& db) {
  return {troubleOf(db.errorCode()), db.error()};
}

namespace {

// Which file a path names, to tell whether another process replaced it meanwhile.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const Identity&, const Identity&) = default;
};

std::optional<Identity> identity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

struct Attempt {
  Database db;
  Failure failure{Trouble::None, {}};
  std::optional<Identity> file;
};

Attempt attempt(const std::string& location, const Schema& schema) {
  const bool onDisk = location != ":memory:";
  Attempt result;
  auto fail = [&](Trouble trouble, std::string reason) {
    result.db.close();
    result.failure = {trouble, std::move(reason)};
    return std::move(result);
  };
  if (onDisk) {
    // SQLite opens a file in a directory it may not write happily and fails only at the first
    // commit, when it cannot make the journal; asking first keeps that a plain "read-only".
    const fs::path dir = fs::path(location).parent_path();
    const std::string where = dir.empty() ? std::string(".") : dir.string();
    if (::access(where.c_str(), W_OK | X_OK) != 0) {
      const int error = errno;
      return fail(error == EACCES || error == EROFS || error == EPERM ? Trouble::ReadOnly
                                                                      : Trouble::Unusable,
                  "the directory " + where + " cannot be written: " +
                      std::error_code(error, std::generic_category()).message());
    }
  }
  result.db = Database::open(location, Database::Mode::ReadWrite);
  Database& db = result.db;
  if (!db) return fail(troubleOf(db.errorCode()), db.error());
  if (onDisk) result.file = identity(location);
  // Without write permission on the file SQLite quietly opens it read-only.
  if (db.readOnly()) return fail(Trouble::ReadOnly, "the file is read-only");

  // A damaged page would fail some later read or write with data at stake; it is cheaper to
  // find it now. This is also the first statement to read the header, so a file that is not a
  // database fails here.
  const Check check = quickCheck(db);
  if (check.resultCode != SQLITE_OK) return fail(troubleOf(check.resultCode), check.verdict);
  if (check.verdict != "ok") return fail(Trouble::Damaged, "integrity check: " + check.verdict);
  // A header that forbids writing (a file format newer than this SQLite writes) only shows once
  // the header has been read. The file is not ours to write, but nothing is wrong with its
  // permissions either.
  if (db.readOnly())
    return fail(Trouble::Foreign, "its file format is newer than this app can write");

  Transaction transaction(db);
  if (transaction.begun() != SQLITE_OK) return fail(troubleOf(transaction.begun()), db.error());
  const Classified kind = classify(db, schema.mark);
  if (kind.kind == Kind::Foreign) {
    return fail(kind.resultCode != SQLITE_OK ? troubleOf(kind.resultCode) : Trouble::Foreign,
                kind.reason);
  }
  if (schema.setUp) {
    if (std::optional<Failure> failure = schema.setUp(db, kind)) {
      return fail(failure->trouble, std::move(failure->reason));
    }
  }
  // Marked only once it has proved to be ours, so a file moved aside stays as it was found.
  if (!stamp(db, schema.mark)) {
    const Failure failure = failureOf(db);
    return fail(failure.trouble, failure.reason);
  }
  if (transaction.commit() != SQLITE_OK) {
    const Failure failure = failureOf(db);
    return fail(failure.trouble, failure.reason);
  }
  if (!schema.pragmas.empty() && db.exec(schema.pragmas) != SQLITE_OK) {
    const Failure failure = failureOf(db);
    return fail(failure.trouble, failure.reason);
  }
  return result;
}

}  // namespace

Opened openOurs(const std::string& location, const Schema& schema) {
  Opened opened;
  Attempt first = attempt(location, schema);
  const bool replaceable =
      first.failure.trouble == Trouble::Damaged || first.failure.trouble == Trouble::Foreign;
  if (first.failure.trouble == Trouble::None || !replaceable || location == ":memory:") {
    opened.db = std::move(first.db);
    opened.trouble = first.failure.trouble;
    opened.reason = std::move(first.failure.reason);
    return opened;
  }
  // A second instance may have moved the damaged file aside and started a fresh one since this
  // one looked: that fresh file is not to be moved aside again.
  if (!first.file || identity(location) == first.file) {
    opened.aside = moveAside(location);
    opened.asideTrouble = first.failure.trouble;
    opened.asideReason = std::move(first.failure.reason);
    if (!opened.aside->error.empty()) {
      opened.trouble = opened.asideTrouble;
      opened.reason = opened.asideReason;
      return opened;
    }
  }
  Attempt fresh = attempt(location, schema);
  opened.db = std::move(fresh.db);
  opened.trouble = fresh.failure.trouble;
  opened.reason = std::move(fresh.failure.reason);
  return opened;
}

// [SECTION] Reading around damage

namespace {

constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kHighest = std::numeric_limits<std::int64_t>::max();

// The lowest rowid a scan down from the top reads before it meets damage (or the bottom).
std::optional<std::int64_t> lowestAboveDamage(Database& db, const std::string& table) {
  Statement down = db.prepare("SELECT rowid FROM " + table + " ORDER BY rowid DESC");
  std::optional<std::int64_t> lowest;
  while (down.step() == SQLITE_ROW) lowest = down.integer(0);
  return lowest;
}

// The first rowid from `from` on (below `bound`) that a seek reaches without meeting damage;
// nullopt when there is none. A seek into a damaged leaf fails, one past it lands in the next
// leaf: probing rowid after rowid finds the way past, in steps that grow while it fails so that
// a damaged interior page (or a sparse table) costs a few thousand probes at most. Each probe
// spends one of `budget`.
std::optional<std::int64_t> nextReadable(Statement& seek, std::int64_t from, std::int64_t bound,
                                         int& budget) {
  std::int64_t step = 1;
  for (int failures = 0; from < bound && --budget > 0; ++failures) {
    seek.bind(1, from).bind(2, bound);
    const int rc = seek.step();
    const std::int64_t found = seek.integer(0);
    seek.reset();
    if (rc == SQLITE_ROW) return found;
    if (rc == SQLITE_DONE) return std::nullopt;
    if (failures > 0 && failures % 32 == 0 && step < kHighest / 2) step *= 2;
    // bound > from, so their distance fits unsigned even from the lowest rowid.
    const auto distance = static_cast<std::uint64_t>(bound) - static_cast<std::uint64_t>(from);
    from = distance > static_cast<std::uint64_t>(step) ? from + step : bound;
  }
  return std::nullopt;
}

}  // namespace

bool readAround(Database& db, std::string_view table, std::string_view columns,
                const std::function<void(Statement&)>& row) {
  const std::string name(table);
  Statement forward = db.prepare("SELECT rowid, " + std::string(columns) + " FROM " + name +
                                 " WHERE rowid >= ?1 ORDER BY rowid");
  Statement seek = db.prepare("SELECT rowid FROM " + name +
                              " WHERE rowid >= ?1 AND rowid < ?2 ORDER BY rowid LIMIT 1");
  if (!forward || !seek) return false;
  std::optional<std::int64_t> top;  // the lowest rowid above the last damage, once looked for
  bool lookedForTop = false;
  // A damaged page may list rowids out of order, or lead back to an earlier page: a row is
  // given only past the highest given so far, and each scan starts beyond the last.
  std::optional<std::int64_t> highest;
  // Pages made of garbage can send the probes along one rowid at a time: what is not found
  // within this many seeks is given up.
  int budget = 100'000;
  for (std::int64_t from = kLowest; --budget > 0;) {
    forward.bind(1, from);
    int rc = SQLITE_ROW;
    while ((rc = forward.step()) == SQLITE_ROW) {
      const std::int64_t rowid = forward.integer(0);
      if (highest && rowid <= *highest) continue;
      highest = rowid;
      row(forward);
    }
    forward.reset();
    if (rc != SQLITE_ROW && (rc & 0xff) != SQLITE_CORRUPT && (rc & 0xff) != SQLITE_NOTADB)
      return true;  // the end, or a failure no seek gets past (memory, I/O)
    if (highest == kHighest) return true;
    // Damage right after the last row given, or at `from` itself: go on beyond it. The app's
    // tables count rowids from 1, so a first leaf damaged sends the probes there, not through
    // the negative ones.
    std::int64_t gap = from == kLowest ? 1 : from + 1;
    if (highest && *highest >= gap) gap = *highest + 1;
    if (!lookedForTop) {
      top = lowestAboveDamage(db, name);
      lookedForTop = true;
    }
    // Past the top no damage is left, so the probes need not go further than it.
    const bool bounded = top && *top >= gap;
    const std::optional<std::int64_t> next =
        nextReadable(seek, gap, bounded ? *top : kHighest, budget);
    if (!next && !bounded) return true;
    from = next ? std::max(*next, gap) : *top;
  }
  return true;
}

}  // namespace tg::sqlite_file
