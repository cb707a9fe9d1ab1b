/*
 * Keeps surveys, point lists, sites, publications, staff accounts and sessions in PostgreSQL over
 * one libpq connection per store. Opening a store connects and then migrates the schema, so a
 * store that could be opened has its tables. Every override takes mutex_ first, because the
 * connection serves one statement at a time; statements then go through run(), which turns a
 * failed one into a StoreError. Writes of more than one statement sit in a Tx, which rolls back
 * unless commit() is reached. Row, table and advisory locks order separate server processes, which
 * mutex_ cannot do.
 */
#include "postgres_store.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <mutex>
#include <optional>

#include "staff_auth.h"

namespace tg::server {

namespace {

// Entry v takes a database from version v to v + 1. Append new steps at the end: an entry already
// recorded in schema_migrations is not run again, so editing it would leave existing databases
// behind.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE point_lists(name TEXT PRIMARY KEY, form TEXT NOT NULL,
  origin_lat DOUBLE PRECISION NOT NULL, origin_lon DOUBLE PRECISION NOT NULL);
CREATE TABLE sites(id BIGSERIAL PRIMARY KEY, list TEXT NOT NULL REFERENCES point_lists(name),
  position BIGINT NOT NULL, name TEXT NOT NULL, lat DOUBLE PRECISION NOT NULL,
  lon DOUBLE PRECISION NOT NULL, radius DOUBLE PRECISION NOT NULL, updated_at BIGINT NOT NULL,
  UNIQUE(list, position));
CREATE TABLE surveys(id BIGSERIAL PRIMARY KEY, received_at BIGINT NOT NULL, client TEXT NOT NULL,
  request TEXT NOT NULL, request_digest TEXT NOT NULL, file TEXT NOT NULL, name TEXT NOT NULL, lat DOUBLE PRECISION NOT NULL,
  lon DOUBLE PRECISION NOT NULL, radius DOUBLE PRECISION NOT NULL,
  state TEXT NOT NULL DEFAULT 'pending', site_id BIGINT REFERENCES sites(id),
  merged_into BIGINT REFERENCES surveys(id), decided_at BIGINT, decided_by TEXT);
CREATE INDEX surveys_by_request ON surveys(request_digest, received_at);
CREATE INDEX surveys_by_state ON surveys(state);
CREATE TABLE publications(version BIGINT PRIMARY KEY, published_at BIGINT NOT NULL,
  published_by TEXT NOT NULL);
CREATE TABLE published_lists(version BIGINT NOT NULL REFERENCES publications(version),
  name TEXT NOT NULL, body TEXT NOT NULL, PRIMARY KEY(version, name));
CREATE TABLE staff(name TEXT PRIMARY KEY, password_hash TEXT NOT NULL, created_at BIGINT NOT NULL);
CREATE TABLE staff_sessions(token_hash TEXT PRIMARY KEY,
  staff TEXT NOT NULL REFERENCES staff(name) ON DELETE CASCADE, csrf TEXT NOT NULL,
  expires_at BIGINT NOT NULL);
)sql",
};
// Follows the array's length, so adding a migration raises the version by itself; with one entry
// it is 1.
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));
// The advisory lock key under which the schema migrates.
constexpr const char* kMigrationLock = "7403551";

using Param = std::optional<std::string>;

// Gives the shortest text that reads back as the same double, 13.75 as "13.75", whatever the
// locale. That form fits the 32 characters, so a coordinate is stored without loss.
std::string num(double v) {
  char b[32];
  const auto [end, ec] = std::to_chars(b, b + sizeof b, v);
  return std::string(b, ec == std::errc{} ? end : b);
}
// An int argument would be ambiguous between this and the double overload, which is why migrate()
// calls std::to_string itself.
std::string num(std::int64_t v) {
  return std::to_string(v);
}

