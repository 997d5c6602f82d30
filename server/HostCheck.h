#pragma once

// Whether a listed host's game still answers: a TCP connection to its game
// port, accepted or not within the check time-out. The checks live in the
// list's database (table checks), one per "address:port" at a time, so that
// the request processes, their threads and the background checker share them:
// a request asks for a check, whoever runs it writes the answer, and the
// answer applies to the entries of that host and port.

#include "ListDatabase.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zandle::server {

struct CheckTarget {
    std::string address;  // dotted IPv4
    std::uint16_t port = 0;

    std::string key() const { return address + ':' + std::to_string(port); }
};

// ---- Connecting ------------------------------------------------------------------

// One connection attempt that does not wait: started at construction, then
// settled when poll() reports its socket (or given up at its deadline).
class ConnectAttempt {
public:
    enum class Outcome { Pending, Reached, NotReached };

    ConnectAttempt(const CheckTarget& target, std::chrono::steady_clock::time_point deadline);
    ~ConnectAttempt();
    ConnectAttempt(ConnectAttempt&& other) noexcept;
    ConnectAttempt& operator=(ConnectAttempt&& other) noexcept;
    ConnectAttempt(const ConnectAttempt&) = delete;
    ConnectAttempt& operator=(const ConnectAttempt&) = delete;

    const CheckTarget& target() const { return m_target; }
    Outcome outcome() const { return m_outcome; }
    // The socket to poll for writing while Pending; -1 otherwise.
    int fd() const { return m_outcome == Outcome::Pending ? m_fd : -1; }
    std::chrono::steady_clock::time_point deadline() const { return m_deadline; }
    // poll() reported the socket: reads the connection's result.
    void settle();
    // The deadline passed without an answer.
    void giveUp();

private:
    void finish(Outcome outcome);

    CheckTarget m_target;
    std::chrono::steady_clock::time_point m_deadline;
    int m_fd = -1;
    Outcome m_outcome = Outcome::Pending;
};

// True when a TCP connection to the target is accepted within `timeoutMs`.
// Trouble on this side (no socket to be had) never counts against the host.
bool canReach(const CheckTarget& target, int timeoutMs);

// ---- The checks in the database ----------------------------------------------------

enum class CheckState { Asked = 0, Running = 1, Done = 2 };

struct CheckRecord {
    CheckState state = CheckState::Asked;
    std::int64_t asked = 0;
    std::int64_t started = 0;
    std::int64_t finished = 0;
    bool reachable = false;
    bool again = false;
};

// Reads the target's check into `record` (empty when there is none), inside
// the caller's transaction; false on a database error.
bool findCheck(Database& db, const CheckTarget& target, std::optional<CheckRecord>& record);

// What a request may do about a target, from its check record at `now`.
enum class CheckStanding {
    None,        // no check, or an old or dead one: a new one may start
    Running,     // one is under way
    Asked,       // one is waiting for the checker
    Reachable,   // a recent check reached it
    Unreachable  // a recent check did not
};
CheckStanding standing(const std::optional<CheckRecord>& record, std::int64_t now);

// The channel on which the checker hears that checks were asked for
// (PostgreSQL: a notice delivered at the commit, to whichever node runs it).
inline constexpr char kCheckerChannel[] = "zandle_list_checks";

// Asks the checker for a check of the target (inside the caller's
// transaction; wake the checker after the commit).
bool askForCheck(Database& db, const CheckTarget& target, std::int64_t now);
// Marks the target's check as running here (inside the caller's transaction).
bool claimCheck(Database& db, const CheckTarget& target, std::int64_t now);
// A host announced again while its check runs: the answer of that check
// does not remove it; the host is checked once more instead.
bool markCheckAgain(Database& db, const CheckTarget& target);
// Takes up to `most` asked-for checks (and running ones whose process died)
// for the caller to run, marking them running. Nothing on a database error.
std::optional<std::vector<CheckTarget>> claimAskedChecks(Database& db, std::int64_t now, int most);
// Whether any check is waiting for the checker.
std::optional<bool> checksWaiting(Database& db);

// What writing a check's answer did.
struct CheckEffect {
    bool listChanged = false;  // entries were listed or removed
    bool askedAgain = false;   // the host announced meanwhile: checked again
};
// Writes the answer of the target's check and applies it (inside the
// caller's transaction, taking the host's network lock): reached, the host's
// waiting entry for that port is listed; not reached, its entry for that port
// is removed, unless it announced again meanwhile, when the check is asked
// for once more. (Finished checks older than the cache time are forgotten by
// purgeExpired.)
std::optional<CheckEffect> recordCheck(WriteTransaction& transaction, const CheckTarget& target, bool reachable,
                                       std::int64_t now);

}  // namespace zandle::server
