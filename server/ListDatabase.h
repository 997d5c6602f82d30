#pragma once

// The list's SQLite file: its tables, and small wrappers that keep every
// statement prepared with bound values and every change in one short
// transaction.
//
//   servers  one row per announcing address: its session name and port text,
//            the port that text names, its source network (the /24), when it
//            last announced, and whether it is listed (0 while its first
//            check runs)
//   checks   reachability checks by "address:port": asked for, running, or
//            done with their answer (kept a minute, see kCheckCacheSeconds)
//   meta     list_version, raised by every change to the listed entries, so
//            that a kept "List" answer knows when it is out of date
//
// The file runs in write-ahead-log mode: readers never wait for a writer, and
// writers queue on the lock instead of failing.
//
// Queries that look entries up by address write the other columns as
// "+listed", "+port": that keeps SQLite on the address index (a handful of
// rows) instead of the (listed, started) index, which holds the whole list.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zandle::server {

// How long a writer waits for the database lock before giving up (500).
inline constexpr int kBusyTimeoutMs = 10000;
// The layout this program writes (PRAGMA user_version). Files of layout 0
// (the first list servers: no listed flag, no checks table) are brought
// forward when opened; a file of a later layout is refused.
inline constexpr int kSchemaVersion = 2;

class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    Statement& bind(int index, const std::string& text);
    Statement& bind(int index, std::int64_t number);
    Statement& bind(int index, int number) { return bind(index, std::int64_t(number)); }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Steps once; true unless that failed.
    bool run();
    void reset();
    std::string text(int column) const;
    std::int64_t number(int column) const;
    bool isNull(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
};

class Database {
public:
    // Opens (creating when missing) and brings the layout up to date; ok()
    // tells whether that worked. `writeLock`, when given, is taken around each
    // write transaction: the threads of one process then queue for the file's
    // write lock in turn instead of polling for it.
    explicit Database(const std::string& path, std::mutex* writeLock = nullptr);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool ok() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }
    std::mutex* writeLock() const { return m_writeLock; }
    bool exec(const char* sql);
    // Rows the last statement changed.
    int changes() const { return sqlite3_changes(m_db); }

private:
    bool prepareSchema();

    sqlite3* m_db = nullptr;
    std::mutex* m_writeLock = nullptr;
};

// A short write transaction that takes the write lock at once (so it never
// fails half-way on an upgrade from reading), rolled back unless committed.
class WriteTransaction {
public:
    explicit WriteTransaction(Database& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool open() const { return m_open; }
    bool commit();

private:
    std::unique_lock<std::mutex> m_turn;
    Database& m_db;
    bool m_open;
};

// A read transaction: everything read in it comes from one state of the file.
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

// The listed entries' version; raised by every change to them (inside the
// writer's transaction).
std::optional<std::int64_t> listVersion(Database& db);
bool raiseListVersion(Database& db);

// The database of one thread: opened at its first request and kept open.
class DatabaseHolder {
public:
    explicit DatabaseHolder(std::mutex* writeLock = nullptr) : m_writeLock(writeLock) {}
    Database* get(const std::string& path);

private:
    std::mutex* m_writeLock;
    std::unique_ptr<Database> m_db;
    std::string m_path;
};

}  // namespace zandle::server
