/*
 * Holds text and 32-bit integer preferences in a map backed by an SQLite table. Opening loads the
 * whole table, and from then on reads are answered from the map alone. Writes change the map at
 * once and note the change as pending; save() puts the pending changes into the table in one
 * transaction, so changes made after the last successful save are lost when the store goes away.
 * If the directory or file cannot be used, the store falls back to an in-memory database and
 * reports it.
 */
#include "services/preference_store.h"

#include "services/sqlite_file.h"

#include <sqlite3.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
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

// The general decimal form to 15 significant digits, "." as the decimal point whatever the
// locale.
std::string numberText(double number) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  // Fifteen digits keep 0.1 as "0.1", where seventeen would give "0.10000000000000001".
  text << std::setprecision(15) << number;
  return text.str();
}

}  // namespace

PreferenceStore::PreferenceStore(fs::path file, Report report)
    : file_(std::move(file)), report_(std::move(report)) {}

PreferenceStore::~PreferenceStore() = default;

// Returns a store even when nothing can be written; the caller learns of trouble only through the
// report.
std::unique_ptr<PreferenceStore> PreferenceStore::open(const fs::path& dataDir, Report report) {
  std::unique_ptr<PreferenceStore> store(
      new PreferenceStore(dataDir / kFileName, std::move(report)));

  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (!ec) {
    // A plain file standing where the directory should be is made an error, so it takes the same
    // fallback as a failed creation.
    const bool isDirectory = fs::is_directory(dataDir, ec);
    if (!ec && !isDirectory) ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (ec) {
    store->runInMemory(dataDir, ec.message());
    return store;
  }
  if (!store->attach(store->file_.string())) store->runInMemory(store->file_, store->why_);
  return store;
}

// Opens location as the store; false with why_ set when it cannot be used.
bool PreferenceStore::attach(const std::string& location) {
  using sqlite_file::Failure;
  using sqlite_file::Statement;
  // The callback fills these locals, and they reach values_ only when everything else has worked,
  // so a failed attempt leaves the map alone.
  std::map<std::string, Value, std::less<>> loaded;
  std::vector<std::string> mended;  // what became of each value the store does not hold
  sqlite_file::Schema schema{
      kMark,
      // EXTRA rather than FULL: in DELETE journal mode a commit is the unlink of the journal, and
      // only EXTRA syncs the directory after it, so a power cut right after save() cannot bring
      // the journal back and roll that save back.
      "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA;",
      [&loaded, &mended](sqlite_file::Database& db,
                         const sqlite_file::Classified&) -> std::optional<Failure> {
        const auto damaged = [](std::string why) {
          return Failure{sqlite_file::Trouble::Damaged, std::move(why)};
        };
        Statement stmt = db.prepare("PRAGMA table_info(prefs)");
        if (!stmt) return sqlite_file::failureOf(db);
        std::vector<std::pair<std::string, int>> columns;  // name, position in the primary key
        int rc = SQLITE_ROW;
        while ((rc = stmt.step()) == SQLITE_ROW) {
          columns.emplace_back(stmt.text(1), static_cast<int>(stmt.integer(5)));
        }
        if (rc != SQLITE_DONE) return sqlite_file::failureOf(db);
        // table_info yields no rows, and no error, for a table that does not exist, so an empty
        // list means a new store.
        if (columns.empty()) {
          // Untyped value column: SQLite keeps each value as the integer or text it was given.
          if (db.exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) "
                      "WITHOUT ROWID") != SQLITE_OK)
            return sqlite_file::failureOf(db);
        } else if (columns != std::vector<std::pair<std::string, int>>{{"key", 1}, {"value", 0}}) {
          // Names, their order and the primary key must match, with key alone in it. Declared
          // types are not compared.
          return damaged("the prefs table does not have the expected columns");
        }

        stmt = db.prepare("SELECT key, value FROM prefs");
        if (!stmt) return sqlite_file::failureOf(db);
        // Values the store never writes (another program's, or a hand edit) become the nearest
        // value it holds, so one odd value costs neither the file nor the other keys.
        struct Mend {
          std::string key;
          bool keyIsText;
          std::optional<Value> value;  // nullopt: the row goes
        };
        // Changes are collected first and applied after the loop, because altering a table while a
        // SELECT steps through it can affect the rows still to come.
        std::vector<Mend> mends;
        while ((rc = stmt.step()) == SQLITE_ROW) {
          // A TEXT column turns numbers into text but stores a blob as it is, so such a key can
          // occur even in a table with the right columns.
          if (stmt.type(0) != SQLITE_TEXT) {
            mends.push_back({stmt.blob(0), false, std::nullopt});
            mended.push_back("a key that is not a text (dropped)");
            continue;
          }
          std::string key = stmt.text(0);
          std::optional<Value> value;
          // Stays empty for a value that is kept as found; anything else marks the row for
          // mending.
          std::string was;
          switch (stmt.type(1)) {
            case SQLITE_TEXT:
              value = stmt.text(1);
              break;
            case SQLITE_INTEGER: {
              const std::int64_t number = stmt.integer(1);
              if (number >= std::numeric_limits<std::int32_t>::min() &&
                  number <= std::numeric_limits<std::int32_t>::max()) {
                value = static_cast<std::int32_t>(number);
              } else {
                // 3000000000 becomes the text "3000000000": getString() returns it, while getInt()
                // gives 0.
                value = std::to_string(number);
                was = "an integer over 32 bits";
              }
              break;
            }
            case SQLITE_FLOAT: {
              const double number = stmt.real(1);
              // 3.0 becomes the integer 3, while 2.5 becomes the text "2.5" and 1e10 the text
              // "10000000000". The range is tested before the cast, since converting a double that
              // does not fit is undefined.
              if (number == std::trunc(number) &&
                  number >= std::numeric_limits<std::int32_t>::min() &&
                  number <= std::numeric_limits<std::int32_t>::max()) {
                value = static_cast<std::int32_t>(number);
              } else {
                value = numberText(number);
              }
              was = "a real number";
              break;
            }
            case SQLITE_BLOB:
              value = stmt.blob(1);
              was = "a blob";
              break;
            default:
              // value stays unset, so the row is deleted below and the key is not loaded.
              was = "no value";
              break;
          }
          if (!was.empty()) {
            const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
            std::string now =
                !value  ? std::string("dropped")
                : !text ? "now the integer " + std::to_string(std::get<std::int32_t>(*value))
                : stmt.type(1) == SQLITE_BLOB
                    ? "now a text of " + std::to_string(text->size()) + " bytes"
                    : "now the text \"" + *text + "\"";
            mended.push_back(key + " (" + was + ", " + now + ")");
            // Copies are needed, because key and value are moved into the map just below.
            mends.push_back({key, true, value});
          }
          if (value) loaded.insert_or_assign(std::move(key), std::move(*value));
        }
        if (rc != SQLITE_DONE) return sqlite_file::failureOf(db);
        // Lets go of the finished SELECT before the table is changed.
        stmt = Statement();
        // The key is parameter 1 in both statements, so the loop can bind it without knowing which
        // one it runs.
        Statement update = db.prepare("UPDATE prefs SET value = ?2 WHERE key = ?1");
        Statement erase = db.prepare("DELETE FROM prefs WHERE key = ?1");
        for (const Mend& mend : mends) {
          Statement& change = mend.value ? update : erase;
          if (mend.keyIsText) {
            change.bind(1, mend.key);
          } else {
            // SQLite never treats a blob and a text as equal, so a blob key bound as text would
            // match no row and the odd row would stay.
            change.bindBlob(1, mend.key);
          }
          if (const auto* text = mend.value ? std::get_if<std::string>(&*mend.value) : nullptr) {
            change.bind(2, *text);
          } else if (mend.value) {
            change.bind(2, std::int64_t{std::get<std::int32_t>(*mend.value)});
          }
          if (change.step() != SQLITE_DONE) return sqlite_file::failureOf(db);
          change.reset();
        }
        return std::nullopt;
      }};

  sqlite_file::Opened opened = sqlite_file::openOurs(location, schema);
  if (opened.aside) {
    // Damaged and impossible to move: give up on this file rather than write to it. open() then
    // goes on in memory with this reason.
    if (!opened.aside->error.empty()) {
      why_ = "it is damaged (" + opened.asideReason + ") and could not be moved aside to " +
             opened.aside->path.string() + ": " + opened.aside->error;
      return false;
    }
    tell("preferences: " + location + " is damaged (" + opened.asideReason +
         "); moved it aside to " + opened.aside->path.string() + " and started a fresh store");
  }
  if (!opened.db) {
    why_ = opened.reason;
    return false;
  }
  db_ = std::move(opened.db);
  // Prepared once and reused by each save(). If either fails, the database is closed again, so db_
  // is not left open without its statements.
  upsert_ = db_.prepare("INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", true);
  erase_ = db_.prepare("DELETE FROM prefs WHERE key = ?1", true);
  if (!upsert_ || !erase_) {
    why_ = db_.error();
    detach();
    return false;
  }
  // The point of success: only now does the loaded content replace the map.
  values_ = std::move(loaded);
  if (!mended.empty()) {
    std::string line = "preferences: " + location + ": kept the values the store does not hold " +
                       "as the nearest text or 32-bit integer:";
    for (std::size_t i = 0; i < mended.size(); ++i) line += (i == 0 ? " " : "; ") + mended[i];
    tell(line);
  }
  return true;
}

