#include "services/preference_store.h"

#include "services/sqlite_file.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

namespace tg {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "prefs.sqlite";
// "TGPR": marks the file as this app's preference store.
constexpr std::string_view kTables[] = {"prefs"};
constexpr sqlite_file::Mark kMark{0x54475052, 1, kTables};

std::string errnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

bool isDamage(int rc) {
  return sqlite_file::troubleOf(rc) == sqlite_file::Trouble::Damaged;
}

}  // namespace

PreferenceStore::PreferenceStore(fs::path file, Report report)
    : file_(std::move(file)), report_(std::move(report)) {}

PreferenceStore::~PreferenceStore() = default;

std::unique_ptr<PreferenceStore> PreferenceStore::open(const fs::path& dataDir, Report report) {
  std::unique_ptr<PreferenceStore> store(
      new PreferenceStore(dataDir / kFileName, std::move(report)));

  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (!ec) {
    const bool isDirectory = fs::is_directory(dataDir, ec);
    if (!ec && !isDirectory) ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (ec) {
    store->runInMemory(dataDir, ec.message());
    return store;
  }
  // SQLite opens a file in a read-only directory happily and only fails at the first commit, when
  // it cannot create the journal; catching it here keeps the failure at startup, where it is
  // reported once, instead of at every save.
  if (::access(dataDir.c_str(), W_OK | X_OK) != 0) {
    store->runInMemory(dataDir, errnoText(errno));
    return store;
  }

  AttachResult result = store->attach(store->file_.string());
  if (result.outcome == Attach::Damaged) {
    store->detach();
    const sqlite_file::Aside aside = sqlite_file::moveAside(store->file_);
    if (!aside.error.empty()) {
      store->runInMemory(store->file_, "it is damaged (" + result.reason +
                                           ") and could not be moved aside to " +
                                           aside.path.string() + ": " + aside.error);
      return store;
    }
    store->tell("preferences: " + store->file_.string() + " is damaged (" + result.reason +
                "); moved it aside to " + aside.path.string() + " and started a fresh store");
    result = store->attach(store->file_.string());
  }
  if (result.outcome != Attach::Ok) store->runInMemory(store->file_, result.reason);
  return store;
}

PreferenceStore::AttachResult PreferenceStore::attach(const std::string& location) {
  using sqlite_file::Statement;
  db_ = sqlite_file::Database::open(location, sqlite_file::Database::Mode::ReadWrite);
  sqlite_file::Database& db = db_;
  auto failure = [&db](int rc) -> AttachResult {
    return {isDamage(rc) ? Attach::Damaged : Attach::Unusable, db.error()};
  };
  if (!db) return failure(db.errorCode());
  // Without write permission on the file SQLite quietly opens it read-only.
  if (db.readOnly()) return {Attach::Unusable, "the file is read-only"};

  // EXTRA rather than FULL: in DELETE journal mode a commit is the unlink of the journal, and only
  // EXTRA syncs the directory after it, so a power cut right after save() cannot bring the journal
  // back and roll that save back. This is also the first statement to read the header, so a file
  // that is not a database fails here.
  int rc = db.exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA;");
  if (rc != SQLITE_OK) return failure(rc);

  if (const sqlite_file::Check check = sqlite_file::quickCheck(db); check.verdict != "ok") {
    return {Attach::Damaged, "integrity check: " + check.verdict};
  }
  // Another program's database at our path is not ours to write into.
  const sqlite_file::Classified kind = sqlite_file::classify(db, kMark);
  if (kind.kind == sqlite_file::Kind::Foreign) return {Attach::Damaged, kind.reason};

  Statement stmt = db.prepare("PRAGMA table_info(prefs)");
  if (!stmt) return failure(db.errorCode());
  std::vector<std::pair<std::string, int>> columns;  // name, position in the primary key
  while ((rc = stmt.step()) == SQLITE_ROW) {
    columns.emplace_back(stmt.text(1), static_cast<int>(stmt.integer(5)));
  }
  if (rc != SQLITE_DONE) return failure(rc);
  if (columns.empty()) {
    // Untyped value column: SQLite keeps each value as the integer or text it was given.
    rc = db.exec(
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) "
        "WITHOUT ROWID");
    if (rc != SQLITE_OK) return failure(rc);
  } else if (columns != std::vector<std::pair<std::string, int>>{{"key", 1}, {"value", 0}}) {
    return {Attach::Damaged, "the prefs table does not have the expected columns"};
  }

  stmt = db.prepare("SELECT key, value FROM prefs");
  if (!stmt) return failure(db.errorCode());
  std::map<std::string, Value, std::less<>> loaded;
  while ((rc = stmt.step()) == SQLITE_ROW) {
    if (stmt.type(0) != SQLITE_TEXT) {
      return {Attach::Damaged, "a key that is not a text"};
    }
    std::string key = stmt.text(0);
    switch (stmt.type(1)) {
      case SQLITE_TEXT:
        loaded.emplace(std::move(key), stmt.text(1));
        break;
      case SQLITE_INTEGER: {
        const std::int64_t number = stmt.integer(1);
        if (number < std::numeric_limits<std::int32_t>::min() ||
            number > std::numeric_limits<std::int32_t>::max()) {
          return {Attach::Damaged, "the value of " + key + " does not fit in 32 bits"};
        }
        loaded.emplace(std::move(key), static_cast<std::int32_t>(number));
        break;
      }
      default:
        return {Attach::Damaged, "the value of " + key + " is neither a text nor an integer"};
    }
  }
  if (rc != SQLITE_DONE) return failure(rc);
  stmt = Statement();
  // Marked only once it has proved to be ours, so a file moved aside stays as it was found.
  if (!sqlite_file::stamp(db, kMark)) return failure(db.errorCode());

  upsert_ = db.prepare("INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", true);
  if (!upsert_) return failure(db.errorCode());
  erase_ = db.prepare("DELETE FROM prefs WHERE key = ?1", true);
  if (!erase_) return failure(db.errorCode());
  values_ = std::move(loaded);
  return {Attach::Ok, {}};
}

