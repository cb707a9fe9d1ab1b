#pragma once
// The store in a PostgreSQL database (libpq), for a province that runs several server
// processes behind one load balancer. Writers that could race across processes take the row or
// advisory locks they need; the schema migrates under one advisory lock.

#include <memory>
#include <string>

#include "store.h"

namespace tg::server {

// `uri` is libpq's connection URI (postgresql://user@host:port/db?host=/run/socket ...).
std::unique_ptr<Store> openPostgresStore(const std::string& uri);

}  // namespace tg::server