// Statements go before the connection, because SQLite does not fully close a connection that still
// has prepared statements.
void PreferenceStore::detach() {
  upsert_ = {};
  erase_ = {};
  db_.close();
}

void PreferenceStore::runInMemory(const fs::path& where, const std::string& reason) {
  detach();
  values_.clear();
  inMemory_ = true;
  // Reported before attach() is called: reason can refer to why_, which a failing attach()
  // overwrites.
  tell("preferences: cannot write to " + where.string() + " (" + reason +
       "); running on an in-memory store, nothing will be kept");
  if (!attach(":memory:")) {
    // Reads and writes still work from memory; only save() will complain.
    tell("preferences: the in-memory store could not be opened either (" + why_ + ")");
  }
}

// The report function is optional; without one the line is dropped.
void PreferenceStore::tell(const std::string& line) const {
  if (report_) report_(line);
}

bool PreferenceStore::hasKey(std::string_view key) const {
  return values_.contains(key);
}

// An absent key and one holding an integer both give an empty string; nothing is converted.
// hasKey() tells an absent key from an empty text.
std::string PreferenceStore::getString(std::string_view key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return {};
  const auto* text = std::get_if<std::string>(&it->second);
  return text ? *text : std::string();
}

// Gives 0 for an absent key and also for a text, even one like "12".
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