void PreferenceStore::detach() {
  upsert_ = {};
  erase_ = {};
  db_.close();
}

void PreferenceStore::runInMemory(const fs::path& where, const std::string& reason) {
  detach();
  values_.clear();
  inMemory_ = true;
  tell("preferences: cannot write to " + where.string() + " (" + reason +
       "); running on an in-memory store, nothing will be kept");
  const AttachResult result = attach(":memory:");
  if (result.outcome != Attach::Ok) {
    // Reads and writes still work from memory; only save() will complain.
    detach();
    tell("preferences: the in-memory store could not be opened either (" + result.reason + ")");
  }
}

void PreferenceStore::tell(const std::string& line) const {
  if (report_) report_(line);
}

bool PreferenceStore::hasKey(std::string_view key) const {
  return values_.contains(key);
}

std::string PreferenceStore::getString(std::string_view key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return {};
  const auto* text = std::get_if<std::string>(&it->second);
  return text ? *text : std::string();
}

std::int32_t PreferenceStore::getInt(std::string_view key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return 0;
  const auto* number = std::get_if<std::int32_t>(&it->second);
  return number ? *number : 0;
}

void PreferenceStore::setString(std::string_view key, std::string_view value) {
  write(key, Value(std::string(value)));
}

void PreferenceStore::setInt(std::string_view key, std::int32_t value) {
  write(key, Value(value));
}

void PreferenceStore::deleteKey(std::string_view key) {
  write(key, std::nullopt);
}

void PreferenceStore::write(std::string_view key, std::optional<Value> value) {
  const auto it = values_.find(key);
  if (!value) {
    if (it == values_.end()) return;
    values_.erase(it);
  } else if (it == values_.end()) {
    values_.emplace(std::string(key), *value);
  } else {
    it->second = *value;
  }
  pending_.insert_or_assign(std::string(key), std::move(value));
}

void PreferenceStore::save() {
  if (pending_.empty()) return;
  const std::string where = inMemory_ ? std::string("the in-memory store") : file_.string();
  auto fail = [&](const std::string& error) {
    tell("preferences: could not save to " + where + " (" + error +
         "); the changes are kept and the next save will try again");
  };
  if (!db_) return fail("no database is open");

  sqlite_file::Transaction transaction(db_);
  if (transaction.begun() != SQLITE_OK) return fail(db_.error());
  for (const auto& [key, value] : pending_) {
    sqlite_file::Statement& stmt = value ? upsert_ : erase_;
    stmt.bind(1, key);
    if (value) {
      if (const auto* text = std::get_if<std::string>(&*value)) {
        stmt.bind(2, *text);
      } else {
        stmt.bind(2, std::int64_t{std::get<std::int32_t>(*value)});
      }
    }
    const int rc = stmt.step();
    std::string error = rc == SQLITE_DONE ? std::string() : db_.error();
    stmt.reset();
    if (rc != SQLITE_DONE) return fail(error);
  }
  if (transaction.commit() != SQLITE_OK) return fail(db_.error());
  pending_.clear();
}

}  // namespace tg
