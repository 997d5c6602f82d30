// The PostgreSQL engine (libpq): one database server shared by several list
// server nodes. Writers run side by side; what must not interleave (the
// entries of one source network) is guarded by advisory locks that end with
// the transaction. Statements are prepared on the server once per connection
// and sent with their values apart from the SQL text.
//
// The list is soft state (every host announces again within minutes), so a
// commit does not wait for the disk (synchronous_commit off): a crash of the
// database server can lose the last moment's changes, never break the list.

#include "StorageEngines.h"

#ifdef ZANDLE_LIST_WITH_POSTGRESQL

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace zandle::server {

namespace {

// How long one statement may run (a lock wait included) before it fails.
constexpr char kSessionSettings[] =
    "SET synchronous_commit = off; SET statement_timeout = 10000; SET client_min_messages = warning; "
    "SET application_name = 'zandle-list'";

bool retryableState(const char* state)
{
    // deadlock_detected, serialization_failure
    return state && (std::strcmp(state, "40P01") == 0 || std::strcmp(state, "40001") == 0);
}

class PostgresConnection;

// A statement is sent with its text the first time it runs (one round
// trip: a CGI process runs most statements once), and prepared on the server
// the second time, for every later run.
class PostgresStatement final : public PreparedStatement {
public:
    // Only the text is kept here: nothing is sent to the server until step(), and the values
    // vector gets one slot per parameter, each unset (sent as SQL NULL) until bound.
    PostgresStatement(PostgresConnection& owner, std::string name, std::string text, int parameters)
        : m_owner(owner), m_name(std::move(name)), m_text(std::move(text)), m_values(std::size_t(parameters))
    {
    }
    // Frees the last result; PQclear accepts a null pointer, so a statement that never ran or
    // failed is fine.
    ~PostgresStatement() override { PQclear(m_result); }

    // Parameters are numbered from 1, and an index outside 1..count is ignored. For example,
    // bindText(2, "x") on a three-parameter statement fills slot 1 of m_values.
    void bindText(int index, const std::string& text) override
    {
        if (index >= 1 && std::size_t(index) <= m_values.size())
            m_values[std::size_t(index - 1)] = text;
    }
    // Numbers travel as decimal text, like every other value: the statement is sent with all its
    // values in text form.
    void bindNumber(int index, std::int64_t number) override { bindText(index, std::to_string(number)); }
    // An empty optional becomes a null pointer in step(), which libpq sends as SQL NULL.
    void bindNull(int index) override
    {
        if (index >= 1 && std::size_t(index) <= m_values.size())
            m_values[std::size_t(index - 1)].reset();
    }
    Step step() override;
    // Lets the same statement run again. m_ran is cleared so the next step() sends it anew, and
    // every bound value is cleared too. m_runs and m_prepared are kept, so a second run prepares
    // it on the server.
    void reset() override
    {
        PQclear(m_result);
        m_result = nullptr;
        m_ran = false;
        m_row = -1;
        m_rows = 0;
        m_changes = 0;
        for (auto& value : m_values)
            value.reset();
    }
    // An empty string stands for NULL, no current row, or no result. The length comes from
    // PQgetlength rather than a terminator, so the whole value is copied.
    std::string text(int column) const override
    {
        if (!m_result || m_row < 0 || m_row >= m_rows || PQgetisnull(m_result, m_row, column))
            return {};
        return std::string(PQgetvalue(m_result, m_row, column), std::size_t(PQgetlength(m_result, m_row, column)));
    }
    // PostgreSQL's text form writes booleans as "t" and "f". Anything else is read as a decimal
    // integer, so "42" gives 42, and NULL or no row gives 0.
    std::int64_t number(int column) const override
    {
        if (!m_result || m_row < 0 || m_row >= m_rows || PQgetisnull(m_result, m_row, column))
            return 0;
        const char* value = PQgetvalue(m_result, m_row, column);
        // Booleans come as "t" and "f".
        if (value[0] == 't')
            return 1;
        if (value[0] == 'f')
            return 0;
        return std::strtoll(value, nullptr, 10);
    }
    bool isNull(int column) const override
    {
        return !m_result || m_row < 0 || m_row >= m_rows || PQgetisnull(m_result, m_row, column);
    }
    // Rows changed by the last run, as counted in step() from the command's status.
    std::int64_t changes() const override { return m_changes; }
    int columnCount() const override { return m_result ? PQnfields(m_result) : 0; }

private:
    PostgresConnection& m_owner;
    std::string m_name;
    std::string m_text;
    int m_runs = 0;
    bool m_prepared = false;
    std::vector<std::optional<std::string>> m_values;
    PGresult* m_result = nullptr;
    bool m_ran = false;
    int m_row = -1;
    int m_rows = 0;
    std::int64_t m_changes = 0;
};

class PostgresConnection final : public Connection {
public:
    explicit PostgresConnection(const std::string& uri)
    {
        m_conn = PQconnectdb(uri.c_str());
        if (PQstatus(m_conn) != CONNECTION_OK) {
            m_error = PQerrorMessage(m_conn);
            return;
        }
        // Notices (such as "relation already exists, skipping") are not errors.
        PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
        // The settings run once per connection, and the statement time-out also bounds the
        // advisory lock waits below. A failure is kept in m_error, while ok() still reports only
        // the connection's state.
        if (!exec(kSessionSettings))
            m_error = PQerrorMessage(m_conn);
    }
    ~PostgresConnection() override
    {
        dropStatements();
        PQfinish(m_conn);
    }

    PGconn* handle() const { return m_conn; }
    // Keeps the last failure: whether its SQLSTATE allows a rerun, and its message. With no
    // result, the connection's own message is used.
    void noteResult(const PGresult* result)
    {
        m_retryable = retryableState(result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr);
        m_error = result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn);
    }

    Engine engine() const override { return Engine::PostgreSQL; }
    bool ok() const override { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }
    // When no failure was noted, libpq's current connection message is reported instead.
    std::string lastError() const override { return m_error.empty() && m_conn ? PQerrorMessage(m_conn) : m_error; }
    bool lastErrorRetryable() const override { return m_retryable; }

    // Runs one or more statements with no parameters. Success means a command or rows; any other
    // status is noted before the result is freed.
    bool exec(const std::string& sql) override
    {
        PGresult* result = PQexec(m_conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        const bool done = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!done)
            noteResult(result);
        PQclear(result);
        return done;
    }

    // Names run z1, z2, … so that each is unique on this connection, as server-side prepared
    // statements must be. The statement is not prepared here; step() does that on its second run.
    std::unique_ptr<PreparedStatement> prepare(const std::string& sql) override
    {
        int parameters = 0;
        std::string text = dollarParameters(sql, &parameters);
        // Appended rather than "z" + ...: GCC 12 warns wrongly (-Wrestrict) about a literal plus a string.
        std::string name = "z";
        name += std::to_string(++m_statements);
        return std::make_unique<PostgresStatement>(*this, std::move(name), std::move(text), parameters);
    }

    bool beginWrite() override { return exec("BEGIN"); }
    // Reads run outside an explicit transaction, so each statement here stands on its own and
    // there is nothing to begin or end.
    bool beginRead() override { return true; }
    bool endRead() override { return true; }
    // Plain success would not be enough. After a failed statement the server still reports
    // COMMAND_OK for COMMIT, but with the command status "ROLLBACK", which must count as failure.
    bool commit() override
    {
        PGresult* result = PQexec(m_conn, "COMMIT");
        // A transaction that failed earlier answers COMMIT with ROLLBACK.
        const bool done = PQresultStatus(result) == PGRES_COMMAND_OK && std::strcmp(PQcmdStatus(result), "COMMIT") == 0;
        if (!done)
            noteResult(result);
        PQclear(result);
        return done;
    }
    bool rollback() override { return exec("ROLLBACK"); }

    // pg_advisory_xact_lock waits until granted (at most the statement time-out) and returns void.
    // Any row therefore means the lock is held until commit or rollback.
    bool lockUntilCommit(const LockKey& key) override
    {
        return lockQuery("SELECT pg_advisory_xact_lock(?1, ?2)", key).has_value();
    }
    // A failed query counts as not locked; the server answers "f" when another transaction holds
    // the key.
    bool tryLockUntilCommit(const LockKey& key) override
    {
        return lockQuery("SELECT pg_try_advisory_xact_lock(?1, ?2)", key).value_or(false);
    }
    // A session-level lock: it outlasts commits and is held until release() or until the
    // connection ends.
    bool tryHold(const LockKey& key) override
    {
        return lockQuery("SELECT pg_try_advisory_lock(?1, ?2)", key).value_or(false);
    }
    // The unlock's answer is not looked at.
    void release(const LockKey& key) override { lockQuery("SELECT pg_advisory_unlock(?1, ?2)", key); }

    // Sent without waiting and without Statement, so the caller can watch socket() and poll
    // lockGranted() while doing other work. Only one ask may be pending, since the connection can
    // take no other command until its results are read.
    bool askToHold(const LockKey& key) override
    {
        const std::string kind = std::to_string(int(key.kind));
        const std::string number = std::to_string(key.number);
        const char* values[] = {kind.c_str(), number.c_str()};
        m_asking = PQsendQueryParams(m_conn, "SELECT pg_advisory_lock($1, $2)", 2, nullptr, values, nullptr, nullptr, 0)
                   == 1;
        return m_asking;
    }
    // Returns nullopt while the server has not answered yet. Otherwise it drains every result,
    // which frees the connection for new commands, and reports true if any result carried rows.
    // False means there was no pending ask, reading failed, or the lock query failed (noted as the
    // last error).
    std::optional<bool> lockGranted() override
    {
        if (!m_asking)
            return false;
        if (PQconsumeInput(m_conn) != 1) {
            m_asking = false;
            return false;
        }
        collectNotices();
        if (PQisBusy(m_conn))
            return std::nullopt;
        bool granted = false;
        while (PGresult* result = PQgetResult(m_conn)) {
            granted = granted || PQresultStatus(result) == PGRES_TUPLES_OK;
            if (PQresultStatus(result) != PGRES_TUPLES_OK)
                noteResult(result);
            PQclear(result);
        }
        m_asking = false;
        return granted;
    }
    // Asks the server to cancel the waiting lock query, then drains its results so the connection
    // can take commands again.
    void cancelAsk() override
    {
        if (!m_asking)
            return;
        if (PGcancel* cancel = PQgetCancel(m_conn)) {
            char reason[256];
            PQcancel(cancel, reason, sizeof reason);
            PQfreeCancel(cancel);
        }
        while (PGresult* result = PQgetResult(m_conn))
            PQclear(result);
        m_asking = false;
    }

    bool listen(const std::string& channel) override
    {
        // A channel is an identifier, not a value: only this program's own
        // constant names reach here.
        return exec("LISTEN " + channel);
    }
    // Sent through pg_notify so the channel travels as a bound value.
    bool notify(const std::string& channel) override
    {
        Statement send(*this, "SELECT pg_notify(?1, '')");
        return send.bind(1, channel).run();
    }
    int socket() const override { return PQsocket(m_conn); }
    // Reports whether any notification arrived since the last call, and clears the flag. While a
    // lock ask is pending the input is left for lockGranted() to read; notifications it already
    // collected still count.
    bool takeNotices() override
    {
        if (!m_asking)
            PQconsumeInput(m_conn);
        collectNotices();
        return std::exchange(m_noticed, false);
    }

    // A database without a meta table, or without a 'layout' row in it, is layout 0. Only a failed
    // query gives nullopt.
    std::optional<std::int64_t> layout() override
    {
        Statement exists(*this, "SELECT CASE WHEN to_regclass('meta') IS NULL THEN 0 ELSE 1 END");
        if (exists.step() != Step::Row)
            return std::nullopt;
        if (exists.number(0) == 0)
            return 0;
        Statement read(*this, "SELECT value FROM meta WHERE key = 'layout'");
        const Step step = read.step();
        if (step == Step::Error)
            return std::nullopt;
        return step == Step::Row ? read.number(0) : 0;
    }
    bool setLayout(std::int64_t layout) override
    {
        Statement write(*this, "INSERT INTO meta (key, value) VALUES ('layout', ?1) "
                               "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
        return write.bind(1, layout).run();
    }

private:
    // Gives nullopt when the query yields no row. Otherwise the result is true unless the answer
    // is "f", so a void result (read as empty text) counts as true.
    std::optional<bool> lockQuery(const char* sql, const LockKey& key)
    {
        Statement query(*this, sql);
        query.bind(1, std::int64_t(key.kind)).bind(2, std::int64_t(key.number));
        if (query.step() != Step::Row)
            return std::nullopt;
        return query.text(0) != "f";
    }
    // Only the fact that a notification came is kept; its channel and payload are dropped.
    void collectNotices()
    {
        while (PGnotify* notice = PQnotifies(m_conn)) {
            m_noticed = true;
            PQfreemem(notice);
        }
    }

    PGconn* m_conn = nullptr;
    std::string m_error;
    bool m_retryable = false;
    int m_statements = 0;
    bool m_asking = false;
    bool m_noticed = false;
};

// The statement runs on the first call after construction or reset(), and its whole result is
// kept. Each call, that first one included, then moves to the next row. With two rows the calls
// give Row, Row, Done.
Step PostgresStatement::step()
{
    if (!m_ran) {
        m_ran = true;
        std::vector<const char*> values;
        values.reserve(m_values.size());
        for (const auto& value : m_values)
            values.push_back(value ? value->c_str() : nullptr);
        // Runs are counted per call that sends the statement: run 1 goes out with its text via
        // PQexecParams, and run 2 prepares it first. A failed prepare leaves m_result null, so
        // further step() calls give Error until reset().
        if (++m_runs >= 2 && !m_prepared) {
            PGresult* prepared = PQprepare(m_owner.handle(), m_name.c_str(), m_text.c_str(), 0, nullptr);
            m_prepared = PQresultStatus(prepared) == PGRES_COMMAND_OK;
            if (!m_prepared) {
                m_owner.noteResult(prepared);
                PQclear(prepared);
                return Step::Error;
            }
            PQclear(prepared);
        }
        m_result = m_prepared ? PQexecPrepared(m_owner.handle(), m_name.c_str(), int(values.size()), values.data(),
                                               nullptr, nullptr, 0)
                              : PQexecParams(m_owner.handle(), m_text.c_str(), int(values.size()), nullptr,
                                             values.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(m_result);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            m_owner.noteResult(m_result);
            PQclear(m_result);
            m_result = nullptr;
            return Step::Error;
        }
        // A command without rows (INSERT, UPDATE) has none to step through.
        m_rows = status == PGRES_TUPLES_OK ? PQntuples(m_result) : 0;
        const char* changed = PQcmdTuples(m_result);
        // PQcmdTuples gives the affected count as text, for example "3" after an UPDATE of three
        // rows, or an empty string when there is none, which gives 0.
        m_changes = changed && *changed ? std::strtoll(changed, nullptr, 10) : 0;
    }
    if (!m_result)
        return Step::Error;
    ++m_row;
    return m_row < m_rows ? Step::Row : Step::Done;
}

}  // namespace

// A connection object is returned even when connecting failed; callers find out through ok() and
// lastError().
std::unique_ptr<Connection> openPostgres(const std::string& uri)
{
    return std::make_unique<PostgresConnection>(uri);
}

}  // namespace zandle::server

