#pragma once
// The one way this app opens SQLite files: an owned database and statements that close and
// finalize themselves, a busy timeout on every file, and for the files we write (preferences,
// survey outbox, tile cache) the marking as ours (application id and schema version), the quick
// check at open, the schema set up in a transaction that a second process opening the same new
// file waits for, and a damaged file renamed aside, never deleted.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tg::sqlite_file {

// How long a statement waits for a lock another process holds before it gives up: long enough
// for any commit of ours, short enough that a wedged peer only delays a launch.
inline constexpr int kBusyTimeoutMs = 2000;

// A prepared statement; finalized when it goes. Empty when preparing failed.
class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return stmt_ != nullptr; }

  // Parameters count from 1. Texts and blobs are copied, so the caller's bytes may go at once;
  // an empty text binds as an empty text, never as NULL.
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, std::string_view text);
  Statement& bindBlob(int index, std::string_view bytes);

  // SQLITE_ROW, SQLITE_DONE or the error's result code.
  int step();
  // Ready to run again with no parameters bound; releases what the last step held.
  void reset();

  // Columns count from 0, on the row the last step() gave.
  int type(int column) const;
  std::int64_t integer(int column) const;
  double real(int column) const;
  // Every byte of a text (zero bytes included), or of a blob.
  std::string text(int column) const;
  std::string blob(int column) const;
  // How many bytes the value has, without reading it.
  std::int64_t bytes(int column) const;

 private:
  friend class Database;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  sqlite3_stmt* stmt_ = nullptr;
};

class Database {
 public:
  enum class Mode {
    ReadOnly,
    ReadWrite,  // created when absent
  };

  // Opens a file, or ":memory:", with the busy timeout set. On failure the database is empty
  // and openError() says why.
  static Database open(const std::string& location, Mode mode);

  Database() = default;
  ~Database();
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  explicit operator bool() const { return db_ != nullptr; }
  void close();

  // Runs statements that return nothing; the result code.
  int exec(const std::string& sql);
  // Persistent statements are kept for the life of the database.
  Statement prepare(std::string_view sql, bool persistent = false) const;
  // The integer answer of a one-value query; nullopt when it fails.
  std::optional<std::int64_t> integer(const std::string& sql) const;

  // What the last failing call said, and its extended result code.
  std::string error() const;
  int errorCode() const;
  std::int64_t lastInsertRowid() const;
  // Rows changed by the last statement.
  int changes() const;
  // No text or blob longer than this is made or read: a step that would fails with
  // SQLITE_TOOBIG instead of allocating it.
  void limitLength(int bytes);
  // SQLite opens a file it may not write read-only, without a word.
  bool readOnly() const;
  bool inTransaction() const;

 private:
  sqlite3* db_ = nullptr;
  int openCode_ = 0;
  std::string openError_;
};

// BEGIN IMMEDIATE: the write lock is taken at once (waiting up to the busy timeout), so what is
// read inside cannot change before the commit. Rolled back when it goes uncommitted.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // The result of BEGIN: SQLITE_OK, or why the lock was not had.
  int begun() const { return begun_; }
  int commit();

 private:
  Database& db_;
  int begun_;
  bool open_;
};

// What a result code means for a file of ours.
enum class Trouble {
  None,
  Damaged,   // not a database, a broken page, or our tables in the wrong shape
  Foreign,   // another application's database, or ours from a later schema
  Locked,    // another process holds it longer than the busy timeout
  ReadOnly,  // the file or its directory cannot be written
  Unusable,  // anything else: a full disk, an I/O error, a directory in its place
};
Trouble troubleOf(int resultCode);

struct Mark {
  std::int32_t applicationId;
  std::int32_t version;
  // Our tables: an unmarked file holding exactly these was written by an earlier build.
  std::span<const std::string_view> tables;
};

enum class Kind {
  Fresh,    // no table at all: ours to set up and mark
  Ours,     // marked, or unmarked with exactly our tables
  Foreign,  // another application's database, or ours from a later schema
};

struct Classified {
  Kind kind = Kind::Foreign;
  // The schema version the file says it has (0 for a fresh or unmarked one).
  std::int32_t version = 0;
  // Why a file is foreign; the result code when it could not be read.
  std::string reason;
  int resultCode = 0;
};
Classified classify(Database& db, const Mark& mark);
// Marked with our application id (whatever its version), or unmarked with exactly our tables:
// whatever it holds was written by this app.
bool writtenByUs(Database& db, const Mark& mark);
// Writes the application id and the schema version, unless the file has them already.
bool stamp(Database& db, const Mark& mark);

struct Check {
  int resultCode;       // of running the check itself (a lock, an I/O error)
  std::string verdict;  // "ok", or what the check found (damaged pages, broken indices)
};
Check quickCheck(Database& db);

struct Aside {
  std::filesystem::path path;
  std::string error;  // empty on success
};
// Renames file (and its journal or write-ahead log) to FILE.corrupt-STAMP, never over an earlier
// aside file.
Aside moveAside(const std::filesystem::path& file);

// Why a file of ours could not be set up, and what kind of trouble that is.
struct Failure {
  Trouble trouble;
  std::string reason;
};
// The failure the database's last call reported.
Failure failureOf(const Database& db);

// What a store needs of its file.
struct Schema {
  Mark mark;
  // Run once the file has proved to be ours (a journal mode changes the file's header, which a
  // file moved aside must keep as it was found), and the sync level.
  std::string pragmas;
  // Creates the tables of a fresh file or brings an earlier version's up to date, and checks that
  // the tables hold what the store expects; a damaged failure when they do not. Runs inside the
  // transaction that marks the file, with the kind and version read inside it, so a second
  // process opening the same new file waits, then finds the tables made.
  std::function<std::optional<Failure>(Database&, const Classified&)> setUp;
};

struct Opened {
  Database db;  // open, ours and set up; empty when not
  Trouble trouble = Trouble::None;
  std::string reason;  // why not
  // Set when a damaged or foreign file was moved aside first; db is then the fresh file (or
  // empty when the fresh one failed too, or when the move failed: see aside->error).
  std::optional<Aside> aside;
  Trouble asideTrouble = Trouble::None;
  std::string asideReason;
};
// Opens location as a file of ours: writable, quick-checked, classified, set up and marked. A
// damaged or foreign file at a path (not ":memory:") is moved aside and a fresh one opened; a
// locked or read-only one is left as it is.
Opened openOurs(const std::string& location, const Schema& schema);

// Calls row() for every row of table still readable, in rowid order: when a scan meets a damaged
// page it seeks past the damage by rowid and goes on. The statement's column 0 is the rowid, then
// the columns listed. False when the table cannot be read at all (no such table or columns).
bool readAround(Database& db, std::string_view table, std::string_view columns,
                const std::function<void(Statement&)>& row);

}  // namespace tg::sqlite_file
