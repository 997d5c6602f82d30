#pragma once

// The list's tables, the same on both engines, brought up to date in
// numbered steps when a server process first opens the database. Each step
// makes one layout out of the one before it; the number of the layout a
// database has is kept with it (SQLite: PRAGMA user_version, as the first
// list servers kept it; PostgreSQL: meta 'layout'). A database of a later
// layout than this program knows is refused, not touched.
//
// Layouts:
//   0  (SQLite only) the first list servers: servers without network, port
//      and listed; a probes table
//   2  servers with their source network, game port and listed flag; checks;
//      meta (list_version)
//   3  servers with their turn in their network's order and the rules their
//      host announced (language, board, shortest word, mode, players, seats,
//      password) and the folded name searches compare; one entry per address
//      (unique); network_quotas (the announcement buckets); meta entries
//
// A new table for another purpose is one more step at the end of the list in
// Schema.cpp, written once for both engines.

#include "Storage.h"

#include <string>

namespace zandle::server {

// The layout this program writes.
inline constexpr int kSchemaVersion = 3;

// Brings the database's tables to kSchemaVersion, in one transaction (several
// processes may open a new or old database at once: one brings it forward,
// the others find it done). False, with the reason in `error`, when that
// cannot be done.
bool bringLayoutForward(Connection& connection, std::string& error);

}  // namespace zandle::server