// Owns one PGresult and clears it exactly once. Moving empties the source, and PQclear ignores
// null; copying is deleted because two owners would free the same result.
class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  int rows() const { return PQntuples(r_); }
  std::string text(int row, int col) const {
    // Column values arrive as text. SQL NULL comes back as an empty string of length 0, so a
    // caller cannot tell it from an empty text.
    return std::string(PQgetvalue(r_, row, col),
                       static_cast<std::size_t>(PQgetlength(r_, row, col)));
  }
  PGresult* get() const { return r_; }
  std::int64_t integer(int row, int col) const {
    // Stays 0 when the field is NULL or does not start with a number.
    std::int64_t v = 0;
    const char* p = PQgetvalue(r_, row, col);
    std::from_chars(p, p + PQgetlength(r_, row, col), v);
    return v;
  }
  double real(int row, int col) const {
    double v = 0;
    const char* p = PQgetvalue(r_, row, col);
    std::from_chars(p, p + PQgetlength(r_, row, col), v);
    return v;
  }
  int changed() const {
    // libpq reports the affected rows as text, "3" for three rows, and as an empty string for
    // commands that have no count.
    const char* n = PQcmdTuples(r_);
    return n && *n ? std::atoi(n) : 0;
  }

 private:
  PGresult* r_;
};

StoreError::Kind kindOfState(const char* state) {
  // An error raised inside libpq, such as a dropped connection, carries no SQLSTATE, so a missing
  // one counts as a connection problem.
  if (!state) return StoreError::Kind::Unavailable;
  const std::string s(state);
  // 53: insufficient resources (disk full, out of memory, too many connections); 08: the
  // connection; 57P: the server shutting down; 40: a serialization failure or a deadlock.
  if (s.rfind("53", 0) == 0 || s.rfind("08", 0) == 0 || s.rfind("57P", 0) == 0 ||
      s.rfind("40", 0) == 0)
    return StoreError::Kind::Unavailable;
  // What remains will not pass by waiting. 53100 (disk full) is Unavailable above, while 23505
  // (unique violation) ends here, as does 57014 (query cancelled), because only the 57P part of
  // class 57 matches.
  return StoreError::Kind::Failed;
}

class PostgresStore final : public Store {
 public:
  explicit PostgresStore(std::string uri) : uri_(std::move(uri)) {
    // The connection must stand before migrate() can run; either step throws StoreError, and then
    // no store comes into being.
    connect();
    migrate();
  }
  ~PostgresStore() override { PQfinish(conn_); }

  std::string describe() const override {
    std::lock_guard lock(mutex_);
    // Put together from the live connection's database, host and port and not from uri_, so a
    // password written in the URI does not reach the log line that prints this.
    std::string where = "PostgreSQL ";
    where += PQdb(conn_);
    where += "@";
    const char* host = PQhost(conn_);
    where += host ? host : "";
    where += ":";
    where += PQport(conn_);
    return where;
  }

  int schemaVersion() override {
    std::lock_guard lock(mutex_);
    // An aggregate without GROUP BY returns one row even from an empty table, so reading row 0
    // needs no check.
    auto r = run("SELECT coalesce(max(version), 0) FROM schema_migrations", {});
    return static_cast<int>(r.integer(0, 0));
  }

