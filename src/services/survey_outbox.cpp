#include "services/survey_outbox.h"

#include <sqlite3.h>

#include <ctime>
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

std::string asideName(const fs::path& file) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return file.string() + ".corrupt-" + stamp;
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

bool SqliteSurveyOutbox::attach(const std::string& location, std::string& reason, bool& damaged) {
  damaged = false;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  int rc =
      sqlite3_open_v2(location.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db_, 2000);
    // Every record is its own transaction; EXTRA also syncs the directory after the journal
    // goes, so a commit that returned stays committed through a power cut.
    rc = sqlite3_exec(db_,
                      "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA;"
                      "CREATE TABLE IF NOT EXISTS outbox ("
                      " id INTEGER PRIMARY KEY AUTOINCREMENT, request TEXT NOT NULL);",
                      nullptr, nullptr, nullptr);
  }
  if (rc == SQLITE_OK) return true;
  reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  const int primary = rc & 0xff;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  // Only a damaged file is worth moving aside; an unusable place stays unusable.
  damaged = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
  return false;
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
    // Renamed, never deleted: the records in it can still be recovered by hand.
    const std::string aside = asideName(box->file_);
    fs::rename(box->file_, aside, ec);
    if (!ec) {
      box->tell("Survey outbox " + box->file_.string() + " was damaged (" + reason +
                "); moved aside to " + aside);
      if (box->attach(box->file_.string(), reason, damaged)) return box;
    }
  }
  box->tell("Survey outbox " + box->file_.string() + " cannot be used (" + reason +
            "); records are kept for this run only");
  box->inMemory_ = true;
  box->attach(":memory:", reason, damaged);
  return box;
}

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

void SqliteSurveyOutbox::remove(std::int64_t id) {
  Statement erase(db_, "DELETE FROM outbox WHERE id = ?1");
  if (!erase || sqlite3_bind_int64(erase.get(), 1, id) != SQLITE_OK ||
      sqlite3_step(erase.get()) != SQLITE_DONE)
    tell("Survey outbox: an answered record could not be removed: " +
         std::string(db_ != nullptr ? sqlite3_errmsg(db_) : "no database"));
}

}  // namespace tg
