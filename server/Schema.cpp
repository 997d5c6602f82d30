#include "Schema.h"

#include "GameListRules.h"

#include <vector>

namespace zandle::server {

namespace {

// Written once for both engines; {id} and {int} become each engine's words.
const char kLayout2[] =
    "CREATE TABLE IF NOT EXISTS servers ("
    " id {id},"
    " address TEXT NOT NULL,"
    " servername TEXT NOT NULL,"
    " netport TEXT NOT NULL,"
    " started {int} NOT NULL,"
    " network TEXT NOT NULL DEFAULT '',"
    " port {int} NOT NULL DEFAULT 47624,"
    " listed {int} NOT NULL DEFAULT 1);"
    "CREATE INDEX IF NOT EXISTS servers_by_address ON servers(address);"
    "CREATE INDEX IF NOT EXISTS servers_by_started ON servers(started);"
    "CREATE INDEX IF NOT EXISTS servers_by_network ON servers(network);"
    "CREATE INDEX IF NOT EXISTS servers_listed_by_started ON servers(listed, started);"
    // state: 0 asked for, 1 running, 2 done (reachable holds its answer).
    "CREATE TABLE IF NOT EXISTS checks ("
    " target TEXT PRIMARY KEY,"
    " address TEXT NOT NULL,"
    " port {int} NOT NULL,"
    " state {int} NOT NULL,"
    " asked {int} NOT NULL,"
    " started {int},"
    " finished {int},"
    " reachable {int},"
    " again {int} NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS checks_by_state ON checks(state, asked);"
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value {int} NOT NULL);"
    "INSERT INTO meta (key, value) VALUES ('list_version', 0) ON CONFLICT (key) DO NOTHING;";

const char kLayout3[] =
    "ALTER TABLE servers ADD COLUMN turn {int} NOT NULL DEFAULT 1;"
    "ALTER TABLE servers ADD COLUMN language TEXT;"
    "ALTER TABLE servers ADD COLUMN board {int};"
    "ALTER TABLE servers ADD COLUMN min_length {int};"
    "ALTER TABLE servers ADD COLUMN mode TEXT;"
    "ALTER TABLE servers ADD COLUMN players {int};"
    "ALTER TABLE servers ADD COLUMN max_players {int};"
    "ALTER TABLE servers ADD COLUMN password {int};"
    "ALTER TABLE servers ADD COLUMN name_key TEXT NOT NULL DEFAULT '';"
    // One entry per address, as the program has always kept it; now the
    // database keeps it too.
    "DELETE FROM servers WHERE id NOT IN (SELECT MAX(id) FROM servers GROUP BY address);"
    "DROP INDEX IF EXISTS servers_by_address;"
    "CREATE UNIQUE INDEX servers_by_address ON servers(address);"
    // Each entry's turn: 1 for its network's newest announcement, 2 for the
    // one before, and so on (a higher id is a later announcement).
    "UPDATE servers SET turn = (SELECT COUNT(*) FROM servers AS newer"
    " WHERE newer.network = servers.network AND newer.id >= servers.id);"
    "DROP INDEX IF EXISTS servers_by_network;"
    "CREATE INDEX servers_by_network ON servers(network, turn);"
    // The answer's order for searches by language (and board); the whole
    // answer's order is an index of each engine's own (searchIndexes()).
    "DROP INDEX IF EXISTS servers_listed_by_started;"
    "CREATE INDEX servers_in_turns_by_language ON servers(language, turn, id DESC) WHERE listed = 1;"
    "CREATE INDEX servers_in_turns_by_language_board ON servers(language, board, turn, id DESC) WHERE listed = 1;"
    "CREATE TABLE network_quotas (network TEXT PRIMARY KEY, tokens {int} NOT NULL, updated {int} NOT NULL);"
    "CREATE INDEX network_quotas_by_updated ON network_quotas(updated);"
    "INSERT INTO meta (key, value) SELECT 'entries', COUNT(*) FROM servers WHERE 1 = 1"
    " ON CONFLICT (key) DO UPDATE SET value = excluded.value;";

// PostgreSQL finds names by three-letter pieces with an index of its own
// (pg_trgm, shipped with the server); without it a name search reads the
// entries in order.
const char kPostgresNameIndex[] =
    "CREATE EXTENSION IF NOT EXISTS pg_trgm;"
    "CREATE INDEX IF NOT EXISTS servers_by_name_pieces ON servers USING gin (name_key gin_trgm_ops) WHERE listed = 1;";
// How many names the planner samples: enough to tell a rare name from a
// common one, so that it picks the index above only for rare ones.
const char kPostgresNameStatistics[] = "ALTER TABLE servers ALTER COLUMN name_key SET STATISTICS 1000;";

// The answer's order with everything a search asks about, so that the plain
// answer, and a search that passes over many entries (a name met rarely),
// read this index alone.
const char kPostgresSearchIndex[] =
    "CREATE INDEX servers_in_turns_for_searches ON servers(turn, id DESC)"
    " INCLUDE (started, name_key, language, board, min_length, mode, players, max_players, password)"
    " WHERE listed = 1;";
const char kSqliteSearchIndex[] =
    "CREATE INDEX servers_in_turns_for_searches ON servers(turn, id DESC,"
    " started, name_key, language, board, min_length, mode, players, max_players, password) WHERE listed = 1;";

std::string forEngine(std::string sql, Engine engine)
{
    const auto replaceAll = [&sql](const std::string& token, const char* with) {
        for (std::size_t at = sql.find(token); at != std::string::npos; at = sql.find(token, at))
            sql.replace(at, token.size(), with);
    };
    replaceAll("{id}", engine == Engine::SQLite ? "INTEGER PRIMARY KEY AUTOINCREMENT"
                                                : "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    replaceAll("{int}", engine == Engine::SQLite ? "INTEGER" : "BIGINT");
    return sql;
}

bool tableExists(Connection& db, const char* name)
{
    if (db.engine() == Engine::SQLite) {
        Statement find(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
        return find.bind(1, name).step() == Step::Row;
    }
    Statement find(db, "SELECT CASE WHEN to_regclass(?1) IS NULL THEN 0 ELSE 1 END");
    return find.bind(1, name).step() == Step::Row && find.number(0) == 1;
}

bool columnExists(Connection& db, const char* table, const char* column)
{
    // Only ever asked of SQLite's first layout; the table name is this program's own.
    Statement columns(db, std::string("PRAGMA table_info(") + table + ")");
    while (columns.step() == Step::Row)
        if (columns.text(1) == column)
            return true;
    return false;
}

// Layout 0 had servers without network, port and listed, and a probes table.
// Its entries were listed under the old rules, so they stay listed.
bool fromFirstLayout(Connection& db)
{
    if (db.engine() != Engine::SQLite || !tableExists(db, "servers"))
        return true;
    const char* added[][2] = {{"network", "ALTER TABLE servers ADD COLUMN network TEXT NOT NULL DEFAULT ''"},
                              {"port", "ALTER TABLE servers ADD COLUMN port INTEGER NOT NULL DEFAULT 47624"},
                              {"listed", "ALTER TABLE servers ADD COLUMN listed INTEGER NOT NULL DEFAULT 1"}};
    for (const auto& [column, sql] : added)
        if (!columnExists(db, "servers", column) && !db.exec(sql))
            return false;
    struct Row {
        std::int64_t id;
        std::string address;
        std::string netport;
    };
    std::vector<Row> rows;
    {
        Statement all(db, "SELECT id, address, netport FROM servers");
        Step step;
        while ((step = all.step()) == Step::Row)
            rows.push_back({all.number(0), all.text(1), all.text(2)});
        if (step != Step::Done)
            return false;
    }
    for (const Row& row : rows) {
        Statement fill(db, "UPDATE servers SET network = ?2, port = ?3 WHERE id = ?1");
        if (!fill.bind(1, row.id)
                 .bind(2, sourceNetwork(row.address))
                 .bind(3, std::int64_t(gamePortFromText(row.netport)))
                 .run())
            return false;
    }
    return db.exec("DROP TABLE IF EXISTS probes");
}

// Names as searches compare them, for the entries already listed; the
// indexes searches read, as each engine writes them.
bool foldNames(Connection& db)
{
    std::vector<std::pair<std::int64_t, std::string>> rows;
    {
        Statement all(db, "SELECT id, servername FROM servers");
        Step step;
        while ((step = all.step()) == Step::Row)
            rows.emplace_back(all.number(0), all.text(1));
        if (step != Step::Done)
            return false;
    }
    for (const auto& [id, name] : rows) {
        Statement fill(db, "UPDATE servers SET name_key = ?2 WHERE id = ?1");
        if (!fill.bind(1, id).bind(2, foldForSearch(name)).run())
            return false;
    }
    if (!db.exec(db.engine() == Engine::PostgreSQL ? kPostgresSearchIndex : kSqliteSearchIndex))
        return false;
    if (db.engine() == Engine::PostgreSQL) {
        if (!db.exec(kPostgresNameStatistics))
            return false;
        // Without the extension (or the right to add it) names are still searched, only slower.
        if (!db.exec("SAVEPOINT name_pieces"))
            return false;
        if (!db.exec(kPostgresNameIndex))
            return db.exec("ROLLBACK TO SAVEPOINT name_pieces; RELEASE SAVEPOINT name_pieces");
        return db.exec("RELEASE SAVEPOINT name_pieces");
    }
    return true;
}

struct LayoutStep {
    int layout;          // the layout this step makes
    bool (*before)(Connection&);
    const char* sql;
    bool (*after)(Connection&);
};

const LayoutStep kSteps[] = {
    {2, fromFirstLayout, kLayout2, nullptr},
    {3, nullptr, kLayout3, foldNames},
};

}  // namespace

bool bringLayoutForward(Connection& db, std::string& error)
{
    const auto found = db.layout();
    if (found && *found == kSchemaVersion)
        return true;
    if (!db.beginWrite()) {
        error = db.lastError();
        return false;
    }
    const auto fail = [&db, &error](std::string why) {
        error = std::move(why);
        db.rollback();
        return false;
    };
    if (!db.lockUntilCommit({LockKey::Layout, 0}))
        return fail(db.lastError());
    const auto layout = db.layout();
    if (!layout)
        return fail(db.lastError());
    if (*layout > kSchemaVersion)
        return fail("the list's tables have layout " + std::to_string(*layout) + ", this program knows "
                    + std::to_string(kSchemaVersion));
    if (*layout == 1)
        return fail("the list's tables have layout 1, which no program made");
    for (const LayoutStep& step : kSteps) {
        if (step.layout <= *layout)
            continue;
        if (step.before && !step.before(db))
            return fail("layout " + std::to_string(step.layout) + ": " + db.lastError());
        if (!db.exec(forEngine(step.sql, db.engine())))
            return fail("layout " + std::to_string(step.layout) + ": " + db.lastError());
        if (step.after && !step.after(db))
            return fail("layout " + std::to_string(step.layout) + ": " + db.lastError());
        if (!db.setLayout(step.layout))
            return fail(db.lastError());
    }
    if (!db.commit()) {
        error = db.lastError();
        db.rollback();
        return false;
    }
    return true;
}

}  // namespace zandle::server
