/*
 * Holds the engine-neutral half of the storage layer. An address string picks the engine by its
 * URI prefix, and network names hash to lock numbers that match in every process. Each Connection
 * keeps one prepared statement per distinct SQL text. A Statement borrows that kept statement for
 * its lifetime, or prepares a private copy when another Statement already has it, and hands it
 * back reset when it goes. dollarParameters rewrites the shared "?N" parameter style for
 * PostgreSQL.
 */
#include "Storage.h"

#include "StorageEngines.h"

#include <cstdio>

namespace zandle::server {

StorageAddress StorageAddress::parse(const std::string& text)
{
    for (const char* scheme : {"postgresql://", "postgres://"})
        if (text.rfind(scheme, 0) == 0)
            return {Engine::PostgreSQL, text};
    return {Engine::SQLite, text};
}

LockKey LockKey::network(const std::string& name)
{
    // FNV-1a: the same number in every process and on every machine.
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // The cast keeps all 32 bits, so a hash with its top bit set becomes a negative lock number.
    return {Network, static_cast<std::int32_t>(hash)};
}

// The cache key is the exact SQL text, so two spellings of one query get two entries. A failed
// prepare is not cached and is tried again on the next call.
PreparedStatement* Connection::statement(const std::string& sql)
{
    auto it = m_kept.find(sql);
    if (it == m_kept.end()) {
        auto prepared = prepare(sql);
        if (!prepared)
            return nullptr;
        // The returned pointer stays valid while the map owns it, until dropStatements() or the
        // connection goes.
        it = m_kept.emplace(sql, std::move(prepared)).first;
    }
    return it->second.get();
}

std::unique_ptr<Connection> openConnection(const StorageAddress& address)
{
    if (address.engine == Engine::PostgreSQL)
        return openPostgres(address.target);
    return openSqlite(address.target);
}

// ---- Statement ------------------------------------------------------------------

Statement::Statement(Connection& connection, const std::string& sql)
{
    // A kept statement that is lent out means another live Statement is using the same SQL, for
    // example a query run inside a loop over its own rows. That case gets a private statement
    // owned by m_own. If preparing fails, m_statement stays null, and every method then returns
    // Error, empty text, 0 or null.
    PreparedStatement* kept = connection.statement(sql);
    if (kept && !kept->lent) {
        m_statement = kept;
    } else if (kept) {
        m_own = connection.prepare(sql);
        m_statement = m_own.get();
    }
    if (m_statement)
        m_statement->lent = true;
}

// Resetting clears rows and bindings, so the next borrower starts clean. Clearing lent makes the
// kept statement available again, and a private one is then freed with m_own.
Statement::~Statement()
{
    if (m_statement) {
        m_statement->reset();
        m_statement->lent = false;
    }
}

Statement& Statement::bind(int index, const std::string& text)
{
    if (m_statement)
        m_statement->bindText(index, text);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t number)
{
    if (m_statement)
        m_statement->bindNumber(index, number);
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& value)
{
    return value ? bind(index, *value) : bindNull(index);
}

Statement& Statement::bind(int index, const std::optional<std::int64_t>& value)
{
    return value ? bind(index, *value) : bindNull(index);
}

Statement& Statement::bindNull(int index)
{
    if (m_statement)
        m_statement->bindNull(index);
    return *this;
}

Step Statement::step()
{
    return m_statement ? m_statement->step() : Step::Error;
}

bool Statement::run()
{
    // A Row counts as success too, so a query that returns rows passes.
    return step() != Step::Error;
}

void Statement::reset()
{
    if (m_statement)
        m_statement->reset();
}

std::string Statement::text(int column) const
{
    return m_statement ? m_statement->text(column) : std::string();
}

std::int64_t Statement::number(int column) const
{
    return m_statement ? m_statement->number(column) : 0;
}

bool Statement::isNull(int column) const
{
    // No statement reads as NULL, which makes optionalNumber and optionalText give nullopt.
    return !m_statement || m_statement->isNull(column);
}

int Statement::columnCount() const
{
    return m_statement ? m_statement->columnCount() : 0;
}

std::optional<std::int64_t> Statement::optionalNumber(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return number(column);
}

std::optional<std::string> Statement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::int64_t Statement::changes() const
{
    return m_statement ? m_statement->changes() : 0;
}

// ---- SQL text ------------------------------------------------------------------------

std::string dollarParameters(const std::string& sql, int* count)
{
    std::string out;
    out.reserve(sql.size());
    int highest = 0;
    char quote = 0;
    // Quoted text is copied verbatim until its own quote character comes back. For example,
    // "SELECT '?1' WHERE a = ?12" becomes "SELECT '?1' WHERE a = $12" with count 12. A '?' without
    // a digit after it is copied unchanged.
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            out += c;
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            continue;
        }
        if (c == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
            int number = 0;
            std::size_t j = i + 1;
            while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9')
                number = number * 10 + (sql[j++] - '0');
            highest = std::max(highest, number);
            out += '$';
            out.append(sql, i + 1, j - i - 1);
            // j is the first character after the digits; the loop's ++i moves there.
            i = j - 1;
            continue;
        }
        out += c;
    }
    if (count)
        *count = highest;
    return out;
}

}  // namespace zandle::server
