#include "ListDatabase.h"

#include "GameListRules.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace zandle::server {

// ---- Statement ------------------------------------------------------------------

Statement::Statement(sqlite3* db, const char* sql)
{
    if (!db || sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        m_stmt = nullptr;
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement& Statement::bind(int index, const std::string& text)
{
    if (m_stmt)
        sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t number)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, index, number);
    return *this;
}

int Statement::step()
{
    return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR;
}

bool Statement::run()
{
    const int rc = step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

void Statement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

std::string Statement::text(int column) const
{
    const auto* data = sqlite3_column_text(m_stmt, column);
    return data ? std::string(reinterpret_cast<const char*>(data), std::size_t(sqlite3_column_bytes(m_stmt, column)))
                : std::string();
}

std::int64_t Statement::number(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

// ---- Database ---------------------------------------------------------------------

namespace {

const char kCurrentLayout[] =
    "CREATE TABLE IF NOT EXISTS servers ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " address TEXT NOT NULL,"
    " servername TEXT NOT NULL,"
    " netport TEXT NOT NULL,"
    " started INTEGER NOT NULL,"
    " network TEXT NOT NULL DEFAULT '',"
    " port INTEGER NOT NULL DEFAULT 47624,"
    " listed INTEGER NOT NULL DEFAULT 1);"
    "CREATE INDEX IF NOT EXISTS servers_by_address ON servers(address);"
    "CREATE INDEX IF NOT EXISTS servers_by_started ON servers(started);"
    "CREATE INDEX IF NOT EXISTS servers_by_network ON servers(network);"
    "CREATE INDEX IF NOT EXISTS servers_listed_by_started ON servers(listed, started);"
    // state: 0 asked for, 1 running, 2 done (reachable holds its answer).
    "CREATE TABLE IF NOT EXISTS checks ("
    " target TEXT PRIMARY KEY,"
    " address TEXT NOT NULL,"
    " port INTEGER NOT NULL,"
    " state INTEGER NOT NULL,"
    " asked INTEGER NOT NULL,"
    " started INTEGER,"
    " finished INTEGER,"
    " reachable INTEGER,"
    " again INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS checks_by_state ON checks(state, asked);"
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO meta (key, value) VALUES ('list_version', 0);";

bool tableExists(sqlite3* db, const char* name)
{
    Statement find(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    return find.bind(1, std::string(name)).step() == SQLITE_ROW;
}

bool columnExists(sqlite3* db, const char* table, const char* column)
{
    Statement columns(db, (std::string("PRAGMA table_info(") + table + ")").c_str());
    while (columns.step() == SQLITE_ROW)
        if (columns.text(1) == column)
            return true;
    return false;
}

// Layout 0 had servers without network, port and listed, and a probes table.
// Its entries were listed under the old rules, so they stay listed.
bool upgradeFromFirstLayout(Database& db)
{
    const char* added[][2] = {{"network", "ALTER TABLE servers ADD COLUMN network TEXT NOT NULL DEFAULT ''"},
                              {"port", "ALTER TABLE servers ADD COLUMN port INTEGER NOT NULL DEFAULT 47624"},
                              {"listed", "ALTER TABLE servers ADD COLUMN listed INTEGER NOT NULL DEFAULT 1"}};
    for (const auto& [column, sql] : added)
        if (!columnExists(db.handle(), "servers", column) && !db.exec(sql))
            return false;
    struct Row {
        std::int64_t id;
        std::string address;
        std::string netport;
    };
    std::vector<Row> rows;
    {
        Statement all(db.handle(), "SELECT id, address, netport FROM servers");
        int rc;
        while ((rc = all.step()) == SQLITE_ROW)
            rows.push_back({all.number(0), all.text(1), all.text(2)});
        if (rc != SQLITE_DONE)
            return false;
    }
    Statement fill(db.handle(), "UPDATE servers SET network = ?2, port = ?3 WHERE id = ?1");
    for (const Row& row : rows) {
        fill.reset();
        if (!fill.bind(1, row.id).bind(2, sourceNetwork(row.address)).bind(3, std::int64_t(gamePortFromText(row.netport))).run())
            return false;
    }
    return db.exec("DROP TABLE IF EXISTS probes");
}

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

}  // namespace

Database::Database(const std::string& path, std::mutex* writeLock) : m_writeLock(writeLock)
{
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "zandle.cgi: cannot open %s: %s\n", path.c_str(), m_db ? sqlite3_errmsg(m_db) : "?");
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    sqlite3_busy_handler(m_db, waitForLock, nullptr);
    // Kept by the file once set.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    if (!prepareSchema()) {
        std::fprintf(stderr, "zandle.cgi: %s: cannot prepare the list's tables: %s\n", path.c_str(),
                     sqlite3_errmsg(m_db));
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

Database::~Database()
{
    sqlite3_close(m_db);
}

bool Database::exec(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Database::prepareSchema()
{
    const auto layout = [this]() -> std::int64_t {
        Statement version(m_db, "PRAGMA user_version");
        return version.step() == SQLITE_ROW ? version.number(0) : -1;
    };
    if (layout() == kSchemaVersion)
        return true;
    // Several processes may open a new or old file at once: one brings it
    // forward, the others find it done.
    WriteTransaction transaction(*this);
    if (!transaction.open())
        return false;
    const std::int64_t found = layout();
    if (found == kSchemaVersion)
        return transaction.commit();
    if (found != 0) {
        std::fprintf(stderr, "zandle.cgi: the list's file has layout %lld, this program knows %d\n",
                     static_cast<long long>(found), kSchemaVersion);
        return false;
    }
    if (tableExists(m_db, "servers") && !upgradeFromFirstLayout(*this))
        return false;
    if (!exec(kCurrentLayout))
        return false;
    if (!exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str()))
        return false;
    return transaction.commit();
}

// ---- Transactions -------------------------------------------------------------

namespace {

std::unique_lock<std::mutex> turnFor(Database& db)
{
    return db.writeLock() ? std::unique_lock<std::mutex>(*db.writeLock()) : std::unique_lock<std::mutex>();
}

}  // namespace

WriteTransaction::WriteTransaction(Database& db) : m_turn(turnFor(db)), m_db(db), m_open(db.exec("BEGIN IMMEDIATE"))
{
}

WriteTransaction::~WriteTransaction()
{
    if (m_open)
        m_db.exec("ROLLBACK");
}

bool WriteTransaction::commit()
{
    if (!m_open)
        return false;
    m_open = false;
    const bool committed = m_db.exec("COMMIT");
    if (!committed)
        m_db.exec("ROLLBACK");
    if (m_turn.owns_lock())
        m_turn.unlock();
    return committed;
}

ReadTransaction::ReadTransaction(Database& db) : m_db(db), m_open(db.exec("BEGIN")) {}

ReadTransaction::~ReadTransaction()
{
    if (m_open)
        m_db.exec("COMMIT");
}

std::optional<std::int64_t> listVersion(Database& db)
{
    Statement read(db.handle(), "SELECT value FROM meta WHERE key = 'list_version'");
    if (read.step() != SQLITE_ROW)
        return std::nullopt;
    return read.number(0);
}

bool raiseListVersion(Database& db)
{
    Statement raise(db.handle(), "UPDATE meta SET value = value + 1 WHERE key = 'list_version'");
    return raise.run() && db.changes() == 1;
}

Database* DatabaseHolder::get(const std::string& path)
{
    if (!m_db || m_path != path || !m_db->ok()) {
        m_db.reset();
        m_db = std::make_unique<Database>(path, m_writeLock);
        m_path = path;
    }
    return m_db->ok() ? m_db.get() : nullptr;
}

}  // namespace zandle::server