#else

namespace zandle::server {

namespace {

// Built without libpq: a connection that never works, and says why.
class MissingPostgres final : public Connection {
public:
    // Every operation fails and reports nothing, so a caller that checks ok() or lastError() sees
    // the build's limit instead of a connection error.
    Engine engine() const override { return Engine::PostgreSQL; }
    bool ok() const override { return false; }
    std::string lastError() const override
    {
        return "this program was built without PostgreSQL (libpq-dev): only an SQLite file can hold the list";
    }
    bool exec(const std::string&) override { return false; }
    std::unique_ptr<PreparedStatement> prepare(const std::string&) override { return nullptr; }
    bool beginWrite() override { return false; }
    bool beginRead() override { return false; }
    bool endRead() override { return false; }
    bool commit() override { return false; }
    bool rollback() override { return false; }
    bool lockUntilCommit(const LockKey&) override { return false; }
    bool tryLockUntilCommit(const LockKey&) override { return false; }
    bool tryHold(const LockKey&) override { return false; }
    void release(const LockKey&) override {}
    bool askToHold(const LockKey&) override { return false; }
    std::optional<bool> lockGranted() override { return false; }
    void cancelAsk() override {}
    bool listen(const std::string&) override { return false; }
    bool notify(const std::string&) override { return false; }
    int socket() const override { return -1; }
    bool takeNotices() override { return false; }
    std::optional<std::int64_t> layout() override { return std::nullopt; }
    bool setLayout(std::int64_t) override { return false; }
};

}  // namespace

std::unique_ptr<Connection> openPostgres(const std::string&)
{
    return std::make_unique<MissingPostgres>();
}

}  // namespace zandle::server

#endif
