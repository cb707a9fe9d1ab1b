#include "services/survey_outbox.h"

#include "services/sqlite_file.h"

#include <sqlite3.h>

#include <system_error>
#include <utility>

namespace tg {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "survey_outbox.sqlite";

using sqlite_file::Database;
using sqlite_file::Statement;

// "TGSO": marks the file as this app's survey outbox.
constexpr std::string_view kTables[] = {"outbox"};
constexpr sqlite_file::Mark kMark{0x5447534F, 1, kTables};

sqlite_file::Schema schema() {
  using sqlite_file::Failure;
  return {
      kMark,
      // Every record is its own transaction; EXTRA also syncs the directory after the
      // journal goes, so a commit that returned stays committed through a power cut.
      "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA;",
      [](Database& db, const sqlite_file::Classified& kind) -> std::optional<Failure> {
        if (kind.kind == sqlite_file::Kind::Fresh &&
            db.exec("CREATE TABLE outbox ("
                    " id INTEGER PRIMARY KEY AUTOINCREMENT, request TEXT NOT NULL);") != SQLITE_OK)
          return sqlite_file::failureOf(db);
        if (!db.prepare("SELECT id, request FROM outbox LIMIT 0"))
          return Failure{sqlite_file::Trouble::Damaged,
                         "the outbox table does not have the expected columns"};
        return std::nullopt;
      }};
}

}  // namespace

SqliteSurveyOutbox::SqliteSurveyOutbox(fs::path file, Report report)
    : file_(std::move(file)), report_(std::move(report)) {}

SqliteSurveyOutbox::~SqliteSurveyOutbox() = default;

void SqliteSurveyOutbox::tell(const std::string& line) const {
  if (report_) report_(line);
}

std::size_t SqliteSurveyOutbox::copyReadable(const fs::path& aside) {
  Database old = Database::open(aside.string(), Database::Mode::ReadOnly);
  std::size_t copied = 0;
  // A plain scan in the order kept; at a damaged page the scan stops with what it had.
  Statement select = old.prepare("SELECT request FROM outbox");
  while (select && select.step() == SQLITE_ROW) {
    if (select.type(0) != SQLITE_TEXT) continue;
    if (keep(select.text(0)) != 0) ++copied;
  }
  return copied;
}

std::unique_ptr<SqliteSurveyOutbox> SqliteSurveyOutbox::open(const fs::path& dataDir,
                                                             Report report) {
  std::unique_ptr<SqliteSurveyOutbox> box(
      new SqliteSurveyOutbox(dataDir / kFileName, std::move(report)));
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  sqlite_file::Opened opened = sqlite_file::openOurs(box->file_.string(), schema());
  if (opened.db) {
    box->db_ = std::move(opened.db);
    if (opened.aside) {
      // Renamed, never deleted; the records still readable in it go on waiting in the new one.
      const std::size_t copied = box->copyReadable(opened.aside->path);
      box->tell("Survey outbox " + box->file_.string() + " was damaged (" + opened.asideReason +
                "); moved aside to " + opened.aside->path.string() + "; " + std::to_string(copied) +
                " waiting records copied into a fresh outbox");
    }
    return box;
  }
  std::string reason = opened.reason;
  if (opened.aside && !opened.aside->error.empty())
    reason += "; it could not be moved aside: " + opened.aside->error;
  box->tell("Survey outbox " + box->file_.string() + " cannot be used (" + reason +
            "); records are kept for this run only");
  box->inMemory_ = true;
  box->db_ = sqlite_file::openOurs(":memory:", schema()).db;
  return box;
}

std::int64_t SqliteSurveyOutbox::keep(std::string_view request) {
  Statement insert = db_.prepare("INSERT INTO outbox (request) VALUES (?1)");
  if (!insert || insert.bind(1, request).step() != SQLITE_DONE) {
    tell("Survey outbox: a record could not be kept: " + db_.error());
    return 0;
  }
  return db_.lastInsertRowid();
}

std::vector<SurveyOutbox::Record> SqliteSurveyOutbox::waiting() const {
  std::vector<Record> records;
  Statement select = db_.prepare("SELECT id, request FROM outbox ORDER BY id");
  while (select && select.step() == SQLITE_ROW)
    records.push_back({select.integer(0), select.text(1)});
  return records;
}

void SqliteSurveyOutbox::remove(std::int64_t id) {
  Statement erase = db_.prepare("DELETE FROM outbox WHERE id = ?1");
  if (!erase || erase.bind(1, id).step() != SQLITE_DONE)
    tell("Survey outbox: an answered record could not be removed: " + db_.error());
}

}  // namespace tg