  Intake addSurvey(const NewSurvey& n, std::int64_t now, std::int64_t since) override {
    std::lock_guard lock(mutex_);
    // Declared after the lock, so it is destroyed first: a rollback is finished before another
    // thread can use the connection.
    Tx tx(*this);
    // Two processes given the same resend at once: the second waits and finds the first's.
    run("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {n.request});
    // The index holds the digest: a request can be longer than an index entry may be.
    const std::string digest = textDigest(n.request);
    // The digest finds candidates through the index and the full text settles equality. The bound
    // is inclusive: with since = 1000, a copy received at 1000 is a resend, one received at 999 is
    // not and gets a new row.
    auto found = run(
        "SELECT id FROM surveys WHERE request_digest = $1 AND request = $2 AND received_at >= $3 "
        "ORDER BY id DESC LIMIT 1",
        {digest, n.request, num(since)});
    // Leaves without a commit; the rollback has nothing to undo and releases the advisory lock.
    if (found.rows() > 0) return {found.integer(0, 0), true};
    auto added = run(
        "INSERT INTO surveys(received_at, client, request, request_digest, file, name, lat, lon, "
        "radius) VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING id",
        {num(now), n.client, n.request, digest, n.file, n.name, num(n.lat), num(n.lon),
         num(n.radius)});
    const std::int64_t id = added.integer(0, 0);
    tx.commit();
    return {id, false};
  }

  std::vector<SurveyEntry> surveys(std::optional<RecordState> only) override {
    std::lock_guard lock(mutex_);
    std::string sql = kColumns;
    std::vector<Param> params;
    // Without a state, surveys in all states are returned, newest id first.
    if (only) {
      sql += "WHERE state = $1 ";
      params.push_back(std::string(stateName(*only)));
    }
    sql += "ORDER BY id DESC";
    auto r = run(sql.c_str(), params);
    std::vector<SurveyEntry> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(read(r, i));
    return out;
  }

  std::optional<SurveyEntry> survey(std::int64_t id) override {
    std::lock_guard lock(mutex_);
    return surveyLocked(id, false);
  }

  bool seed(const std::vector<ListInfo>& lists, const std::vector<Site>& sites,
            const Publication& first) override {
    std::lock_guard lock(mutex_);
    Tx tx(*this);
    // Two processes starting on an empty database would both count zero lists. This lock makes the
    // second wait until the first commits, then see its rows and return false. Plain reads are
    // still let through.
    run("LOCK TABLE point_lists IN EXCLUSIVE MODE", {});
    if (run("SELECT count(*) FROM point_lists", {}).integer(0, 0) > 0) return false;
    for (const auto& l : lists) {
      run("INSERT INTO point_lists(name, form, origin_lat, origin_lon) VALUES($1,$2,$3,$4)",
          {l.name, l.form == PointListForm::Objects ? "objects" : "pins", num(l.originLat),
           num(l.originLon)});
    }
    // Sites come after the lists because sites.list references point_lists(name).
    for (const auto& s : sites) {
      run("INSERT INTO sites(list, position, name, lat, lon, radius, updated_at) "
          "VALUES($1,$2,$3,$4,$5,$6,$7)",
          {s.list, num(s.position), s.name, num(s.lat), num(s.lon), num(s.radius),
           num(first.publishedAt)});
    }
    // Same transaction as the lists and sites, so a seeded database is never seen without its
    // first publication.
    insertPublication(first.lists, first.publishedBy, first.publishedAt);
    tx.commit();
    return true;
  }

  std::vector<ListInfo> lists() override {
    std::lock_guard lock(mutex_);
    auto r = run("SELECT name, form, origin_lat, origin_lon FROM point_lists ORDER BY name", {});
    std::vector<ListInfo> out;
    for (int i = 0; i < r.rows(); ++i) {
      // The braces fill ListInfo in field order, which the SELECT must follow. Any form other than
      // "objects" reads as pins.
      out.push_back({r.text(i, 0),
                     r.text(i, 1) == "objects" ? PointListForm::Objects : PointListForm::Pins,
                     r.real(i, 2), r.real(i, 3)});
    }
    return out;
  }

  std::vector<Site> sites() override {
    std::lock_guard lock(mutex_);
    auto r = run(
        "SELECT id, list, position, name, lat, lon, radius FROM sites ORDER BY list, position", {});
    std::vector<Site> out;
    for (int i = 0; i < r.rows(); ++i) {
      out.push_back({r.integer(i, 0), r.text(i, 1), r.integer(i, 2), r.text(i, 3), r.real(i, 4),
                     r.real(i, 5), r.real(i, 6)});
    }
    return out;
  }

  Approved approve(std::int64_t surveyId, const Approval& a, std::int64_t now) override {
    std::lock_guard lock(mutex_);
    Tx tx(*this);
    using Refusal = Approved::Refusal;
    // Locks the survey's row until the transaction ends. A second approval of the same survey
    // waits here, then reads it as approved and gets NotPending. Each refusal below returns
    // without a commit, so nothing it did remains.
    const auto entry = surveyLocked(surveyId, true);
    if (!entry || entry->state != RecordState::Pending) return {Refusal::NotPending};
    Approved done;
    done.siteId = a.siteId;
    // A site id of 0 asks for a new site; any other value overwrites that site, which keeps its
    // list and position.
    if (done.siteId != 0) {
      auto r =
          run("UPDATE sites SET name=$1, lat=$2, lon=$3, radius=$4, updated_at=$5 WHERE id=$6 "
              "RETURNING position",
              {a.name, num(a.lat), num(a.lon), num(a.radius), num(now), num(done.siteId)});
      // RETURNING yields a row only if the UPDATE found the site, so no separate lookup is needed.
      if (r.rows() == 0) return {Refusal::NoSuchSite};
      done.position = r.integer(0, 0);
    } else {
      // The list's row lock orders two processes placing a site after the same last one.
      if (run("SELECT name FROM point_lists WHERE name = $1 FOR UPDATE", {a.list}).rows() == 0)
        return {Refusal::NoSuchList};
      // An empty list gives -1, so the numbering starts from "before 0" rather than from a missing
      // value.
      const auto last =
          run("SELECT coalesce(max(position), -1) FROM sites WHERE list = $1", {a.list});
      const auto number = nextNumber(a.numbers, last.integer(0, 0));
      // No row has been written yet on this path, so the survey stays pending and can be approved
      // later with other numbers.
      if (!number) return {Refusal::NoNumberLeft};
      done.position = *number;
      auto r = run(
          "INSERT INTO sites(list, position, name, lat, lon, radius, updated_at) "
          "VALUES($1, $2, $3, $4, $5, $6, $7) RETURNING id",
          {a.list, num(done.position), a.name, num(a.lat), num(a.lon), num(a.radius), num(now)});
      done.siteId = r.integer(0, 0);
    }
    run("UPDATE surveys SET state='approved', site_id=$1, decided_at=$2, decided_by=$3 "
        "WHERE id=$4",
        {num(done.siteId), num(now), a.staff, num(surveyId)});
    tx.commit();
    return done;
  }

  bool reject(std::int64_t surveyId, const std::string& staff, std::int64_t now) override {
    std::lock_guard lock(mutex_);
    // The state test is part of the UPDATE, so checking and changing are one atomic statement and
    // need no Tx. An unknown id and a survey already decided both change no row and give false.
    auto r =
        run("UPDATE surveys SET state='rejected', decided_at=$1, decided_by=$2 "
            "WHERE id=$3 AND state='pending'",
            {num(now), staff, num(surveyId)});
    return r.changed() > 0;
  }

  bool merge(std::int64_t surveyId, std::int64_t intoId, const std::string& staff,
             std::int64_t now) override {
    std::lock_guard lock(mutex_);
    // Without this test a survey would be marked as merged into itself and disappear from the
    // pending ones.
    if (surveyId == intoId) return false;
    Tx tx(*this);
    // Rows locked in id order, so two merges of the same pair cannot deadlock.
    const auto first = surveyLocked(std::min(surveyId, intoId), true);
    const auto second = surveyLocked(std::max(surveyId, intoId), true);
    // The rows were fetched in id order; this puts the roles back. Merging 9 into 4 locks 4 first,
    // then from is second and into is first.
    const auto& from = surveyId < intoId ? first : second;
    const auto& into = surveyId < intoId ? second : first;
    if (!from || !into || from->state != RecordState::Pending ||
        into->state != RecordState::Pending)
      return false;
    // The surviving survey moves to the midpoint and keeps the larger radius: latitudes 10.0 and
    // 10.2 with radii 30 and 50 become 10.1 and 50. It stays pending, so it can still be approved
    // or take another merge.
    run("UPDATE surveys SET lat=$1, lon=$2, radius=$3 WHERE id=$4",
        {num((from->lat + into->lat) / 2), num((from->lon + into->lon) / 2),
         num(std::max(from->radius, into->radius)), num(intoId)});
    run("UPDATE surveys SET state='merged', merged_into=$1, decided_at=$2, decided_by=$3 "
        "WHERE id=$4",
        {num(intoId), num(now), staff, num(surveyId)});
    tx.commit();
    return true;
  }

  Publication publish(std::vector<PublishedList> lists, const std::string& staff,
                      std::int64_t now) override {
    std::lock_guard lock(mutex_);
    Tx tx(*this);
    // The lists are written before they are moved into the returned value; moving them earlier
    // would publish empty ones.
    const std::int64_t version = insertPublication(lists, staff, now);
    tx.commit();
    return {version, now, staff, std::move(lists)};
  }

  std::optional<Publication> latestPublication(bool withLists) override {
    std::lock_guard lock(mutex_);
    auto r =
        run("SELECT version, published_at, published_by FROM publications ORDER BY version DESC "
            "LIMIT 1",
            {});
    if (r.rows() == 0) return std::nullopt;
    Publication p{r.integer(0, 0), r.integer(0, 1), r.text(0, 2), {}};
    // The lists were committed together with their publication row, so a version that is visible
    // here has its lists too, even without a transaction around the two reads.
    if (withLists) {
      auto l = run("SELECT name, body FROM published_lists WHERE version = $1 ORDER BY name",
                   {num(p.version)});
      for (int i = 0; i < l.rows(); ++i) p.lists.push_back({l.text(i, 0), l.text(i, 1)});
    }
    return p;
  }

  bool putStaff(const std::string& name, const std::string& hash, std::int64_t now) override {
    std::lock_guard lock(mutex_);
    Tx tx(*this);
    // One statement covers both a new name and a known one, so two processes adding the same name
    // do not collide. xmax is 0 on a freshly inserted row and nonzero on one the conflict branch
    // updated; created_at keeps its first value.
    auto r =
        run("INSERT INTO staff(name, password_hash, created_at) VALUES($1, $2, $3) "
            "ON CONFLICT (name) DO UPDATE SET password_hash = excluded.password_hash "
            "RETURNING (xmax = 0)",
            {name, hash, num(now)});
    const bool created = r.text(0, 0) == "t";
    // A new password ends the sessions opened under the old one, in the same transaction.
    if (!created) run("DELETE FROM staff_sessions WHERE staff = $1", {name});
    tx.commit();
    return created;
  }

  std::optional<std::string> staffPasswordHash(const std::string& name) override {
    std::lock_guard lock(mutex_);
    auto r = run("SELECT password_hash FROM staff WHERE name = $1", {name});
    if (r.rows() == 0) return std::nullopt;
    return r.text(0, 0);
  }

  void putSession(const std::string& tokenHash, const StaffSession& s) override {
    std::lock_guard lock(mutex_);
    Tx tx(*this);
    // Clears out old sessions as new ones arrive. The cut-off is counted from the new session's
    // expiry, not from the clock: an expiry of 1000000 removes rows below 395200. It equals the
    // present only for sessions granted for seven days; a longer grant would remove rows that are
    // still valid.
    run("DELETE FROM staff_sessions WHERE expires_at < $1", {num(s.expiresAt - 7 * 24 * 3600)});
    run("INSERT INTO staff_sessions(token_hash, staff, csrf, expires_at) VALUES($1,$2,$3,$4)",
        {tokenHash, s.staff, s.csrf, num(s.expiresAt)});
    tx.commit();
  }

  std::optional<StaffSession> session(const std::string& tokenHash, std::int64_t now) override {
    std::lock_guard lock(mutex_);
    // Expired rows may still be in the table, so the time test decides here. A session whose
    // expires_at equals now is already over.
    auto r =
        run("SELECT staff, csrf, expires_at FROM staff_sessions WHERE token_hash = $1 AND "
            "expires_at > $2",
            {tokenHash, num(now)});
    if (r.rows() == 0) return std::nullopt;
    return StaffSession{r.text(0, 0), r.text(0, 1), r.integer(0, 2)};
  }

  void dropSession(const std::string& tokenHash) override {
    std::lock_guard lock(mutex_);
    run("DELETE FROM staff_sessions WHERE token_hash = $1", {tokenHash});
  }

 private:
  // read() takes these columns by number, so both must change together. The coalesce calls turn
  // "none" into 0 or an empty text, and the trailing space lets callers append WHERE or ORDER BY
  // directly.
  static constexpr const char* kColumns =
      "SELECT id, received_at, client, request, file, name, lat, lon, radius, state, "
      "coalesce(site_id, 0), coalesce(merged_into, 0), coalesce(decided_by, '') FROM surveys ";

  // Sends BEGIN when constructed and ROLLBACK when destroyed uncommitted, so an early return or an
  // exception undoes the work. Transactions do not nest: a method holding a Tx must not open
  // another.
  class Tx {
   public:
    explicit Tx(PostgresStore& s) : s_(s) { s_.run("BEGIN", {}); }
    ~Tx() {
      // Calls PQexec directly because run() throws, and a throw from a destructor during unwinding
      // would end the process.
      if (!done_) PQclear(PQexec(s_.conn_, "ROLLBACK"));
    }
    Tx(const Tx&) = delete;
    Tx& operator=(const Tx&) = delete;
    void commit() {
      // done_ is set only once COMMIT has gone through; if run() throws here, the destructor still
      // sends the ROLLBACK.
      s_.run("COMMIT", {});
      done_ = true;
    }

   private:
    PostgresStore& s_;
    bool done_ = false;
  };

  void connect() {
    if (conn_) PQfinish(conn_);
    conn_ = PQconnectdb(uri_.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
      // libpq ends its messages with a newline, which would show as a stray character in a
      // one-line log.
      std::string what = PQerrorMessage(conn_);
      while (!what.empty() && (what.back() == '\n' || what.back() == ' ')) what.pop_back();
      throw StoreError(StoreError::Kind::Unavailable, "PostgreSQL: " + what);
    }
    // Keeps notices off stderr, such as the one CREATE TABLE IF NOT EXISTS gives when the table is
    // already there.
    PQclear(PQexec(conn_, "SET client_min_messages = warning"));
  }

  Result run(const char* sql, const std::vector<Param>& params) {
    // A connection lost between calls is made again once; inside a transaction it is not
    // (the transaction is gone with it).
    if (PQstatus(conn_) != CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_INTRANS) {
      PQreset(conn_);
    }
    // These pointers lead into params, which must outlive the call below. An empty Param becomes a
    // null pointer, which libpq sends as SQL NULL.
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    // No parameter types are given, so the server infers them from the statement. The final 0 asks
    // for text results, which Result's readers parse. Holding the result in r frees it when the
    // check below throws.
    Result r(PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(),
                          nullptr, nullptr, 0));
    const auto status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      std::string what = PQerrorMessage(conn_);
      while (!what.empty() && (what.back() == '\n' || what.back() == ' ')) what.pop_back();
      throw StoreError(kindOfState(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)),
                       "PostgreSQL: " + what);
    }
    return r;
  }
  Result run(const char* sql, std::initializer_list<Param> params) {
    return run(sql, std::vector<Param>(params));
  }

  void migrate() {
    Tx tx(*this);
    // Taken before the first CREATE, so that of several processes starting together one migrates
    // and the rest then find the version already recorded. The lock ends with the transaction.
    run((std::string("SELECT pg_advisory_xact_lock(") + kMigrationLock + ")").c_str(), {});
    run("CREATE TABLE IF NOT EXISTS schema_migrations(version INTEGER PRIMARY KEY, "
        "applied_at BIGINT NOT NULL)",
        {});
    const int version = static_cast<int>(
        run("SELECT coalesce(max(version), 0) FROM schema_migrations", {}).integer(0, 0));
    // A database written by a newer server is refused before anything in it is changed.
    if (version > kSchemaVersion) {
      throw StoreError(StoreError::Kind::Failed,
                       "PostgreSQL: schema version " + std::to_string(version) +
                           " is newer than this server's " + std::to_string(kSchemaVersion));
    }
    for (int v = version; v < kSchemaVersion; ++v) {
      // PQexec, since a migration holds several statements and PQexecParams accepts just one. A
      // failure rolls back every step of this run, because they share the transaction.
      Result r(PQexec(conn_, kMigrations[v]));
      if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        throw StoreError(StoreError::Kind::Failed, std::string("PostgreSQL: migration ") +
                                                       std::to_string(v + 1) + ": " +
                                                       PQerrorMessage(conn_));
      }
      run("INSERT INTO schema_migrations(version, applied_at) "
          "VALUES($1, extract(epoch from now())::bigint)",
          {std::to_string(v + 1)});
    }
    tx.commit();
  }

  // The caller already holds mutex_, which is not recursive, so this must not lock it again. With
  // forUpdate the row lock lasts only as long as a transaction, so a Tx must be open.
  std::optional<SurveyEntry> surveyLocked(std::int64_t id, bool forUpdate) {
    std::string sql = std::string(kColumns) + "WHERE id = $1";
    if (forUpdate) sql += " FOR UPDATE";
    auto r = run(sql.c_str(), {num(id)});
    if (r.rows() == 0) return std::nullopt;
    return read(r, 0);
  }

  static SurveyEntry read(const Result& r, int i) {
    SurveyEntry e;
    e.id = r.integer(i, 0);
    e.receivedAt = r.integer(i, 1);
    e.client = r.text(i, 2);
    e.request = r.text(i, 3);
    e.file = r.text(i, 4);
    e.name = r.text(i, 5);
    e.lat = r.real(i, 6);
    e.lon = r.real(i, 7);
    e.radius = r.real(i, 8);
    // A state name that is not recognised is read as pending rather than failing the whole
    // listing.
    e.state = stateFromName(r.text(i, 9)).value_or(RecordState::Pending);
    e.siteId = r.integer(i, 10);
    e.mergedInto = r.integer(i, 11);
    e.decidedBy = r.text(i, 12);
    return e;
  }

  std::int64_t insertPublication(const std::vector<PublishedList>& lists, const std::string& staff,
                                 std::int64_t now) {
    // Two publishers could otherwise compute the same next version. Plain reads go on meanwhile.
    // LOCK TABLE works only inside a transaction, so the caller must have opened a Tx.
    run("LOCK TABLE publications IN EXCLUSIVE MODE", {});
    // The first publication gets version 1, since max over no rows counts as 0.
    auto r =
        run("INSERT INTO publications(version, published_at, published_by) "
            "SELECT coalesce(max(version), 0) + 1, $1, $2 FROM publications RETURNING version",
            {num(now), staff});
    const std::int64_t version = r.integer(0, 0);
    for (const auto& l : lists) {
      run("INSERT INTO published_lists(version, name, body) VALUES($1, $2, $3)",
          {num(version), l.name, l.body});
    }
    return version;
  }

  std::string uri_;
  // Mutable so that describe(), which is const, can lock it too.
  mutable std::mutex mutex_;
  PGconn* conn_ = nullptr;
};

}  // namespace

// Returns only after connecting and migrating; a failure in either reaches the caller as
// StoreError.
std::unique_ptr<Store> openPostgresStore(const std::string& uri) {
  return std::make_unique<PostgresStore>(uri);
}

}  // namespace tg::server
