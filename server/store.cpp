/*
 * Maps record states to names and back, picks the number for a new site, and chooses the database
 * backend from the form of the setting.
 */
#include "store.h"

#include "postgres_store.h"
#include "sqlite_store.h"

namespace tg::server {

const char* stateName(RecordState state) {
  switch (state) {
    case RecordState::Pending:
      return "pending";
    case RecordState::Approved:
      return "approved";
    case RecordState::Rejected:
      return "rejected";
    case RecordState::Merged:
      return "merged";
  }
  return "pending";
}

// Searches through stateName, so both directions share one spelling. A new state must also join
// this list to be found.
std::optional<RecordState> stateFromName(std::string_view name) {
  for (auto s :
       {RecordState::Pending, RecordState::Approved, RecordState::Rejected, RecordState::Merged}) {
    if (name == stateName(s)) return s;
  }
  return std::nullopt;
}

// The first number above `last` wins, hence the ascending order. From {0, 1, 5}, last 1 gives 5
// and last 5 gives nothing; with no numbers, last -1 gives 0.
std::optional<std::int64_t> nextNumber(const std::vector<std::int64_t>& numbers,
                                       std::int64_t last) {
  if (numbers.empty()) return last + 1;
  for (const std::int64_t n : numbers)
    if (n > last) return n;
  return std::nullopt;
}

std::unique_ptr<Store> openStore(const std::string& database) {
  if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0) {
    return openPostgresStore(database);
  }
  return openSqliteStore(database);
}

}  // namespace tg::server
