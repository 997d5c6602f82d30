#pragma once

// The two engines behind Storage.h.

#include "Storage.h"

#include <memory>
#include <string>

namespace zandle::server {

// An SQLite file, created when missing, in write-ahead-log mode.
std::unique_ptr<Connection> openSqlite(const std::string& path);
// A PostgreSQL database named by a connection URI. Without libpq at build
// time, a connection that is never ok().
std::unique_ptr<Connection> openPostgres(const std::string& uri);

}  // namespace zandle::server
