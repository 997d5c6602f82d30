#pragma once

// Where the list's tables live, behind one interface for two engines:
//
//   SQLite      one file on the web server's machine (the default: nothing to
//               set up); every node of the list is a process on that machine
//   PostgreSQL  one database server that several list server nodes (machines
//               behind a load balancer) share
//
// Statements are written once for both, with numbered parameters ("?1",
// "?2", ...) and bound values only: no value is ever pasted into SQL text.
// Each engine prepares a statement once per connection and keeps it.
//
// What differs between the engines is kept here, not in the list's rules:
//   - write transactions: SQLite takes the file's write lock at BEGIN, so
//     writers take turns; PostgreSQL writers run side by side and take a lock
//     per key (a source network, see LockKey) for what must not interleave;
//   - long-held locks (the background checker's) and wake-up notices between
//     processes on different machines, which SQLite has no need of;
//   - how the layout number is kept (see Schema.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zandle::server {

enum class Engine { SQLite, PostgreSQL };

// The connection the server's configuration names (ZANDLE_LIST_DB): a
// PostgreSQL connection URI ("postgresql://..." or "postgres://..."), or
// else the path of an SQLite file.
struct StorageAddress {
    Engine engine = Engine::SQLite;
    std::string target;

    static StorageAddress parse(const std::string& text);
};

// What stepping a statement gave.
enum class Step { Row, Done, Error };

// A lock between processes (and machines), named by a kind and a number.
// PostgreSQL keeps them as advisory locks; SQLite has no use for them.
struct LockKey {
    enum Kind : std::int32_t { Network = 1, Layout = 2, Checker = 3 };
    Kind kind;
    std::int32_t number;

    // The lock of a source network's entries (the text of sourceNetwork()).
    static LockKey network(const std::string& name);
    bool operator<(const LockKey& other) const
    {
        return kind != other.kind ? kind < other.kind : number < other.number;
    }
    bool operator==(const LockKey& other) const = default;
};

// One prepared statement of a connection, as the engine keeps it.
class PreparedStatement {
public:
    virtual ~PreparedStatement() = default;
    virtual void bindText(int index, const std::string& text) = 0;
    virtual void bindNumber(int index, std::int64_t number) = 0;
    virtual void bindNull(int index) = 0;
    virtual Step step() = 0;
    // Ready to run again, bindings cleared.
    virtual void reset() = 0;
    virtual std::string text(int column) const = 0;
    virtual std::int64_t number(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    virtual int columnCount() const = 0;
    // Rows the statement inserted, changed or deleted (once it has run).
    virtual std::int64_t changes() const = 0;

    // Lent out to a Statement right now.
    bool lent = false;
};

class Connection {
public:
    virtual ~Connection() = default;

    virtual Engine engine() const = 0;
    // Connected and usable (a PostgreSQL connection can be lost).
    virtual bool ok() const = 0;
    virtual std::string lastError() const = 0;
    // The last failure was one that running the same transaction again can
    // cure (PostgreSQL: a deadlock or serialisation failure between writers).
    virtual bool lastErrorRetryable() const { return false; }

    // SQL without parameters (several statements allowed): layout changes.
    virtual bool exec(const std::string& sql) = 0;
    // The connection's prepared statement for `sql` (written with "?N"
    // parameters), prepared at its first use; null when it cannot be.
    PreparedStatement* statement(const std::string& sql);
    // A statement of its own, for when the kept one is lent out already.
    virtual std::unique_ptr<PreparedStatement> prepare(const std::string& sql) = 0;

    // Transactions. A write transaction of SQLite holds the file's write lock
    // from its start; one of PostgreSQL locks only what it touches.
    virtual bool beginWrite() = 0;
    // Everything read until endRead() comes from one state of the list
    // (PostgreSQL reads as the list is at each statement: see ListAnswer).
    virtual bool beginRead() = 0;
    virtual bool endRead() = 0;
    virtual bool commit() = 0;
    virtual bool rollback() = 0;

    // Locks that last until the transaction ends; waiting / not waiting.
    virtual bool lockUntilCommit(const LockKey& key) = 0;
    virtual bool tryLockUntilCommit(const LockKey& key) = 0;
    // A lock held until released or the connection ends (the checker's).
    virtual bool tryHold(const LockKey& key) = 0;
    virtual void release(const LockKey& key) = 0;
    // Waiting for a held lock without blocking: asks for it; the socket then
    // becomes readable, and lockGranted() tells whether it came.
    virtual bool askToHold(const LockKey& key) = 0;
    virtual std::optional<bool> lockGranted() = 0;
    virtual void cancelAsk() = 0;

    // Notices between processes: notify() inside a write transaction is
    // delivered to the listeners when it commits.
    virtual bool listen(const std::string& channel) = 0;
    virtual bool notify(const std::string& channel) = 0;
    // The socket to poll for notices (and asked-for locks); -1 when none come.
    virtual int socket() const = 0;
    // Reads what has arrived; true when a notice was among it.
    virtual bool takeNotices() = 0;

    // The layout number of the list's tables (Schema.h); 0 for none yet.
    virtual std::optional<std::int64_t> layout() = 0;
    virtual bool setLayout(std::int64_t layout) = 0;

protected:
    // Finalises the kept statements (before the engine's own handle goes).
    void dropStatements() { m_kept.clear(); }

private:
    std::unordered_map<std::string, std::unique_ptr<PreparedStatement>> m_kept;
};

// Opens the connection; check ok() (and lastError()).
std::unique_ptr<Connection> openConnection(const StorageAddress& address);

// A statement to run now: the connection's kept one, given back (reset) when
// this goes. Bind values to "?N" with bind(N, value), counting from 1.
class Statement {
public:
    Statement(Connection& connection, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_statement != nullptr; }
    Statement& bind(int index, const std::string& text);
    Statement& bind(int index, const char* text) { return bind(index, std::string(text)); }
    Statement& bind(int index, std::int64_t number);
    Statement& bind(int index, int number) { return bind(index, std::int64_t(number)); }
    // An absent value (SQL NULL) when `value` is empty.
    Statement& bind(int index, const std::optional<std::string>& value);
    Statement& bind(int index, const std::optional<std::int64_t>& value);
    Statement& bindNull(int index);
    Step step();
    // Steps once; true unless that failed.
    bool run();
    void reset();
    std::string text(int column) const;
    std::int64_t number(int column) const;
    bool isNull(int column) const;
    int columnCount() const;
    std::optional<std::int64_t> optionalNumber(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::int64_t changes() const;

private:
    PreparedStatement* m_statement = nullptr;
    std::unique_ptr<PreparedStatement> m_own;
};

// "?N" parameters as PostgreSQL writes them ("$N"), outside quoted text;
// `count` receives the highest N.
std::string dollarParameters(const std::string& sql, int* count = nullptr);

}  // namespace zandle::server
