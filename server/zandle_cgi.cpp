// zandle.cgi: the public game list behind the web server.
//
// The game posts an unencoded form with the field "game_status":
//   List       -> every live entry as "|address|", oldest announcement first
//   MyIP       -> "IP=" + the caller's address
//   Start      -> lists the caller (its address as the web server saw it, the
//                 session name and the port text); replaces its earlier entry
//   Stop       -> removes the caller's own entry
//   KillServer -> IP_Num names a listed host the caller could not reach; the
//                 entry goes only when this script cannot reach it either
// Anything else is answered with 400. Entries expire after a lifetime (six
// hours unless ZANDLE_LIST_TTL says otherwise) without a new "Start".
//
// Environment: REQUEST_METHOD, CONTENT_LENGTH, REMOTE_ADDR from the web server;
// ZANDLE_LIST_DB (the SQLite file, required), ZANDLE_LIST_TTL (seconds) and
// ZANDLE_PROBE_TIMEOUT_MS (reachability check) from its configuration.

#include "GameListRules.h"

#include <sqlite3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace zandle::server;

struct Reply {
    int status = 200;
    std::string body;
};

const char* reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

void writeReply(const Reply& reply)
{
    std::printf("Status: %d %s\r\n", reply.status, reasonPhrase(reply.status));
    if (reply.status == 405)
        std::printf("Allow: POST\r\n");
    std::printf("Content-Type: text/plain; charset=utf-8\r\n");
    std::printf("Cache-Control: no-store\r\n");
    std::printf("Content-Length: %zu\r\n\r\n", reply.body.size());
    std::fwrite(reply.body.data(), 1, reply.body.size(), stdout);
    std::fflush(stdout);
}

std::string envText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::int64_t envNumber(const char* name, std::int64_t fallback, std::int64_t lowest, std::int64_t highest)
{
    const std::string text = envText(name);
    if (text.empty())
        return fallback;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || value < lowest || value > highest)
        return fallback;
    return value;
}

// ---- SQLite, through prepared statements only ------------------------------

