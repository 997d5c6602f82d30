/*
 * Decides whether a host's game port accepts a TCP connection, and keeps each check's progress in
 * the checks table. A ConnectAttempt starts a non-blocking connect and owns its socket until the
 * outcome is known at once, settled or given up; canReach drives one attempt with poll until a
 * deadline. A row goes to Asked through askForCheck, or straight to Running through claimCheck and
 * claimAskedChecks, and ends as Done in recordCheck, which lists or removes the host's entry in
 * the same write transaction. standing turns a row into what a request may rely on. Errors on this
 * machine's side count as reached.
 */
#include "HostCheck.h"

#include "GameListRules.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace zandle::server {

namespace {

// Failures that are this machine's trouble, not the host's: they never
// count against it.
bool ownTrouble(int error)
{
    switch (error) {
    case EAGAIN:
    case EADDRNOTAVAIL:
    case ENOBUFS:
    case ENOMEM:
    case EMFILE:
    case ENFILE:
    case EINTR:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---- ConnectAttempt -------------------------------------------------------------

ConnectAttempt::ConnectAttempt(const CheckTarget& target, std::chrono::steady_clock::time_point deadline)
    : m_target(target), m_deadline(deadline)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(target.port);
    // Port 0, or text that is not a dotted IPv4 address, can never be reached, so the attempt
    // finishes as NotReached without a socket.
    if (target.port == 0 || inet_pton(AF_INET, target.address.c_str(), &address.sin_addr) != 1) {
        finish(Outcome::NotReached);
        return;
    }
    // Failing to get a socket is this machine's trouble, so it counts as Reached and costs the
    // host nothing.
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        finish(Outcome::Reached);
        return;
    }
    // A non-blocking connect usually fails with EINPROGRESS and leaves the attempt pending. errno
    // is read as finish's argument, before finish closes the socket and could change it.
    if (connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        finish(Outcome::Reached);
    else if (errno != EINPROGRESS)
        finish(ownTrouble(errno) ? Outcome::Reached : Outcome::NotReached);
}

// Only a pending attempt still has a socket here, since finish closes it as soon as the outcome is
// known.
ConnectAttempt::~ConnectAttempt()
{
    if (m_fd >= 0)
        close(m_fd);
}

// The moved-from attempt is left with -1, so only one of the two closes the socket.
ConnectAttempt::ConnectAttempt(ConnectAttempt&& other) noexcept
    : m_target(std::move(other.m_target)),
      m_deadline(other.m_deadline),
      m_fd(std::exchange(other.m_fd, -1)),
      m_outcome(other.m_outcome)
{
}

ConnectAttempt& ConnectAttempt::operator=(ConnectAttempt&& other) noexcept
{
    // The guard keeps a self-move from closing its own socket; otherwise the old socket is closed
    // first so that it does not leak.
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_target = std::move(other.m_target);
        m_deadline = other.m_deadline;
        m_fd = std::exchange(other.m_fd, -1);
        m_outcome = other.m_outcome;
    }
    return *this;
}

void ConnectAttempt::settle()
{
    if (m_outcome != Outcome::Pending)
        return;
    int error = 0;
    socklen_t length = sizeof error;
    // A failed getsockopt uses its own errno as the connection's error, so that error also goes
    // through ownTrouble.
    if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    if (error == EINPROGRESS)
        return;  // not yet
    finish(error == 0 || ownTrouble(error) ? Outcome::Reached : Outcome::NotReached);
}

void ConnectAttempt::giveUp()
{
    if (m_outcome == Outcome::Pending)
        finish(Outcome::NotReached);
}

// Leaving m_fd at -1 lets the destructor and the moves skip it. An outcome, once set, is final,
// since settle and giveUp act only while the attempt is pending.
void ConnectAttempt::finish(Outcome outcome)
{
    m_outcome = outcome;
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

bool canReach(const CheckTarget& target, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    ConnectAttempt attempt(target, deadline);
    while (attempt.outcome() == ConnectAttempt::Outcome::Pending) {
        // duration_cast truncates, so less than a millisecond left counts as none, and the attempt
        // is given up rather than polled for 0 ms.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            attempt.giveUp();
            break;
        }
        pollfd wait{attempt.fd(), POLLOUT, 0};
        const int rc = poll(&wait, 1, int(left));
        // A poll that times out (rc 0) goes round again and is given up at the deadline test;
        // EINTR retries with the time still left.
        if (rc > 0)
            attempt.settle();
        else if (rc < 0 && errno != EINTR)
            return true;  // cannot wait here: never held against the host
    }
    return attempt.outcome() == ConnectAttempt::Outcome::Reached;
}

// ---- Checks in the database ----------------------------------------------------------

bool findCheck(Database& db, const CheckTarget& target, std::optional<CheckRecord>& record)
{
    // Clearing first leaves the record empty both on failure and when no row exists.
    record.reset();
    Statement find(db.handle(),
                   "SELECT state, asked, started, finished, reachable, again FROM checks WHERE target = ?1");
    const Step step = find.bind(1, target.key()).step();
    // No row counts as success with no record; any step other than a row is a database failure and
    // gives false.
    if (step == Step::Done)
        return true;
    if (step != Step::Row)
        return false;
    CheckRecord found;
    found.state = CheckState(find.number(0));
    found.asked = find.number(1);
    found.started = find.number(2);
    found.finished = find.number(3);
    found.reachable = find.number(4) != 0;
    found.again = find.number(5) != 0;
    record = found;
    return true;
}

CheckStanding standing(const std::optional<CheckRecord>& record, std::int64_t now)
{
    if (!record)
        return CheckStanding::None;
    switch (record->state) {
    case CheckState::Asked:
        return CheckStanding::Asked;
    case CheckState::Running:
        // A run started at 100 counts as running up to 115 and as dead from 116, matching
        // claimAskedChecks, which takes over runs with started < now - kCheckStaleSeconds.
        return now - record->started <= kCheckStaleSeconds ? CheckStanding::Running : CheckStanding::None;
    case CheckState::Done:
        // An answer finished at 100 is reused up to 159; from 160 the target has no standing and
        // needs a new check.
        if (now - record->finished >= kCheckCacheSeconds)
            return CheckStanding::None;
        return record->reachable ? CheckStanding::Reachable : CheckStanding::Unreachable;
    }
    return CheckStanding::None;
}

namespace {

// Writes a fresh Asked or Running row, or resets an existing one, clearing its previous answer and
// its again flag. asked becomes now either way, and started is given only for Running.
bool putCheck(Database& db, const CheckTarget& target, CheckState state, std::int64_t now)
{
    Statement put(db.handle(),
                  "INSERT INTO checks (target, address, port, state, asked, started, finished, reachable, again) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, NULL, NULL, 0) "
                  "ON CONFLICT (target) DO UPDATE SET state = excluded.state, asked = excluded.asked, "
                  "started = excluded.started, finished = NULL, reachable = NULL, again = 0");
    std::optional<std::int64_t> started;
    if (state == CheckState::Running)
        started = now;
    return put.bind(1, target.key())
        .bind(2, target.address)
        .bind(3, std::int64_t(target.port))
        .bind(4, std::int64_t(state))
        .bind(5, now)
        .bind(6, started)
        .run();
}

}  // namespace

bool askForCheck(Database& db, const CheckTarget& target, std::int64_t now)
{
    // The && runs the notify only once the row has been written.
    return putCheck(db, target, CheckState::Asked, now) && db.handle().notify(kCheckerChannel);
}

bool claimCheck(Database& db, const CheckTarget& target, std::int64_t now)
{
    // Marks a check that the caller runs itself as running, so standing reports Running and
    // claimAskedChecks leaves the row alone for kCheckStaleSeconds.
    return putCheck(db, target, CheckState::Running, now);
}

bool markCheckAgain(Database& db, const CheckTarget& target)
{
    // Changes only an existing row. The flag makes recordCheck's next unreachable answer ask for
    // one more check instead of removing the entry.
    Statement mark(db.handle(), "UPDATE checks SET again = 1 WHERE target = ?1");
    return mark.bind(1, target.key()).run();
}

std::optional<std::vector<CheckTarget>> claimAskedChecks(Database& db, std::int64_t now, int most)
{
    std::vector<CheckTarget> claimed;
    // A count of zero or less returns an empty list without opening a transaction.
    if (most <= 0)
        return claimed;
    // Reading and marking happen in one write transaction, committed only after every claimed row
    // is marked; each failure returns nothing before the commit.
    WriteTransaction transaction(db);
    if (!transaction.open())
        return std::nullopt;
    // Asked-for checks in the order asked, then running ones whose process died.
    {
        // The literals 0 here, 1 below and 2 in recordCheck must stay equal to the CheckState
        // values of Asked, Running and Done that putCheck writes and standing reads.
        Statement asked(db.handle(), "SELECT address, port FROM checks WHERE state = 0 ORDER BY asked LIMIT ?1");
        Step step;
        asked.bind(1, std::int64_t(most));
        while ((step = asked.step()) == Step::Row)
            claimed.push_back({asked.text(0), std::uint16_t(asked.number(1))});
        if (step != Step::Done)
            return std::nullopt;
    }
    // Dead runs only fill what the asked rows leave: with most 32 and 20 asked rows, at most 12
    // dead runs are taken over.
    if (int(claimed.size()) < most) {
        Statement dead(db.handle(), "SELECT address, port FROM checks WHERE state = 1 AND started < ?1 LIMIT ?2");
        dead.bind(1, now - kCheckStaleSeconds).bind(2, std::int64_t(most - int(claimed.size())));
        Step step;
        while ((step = dead.step()) == Step::Row)
            claimed.push_back({dead.text(0), std::uint16_t(dead.number(1))});
        if (step != Step::Done)
            return std::nullopt;
    }
    for (const CheckTarget& target : claimed) {
        // started = now restarts the stale clock that standing and the next claim go by.
        Statement run(db.handle(), "UPDATE checks SET state = 1, started = ?2 WHERE target = ?1");
        if (!run.bind(1, target.key()).bind(2, now).run())
            return std::nullopt;
    }
    if (!transaction.commit())
        return std::nullopt;
    return claimed;
}

std::optional<bool> checksWaiting(Database& db)
{
    // Gives nothing when the query fails, otherwise whether any row is still Asked.
    Statement waiting(db.handle(), "SELECT CASE WHEN EXISTS (SELECT 1 FROM checks WHERE state = 0) THEN 1 ELSE 0 END");
    if (waiting.step() != Step::Row)
        return std::nullopt;
    return waiting.number(0) != 0;
}

std::optional<CheckEffect> recordCheck(WriteTransaction& transaction, const CheckTarget& target, bool reachable,
                                       std::int64_t now)
{
    Database& db = transaction.db();
    // The host's network first, as every writer of its entries does.
    if (!transaction.lockNetwork(sourceNetwork(target.address)))
        return std::nullopt;
    CheckEffect effect;
    std::optional<CheckRecord> record;
    if (!findCheck(db, target, record))
        return std::nullopt;
    // again is read here, before the row is rewritten below.
    const bool again = record && record->again;

    std::optional<EntryRecord> entry;
    if (!findEntry(db, target.address, entry))
        return std::nullopt;
    // Only an entry on the checked port is touched, so a host that now announces another port
    // keeps its entry whatever this check found.
    const bool onPort = entry && entry->port == target.port;
    // A reached host's unlisted entry becomes listed; an entry that is already listed is left as
    // it is.
    if (reachable && onPort && !entry->listed) {
        Statement list(db.handle(), "UPDATE servers SET listed = 1 WHERE id = ?1");
        if (!list.bind(1, entry->id).run())
            return std::nullopt;
        transaction.listChanged();
        effect.listChanged = true;
    } else if (!reachable && !again && onPort) {
        // The entry goes only when no further check was asked for. listChanged follows whether the
        // entry was listed, since removing an unlisted entry changes no answer.
        if (!removeEntry(transaction, *entry))
            return std::nullopt;
        effect.listChanged = entry->listed;
    }

    // With again set, a failed check is not final: the row returns to Asked, the checker is woken,
    // and the entry stays for that next check.
    if (!reachable && again) {
        if (!askForCheck(db, target, now))
            return std::nullopt;
        effect.askedAgain = true;
    } else {
        // Otherwise the row ends as Done, with finished set to now; a missing row is created with
        // asked, started and finished all set to now.
        Statement done(db.handle(),
                       "INSERT INTO checks (target, address, port, state, asked, started, finished, reachable, again) "
                       "VALUES (?1, ?2, ?3, 2, ?4, ?4, ?4, ?5, 0) "
                       "ON CONFLICT (target) DO UPDATE SET state = 2, finished = excluded.finished, "
                       "reachable = excluded.reachable, again = 0");
        if (!done.bind(1, target.key())
                 .bind(2, target.address)
                 .bind(3, std::int64_t(target.port))
                 .bind(4, now)
                 .bind(5, std::int64_t(reachable ? 1 : 0))
                 .run())
            return std::nullopt;
    }
    return effect;
}

}  // namespace zandle::server
