#pragma once
// Where the server keeps survey records, sites, publications and staff accounts: one small
// interface, implemented over SQLite (one machine) and over PostgreSQL (several server
// processes sharing one database). Every change is one transaction, durable when the call
// returns; a failure throws StoreError and leaves what was stored as it was.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/point_list.h"

namespace tg::server {

class StoreError : public std::runtime_error {
 public:
  enum class Kind {
    // Disk full, database locked past its time-out, connection lost: try again later (503).
    Unavailable,
    // Anything else.
    Failed,
  };
  StoreError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

enum class RecordState { Pending, Approved, Rejected, Merged };
const char* stateName(RecordState state);
std::optional<RecordState> stateFromName(std::string_view name);

struct NewSurvey {
  // The request target exactly as received: a resend is recognised by it.
  std::string request;
  std::string client;
  std::string file;
  std::string name;
  double lat = 0;
  double lon = 0;
  double radius = 0;
};

struct SurveyEntry {
  std::int64_t id = 0;
  std::int64_t receivedAt = 0;
  std::string client;
  std::string request;
  std::string file;
  std::string name;
  double lat = 0;
  double lon = 0;
  double radius = 0;
  RecordState state = RecordState::Pending;
  // The site it was approved into, or the record it was merged into; 0 otherwise.
  std::int64_t siteId = 0;
  std::int64_t mergedInto = 0;
  std::string decidedBy;
};

struct Intake {
  std::int64_t id = 0;
  // The same request arrived within the window: no new record.
  bool duplicate = false;
};

struct ListInfo {
  std::string name;
  PointListForm form = PointListForm::Pins;
  double originLat = 0;
  double originLon = 0;
};

struct Site {
  std::int64_t id = 0;
  std::string list;
  // Order in its list: the pin number in a pin list.
  std::int64_t position = 0;
  std::string name;
  double lat = 0;
  double lon = 0;
  double radius = 0;
};

// Approving a record: into an existing site (siteId) or a new one in `list`, with the values
// the staff settled on.
struct Approval {
  std::int64_t siteId = 0;
  std::string list;
  std::string name;
  double lat = 0;
  double lon = 0;
  double radius = 0;
  std::string staff;
  // The pin numbers a new site may take, ascending: it takes the first after the list's last
  // site (the app gives a pin a marker only where its scene has one for the number), and is
  // refused when none is left. Empty: the number after the last.
  std::vector<std::int64_t> numbers;
};

// What an approval came to.
struct Approved {
  enum class Refusal { None, NotPending, NoSuchSite, NoSuchList, NoNumberLeft };
  Refusal refusal = Refusal::None;
  std::int64_t siteId = 0;
  // Its place in its list: the pin number of a pin list's site.
  std::int64_t position = 0;

  explicit operator bool() const { return refusal == Refusal::None; }
};

// The number a new site takes after `last` (-1: the list is empty), from Approval::numbers.
std::optional<std::int64_t> nextNumber(const std::vector<std::int64_t>& numbers, std::int64_t last);

struct PublishedList {
  std::string name;
  std::string body;
};

struct Publication {
  std::int64_t version = 0;
  std::int64_t publishedAt = 0;
  std::string publishedBy;
  std::vector<PublishedList> lists;
};

struct StaffSession {
  std::string staff;
  std::string csrf;
  std::int64_t expiresAt = 0;
};

class Store {
 public:
  virtual ~Store() = default;
  // "SQLite /var/lib/...", "PostgreSQL dbname@host": for the log, never with a password.
  virtual std::string describe() const = 0;
  virtual int schemaVersion() = 0;

  // Keeps a new pending record, unless the same request arrived at or after `since`: then that
  // record's id, as a duplicate.
  virtual Intake addSurvey(const NewSurvey& survey, std::int64_t now, std::int64_t since) = 0;
  // Newest first; every state when `only` is empty.
  virtual std::vector<SurveyEntry> surveys(std::optional<RecordState> only) = 0;
  virtual std::optional<SurveyEntry> survey(std::int64_t id) = 0;

  // First start: when no list is known yet, keeps the lists, their sites and a first
  // publication, all at once. False when the store had lists already.
  virtual bool seed(const std::vector<ListInfo>& lists, const std::vector<Site>& sites,
                    const Publication& first) = 0;
  virtual std::vector<ListInfo> lists() = 0;
  // In list order, then position.
  // FIXME: a site cannot be removed or moved in its list yet (staff can only change it); a
  // removal would renumber the pins after it, which the app's guides and stamps index.
  virtual std::vector<Site> sites() = 0;

  // A pending record into a site (a new one is placed after the list's last, at the number
  // nextNumber gives). Refused, with nothing changed, when the record is not pending, the site
  // or the list does not exist, or no number is left.
  virtual Approved approve(std::int64_t surveyId, const Approval& approval, std::int64_t now) = 0;
  virtual bool reject(std::int64_t surveyId, const std::string& staff, std::int64_t now) = 0;
  // A pending record into another pending one, which moves to the mean of the two positions
  // and takes the larger radius.
  virtual bool merge(std::int64_t surveyId, std::int64_t intoId, const std::string& staff,
                     std::int64_t now) = 0;

  // Keeps a new publication (its version is one more than the last) and returns it.
  virtual Publication publish(std::vector<PublishedList> lists, const std::string& staff,
                              std::int64_t now) = 0;
  // The latest publication; its lists only when `withLists`.
  virtual std::optional<Publication> latestPublication(bool withLists) = 0;

  // Makes the account or gives it a new password hash; true when it was new.
  virtual bool putStaff(const std::string& name, const std::string& passwordHash,
                        std::int64_t now) = 0;
  virtual std::optional<std::string> staffPasswordHash(const std::string& name) = 0;
  virtual void putSession(const std::string& tokenHash, const StaffSession& session) = 0;
  virtual std::optional<StaffSession> session(const std::string& tokenHash, std::int64_t now) = 0;
  virtual void dropSession(const std::string& tokenHash) = 0;
};

// The store a database setting names: "postgresql://..." or "postgres://..." (libpq's
// connection URI), otherwise an SQLite file. Throws StoreError when it cannot be opened or its
// schema is newer than this server's.
std::unique_ptr<Store> openStore(const std::string& database);

}  // namespace tg::server