class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    Statement& bind(int index, const std::string& text)
    {
        if (m_stmt)
            sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, std::int64_t number)
    {
        if (m_stmt)
            sqlite3_bind_int64(m_stmt, index, number);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    bool run()
    {
        const int rc = step();
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    std::string text(int column) const
    {
        const auto* data = sqlite3_column_text(m_stmt, column);
        return data ? std::string(reinterpret_cast<const char*>(data), std::size_t(sqlite3_column_bytes(m_stmt, column)))
                    : std::string();
    }
    std::int64_t number(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

class Database {
public:
    explicit Database(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "zandle.cgi: cannot open %s: %s\n", path.c_str(), m_db ? sqlite3_errmsg(m_db) : "?");
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        sqlite3_busy_timeout(m_db, 3000);
        const char* schema =
            "CREATE TABLE IF NOT EXISTS servers ("
            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " address TEXT NOT NULL,"
            " servername TEXT NOT NULL,"
            " netport TEXT NOT NULL,"
            " started INTEGER NOT NULL);"
            "CREATE INDEX IF NOT EXISTS servers_by_address ON servers(address);";
        if (sqlite3_exec(m_db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "zandle.cgi: schema: %s\n", sqlite3_errmsg(m_db));
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool ok() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }
    bool exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* m_db = nullptr;
};

// ---- Reachability -----------------------------------------------------------

// True when a TCP connection to address:port is accepted within `timeoutMs`.
bool canReach(const std::string& address, std::uint16_t port, int timeoutMs)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1)
        return false;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;  // our own trouble: never held against the host
    bool reached = false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        reached = true;
    } else if (errno == EINPROGRESS) {
        pollfd wait{fd, POLLOUT, 0};
        int rc;
        do {
            rc = poll(&wait, 1, timeoutMs);
        } while (rc < 0 && errno == EINTR);
        if (rc == 1) {
            int error = 0;
            socklen_t length = sizeof error;
            reached = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
    }
    close(fd);
    return reached;
}

// ---- The requests -----------------------------------------------------------

struct Context {
    Database& db;
    std::string caller;  // IPv4 address of the connection, empty when unknown
    std::int64_t now = 0;
    std::int64_t lifetime = kDefaultEntryLifetimeSeconds;
    int probeTimeoutMs = 1500;

    std::int64_t oldestLive() const { return now - lifetime; }
};

Reply serverError()
{
    return {500, "Game list unavailable"};
}

Reply needCaller()
{
    return {400, "Caller address is not IPv4"};
}

bool purgeExpired(Context& ctx)
{
    Statement purge(ctx.db.handle(), "DELETE FROM servers WHERE started <= ?1");
    return purge.bind(1, ctx.oldestLive()).run();
}

Reply handleList(Context& ctx)
{
    Statement list(ctx.db.handle(), "SELECT address FROM servers WHERE started > ?1 ORDER BY id");
    if (!list.ok())
        return serverError();
    list.bind(1, ctx.oldestLive());
    std::string answer;
    int rc;
    while ((rc = list.step()) == SQLITE_ROW)
        answer += '|' + list.text(0) + '|';
    if (rc != SQLITE_DONE)
        return serverError();
    return {200, answer};
}

Reply handleStart(Context& ctx, const std::map<std::string, std::string>& form)
{
    if (ctx.caller.empty())
        return needCaller();
    const auto field = [&form](const char* name) {
        const auto it = form.find(name);
        return it == form.end() ? std::string() : it->second;
    };
    const std::string name = cleanListText(field("servername"), kMaxServerNameBytes);
    const std::string port = cleanListText(field("netport"), kMaxNetPortBytes);

    if (!ctx.db.exec("BEGIN IMMEDIATE"))
        return serverError();
    bool ok = purgeExpired(ctx);
    if (ok) {
        Statement remove(ctx.db.handle(), "DELETE FROM servers WHERE address = ?1");
        ok = remove.bind(1, ctx.caller).run();
    }
    std::int64_t count = 0;
    if (ok) {
        Statement countAll(ctx.db.handle(), "SELECT COUNT(*) FROM servers");
        ok = countAll.step() == SQLITE_ROW;
        if (ok)
            count = countAll.number(0);
    }
    if (ok && count >= kMaxEntries) {
        ctx.db.exec("ROLLBACK");
        return {503, "Game list full"};
    }
    if (ok) {
        Statement insert(ctx.db.handle(),
                         "INSERT INTO servers (address, servername, netport, started) VALUES (?1, ?2, ?3, ?4)");
        ok = insert.bind(1, ctx.caller).bind(2, name).bind(3, port).bind(4, ctx.now).run();
    }
    if (!ok || !ctx.db.exec("COMMIT")) {
        ctx.db.exec("ROLLBACK");
        return serverError();
    }
    return {200, "OK"};
}

Reply handleStop(Context& ctx)
{
    if (ctx.caller.empty())
        return needCaller();
    Statement remove(ctx.db.handle(), "DELETE FROM servers WHERE address = ?1");
    if (!remove.bind(1, ctx.caller).run())
        return serverError();
    return {200, "OK"};
}

Reply handleKillServer(Context& ctx, const std::map<std::string, std::string>& form)
{
    const auto it = form.find("IP_Num");
    const std::optional<std::string> target = it == form.end() ? std::nullopt : normaliseIPv4(it->second);
    if (!target)
        return {400, "IP_Num is not an IPv4 address"};
    purgeExpired(ctx);

    struct Listed {
        std::int64_t id;
        std::string port;
    };
    std::vector<Listed> listed;
    {
        Statement find(ctx.db.handle(), "SELECT id, netport FROM servers WHERE address = ?1 AND started > ?2");
        if (!find.ok())
            return serverError();
        find.bind(1, *target).bind(2, ctx.oldestLive());
        int rc;
        while ((rc = find.step()) == SQLITE_ROW)
            listed.push_back({find.number(0), find.text(1)});
        if (rc != SQLITE_DONE)
            return serverError();
    }
    if (listed.empty())
        return {200, "Not listed"};

    bool removed = false;
    for (const Listed& entry : listed) {
        // No lock is held while the host is tried; the entry is removed by its
        // id, so a fresh "Start" made meanwhile stays.
        if (canReach(*target, gamePortFromText(entry.port), ctx.probeTimeoutMs))
            continue;
        Statement remove(ctx.db.handle(), "DELETE FROM servers WHERE id = ?1");
        if (!remove.bind(1, entry.id).run())
            return serverError();
        removed = true;
    }
    return {200, removed ? "Removed" : "Kept"};
}

Reply handle()
{
    if (envText("REQUEST_METHOD") != "POST")
        return {405, "POST only"};

    const std::string lengthText = envText("CONTENT_LENGTH");
    if (lengthText.empty())
        return {411, "Content-Length required"};
    char* end = nullptr;
    errno = 0;
    const unsigned long long length = std::strtoull(lengthText.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || lengthText[0] == '-')
        return {400, "Bad Content-Length"};
    if (length > kMaxBodyBytes)
        return {413, "Request too large"};

    std::string body(std::size_t(length), '\0');
    std::size_t got = 0;
    while (got < body.size()) {
        const std::size_t n = std::fread(body.data() + got, 1, body.size() - got, stdin);
        if (n == 0)
            break;
        got += n;
    }
    if (got != body.size())
        return {400, "Incomplete request"};

    const auto form = parseFormBody(body);
    const auto statusField = form.find("game_status");
    const std::string status = statusField == form.end() ? std::string() : statusField->second;
    if (status != "List" && status != "MyIP" && status != "Start" && status != "Stop" && status != "KillServer")
        return {400, "Unknown game_status"};

    const std::string caller = normaliseIPv4(envText("REMOTE_ADDR")).value_or(std::string());
    if (status == "MyIP")
        return caller.empty() ? needCaller() : Reply{200, "IP=" + caller};

    const std::string dbPath = envText("ZANDLE_LIST_DB");
    if (dbPath.empty()) {
        std::fprintf(stderr, "zandle.cgi: ZANDLE_LIST_DB is not set\n");
        return serverError();
    }
    Database db(dbPath);
    if (!db.ok())
        return serverError();

    Context ctx{db, caller};
    ctx.now = std::int64_t(std::time(nullptr));
    ctx.lifetime = envNumber("ZANDLE_LIST_TTL", kDefaultEntryLifetimeSeconds, 1, 7 * 24 * 3600);
    ctx.probeTimeoutMs = int(envNumber("ZANDLE_PROBE_TIMEOUT_MS", 1500, 10, 10000));

    if (status == "List")
        return handleList(ctx);
    if (status == "Start")
        return handleStart(ctx, form);
    if (status == "Stop")
        return handleStop(ctx);
    return handleKillServer(ctx, form);
}

}  // namespace

int main()
{
    writeReply(handle());
    return 0;
}
