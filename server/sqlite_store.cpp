/*
 * Implements Store on one SQLite connection shared by the worker threads. Methods that touch the
 * database take the mutex, and the private helpers expect it to be held already, because it is not
 * recursive. Changes of several steps run inside a Transaction that rolls back unless commit is
 * reached, so an early return or an exception leaves nothing half done. Values go in and out
 * through Statement, and SQLite failures there surface as StoreError. The constructor brings the
 * schema up to date before any other call can run.
 */
#include "sqlite_store.h"

#include <sqlite3.h>

#include <mutex>

#include "staff_auth.h"

namespace tg::server {

namespace {

// 'TGSV': marks the file as this server's, so another program's database is never migrated.
constexpr int kApplicationId = 0x54475356;

// Migration N brings the schema from version N - 1 to N; each runs in its own transaction.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE point_lists(name TEXT PRIMARY KEY, form TEXT NOT NULL,
  origin_lat REAL NOT NULL, origin_lon REAL NOT NULL);
CREATE TABLE sites(id INTEGER PRIMARY KEY, list TEXT NOT NULL REFERENCES point_lists(name),
  position INTEGER NOT NULL, name TEXT NOT NULL, lat REAL NOT NULL, lon REAL NOT NULL,
  radius REAL NOT NULL, updated_at INTEGER NOT NULL, UNIQUE(list, position));
CREATE TABLE surveys(id INTEGER PRIMARY KEY, received_at INTEGER NOT NULL, client TEXT NOT NULL,
  request TEXT NOT NULL, request_digest TEXT NOT NULL, file TEXT NOT NULL, name TEXT NOT NULL, lat REAL NOT NULL,
  lon REAL NOT NULL, radius REAL NOT NULL, state TEXT NOT NULL DEFAULT 'pending',
  site_id INTEGER REFERENCES sites(id), merged_into INTEGER REFERENCES surveys(id),
  decided_at INTEGER, decided_by TEXT);
CREATE INDEX surveys_by_request ON surveys(request_digest, received_at);
CREATE INDEX surveys_by_state ON surveys(state);
CREATE TABLE publications(version INTEGER PRIMARY KEY, published_at INTEGER NOT NULL,
  published_by TEXT NOT NULL);
CREATE TABLE published_lists(version INTEGER NOT NULL REFERENCES publications(version),
  name TEXT NOT NULL, body TEXT NOT NULL, PRIMARY KEY(version, name));
CREATE TABLE staff(name TEXT PRIMARY KEY, password_hash TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE staff_sessions(token_hash TEXT PRIMARY KEY,
  staff TEXT NOT NULL REFERENCES staff(name) ON DELETE CASCADE, csrf TEXT NOT NULL,
  expires_at INTEGER NOT NULL);
)sql",
};
// The schema version is the number of migrations, so a schema change is a new entry at the end.
// Editing or reordering old entries would not reach files that have already run them.
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));

// The low byte holds the primary result code, so extended codes fall into the same cases:
// SQLITE_IOERR_FSYNC is 1034, and 1034 & 0xFF is 10, SQLITE_IOERR. Unavailable covers a full disk,
// locks and lack of access; constraint and SQL errors are Failed.
StoreError::Kind kindOf(int code) {
  switch (code & 0xFF) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_NOMEM:
      return StoreError::Kind::Unavailable;
    default:
      return StoreError::Kind::Failed;
  }
}

// Owns one prepared statement. Parameters are numbered from 1 in bind, but columns from 0 in
// integer, real and text.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    // When this throws the destructor does not run, but a failed prepare leaves stmt_ null, so
    // nothing is left to finalize.
    if (rc != SQLITE_OK) fail(rc);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& bind(int i, double v) {
    sqlite3_bind_double(stmt_, i, v);
    return *this;
  }
  Statement& bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so callers may bind a temporary string.
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // True while there is a row.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(rc);
  }
  void run() { step(); }
  std::int64_t integer(int c) const { return sqlite3_column_int64(stmt_, c); }
  double real(int c) const { return sqlite3_column_double(stmt_, c); }
  std::string text(int c) const {
    // A NULL column gives a null pointer and is returned as an empty string. The length is asked
    // for after the text, since sqlite3_column_text may convert the value first.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c))) : "";
  }

 private:
  [[noreturn]] void fail(int rc) {
    throw StoreError(kindOf(rc), std::string("SQLite: ") + sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs every statement in the text, which a migration needs; Statement compiles only the first
// one.
void exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    // The message is copied before it is freed, as the exception still needs it.
    const std::string what = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw StoreError(kindOf(rc), "SQLite: " + what);
  }
}

