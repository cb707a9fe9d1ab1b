#include "services/sqlite_file.h"

#include <sqlite3.h>

#include <ctime>
#include <set>
#include <system_error>

namespace tg::sqlite_file {

namespace fs = std::filesystem;

namespace {

// The integer answer of a statement; false when it fails.
bool integer(sqlite3* db, const char* sql, std::int64_t& out) {
  sqlite3_stmt* stmt = nullptr;
  bool ok = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW;
  if (ok) out = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return ok;
}

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

bool taken(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

fs::path withSuffix(const fs::path& path, std::string_view suffix) {
  fs::path result = path;
  result += suffix;
  return result;
}

}  // namespace

Kind classify(sqlite3* db, const Mark& mark, std::string& reason) {
  std::int64_t id = 0, version = 0;
  if (!integer(db, "PRAGMA application_id", id) || !integer(db, "PRAGMA user_version", version)) {
    reason = sqlite3_errmsg(db);
    return Kind::Foreign;
  }
  if (id == mark.applicationId) {
    if (version <= mark.version) return Kind::Ours;
    reason = "written by a later version (schema " + std::to_string(version) + ")";
    return Kind::Foreign;
  }
  if (id != 0) {
    reason = "another application's database (application id " + std::to_string(id) + ")";
    return Kind::Foreign;
  }
  std::set<std::string, std::less<>> tables;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') AND "
                         "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                         -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      tables.emplace(name != nullptr ? name : "");
    }
  }
  sqlite3_finalize(stmt);
  if (tables.empty()) return Kind::Fresh;
  const std::set<std::string, std::less<>> ours(mark.tables.begin(), mark.tables.end());
  if (tables == ours) return Kind::Ours;
  // Name a table that is not ours, or failing that one of ours that is missing.
  std::string odd = *tables.begin();
  for (const auto& t : tables)
    if (!ours.contains(t)) odd = t;
  reason = "not a file of this app (it holds the table " + odd + ")";
  return Kind::Foreign;
}

bool stamp(sqlite3* db, const Mark& mark) {
  std::int64_t id = 0, version = 0;
  // Already marked: no write, so an open costs no commit (and no sync).
  if (integer(db, "PRAGMA application_id", id) && integer(db, "PRAGMA user_version", version) &&
      id == mark.applicationId && version == mark.version)
    return true;
  const std::string sql = "PRAGMA application_id=" + std::to_string(mark.applicationId) +
                          "; PRAGMA user_version=" + std::to_string(mark.version) + ";";
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string quickCheck(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  std::string verdict;
  const int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
  if (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    verdict = text != nullptr ? text : "";
  } else {
    verdict = sqlite3_errmsg(db);
  }
  sqlite3_finalize(stmt);
  return verdict;
}

// Renames rather than deletes so whatever was in the file can still be recovered by hand. The
// journal travels with it because it may hold the half of a transaction the file is missing.
Aside moveAside(const fs::path& file) {
  const fs::path base = withSuffix(file, ".corrupt-" + timestamp());
  fs::path aside = base;
  // rename() silently replaces its target, which would destroy an earlier aside file.
  for (int n = 2; taken(aside) || taken(withSuffix(aside, "-journal")); ++n) {
    aside = withSuffix(withSuffix(base, "-"), std::to_string(n));
  }
  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) return {aside, ec.message()};
  const fs::path journal = withSuffix(file, "-journal");
  if (taken(journal)) {
    fs::rename(journal, withSuffix(aside, "-journal"), ec);
    if (ec) return {aside, "its journal " + journal.string() + " stayed behind: " + ec.message()};
  }
  return {aside, {}};
}

}  // namespace tg::sqlite_file
