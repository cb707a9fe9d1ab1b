#include "services/data_dir.h"

#include <cstdlib>
#include <ctime>
#include <string_view>
#include <system_error>

namespace tg {

namespace {

namespace fs = std::filesystem;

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

const char* nonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::filesystem::path defaultDataDir() {
  // A relative XDG_DATA_HOME is invalid by convention and would move with the working directory.
  if (const char* xdg = nonEmptyEnv("XDG_DATA_HOME")) {
    std::filesystem::path base(xdg);
    if (base.is_absolute()) return base / "tourguide";
  }
  if (const char* home = nonEmptyEnv("HOME")) {
    return std::filesystem::path(home) / ".local" / "share" / "tourguide";
  }
  return std::filesystem::path(".") / "tourguide-data";
}

// Renames rather than deletes so whatever was in the file can still be recovered by hand. The
// journal travels with it because it may hold the half of a transaction the file is missing.
MovedAside moveAside(const fs::path& file) {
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

}  // namespace tg