// BEGIN IMMEDIATE takes the write lock at once, so two writers never deadlock on an upgrade.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) { exec(db, "BEGIN IMMEDIATE"); }
  // Ignores the result, because a destructor must not throw. Statements declared after the
  // Transaction are destroyed before it, so they are finalized by the time of the rollback.
  ~Transaction() {
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // Resets every statement on the connection, so column values must be read before this call. If
  // COMMIT throws, done_ stays false and the destructor rolls back.
  void commit() {
    // A statement that read one row and stopped would hold the commit back.
    for (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr); s; s = sqlite3_next_stmt(db_, s))
      sqlite3_reset(s);
    exec(db_, "COMMIT");
    done_ = true;
  }

 private:
  sqlite3* db_;
  bool done_ = false;
};

// These words are stored in point_lists. lists() reads "objects" back and takes anything else as
// pins, so a new form needs a change in both places.
const char* formName(PointListForm f) {
  return f == PointListForm::Objects ? "objects" : "pins";
}

// Reads columns by position, so the indexes must follow the order in kSurveyColumns.
SurveyEntry readSurvey(const Statement& s) {
  SurveyEntry e;
  e.id = s.integer(0);
  e.receivedAt = s.integer(1);
  e.client = s.text(2);
  e.request = s.text(3);
  e.file = s.text(4);
  e.name = s.text(5);
  e.lat = s.real(6);
  e.lon = s.real(7);
  e.radius = s.real(8);
  e.state = stateFromName(s.text(9)).value_or(RecordState::Pending);
  e.siteId = s.integer(10);
  e.mergedInto = s.integer(11);
  e.decidedBy = s.text(12);
  return e;
}

// The coalesce calls turn NULL into 0 or an empty string, so a siteId or mergedInto of 0 means
// none. Callers append WHERE or ORDER BY directly, hence the space at the end.
constexpr const char* kSurveyColumns =
    "SELECT id, received_at, client, request, file, name, lat, lon, radius, state, "
    "coalesce(site_id, 0), coalesce(merged_into, 0), coalesce(decided_by, '') FROM surveys ";

