#include "services/data_dir.h"

#include <cstdlib>

namespace tg {

namespace {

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

}  // namespace tg
