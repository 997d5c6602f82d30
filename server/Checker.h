#pragma once

// The background checker: one process per list database that runs the
// reachability checks the requests ask for ("KillServer" reports, and
// announcements whose check could not run in the request), many at once,
// and writes their answers. Requests never wait for it.
//
// It is started on demand by the request that asks for a check, and ends
// after kCheckerIdleExitMs without work, so it needs no service of its own and
// behaves alike under FastCGI and plain CGI. Requests wake it with a datagram
// on a Unix socket in the abstract namespace named after the database; only
// one process can hold that name, which makes it the single checker, and the
// name goes away with the process, so a request that finds nobody there
// starts a new checker. The datagram only says "look at the table": anything
// that could send one can at most make it read the database.

#include <cstdint>
#include <string>

namespace zandle::server {

struct CheckerSettings {
    std::string databasePath;
    // This node's name among several list server nodes on one machine
    // (ZANDLE_LIST_NODE): each has a checker of its own, of which one at a
    // time checks (the others wait for its database lock).
    std::string node;
    int checkTimeoutMs = 1500;
    int maxAtOnce = 32;
    int idleExitMs = 10000;
};

// The checker's socket name (without the leading NUL of the abstract
// namespace), of the database and node.
std::string checkerSocketName(const std::string& databasePath, const std::string& node = {});

// Runs the checks asked for in the database until none has come for
// idleExitMs. Returns 0 at once when another checker runs for the database
// on this node; 1 when the database cannot be used. While a checker of
// another node runs (PostgreSQL), it waits for that one's lock, ending after
// idleExitMs without a wake-up.
int runChecker(const CheckerSettings& settings);

// Tells the database's checker that checks are waiting, starting one (the
// program at `programPath` with --check-hosts, detached from this process)
// when none runs.
void wakeChecker(const CheckerSettings& settings, const std::string& programPath);

// The settings a started checker reads from its environment:
// ZANDLE_LIST_DB, ZANDLE_LIST_NODE, ZANDLE_PROBE_TIMEOUT_MS and
// ZANDLE_CHECKER_IDLE_MS.
CheckerSettings checkerSettingsFromEnvironment();

}  // namespace zandle::server
