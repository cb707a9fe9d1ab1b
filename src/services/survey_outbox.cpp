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

bool isDamage(int rc) {
  return sqlite_file::troubleOf(rc) == sqlite_file::Trouble::Damaged;
}

}  // namespace

SqliteSurveyOutbox::SqliteSurveyOutbox(fs::path file, Report report)
    : file_(std::move(file)), report_(std::move(report)) {}

SqliteSurveyOutbox::~SqliteSurveyOutbox() = default;

void SqliteSurveyOutbox::tell(const std::string& line) const {
  if (report_) report_(line);
}

bool SqliteSurveyOutbox::attach(const std::string& location, std::string& reason, bool& damaged) {
  damaged = false;
  db_ = Database::open(location, Database::Mode::ReadWrite);
  auto fail = [&](std::string why, bool isDamaged) {
    reason = std::move(why);
    damaged = isDamaged;
    db_.close();
    return false;
  };
  if (!db_) return fail(db_.error(), isDamage(db_.errorCode()));
  // Every record is its own transaction; EXTRA also syncs the directory after the journal
  // goes, so a commit that returned stays committed through a power cut.
  int rc = db_.exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA;");
  if (rc != SQLITE_OK) return fail(db_.error(), isDamage(rc));
  // A damaged page would fail some later keep() or waiting() with records at stake; it is
  // cheaper to find it now.
  if (const sqlite_file::Check check = sqlite_file::quickCheck(db_); check.verdict != "ok")
    return fail("integrity check: " + check.verdict, true);
  const sqlite_file::Classified kind = sqlite_file::classify(db_, kMark);
  if (kind.kind == sqlite_file::Kind::Foreign) return fail(kind.reason, true);
  if (kind.kind == sqlite_file::Kind::Fresh) {
    rc = db_.exec(
        "CREATE TABLE outbox ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT, request TEXT NOT NULL);");
    if (rc != SQLITE_OK) return fail(db_.error(), isDamage(rc));
  }
  if (!db_.prepare("SELECT id, request FROM outbox LIMIT 0"))
    return fail("the outbox table does not have the expected columns", true);
  if (!sqlite_file::stamp(db_, kMark)) return fail(db_.error(), false);
  return true;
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
  std::string reason;
  bool damaged = false;
  if (box->attach(box->file_.string(), reason, damaged)) return box;
  if (damaged) {
    // Renamed, never deleted; the records still readable in it go on waiting in the new one.
    const sqlite_file::Aside aside = sqlite_file::moveAside(box->file_);
    if (aside.error.empty()) {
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
