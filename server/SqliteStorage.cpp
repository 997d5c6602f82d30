// The SQLite engine: one file in write-ahead-log mode. Readers never wait for
// a writer; a write transaction takes the file's write lock at its start, so
// writers take turns and never deadlock, and need no locks of their own.

#include "StorageEngines.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace zandle::server {

namespace {

// How long a writer waits for another process's write lock before giving up.
constexpr int kBusyTimeoutMs = 10000;

// Waiting for another process's write lock: SQLite's own wait sleeps up to
// 100 ms at a time, so a writer could sleep through many short transactions
// of others. This one looks again after at most a millisecond.
int waitForLock(void* /*unused*/, int attempts)
{
    constexpr int kLongestSleepUs = 1000;
    const int sleepUs = std::min(kLongestSleepUs, 20 * (attempts + 1));
    // Roughly kBusyTimeoutMs in all: the short sleeps first, then whole milliseconds.
    const long waited = attempts < 50 ? 0 : long(attempts - 50) * kLongestSleepUs / 1000;
    if (waited >= kBusyTimeoutMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(sleepUs));
    return 1;
}

class SqliteStatement final : public PreparedStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    void bindText(int index, const std::string& text) override
    {
        sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    void bindNumber(int index, std::int64_t number) override { sqlite3_bind_int64(m_stmt, index, number); }
    void bindNull(int index) override { sqlite3_bind_null(m_stmt, index); }
    Step step() override
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return Step::Row;
        if (rc == SQLITE_DONE) {
            m_changes = sqlite3_changes64(m_db);
            return Step::Done;
        }
        return Step::Error;
    }
    void reset() override
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_changes = 0;
    }
    std::string text(int column) const override
    {
        const auto* data = sqlite3_column_text(m_stmt, column);
        return data ? std::string(reinterpret_cast<const char*>(data),
                                  std::size_t(sqlite3_column_bytes(m_stmt, column)))
                    : std::string();
    }
    std::int64_t number(int column) const override { return sqlite3_column_int64(m_stmt, column); }
    bool isNull(int column) const override { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    std::int64_t changes() const override { return m_changes; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    std::int64_t m_changes = 0;
};

class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr)
            != SQLITE_OK) {
            m_error = "cannot open " + path + ": " + (m_db ? sqlite3_errmsg(m_db) : "?");
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        sqlite3_busy_handler(m_db, waitForLock, nullptr);
        // Kept by the file once set.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
    }
    ~SqliteConnection() override
    {
        // Statements first: the file closes only once none is left.
        dropStatements();
        sqlite3_close(m_db);
    }

    Engine engine() const override { return Engine::SQLite; }
    bool ok() const override { return m_db != nullptr; }
    std::string lastError() const override { return m_db ? std::string(sqlite3_errmsg(m_db)) : m_error; }

    bool exec(const std::string& sql) override
    {
        return m_db && sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    std::unique_ptr<PreparedStatement> prepare(const std::string& sql) override
    {
        sqlite3_stmt* stmt = nullptr;
        if (!m_db || sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        return std::make_unique<SqliteStatement>(m_db, stmt);
    }

    bool beginWrite() override { return exec("BEGIN IMMEDIATE"); }
    bool beginRead() override { return exec("BEGIN"); }
    bool endRead() override { return exec("COMMIT"); }
    bool commit() override { return exec("COMMIT"); }
    bool rollback() override { return exec("ROLLBACK"); }

    // The write lock of the file covers everything.
    bool lockUntilCommit(const LockKey&) override { return true; }
    bool tryLockUntilCommit(const LockKey&) override { return true; }
    // One machine, one file: the checker's socket name alone makes it single.
    bool tryHold(const LockKey&) override { return true; }
    void release(const LockKey&) override {}
    bool askToHold(const LockKey&) override { return true; }
    std::optional<bool> lockGranted() override { return true; }
    void cancelAsk() override {}

    bool listen(const std::string&) override { return true; }
    bool notify(const std::string&) override { return true; }
    int socket() const override { return -1; }
    bool takeNotices() override { return false; }

    std::optional<std::int64_t> layout() override
    {
        Statement version(*this, "PRAGMA user_version");
        if (version.step() != Step::Row)
            return std::nullopt;
        return version.number(0);
    }
    bool setLayout(std::int64_t layout) override { return exec("PRAGMA user_version = " + std::to_string(layout)); }

private:
    sqlite3* m_db = nullptr;
    std::string m_error;
};

}  // namespace

std::unique_ptr<Connection> openSqlite(const std::string& path)
{
    return std::make_unique<SqliteConnection>(path);
}

}  // namespace zandle::server
