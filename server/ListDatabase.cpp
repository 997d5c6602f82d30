/*
 * Opens the list's database and brings its tables forward, wraps reads and writes in transactions,
 * and does the row work on listed entries, per-network announcement buckets and finished checks. A
 * WriteTransaction holds the SQLite writers' shared mutex, when one is given, from construction
 * until commit or destruction, and gathers the entry-count change and whether listed entries
 * changed. commit writes those to the meta rows last and then commits; destruction without a
 * commit rolls back. Inserting or removing an entry locks its network until commit and shifts the
 * network's other turns so that they stay consecutive. DatabaseHolder reopens the database when
 * the address changes or the connection fails.
 */
#include "ListDatabase.h"

#include "GameListRules.h"
#include "Schema.h"

#include <algorithm>
#include <cstdio>

namespace zandle::server {

// ---- Database ---------------------------------------------------------------------

Database::Database(const std::string& address, std::mutex* writeLock)
    : m_address(address), m_engine(StorageAddress::parse(address).engine), m_writeLock(writeLock)
{
    m_connection = openConnection(StorageAddress::parse(address));
    // A failed open or table preparation returns with m_ready still false, so ok() is false and
    // DatabaseHolder::get hands back null.
    if (!m_connection->ok()) {
        std::fprintf(stderr, "zandle.cgi: cannot open the list's database: %s\n", m_connection->lastError().c_str());
        return;
    }
    std::string error;
    if (!bringLayoutForward(*m_connection, error)) {
        std::fprintf(stderr, "zandle.cgi: cannot prepare the list's tables: %s\n", error.c_str());
        return;
    }
    m_ready = true;
}

Database::~Database() = default;

bool Database::ok() const
{
    // Needs both a finished constructor and a connection that still works, so a connection that
    // fails later also makes DatabaseHolder reopen.
    return m_ready && m_connection->ok();
}

bool Database::exec(const std::string& sql)
{
    return m_connection->exec(sql);
}

std::string Database::lastError() const
{
    return m_connection->lastError();
}

// ---- Transactions -------------------------------------------------------------

namespace {

std::unique_lock<std::mutex> turnFor(Database& db)
{
    // PostgreSQL writers need no turns: they lock only what they touch.
    return db.writeLock() && db.engine() == Engine::SQLite ? std::unique_lock<std::mutex>(*db.writeLock())
                                                             : std::unique_lock<std::mutex>();
}

}  // namespace

WriteTransaction::WriteTransaction(Database& db)
    : m_turn(turnFor(db)), m_db(db), m_open(db.handle().beginWrite())
{
}

WriteTransaction::~WriteTransaction()
{
    // An uncommitted transaction is rolled back when it leaves scope, so an early return after a
    // failed statement discards all of its writes.
    if (m_open)
        m_db.handle().rollback();
}

bool WriteTransaction::lockNetwork(const std::string& network)
{
    // Fails on a transaction that never opened. The lock lasts until commit, so writers to the
    // same network wait for each other.
    return m_open && m_db.handle().lockUntilCommit(LockKey::network(network));
}

bool WriteTransaction::tryLockNetwork(const std::string& network)
{
    return m_open && m_db.handle().tryLockUntilCommit(LockKey::network(network));
}

bool WriteTransaction::commit()
{
    if (!m_open)
        return false;
    bool ok = true;
    // The shared rows last, in the same order in every writer.
    if (m_entryChange != 0) {
        Statement count(m_db.handle(), "UPDATE meta SET value = value + ?1 WHERE key = 'entries'");
        ok = count.bind(1, m_entryChange).run();
    }
    if (ok && m_listChanged)
        ok = raiseListVersion(m_db);
    // m_open is cleared before committing so that the destructor never rolls back again. A failed
    // count or version update rolls back the whole transaction.
    m_open = false;
    const bool committed = ok && m_db.handle().commit();
    if (!committed)
        m_db.handle().rollback();
    // The mutex is released only after the commit or rollback, so the next SQLite writer starts
    // after this one has ended.
    if (m_turn.owns_lock())
        m_turn.unlock();
    return committed;
}

ReadTransaction::ReadTransaction(Database& db) : m_db(db), m_open(db.handle().beginRead()) {}

ReadTransaction::~ReadTransaction()
{
    if (m_open)
        m_db.handle().endRead();
}

std::optional<std::int64_t> listVersion(Database& db)
{
    Statement read(db.handle(), "SELECT value FROM meta WHERE key = 'list_version'");
    // Empty when the meta row is missing or the read fails.
    if (read.step() != Step::Row)
        return std::nullopt;
    return read.number(0);
}

bool raiseListVersion(Database& db)
{
    Statement raise(db.handle(), "UPDATE meta SET value = value + 1 WHERE key = 'list_version'");
    // Requiring one changed row makes a missing list_version row fail the commit, instead of
    // leaving kept answers matching a version that never moved.
    return raise.run() && raise.changes() == 1;
}

std::optional<std::int64_t> entryCount(Database& db)
{
    Statement read(db.handle(), "SELECT value FROM meta WHERE key = 'entries'");
    if (read.step() != Step::Row)
        return std::nullopt;
    return read.number(0);
}

// ---- Entries ------------------------------------------------------------------

bool findEntry(Database& db, const std::string& address, std::optional<EntryRecord>& entry)
{
    // Cleared first: true with an empty entry means no entry for that address, and false means a
    // database error.
    entry.reset();
    Statement find(db.handle(), "SELECT id, network, turn, listed, port, started FROM servers WHERE address = ?1");
    const Step step = find.bind(1, address).step();
    if (step == Step::Done)
        return true;
    if (step != Step::Row)
        return false;
    entry = EntryRecord{find.number(0), find.text(1),   find.number(2),
                        find.number(3) != 0, find.number(4), find.number(5)};
    return true;
}

bool insertEntry(WriteTransaction& transaction, const NewEntry& entry)
{
    Database& db = transaction.db();
    const std::string network = sourceNetwork(entry.address);
    // The network is locked before its turns are shifted, so two inserts into one network cannot
    // interleave their shifts.
    if (!transaction.lockNetwork(network))
        return false;
    // Every entry of the network moves one turn back so that the new one takes turn 1: turns 1 and
    // 2 become 2 and 3.
    Statement back(db.handle(), "UPDATE servers SET turn = turn + 1 WHERE network = ?1");
    if (!back.bind(1, network).run())
        return false;
    Statement insert(db.handle(),
                     "INSERT INTO servers (address, servername, netport, started, network, port, listed, turn,"
                     " language, board, min_length, mode, players, max_players, password, name_key)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
    const bool inserted = insert.bind(1, entry.address)
                              .bind(2, entry.servername)
                              .bind(3, entry.netport)
                              .bind(4, entry.started)
                              .bind(5, network)
                              .bind(6, entry.port)
                              .bind(7, std::int64_t(entry.listed ? 1 : 0))
                              .bind(8, entry.language)
                              .bind(9, entry.board)
                              .bind(10, entry.minLength)
                              .bind(11, entry.mode)
                              .bind(12, entry.players)
                              .bind(13, entry.maxPlayers)
                              .bind(14, entry.password)
                              .bind(15, foldForSearch(entry.servername))
                              .run();
    if (!inserted)
        return false;
    transaction.countEntries(1);
    // An unlisted entry is in no answer, so only a listed one raises the version at commit.
    if (entry.listed)
        transaction.listChanged();
    return true;
}

bool removeEntry(WriteTransaction& transaction, const EntryRecord& entry)
{
    Database& db = transaction.db();
    if (!transaction.lockNetwork(entry.network))
        return false;
    Statement remove(db.handle(), "DELETE FROM servers WHERE id = ?1");
    if (!remove.bind(1, entry.id).run())
        return false;
    // No row deleted means another writer removed it and already closed up its turns, so nothing
    // is shifted or counted here.
    if (remove.changes() == 0)
        return true;  // gone already
    // Only later turns move forward: removing turn 2 of turns 1, 2 and 3 leaves 1 and 2.
    Statement forward(db.handle(), "UPDATE servers SET turn = turn - 1 WHERE network = ?1 AND turn > ?2");
    if (!forward.bind(1, entry.network).bind(2, entry.turn).run())
        return false;
    transaction.countEntries(-1);
    if (entry.listed)
        transaction.listChanged();
    return true;
}

std::optional<std::int64_t> networkEntries(Database& db, const std::string& network)
{
    Statement count(db.handle(), "SELECT COUNT(*) FROM servers WHERE network = ?1");
    if (count.bind(1, network).step() != Step::Row)
        return std::nullopt;
    return count.number(0);
}

std::optional<std::pair<std::int64_t, std::int64_t>> entryCounts(Database& db, const std::string& network)
{
    // The network's count and the total come from one statement, so both are read at the same
    // moment.
    Statement count(db.handle(), "SELECT (SELECT COUNT(*) FROM servers WHERE network = ?1),"
                                 " (SELECT value FROM meta WHERE key = 'entries')");
    if (count.bind(1, network).step() != Step::Row)
        return std::nullopt;
    return std::pair{count.number(0), count.number(1)};
}

bool purgeExpired(Database& db, std::int64_t oldestLive, std::int64_t now)
{
    WriteTransaction transaction(db);
    if (!transaction.open())
        return false;
    // Expired entries are each network's oldest, the last of its turns: the
    // others keep theirs. They are out of every "List" answer already (an
    // answer is kept only until its oldest entry expires): no new version.
    Statement purge(db.handle(), "DELETE FROM servers WHERE started <= ?1");
    // Expired means started at or before oldestLive, the opposite of the answers' "started >"
    // condition.
    if (!purge.bind(1, oldestLive).run())
        return false;
    // The total drops by however many rows the purge deleted, zero included.
    transaction.countEntries(-purge.changes());
    // A bucket untouched for this long is full again: the same as none.
    const std::int64_t refill = (std::int64_t(kAnnouncementBurst) * 3600 + kAnnouncementsPerHour - 1)
                                / kAnnouncementsPerHour;
    Statement full(db.handle(), "DELETE FROM network_quotas WHERE updated <= ?1");
    if (!full.bind(1, now - refill).run())
        return false;
    // Checks finished (and so asked) longer ago than their answer is kept:
    // the index on (state, asked) finds them.
    Statement forget(db.handle(), "DELETE FROM checks WHERE state = 2 AND asked < ?1 AND finished < ?1");
    // Both times must be older than the cut-off, so a check asked again after it finished is kept.
    if (!forget.bind(1, now - kCheckCacheSeconds).run())
        return false;
    return transaction.commit();
}

// ---- Announcement buckets --------------------------------------------------------

std::optional<bool> takeAnnouncement(WriteTransaction& transaction, const std::string& network, std::int64_t now)
{
    Database& db = transaction.db();
    // Kept in thousandths of an announcement, so that whole seconds refill
    // it; refilled and taken in one statement, which changes nothing (and
    // gives no row back) when the bucket is empty.
    constexpr std::int64_t kFull = std::int64_t(kAnnouncementBurst) * 1000;
    // Integer division: 36 an hour gives 36 * 1000 / 3600 = 10 thousandths a second, and rates
    // that do not divide evenly round down.
    constexpr std::int64_t kPerSecond = std::int64_t(kAnnouncementsPerHour) * 1000 / 3600;
    // (Every number written as one: PostgreSQL cannot tell the type of a
    // value that only meets other values.)
    const char* refilled =
        "CASE WHEN network_quotas.tokens + (CAST(?3 AS BIGINT) - network_quotas.updated) * CAST(?5 AS BIGINT)"
        " > CAST(?2 AS BIGINT) THEN CAST(?2 AS BIGINT)"
        " ELSE network_quotas.tokens + (CAST(?3 AS BIGINT) - network_quotas.updated) * CAST(?5 AS BIGINT) END";
    Statement take(db.handle(),
                   std::string("INSERT INTO network_quotas (network, tokens, updated) "
                               "VALUES (?1, CAST(?2 AS BIGINT) - CAST(?4 AS BIGINT), CAST(?3 AS BIGINT)) "
                               "ON CONFLICT (network) DO UPDATE SET tokens = ")
                       + refilled + " - CAST(?4 AS BIGINT), updated = CAST(?3 AS BIGINT) WHERE " + refilled
                       + " >= CAST(?4 AS BIGINT) RETURNING tokens");
    // ?4 is one announcement, 1000 thousandths. A new network is inserted full minus one. A
    // returned row means one was taken (true), no row means the bucket was short (false), and an
    // error gives nothing.
    const Step step = take.bind(1, network).bind(2, kFull).bind(3, now).bind(4, std::int64_t(1000)).bind(5, kPerSecond).step();
    if (step == Step::Error)
        return std::nullopt;
    return step == Step::Row;
}

// ---- DatabaseHolder ------------------------------------------------------------

Database* DatabaseHolder::get(const std::string& address)
{
    // Reopens on a new address or a failed connection; the old Database is destroyed before the
    // new one is made, so both connections are never open at once.
    if (!m_db || m_address != address || !m_db->ok()) {
        m_db.reset();
        m_db = std::make_unique<Database>(address, m_writeLock);
        m_address = address;
    }
    // Null when even the fresh connection is not ready, so callers must check it.
    return m_db->ok() ? m_db.get() : nullptr;
}

}  // namespace zandle::server