class SqliteStore final : public Store {
 public:
  explicit SqliteStore(const std::filesystem::path& file) : file_(file) {
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own lock on the connection, so mutex_ is what keeps
    // threads apart.
    const int rc =
        sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open usually still returns a handle, which holds the message and has to be
      // closed. The text is therefore copied before the close.
      const std::string what = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreError(kindOf(rc), "SQLite: " + file.string() + ": " + what);
    }
    try {
      // A lock held by another process is waited on for up to 5 seconds before SQLITE_BUSY is
      // reported, which kindOf makes Unavailable.
      sqlite3_busy_timeout(db_, 5000);
      // SQLite leaves foreign keys off by default on each connection. Without this the REFERENCES
      // clauses and the cascade from staff to staff_sessions would do nothing.
      exec(db_, "PRAGMA foreign_keys = ON");
      Statement mode(db_, "PRAGMA journal_mode = WAL");
      mode.step();
      // An acknowledged record survives a power cut, not only a kill.
      exec(db_, "PRAGMA synchronous = FULL");
      migrate();
    } catch (...) {
      // The destructor does not run when the constructor throws, so the handle is closed here. The
      // mode statement has already been finalized on leaving the try block; an open one would make
      // sqlite3_close refuse.
      sqlite3_close(db_);
      db_ = nullptr;
      throw;
    }
  }
  ~SqliteStore() override { sqlite3_close(db_); }

  std::string describe() const override { return "SQLite " + file_.string(); }
  int schemaVersion() override {
    std::lock_guard lock(mutex_);
    return userVersion();
  }

  // A request equal to one received at or after `since` returns that record's id with true and
  // writes nothing. Lookup and insert share one write transaction, so two copies arriving together
  // make one row. A record received at 1000 matches when since is 900, but not when it is 1001.
  Intake addSurvey(const NewSurvey& n, std::int64_t now, std::int64_t since) override {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    const std::string digest = textDigest(n.request);
    // The digest lets the index find candidates, and comparing the full request rules out a digest
    // collision.
    Statement find(db_,
                   "SELECT id FROM surveys WHERE request_digest = ? AND request = ? AND "
                   "received_at >= ? ORDER BY id DESC LIMIT 1");
    find.bind(1, digest).bind(2, n.request).bind(3, since);
    if (find.step()) return {find.integer(0), true};
    // The state is left out, so the column default makes the record pending.
    Statement add(db_,
                  "INSERT INTO surveys(received_at, client, request, request_digest, file, name, "
                  "lat, lon, radius) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    add.bind(1, now).bind(2, n.client).bind(3, n.request).bind(4, digest).bind(5, n.file);
    add.bind(6, n.name).bind(7, n.lat).bind(8, n.lon).bind(9, n.radius).run();
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    tx.commit();
    return {id, false};
  }

  std::vector<SurveyEntry> surveys(std::optional<RecordState> only) override {
    std::lock_guard lock(mutex_);
    std::string sql = kSurveyColumns;
    sql += only ? "WHERE state = ? ORDER BY id DESC" : "ORDER BY id DESC";
    Statement s(db_, sql.c_str());
    if (only) s.bind(1, std::string(stateName(*only)));
    std::vector<SurveyEntry> out;
    while (s.step()) out.push_back(readSurvey(s));
    return out;
  }

  std::optional<SurveyEntry> survey(std::int64_t id) override {
    std::lock_guard lock(mutex_);
    return surveyLocked(id);
  }

  // Does nothing and returns false once any list exists, so it can be called at every start.
  // Lists, sites and the first publication are stored together or not at all.
  bool seed(const std::vector<ListInfo>& lists, const std::vector<Site>& sites,
            const Publication& first) override {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    Statement any(db_, "SELECT count(*) FROM point_lists");
    any.step();
    if (any.integer(0) > 0) return false;
    // Lists go in before sites, because each site refers to its list by a foreign key.
    for (const auto& l : lists) {
      Statement s(db_,
                  "INSERT INTO point_lists(name, form, origin_lat, origin_lon) VALUES(?,?,?,?)");
      s.bind(1, l.name).bind(2, std::string(formName(l.form))).bind(3, l.originLat);
      s.bind(4, l.originLon).run();
    }
    for (const auto& site : sites) {
      // SQLite assigns the ids, and any id in the given Site is ignored. Two sites at the same
      // position of a list break the UNIQUE rule and undo the whole seed.
      Statement s(db_,
                  "INSERT INTO sites(list, position, name, lat, lon, radius, updated_at) "
                  "VALUES(?,?,?,?,?,?,?)");
      s.bind(1, site.list).bind(2, site.position).bind(3, site.name).bind(4, site.lat);
      s.bind(5, site.lon).bind(6, site.radius).bind(7, first.publishedAt).run();
    }
    insertPublication(first.lists, first.publishedBy, first.publishedAt);
    tx.commit();
    return true;
  }

  std::vector<ListInfo> lists() override {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT name, form, origin_lat, origin_lon FROM point_lists ORDER BY name");
    std::vector<ListInfo> out;
    while (s.step()) {
      out.push_back({s.text(0),
                     s.text(1) == "objects" ? PointListForm::Objects : PointListForm::Pins,
                     s.real(2), s.real(3)});
    }
    return out;
  }

  // Positions must come in ascending order within a list: buildLists fills gaps in a pin list as
  // it goes, so pins at 0 and 3 get placeholders 1 and 2 between them.
  std::vector<Site> sites() override {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "SELECT id, list, position, name, lat, lon, radius FROM sites "
                "ORDER BY list, position");
    std::vector<Site> out;
    while (s.step()) {
      out.push_back(
          {s.integer(0), s.text(1), s.integer(2), s.text(3), s.real(4), s.real(5), s.real(6)});
    }
    return out;
  }

  // A nonzero siteId overwrites that site, which keeps its list and position; zero adds a new site
  // to a.list. Each refusal returns before commit, so it changes nothing. Published texts are not
  // touched, so the result shows in the lists only after a later publish.
  Approved approve(std::int64_t surveyId, const Approval& a, std::int64_t now) override {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    using Refusal = Approved::Refusal;
    const auto entry = surveyLocked(surveyId);
    if (!entry || entry->state != RecordState::Pending) return {Refusal::NotPending};
    Approved done;
    done.siteId = a.siteId;
    if (done.siteId != 0) {
      Statement s(db_, "UPDATE sites SET name=?, lat=?, lon=?, radius=?, updated_at=? WHERE id=?");
      s.bind(1, a.name).bind(2, a.lat).bind(3, a.lon).bind(4, a.radius).bind(5, now);
      s.bind(6, done.siteId).run();
      // SQLite counts the rows matched, even if their values stay the same, so zero means that the
      // id does not exist.
      if (sqlite3_changes(db_) == 0) return {Refusal::NoSuchSite};
      Statement at(db_, "SELECT position FROM sites WHERE id = ?");
      at.bind(1, done.siteId).step();
      done.position = at.integer(0);
    } else {
      Statement known(db_, "SELECT count(*) FROM point_lists WHERE name = ?");
      known.bind(1, a.list).step();
      if (known.integer(0) == 0) return {Refusal::NoSuchList};
      // An empty list gives -1, and one whose highest position is 4 gives 4. nextNumber works from
      // that value and a.numbers, and may find no number.
      Statement last(db_, "SELECT coalesce(max(position), -1) FROM sites WHERE list = ?");
      last.bind(1, a.list).step();
      const auto number = nextNumber(a.numbers, last.integer(0));
      if (!number) return {Refusal::NoNumberLeft};
      done.position = *number;
      Statement s(db_,
                  "INSERT INTO sites(list, position, name, lat, lon, radius, updated_at) "
                  "VALUES(?, ?, ?, ?, ?, ?, ?)");
      s.bind(1, a.list).bind(2, done.position).bind(3, a.name).bind(4, a.lat).bind(5, a.lon);
      s.bind(6, a.radius).bind(7, now).run();
      // The id column is the table's rowid, so this is the new site's id. It must be read before
      // another insert on the connection.
      done.siteId = sqlite3_last_insert_rowid(db_);
    }
    Statement decided(db_,
                      "UPDATE surveys SET state='approved', site_id=?, decided_at=?, decided_by=? "
                      "WHERE id=?");
    decided.bind(1, done.siteId).bind(2, now).bind(3, a.staff).bind(4, surveyId).run();
    tx.commit();
    return done;
  }

  bool reject(std::int64_t surveyId, const std::string& staff, std::int64_t now) override {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    // The state test is part of the UPDATE, so a record already decided is left alone and the
    // method returns false, as it does for an unknown id.
    Statement s(db_,
                "UPDATE surveys SET state='rejected', decided_at=?, decided_by=? "
                "WHERE id=? AND state='pending'");
    s.bind(1, now).bind(2, staff).bind(3, surveyId).run();
    const bool changed = sqlite3_changes(db_) > 0;
    tx.commit();
    return changed;
  }

  // Folds one pending record into another. The target stays pending with its own name and request,
  // while the source is marked merged and points to it.
  bool merge(std::int64_t surveyId, std::int64_t intoId, const std::string& staff,
             std::int64_t now) override {
    std::lock_guard lock(mutex_);
    // Without this test a record could be marked as merged into itself and leave the pending ones.
    if (surveyId == intoId) return false;
    Transaction tx(db_);
    const auto from = surveyLocked(surveyId);
    const auto into = surveyLocked(intoId);
    if (!from || !into || from->state != RecordState::Pending ||
        into->state != RecordState::Pending)
      return false;
    // The target moves to the midpoint and takes the larger radius: latitudes 10.0 and 10.2 with
    // radii 20 and 35 give 10.1 and 35. A further merge starts from the point already moved.
    Statement move(db_, "UPDATE surveys SET lat=?, lon=?, radius=? WHERE id=?");
    move.bind(1, (from->lat + into->lat) / 2).bind(2, (from->lon + into->lon) / 2);
    move.bind(3, std::max(from->radius, into->radius)).bind(4, intoId).run();
    Statement done(db_,
                   "UPDATE surveys SET state='merged', merged_into=?, decided_at=?, decided_by=? "
                   "WHERE id=?");
    done.bind(1, intoId).bind(2, now).bind(3, staff).bind(4, surveyId).run();
    tx.commit();
    return true;
  }

  // The lists are taken by value so that they can be moved into the result once their rows are
  // stored.
  Publication publish(std::vector<PublishedList> lists, const std::string& staff,
                      std::int64_t now) override {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    const std::int64_t version = insertPublication(lists, staff, now);
    tx.commit();
    return {version, now, staff, std::move(lists)};
  }

  // With withLists false only the version, time and staff are read, which lets ListCache::refresh
  // check for news without loading the texts. Nothing is returned before the first publication.
  std::optional<Publication> latestPublication(bool withLists) override {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "SELECT version, published_at, published_by FROM publications "
                "ORDER BY version DESC LIMIT 1");
    if (!s.step()) return std::nullopt;
    Publication p{s.integer(0), s.integer(1), s.text(2), {}};
    if (withLists) {
      // A publication and its texts are committed together, so a version seen above already has
      // all its lists, even if another process wrote it.
      Statement l(db_, "SELECT name, body FROM published_lists WHERE version = ? ORDER BY name");
      l.bind(1, p.version);
      while (l.step()) p.lists.push_back({l.text(0), l.text(1)});
    }
    return p;
  }

  // Returns true for a new account and false when an existing one got a new password. The password
  // change and the removal of its sessions commit together.
  bool putStaff(const std::string& name, const std::string& hash, std::int64_t now) override {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    Statement update(db_, "UPDATE staff SET password_hash = ? WHERE name = ?");
    update.bind(1, hash).bind(2, name).run();
    const bool created = sqlite3_changes(db_) == 0;
    if (created) {
      Statement add(db_, "INSERT INTO staff(name, password_hash, created_at) VALUES(?,?,?)");
      add.bind(1, name).bind(2, hash).bind(3, now).run();
    } else {
      // A new password ends the account's sessions.
      Statement drop(db_, "DELETE FROM staff_sessions WHERE staff = ?");
      drop.bind(1, name).run();
    }
    tx.commit();
    return created;
  }

  std::optional<std::string> staffPasswordHash(const std::string& name) override {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT password_hash FROM staff WHERE name = ?");
    s.bind(1, name);
    if (!s.step()) return std::nullopt;
    return s.text(0);
  }

  void putSession(const std::string& tokenHash, const StaffSession& session) override {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    Statement old(db_, "DELETE FROM staff_sessions WHERE expires_at < ?");
    old.bind(1, session.expiresAt - 7 * 24 * 3600).run();
    // The foreign key requires an existing staff name, and a token hash already present is an
    // error rather than a replacement.
    Statement s(db_,
                "INSERT INTO staff_sessions(token_hash, staff, csrf, expires_at) VALUES(?,?,?,?)");
    s.bind(1, tokenHash).bind(2, session.staff).bind(3, session.csrf).bind(4, session.expiresAt);
    s.run();
    tx.commit();
  }

  std::optional<StaffSession> session(const std::string& tokenHash, std::int64_t now) override {
    std::lock_guard lock(mutex_);
    // The comparison is strict: a session with expires_at 5000 is no longer found when now is
    // 5000.
    Statement s(db_,
                "SELECT staff, csrf, expires_at FROM staff_sessions WHERE token_hash = ? AND "
                "expires_at > ?");
    s.bind(1, tokenHash).bind(2, now);
    if (!s.step()) return std::nullopt;
    return StaffSession{s.text(0), s.text(1), s.integer(2)};
  }

  // One statement commits by itself, so no Transaction is needed. An unknown hash deletes nothing
  // and is not an error.
  void dropSession(const std::string& tokenHash) override {
    std::lock_guard lock(mutex_);
    Statement s(db_, "DELETE FROM staff_sessions WHERE token_hash = ?");
    s.bind(1, tokenHash).run();
  }

 private:
  // Called with mutex_ held, or from the constructor before other threads can reach the object.
  int userVersion() {
    Statement s(db_, "PRAGMA user_version");
    s.step();
    return static_cast<int>(s.integer(0));
  }

  void migrate() {
    Statement app(db_, "PRAGMA application_id");
    app.step();
    const auto id = app.integer(0);
    Statement tables(db_, "SELECT count(*) FROM sqlite_master");
    tables.step();
    // Accepts a file with this server's id, or one with id 0 and no tables, which is a new
    // database. Another id, or id 0 with tables present, is refused before anything is migrated.
    if (id != kApplicationId && (id != 0 || tables.integer(0) != 0)) {
      throw StoreError(StoreError::Kind::Failed,
                       file_.string() + " is not a database of this server");
    }
    const int version = userVersion();
    // An older server must not write to a schema it does not know, so it stops here.
    if (version > kSchemaVersion) {
      throw StoreError(StoreError::Kind::Failed,
                       file_.string() + ": schema version " + std::to_string(version) +
                           " is newer than this server's " + std::to_string(kSchemaVersion));
    }
    for (int v = version; v < kSchemaVersion; ++v) {
      Transaction tx(db_);
      exec(db_, kMigrations[v]);
      exec(db_, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
      exec(db_, ("PRAGMA user_version = " + std::to_string(v + 1)).c_str());
      tx.commit();
    }
  }

  // Needs mutex_ held. Inside a write transaction, as in approve and merge, the state it returns
  // cannot change before the commit.
  std::optional<SurveyEntry> surveyLocked(std::int64_t id) {
    Statement s(db_, (std::string(kSurveyColumns) + "WHERE id = ?").c_str());
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return readSurvey(s);
  }

  // Must run inside the caller's transaction, so that a version never appears without its lists.
  std::int64_t insertPublication(const std::vector<PublishedList>& lists, const std::string& staff,
                                 std::int64_t now) {
    // Takes the highest version plus one, or 1 in an empty table. The version column is the rowid,
    // so sqlite3_last_insert_rowid returns it; the row goes in first because published_lists
    // refers to it.
    Statement p(db_,
                "INSERT INTO publications(version, published_at, published_by) "
                "SELECT coalesce(max(version), 0) + 1, ?, ? FROM publications");
    p.bind(1, now).bind(2, staff).run();
    const std::int64_t version = sqlite3_last_insert_rowid(db_);
    for (const auto& l : lists) {
      Statement s(db_, "INSERT INTO published_lists(version, name, body) VALUES(?,?,?)");
      s.bind(1, version).bind(2, l.name).bind(3, l.body).run();
    }
    return version;
  }

  std::filesystem::path file_;
  std::mutex mutex_;
  // Guarded by mutex_ once the constructor has finished.
  sqlite3* db_ = nullptr;
};

}  // namespace

// Creates the file when it is missing, and throws StoreError when it cannot be opened, belongs to
// another program or has a newer schema.
std::unique_ptr<Store> openSqliteStore(const std::filesystem::path& file) {
  return std::make_unique<SqliteStore>(file);
}

}  // namespace tg::server
