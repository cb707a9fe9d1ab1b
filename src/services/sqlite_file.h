#pragma once
// What the app's two SQLite files share: each is marked as ours (application id and schema
// version), a file that is not ours or fails the quick check counts as damaged, and a damaged
// file is renamed aside, never deleted.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;

namespace tg::sqlite_file {

struct Mark {
  std::int32_t applicationId;
  std::int32_t version;
  // Our tables: an unmarked file holding exactly these was written by an earlier build.
  std::span<const std::string_view> tables;
};

enum class Kind {
  Fresh,    // no table at all: ours to set up and mark
  Ours,     // marked, or unmarked with exactly our tables (marked now)
  Foreign,  // another application's database, or ours from a later schema
};

// Classifies an open database; reason says why a file is foreign.
Kind classify(sqlite3* db, const Mark& mark, std::string& reason);
// Writes the application id and the schema version, unless the file has them already.
bool stamp(sqlite3* db, const Mark& mark);
// "ok", or what SQLite's quick check found (damaged pages, broken indices).
std::string quickCheck(sqlite3* db);

struct Aside {
  std::filesystem::path path;
  std::string error;  // empty on success
};
// Renames file (and its journal) to FILE.corrupt-STAMP, never over an earlier aside file.
Aside moveAside(const std::filesystem::path& file);

}  // namespace tg::sqlite_file
