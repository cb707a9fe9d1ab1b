/*
 * Keeps survey requests as rows of one SQLite table until remove() is called for them. open()
 * builds the object and attach() does the checking: a file it calls damaged is moved aside,
 * attach() runs again on a fresh file and copyReadable() feeds the old rows through keep(). If
 * that fails too, the same object goes on with a database in memory, which inMemory() tells. The
 * methods share the one connection db_, which attach() replaces and the destructor closes.
 */
#include "services/survey_outbox.h"

#include "services/sqlite_file.h"

#include <sqlite3.h>

#include <system_error>
#include <utility>

namespace tg {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "survey_outbox.sqlite";

// A prepared statement that finalizes itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// "TGSO": marks the file as this app's survey outbox.
constexpr std::string_view kTables[] = {"outbox"};
constexpr sqlite_file::Mark kMark{0x5447534F, 1, kTables};

// The low byte of an extended result code is its primary code: SQLITE_CORRUPT_VTAB is 267, and 267
// & 0xff gives 11, SQLITE_CORRUPT.
bool isDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

SqliteSurveyOutbox::SqliteSurveyOutbox(fs::path file, Report report)
    : file_(std::move(file)), report_(std::move(report)) {}

SqliteSurveyOutbox::~SqliteSurveyOutbox() {
  sqlite3_close_v2(db_);
}

void SqliteSurveyOutbox::tell(const std::string& line) const {
  if (report_) report_(line);
}

// Runs the checks from opening to stamping, and on failure leaves db_ null. damaged tells open()
// whether to move the file aside and try again.
bool SqliteSurveyOutbox::attach(const std::string& location, std::string& reason, bool& damaged) {
  damaged = false;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  // why is a std::string, so the text of sqlite3_errmsg() is copied before the close frees it.
  auto fail = [&](std::string why, bool isDamaged) {
    reason = std::move(why);
    damaged = isDamaged;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return false;
  };
  int rc =
      sqlite3_open_v2(location.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // SQLite hands back a handle even for most failed opens, and it must still be closed; without
  // one the message comes from the code alone.
  if (rc != SQLITE_OK)
    return fail(db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc), isDamage(rc));
  sqlite3_busy_timeout(db_, 2000);
  // Every record is its own transaction; EXTRA also syncs the directory after the journal
  // goes, so a commit that returned stays committed through a power cut.
  rc = sqlite3_exec(db_, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA;", nullptr, nullptr,
                    nullptr);
  if (rc != SQLITE_OK) return fail(sqlite3_errmsg(db_), isDamage(rc));
  // A damaged page would fail some later keep() or waiting() with records at stake; it is
  // cheaper to find it now.
  if (std::string verdict = sqlite_file::quickCheck(db_); verdict != "ok")
    return fail("integrity check: " + verdict, true);
  std::string foreign;
  const sqlite_file::Kind kind = sqlite_file::classify(db_, kMark, foreign);
  // A foreign file counts as damaged, so open() renames it rather than writing to it.
  if (kind == sqlite_file::Kind::Foreign) return fail(foreign, true);
  if (kind == sqlite_file::Kind::Fresh) {
    // AUTOINCREMENT does not give out the id of a removed row again, so an id held by a caller
    // cannot come to mean another record.
    rc = sqlite3_exec(db_,
                      "CREATE TABLE outbox ("
                      " id INTEGER PRIMARY KEY AUTOINCREMENT, request TEXT NOT NULL);",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(sqlite3_errmsg(db_), isDamage(rc));
  }
  // Compiling the query is the test: it fails when the table or a column is missing, and no row is
  // read.
  if (!Statement(db_, "SELECT id, request FROM outbox LIMIT 0"))
    return fail("the outbox table does not have the expected columns", true);
  if (!sqlite_file::stamp(db_, kMark)) return fail(sqlite3_errmsg(db_), false);
  return true;
}

// Rows go through keep(), so they get new ids and are committed one by one to the fresh file,
// which attach() must have opened before.
std::size_t SqliteSurveyOutbox::copyReadable(const fs::path& aside) {
  sqlite3* old = nullptr;
  std::size_t copied = 0;
  if (sqlite3_open_v2(aside.c_str(), &old, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // A plain scan in the order kept; at a damaged page the scan stops with what it had.
    Statement select(old, "SELECT request FROM outbox");
    while (select && sqlite3_step(select.get()) == SQLITE_ROW) {
      // The stored type has to be asked for before sqlite3_column_text(), which may convert the
      // value.
      if (sqlite3_column_type(select.get(), 0) != SQLITE_TEXT) continue;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
      const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 0));
      if (keep(std::string_view(text, bytes)) != 0) ++copied;
    }
  }
  sqlite3_close_v2(old);
  return copied;
}

std::unique_ptr<SqliteSurveyOutbox> SqliteSurveyOutbox::open(const fs::path& dataDir,
                                                             Report report) {
  std::unique_ptr<SqliteSurveyOutbox> box(
      new SqliteSurveyOutbox(dataDir / kFileName, std::move(report)));
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  std::string reason;
  bool damaged = false;
  if (box->attach(box->file_.string(), reason, damaged)) return box;
  if (damaged) {
    // Renamed, never deleted; the records still readable in it go on waiting in the new one.
    const sqlite_file::Aside aside = sqlite_file::moveAside(box->file_);
    if (aside.error.empty()) {
      // The second attach() may overwrite reason, and the report needs the first one.
      const std::string why = reason;
      if (box->attach(box->file_.string(), reason, damaged)) {
        const std::size_t copied = box->copyReadable(aside.path);
        box->tell("Survey outbox " + box->file_.string() + " was damaged (" + why +
                  "); moved aside to " + aside.path.string() + "; " + std::to_string(copied) +
                  " waiting records copied into a fresh outbox");
        return box;
      }
    } else {
      reason += "; it could not be moved aside: " + aside.error;
    }
  }
  box->tell("Survey outbox " + box->file_.string() + " cannot be used (" + reason +
            "); records are kept for this run only");
  box->inMemory_ = true;
  box->attach(":memory:", reason, damaged);
  return box;
}

// Returns the new row's id, or 0 for a failure; ids start at 1, so the two cannot be confused.
std::int64_t SqliteSurveyOutbox::keep(std::string_view request) {
  Statement insert(db_, "INSERT INTO outbox (request) VALUES (?1)");
  if (!insert ||
      sqlite3_bind_text(insert.get(), 1, request.data(), static_cast<int>(request.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK ||
      sqlite3_step(insert.get()) != SQLITE_DONE) {
    tell("Survey outbox: a record could not be kept: " +
         std::string(db_ != nullptr ? sqlite3_errmsg(db_) : "no database"));
    return 0;
  }
  return sqlite3_last_insert_rowid(db_);
}

// Ids grow with each insert, so ordering by id gives the order in which the records were kept.
std::vector<SurveyOutbox::Record> SqliteSurveyOutbox::waiting() const {
  std::vector<Record> records;
  Statement select(db_, "SELECT id, request FROM outbox ORDER BY id");
  if (!select) return records;
  while (sqlite3_step(select.get()) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1));
    const int bytes = sqlite3_column_bytes(select.get(), 1);
    records.push_back(
        {sqlite3_column_int64(select.get(), 0),
         text != nullptr ? std::string(text, static_cast<std::size_t>(bytes)) : std::string()});
  }
  return records;
}

// An id that is not in the table deletes nothing and still ends in SQLITE_DONE, so removing a
// record twice is not reported.
void SqliteSurveyOutbox::remove(std::int64_t id) {
  Statement erase(db_, "DELETE FROM outbox WHERE id = ?1");
  if (!erase || sqlite3_bind_int64(erase.get(), 1, id) != SQLITE_OK ||
      sqlite3_step(erase.get()) != SQLITE_DONE)
    tell("Survey outbox: an answered record could not be removed: " +
         std::string(db_ != nullptr ? sqlite3_errmsg(db_) : "no database"));
}

}  // namespace tg
