#include "services/survey_outbox.h"

#include "services/sqlite_file.h"

#include <sqlite3.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <system_error>
#include <utility>

namespace tg {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "survey_outbox.sqlite";

using sqlite_file::Database;
using sqlite_file::Statement;

// "TGSO": marks the file as this app's survey outbox. Version 2 adds the claim of a sender.
constexpr std::string_view kTables[] = {"outbox"};
constexpr sqlite_file::Mark kMark{0x5447534F, 2, kTables};

// Longer than any upload may take (the web client gives up after two minutes): a claim older
// than this belongs to a sender that hangs, and the record is free.
constexpr std::int64_t kClaimLifetimeSeconds = 600;

constexpr std::string_view kUnclaim =
    "UPDATE outbox SET claim_pid = NULL, claim_start = NULL, claim_outbox = NULL, claim_at = NULL";

sqlite_file::Schema schema() {
  using sqlite_file::Failure;
  return {kMark,
          // Every record is its own transaction; EXTRA also syncs the directory after the
          // journal goes, so a commit that returned stays committed through a power cut.
          "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA;",
          [](Database& db, const sqlite_file::Classified& kind) -> std::optional<Failure> {
            const Failure wrongShape{sqlite_file::Trouble::Damaged,
                                     "the outbox table does not have the expected columns"};
            if (kind.kind == sqlite_file::Kind::Fresh) {
              if (db.exec("CREATE TABLE outbox ("
                          " id INTEGER PRIMARY KEY AUTOINCREMENT, request TEXT NOT NULL,"
                          " claim_pid INTEGER, claim_start INTEGER, claim_outbox INTEGER,"
                          " claim_at INTEGER);") != SQLITE_OK)
                return sqlite_file::failureOf(db);
            } else if (kind.version < 2) {
              // Version 1, or an unmarked file of an earlier build: records without claims.
              if (!db.prepare("SELECT id, request FROM outbox LIMIT 0")) return wrongShape;
              if (db.exec("ALTER TABLE outbox ADD COLUMN claim_pid INTEGER;"
                          "ALTER TABLE outbox ADD COLUMN claim_start INTEGER;"
                          "ALTER TABLE outbox ADD COLUMN claim_outbox INTEGER;"
                          "ALTER TABLE outbox ADD COLUMN claim_at INTEGER;") != SQLITE_OK)
                return sqlite_file::failureOf(db);
            }
            if (!db.prepare("SELECT id, request, claim_pid, claim_start, claim_outbox, claim_at"
                            " FROM outbox LIMIT 0"))
              return wrongShape;
            return std::nullopt;
          }};
}

// When the process started, in clock ticks since the boot (the 22nd field of its stat line);
// 0 where the system does not say, nullopt when there is no such process.
std::optional<std::int64_t> processStart(std::int64_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in)
    return std::filesystem::exists("/proc/self/stat") ? std::nullopt
                                                      : std::optional<std::int64_t>(0);
  const std::string line((std::istreambuf_iterator<char>(in)), {});
  // The name in parentheses may hold spaces and parentheses itself: count from the last ')'.
  std::istringstream fields(line.substr(line.rfind(')') + 1));
  std::string field;
  for (int n = 3; n < 22 && fields >> field; ++n) {
  }
  std::int64_t start = 0;
  return fields >> start ? start : 0;
}

std::int64_t now() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

SqliteSurveyOutbox::SqliteSurveyOutbox(fs::path file, Report report)
    : file_(std::move(file)), report_(std::move(report)) {
  me_.pid = ::getpid();
  me_.start = processStart(me_.pid).value_or(0);
  // Tells two outboxes of one process apart, and this outbox from an earlier process that had
  // the same id where the system gives no start time.
  std::random_device random;
  me_.outbox = (static_cast<std::int64_t>(random()) << 31) ^ random();
}

// An outbox that goes sends nothing more: what it still held is free for the next sender.
SqliteSurveyOutbox::~SqliteSurveyOutbox() {
  Statement free = db_.prepare(std::string(kUnclaim) + " WHERE claim_outbox = ?1");
  if (free) free.bind(1, me_.outbox).step();
}

void SqliteSurveyOutbox::tell(const std::string& line) const {
  if (report_) report_(line);
}