// A null value means delete. Only the last change to a key is kept in pending_, so setting a new
// key and deleting it before a save leaves one DELETE, which matches no row and does no harm.
void PreferenceStore::write(std::string_view key, std::optional<Value> value) {
  const auto it = values_.find(key);
  if (!value) {
    // A key missing from the map has either no row to remove or a deletion already pending.
    if (it == values_.end()) return;
    values_.erase(it);
  } else if (it == values_.end()) {
    values_.emplace(std::string(key), *value);
  } else {
    // Copied, not moved, because pending_ takes the value below.
    it->second = *value;
  }
  pending_.insert_or_assign(std::string(key), std::move(value));
}

// All or nothing: each early return leaves pending_ whole, so the next call writes the full set
// again. With nothing pending the database is not touched.
void PreferenceStore::save() {
  if (pending_.empty()) return;
  const std::string where = inMemory_ ? std::string("the in-memory store") : file_.string();
  auto fail = [&](const std::string& error) {
    tell("preferences: could not save to " + where + " (" + error +
         "); the changes are kept and the next save will try again");
  };
  // Happens when even the in-memory database could not be opened; the map still serves reads.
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
    // The message is copied before the reset, since later SQLite calls can replace it. The reset
    // comes before the return, so a failed statement is not left active when the transaction ends.
    std::string error = rc == SQLITE_DONE ? std::string() : db_.error();
    stmt.reset();
    if (rc != SQLITE_DONE) return fail(error);
  }
  if (transaction.commit() != SQLITE_OK) return fail(db_.error());
  // Cleared only after the commit has succeeded; any earlier, a failed commit would lose the
  // changes.
  pending_.clear();
}

}  // namespace tg
