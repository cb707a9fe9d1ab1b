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
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

void PreferenceStore::DbClose::operator()(sqlite3* db) const {
  sqlite3_close_v2(db);
}
void PreferenceStore::StmtFinalize::operator()(sqlite3_stmt* stmt) const {
  sqlite3_finalize(stmt);
}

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

  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  AttachResult result = store->attach(store->file_.string(), flags);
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
    result = store->attach(store->file_.string(), flags);
  }
  if (result.outcome != Attach::Ok) store->runInMemory(store->file_, result.reason);
  return store;
}

PreferenceStore::AttachResult PreferenceStore::attach(const std::string& location, int openFlags) {
  sqlite3* raw = nullptr;
  const int openRc = sqlite3_open_v2(location.c_str(), &raw, openFlags, nullptr);
  db_.reset(raw);  // a failed open still hands back a handle that must be closed
  if (openRc != SQLITE_OK) {
    return {isDamage(openRc) ? Attach::Damaged : Attach::Unusable,
            raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(openRc)};
  }
  sqlite3* db = db_.get();
  auto failure = [db](int rc) -> AttachResult {
    return {isDamage(rc) ? Attach::Damaged : Attach::Unusable, sqlite3_errmsg(db)};
  };
  // Without write permission on the file SQLite quietly opens it read-only.
  if (sqlite3_db_readonly(db, "main") == 1) return {Attach::Unusable, "the file is read-only"};
  sqlite3_busy_timeout(db, 2000);

  // EXTRA rather than FULL: in DELETE journal mode a commit is the unlink of the journal, and only
  // EXTRA syncs the directory after it, so a power cut right after save() cannot bring the journal
  // back and roll that save back. This is also the first statement to read the header, so a file
  // that is not a database fails here.
  int rc = sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA;", nullptr,
                        nullptr, nullptr);
  if (rc != SQLITE_OK) return failure(rc);

  auto prepare = [db](const char* sql, Stmt& out) {
    sqlite3_stmt* stmt = nullptr;
    const int result = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    out.reset(stmt);
    return result;
  };
  auto text = [](sqlite3_stmt* stmt, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                 : std::string();
  };
  Stmt stmt;

  if (std::string verdict = sqlite_file::quickCheck(db); verdict != "ok") {
    return {Attach::Damaged, "integrity check: " + verdict};
  }
  // Another program's database at our path is not ours to write into.
  std::string foreign;
  const sqlite_file::Kind kind = sqlite_file::classify(db, kMark, foreign);
  if (kind == sqlite_file::Kind::Foreign) return {Attach::Damaged, foreign};

  if ((rc = prepare("PRAGMA table_info(prefs)", stmt)) != SQLITE_OK) return failure(rc);
  std::vector<std::pair<std::string, int>> columns;  // name, position in the primary key
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    columns.emplace_back(text(stmt.get(), 1), sqlite3_column_int(stmt.get(), 5));
  }
  if (rc != SQLITE_DONE) return failure(rc);
  if (columns.empty()) {
    // Untyped value column: SQLite keeps each value as the integer or text it was given.
    rc = sqlite3_exec(db,
                      "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) "
                      "WITHOUT ROWID",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failure(rc);
  } else if (columns != std::vector<std::pair<std::string, int>>{{"key", 1}, {"value", 0}}) {
    return {Attach::Damaged, "the prefs table does not have the expected columns"};
  }

  if ((rc = prepare("SELECT key, value FROM prefs", stmt)) != SQLITE_OK) return failure(rc);
  std::map<std::string, Value, std::less<>> loaded;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    if (sqlite3_column_type(stmt.get(), 0) != SQLITE_TEXT) {
      return {Attach::Damaged, "a key that is not a text"};
    }
    std::string key = text(stmt.get(), 0);
    switch (sqlite3_column_type(stmt.get(), 1)) {
      case SQLITE_TEXT:
        loaded.emplace(std::move(key), text(stmt.get(), 1));
        break;
      case SQLITE_INTEGER: {
        const sqlite3_int64 number = sqlite3_column_int64(stmt.get(), 1);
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
  stmt.reset();
  // Marked only once it has proved to be ours, so a file moved aside stays as it was found.
  if (!sqlite_file::stamp(db, kMark)) return failure(sqlite3_errcode(db));

  if ((rc = prepare("INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", upsert_)) !=
      SQLITE_OK) {
    return failure(rc);
  }
  if ((rc = prepare("DELETE FROM prefs WHERE key = ?1", erase_)) != SQLITE_OK) return failure(rc);
  values_ = std::move(loaded);
  return {Attach::Ok, {}};
}

void PreferenceStore::detach() {
  upsert_.reset();
  erase_.reset();
  db_.reset();
}

void PreferenceStore::runInMemory(const fs::path& where, const std::string& reason) {
  detach();
  values_.clear();
  inMemory_ = true;
  tell("preferences: cannot write to " + where.string() + " (" + reason +
       "); running on an in-memory store, nothing will be kept");
  const AttachResult result = attach(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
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
    if (db_ && sqlite3_get_autocommit(db_.get()) == 0) {
      sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    tell("preferences: could not save to " + where + " (" + error +
         "); the changes are kept and the next save will try again");
  };
  if (!db_) return fail("no database is open");
  sqlite3* db = db_.get();

  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail(sqlite3_errmsg(db));
  }
  // The bound texts live in pending_, which stays untouched until the commit, so no copies.
  // std::string::data() is never null, which matters: a null text would bind as SQL NULL.
  for (const auto& [key, value] : pending_) {
    sqlite3_stmt* stmt = value ? upsert_.get() : erase_.get();
    sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (value) {
      if (const auto* text = std::get_if<std::string>(&*value)) {
        sqlite3_bind_text64(stmt, 2, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
      } else {
        sqlite3_bind_int(stmt, 2, std::get<std::int32_t>(*value));
      }
    }
    const int rc = sqlite3_step(stmt);
    std::string error = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE) return fail(error);
  }
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail(sqlite3_errmsg(db));
  }
  pending_.clear();
}

}  // namespace tg