std::optional<std::size_t> SqliteSurveyOutbox::copyReadable(const fs::path& aside) {
  Database old = Database::open(aside.string(), Database::Mode::ReadOnly);
  // Another application's rows are not survey records of ours, whatever its table is called.
  if (!sqlite_file::writtenByUs(old, kMark)) return std::nullopt;
  std::size_t copied = 0;
  // Copied unclaimed: whoever sent them from the old file is no longer their sender.
  sqlite_file::Transaction transaction(db_);
  Statement insert = db_.prepare("INSERT INTO outbox (request) VALUES (?1)");
  // In the order kept, reading around any damaged page.
  sqlite_file::readAround(old, "outbox", "request", [&](Statement& record) {
    if (record.type(1) != SQLITE_TEXT) return;
    insert.bind(1, record.text(1));
    if (insert.step() == SQLITE_DONE) ++copied;
    insert.reset();
  });
  if (transaction.commit() != SQLITE_OK) {
    tell("Survey outbox: the records of " + aside.string() +
         " could not be copied: " + db_.error());
    return 0;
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
      const std::optional<std::size_t> copied = box->copyReadable(opened.aside->path);
      box->tell("Survey outbox " + box->file_.string() + " was damaged (" + opened.asideReason +
                "); moved aside to " + opened.aside->path.string() + "; " +
                (copied ? std::to_string(*copied) + " waiting records copied into a fresh outbox"
                        : "not an outbox of this app, so nothing was copied into a fresh one"));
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
  Statement insert = db_.prepare(
      "INSERT INTO outbox (request, claim_pid, claim_start, claim_outbox, claim_at)"
      " VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!insert || insert.bind(1, request)
                         .bind(2, me_.pid)
                         .bind(3, me_.start)
                         .bind(4, me_.outbox)
                         .bind(5, now())
                         .step() != SQLITE_DONE) {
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

bool SqliteSurveyOutbox::holds(const Claim& claim, std::int64_t when) const {
  if (when - claim.at > kClaimLifetimeSeconds || claim.at - when > kClaimLifetimeSeconds)
    return false;
  const Sender& s = claim.sender;
  if (s.outbox == me_.outbox) return true;
  // Another outbox of this process, or an earlier process that had this id and has ended.
  if (s.pid == me_.pid) return me_.start != 0 && s.start == me_.start;
  if (me_.start != 0) return processStart(s.pid) == s.start;
  // No start times here: a process id in use is taken for the sender.
  return ::kill(static_cast<pid_t>(s.pid), 0) == 0 || errno == EPERM;
}

std::vector<SurveyOutbox::Record> SqliteSurveyOutbox::claim(
    const std::function<bool(const Record&)>& wanted) {
  std::vector<Record> claimed;
  // One transaction from the look to the claims: a second sender waits for it, then sees them.
  sqlite_file::Transaction transaction(db_);
  if (transaction.begun() != SQLITE_OK) {
    tell("Survey outbox: waiting records could not be claimed: " + db_.error());
    return claimed;
  }
  const std::int64_t when = now();
  Statement select = db_.prepare(
      "SELECT id, request, claim_pid, claim_start, claim_outbox, claim_at FROM outbox"
      " ORDER BY id");
  while (select && select.step() == SQLITE_ROW) {
    const bool isClaimed = select.type(4) != SQLITE_NULL;
    const Claim claim{{select.integer(2), select.integer(3), select.integer(4)}, select.integer(5)};
    if (isClaimed && holds(claim, when)) continue;
    Record record{select.integer(0), select.text(1)};
    if (wanted && !wanted(record)) continue;
    claimed.push_back(std::move(record));
  }
  select = Statement();
  Statement mark = db_.prepare(
      "UPDATE outbox SET claim_pid = ?2, claim_start = ?3, claim_outbox = ?4, claim_at = ?5"
      " WHERE id = ?1");
  bool marked = true;
  for (const Record& record : claimed) {
    mark.bind(1, record.id).bind(2, me_.pid).bind(3, me_.start).bind(4, me_.outbox).bind(5, when);
    marked = marked && mark.step() == SQLITE_DONE;
    mark.reset();
  }
  // Nothing is claimed unless everything is: the transaction goes back whole.
  if (!marked || transaction.commit() != SQLITE_OK) {
    tell("Survey outbox: waiting records could not be claimed: " + db_.error());
    claimed.clear();
  }
  return claimed;
}

void SqliteSurveyOutbox::release(std::int64_t id) {
  Statement free = db_.prepare(std::string(kUnclaim) + " WHERE id = ?1 AND claim_outbox = ?2");
  // A claim that cannot be given back lapses when this process ends.
  if (!free || free.bind(1, id).bind(2, me_.outbox).step() != SQLITE_DONE)
    tell("Survey outbox: a record could not be given back for a later retry: " + db_.error());
}

void SqliteSurveyOutbox::remove(std::int64_t id) {
  Statement erase = db_.prepare("DELETE FROM outbox WHERE id = ?1");
  if (!erase || erase.bind(1, id).step() != SQLITE_DONE)
    tell("Survey outbox: an answered record could not be removed: " + db_.error());
}

}  // namespace tg
