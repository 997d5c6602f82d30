#pragma once

// The list's database (Storage.h: SQLite or PostgreSQL) as the requests use
// it: its tables (Schema.h), transactions, and the changes to the entries
// that keep their order and counts right.
//
//   servers         one row per announcing address: its session name and port
//                   text, the port that text names, its source network, when
//                   it last announced, whether it is listed (0 while its first
//                   check runs), its turn in its network (1 for the network's
//                   newest announcement: see kMaxListAnswerEntries) and what
//                   its host announced about the game
//   checks          reachability checks by "address:port": asked for, running,
//                   or done with their answer (kept a minute)
//   network_quotas  each source network's announcement bucket
//   meta            list_version, raised by every change to the listed entries
//                   (so that a kept "List" answer knows when it is out of
//                   date); entries, the number of rows in servers
//
// Every change to servers goes through insertEntry(), removeEntry() and
// purgeExpired(), inside a WriteTransaction, which keep the turns of each
// network numbered 1, 2, 3... and the counts right. With PostgreSQL those
// hold the lock of the entry's network (LockKey::network) until the commit.

#include "Storage.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace zandle::server {

class Database {
public:
    // Opens the database `address` names (StorageAddress) and brings its
    // tables up to date; ok() tells whether that worked. `writeLock`, when
    // given, is taken around each write transaction of SQLite: the threads of
    // one process then queue for the file's write lock in turn instead of
    // polling for it.
    explicit Database(const std::string& address, std::mutex* writeLock = nullptr);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool ok() const;
    Connection& handle() { return *m_connection; }
    Engine engine() const { return m_engine; }
    const std::string& address() const { return m_address; }
    std::mutex* writeLock() const { return m_writeLock; }
    bool exec(const std::string& sql);
    std::string lastError() const;

private:
    std::string m_address;
    Engine m_engine;
    std::unique_ptr<Connection> m_connection;
    std::mutex* m_writeLock = nullptr;
    bool m_ready = false;
};

// A short write transaction, rolled back unless committed. What it counted
// (countEntries, listChanged) is written to meta just before the commit, so
// that every writer touches those rows last and briefly.
class WriteTransaction {
public:
    explicit WriteTransaction(Database& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool open() const { return m_open; }
    Database& db() { return m_db; }
    // The lock of a source network's entries until the end (PostgreSQL;
    // SQLite's transaction holds the whole file already). lockNetwork waits;
    // tryLockNetwork does not.
    bool lockNetwork(const std::string& network);
    bool tryLockNetwork(const std::string& network);
    void countEntries(std::int64_t change) { m_entryChange += change; }
    void listChanged() { m_listChanged = true; }
    bool commit();

private:
    std::unique_lock<std::mutex> m_turn;
    Database& m_db;
    bool m_open;
    std::int64_t m_entryChange = 0;
    bool m_listChanged = false;
};

// A read transaction: everything read in it comes from one state of the list
// (SQLite). PostgreSQL reads each statement from the list as it is then: a
// reader that reads list_version first and the entries after sees every
// change up to that version, perhaps a later one too (see ListAnswer).
class ReadTransaction {
public:
    explicit ReadTransaction(Database& db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

    bool open() const { return m_open; }

private:
    Database& m_db;
    bool m_open;
};

// The listed entries' version; raised by every change to them.
std::optional<std::int64_t> listVersion(Database& db);
bool raiseListVersion(Database& db);
// Rows in servers (listed, waiting and not yet purged).
std::optional<std::int64_t> entryCount(Database& db);

// ---- Entries ------------------------------------------------------------------

// An address's entry as the rules need it.
struct EntryRecord {
    std::int64_t id = 0;
    std::string network;
    std::int64_t turn = 0;
    bool listed = false;
    std::int64_t port = 0;
    std::int64_t started = 0;
};

// Reads the address's entry into `entry` (empty when it has none); false on
// a database error.
bool findEntry(Database& db, const std::string& address, std::optional<EntryRecord>& entry);

// What a new entry holds.
struct NewEntry {
    std::string address;
    std::string servername;
    std::string netport;
    std::int64_t port = 0;
    std::int64_t started = 0;
    bool listed = false;
    std::optional<std::string> language;
    std::optional<std::int64_t> board;
    std::optional<std::int64_t> minLength;
    std::optional<std::string> mode;
    std::optional<std::int64_t> players;
    std::optional<std::int64_t> maxPlayers;
    std::optional<std::int64_t> password;
};

// Adds the entry as its network's newest (turn 1; the network's others move
// one turn back). The address must have no entry. Takes its network's lock.
bool insertEntry(WriteTransaction& transaction, const NewEntry& entry);
// Removes the entry; the network's older entries move one turn forward.
// Takes its network's lock.
bool removeEntry(WriteTransaction& transaction, const EntryRecord& entry);
// Entries of a source network (listed or not).
std::optional<std::int64_t> networkEntries(Database& db, const std::string& network);
// The same and the whole list's entries, read at once.
std::optional<std::pair<std::int64_t, std::int64_t>> entryCounts(Database& db, const std::string& network);

// Removes entries whose last announcement is `oldestLive` or older (they are
// out of every answer already), announcement buckets that have filled up
// again and checks whose answer is no longer used, in a transaction of its own.
bool purgeExpired(Database& db, std::int64_t oldestLive, std::int64_t now);

// ---- Announcement buckets --------------------------------------------------------

// Takes one announcement from the network's bucket (kAnnouncementBurst,
// refilled at kAnnouncementsPerHour) at `now`, inside the caller's transaction
// (which holds the network's lock). False when the bucket is empty; nothing on
// a database error.
std::optional<bool> takeAnnouncement(WriteTransaction& transaction, const std::string& network, std::int64_t now);

// The database of one thread: opened at its first request and kept open
// (opened again when the connection was lost).
class DatabaseHolder {
public:
    explicit DatabaseHolder(std::mutex* writeLock = nullptr) : m_writeLock(writeLock) {}
    Database* get(const std::string& address);

private:
    std::mutex* m_writeLock;
    std::unique_ptr<Database> m_db;
    std::string m_address;
};

}  // namespace zandle::server
