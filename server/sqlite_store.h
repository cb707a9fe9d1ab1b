#pragma once
// The store in one SQLite file (WAL, synchronous FULL, a busy time-out so that a second
// process such as `--check` or `--add-staff` waits instead of failing). One connection, one
// caller at a time.

#include <filesystem>
#include <memory>

#include "store.h"

namespace tg::server {

std::unique_ptr<Store> openSqliteStore(const std::filesystem::path& file);

}  // namespace tg::server
