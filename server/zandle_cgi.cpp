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
// Anything else is answered with 400. Entries expire after a lifetime (15
// minutes unless ZANDLE_LIST_TTL says otherwise) without a new "Start"; listed
// hosts announce again every 5 minutes.
//
// One program, two ways to run: started by the web server's FastCGI module it
// serves request after request from a fixed pool of processes, keeping its
// database open (built with libfcgi); started once per request it is a plain
// CGI program.
//
// Request values: REQUEST_METHOD, CONTENT_LENGTH, REMOTE_ADDR from the web
// server; ZANDLE_LIST_DB (the SQLite file, required), ZANDLE_LIST_TTL (seconds)
// and ZANDLE_PROBE_TIMEOUT_MS (reachability check) from its configuration
// (request values first, then the process environment).

#include "GameListRules.h"

#include <sqlite3.h>

#ifdef ZANDLE_WITH_FASTCGI
#include <fcgiapp.h>
#include <csignal>
#include <sys/prctl.h>
#endif

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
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

// ---- One request's input and output ------------------------------------------

class RequestIo {
public:
    virtual ~RequestIo() = default;
    // A request value, else the process environment's; empty when neither has it.
    virtual std::string value(const char* name) const = 0;
    // Up to `size` bytes of the body; 0 at its end.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    virtual void write(const char* data, std::size_t size) = 0;
};

std::string processEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Plain CGI: the environment, standard input and standard output.
class CgiIo final : public RequestIo {
public:
    std::string value(const char* name) const override { return processEnv(name); }
    std::size_t read(char* buffer, std::size_t size) override { return std::fread(buffer, 1, size, stdin); }
    void write(const char* data, std::size_t size) override
    {
        std::fwrite(data, 1, size, stdout);
        std::fflush(stdout);
    }
};

#ifdef ZANDLE_WITH_FASTCGI
// One FastCGI request: its parameters, its input and output streams.
class FastCgiIo final : public RequestIo {
public:
    explicit FastCgiIo(FCGX_Request& request) : m_request(request) {}
    std::string value(const char* name) const override
    {
        const char* param = FCGX_GetParam(name, m_request.envp);
        return param ? std::string(param) : processEnv(name);
    }
    std::size_t read(char* buffer, std::size_t size) override
    {
        const int n = FCGX_GetStr(buffer, int(std::min<std::size_t>(size, 1 << 20)), m_request.in);
        return n > 0 ? std::size_t(n) : 0;
    }
    void write(const char* data, std::size_t size) override { FCGX_PutStr(data, int(size), m_request.out); }

private:
    FCGX_Request& m_request;
};
#endif

void writeReply(RequestIo& io, const Reply& reply)
{
    std::string head = "Status: " + std::to_string(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (reply.status == 405)
        head += "Allow: POST\r\n";
    head += "Content-Type: text/plain; charset=utf-8\r\n";
    head += "Cache-Control: no-store\r\n";
    head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
    head += reply.body;
    io.write(head.data(), head.size());
}

std::int64_t numberSetting(const RequestIo& io, const char* name, std::int64_t fallback, std::int64_t lowest,
                           std::int64_t highest)
{
    const std::string text = io.value(name);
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
    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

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
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        // Write-ahead log: readers never wait for a writer, and writers queue
        // on the lock instead of failing. Kept by the file once set.
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        const char* schema =
            "CREATE TABLE IF NOT EXISTS servers ("
            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " address TEXT NOT NULL,"
            " servername TEXT NOT NULL,"
            " netport TEXT NOT NULL,"
            " started INTEGER NOT NULL);"
            "CREATE INDEX IF NOT EXISTS servers_by_address ON servers(address);"
            "CREATE INDEX IF NOT EXISTS servers_by_started ON servers(started);"
            // Reachability checks of KillServer, by "address:port": running
            // (finished NULL) or remembered.
            "CREATE TABLE IF NOT EXISTS probes ("
            " target TEXT PRIMARY KEY,"
            " started INTEGER NOT NULL,"
            " finished INTEGER,"
            " reachable INTEGER);";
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

// A short write transaction that takes the write lock at once (so it never
// fails half-way on an upgrade from reading), rolled back unless committed.
class WriteTransaction {
public:
    explicit WriteTransaction(Database& db) : m_db(db), m_open(db.exec("BEGIN IMMEDIATE")) {}
    ~WriteTransaction()
    {
        if (m_open)
            m_db.exec("ROLLBACK");
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool open() const { return m_open; }
    bool commit()
    {
        if (!m_open)
            return false;
        m_open = false;
        if (m_db.exec("COMMIT"))
            return true;
        m_db.exec("ROLLBACK");
        return false;
    }

private:
    Database& m_db;
    bool m_open;
};

// The database of the process: opened at the first request and kept open
// (across requests under FastCGI).
class DatabaseHolder {
public:
    Database* get(const std::string& path)
    {
        if (!m_db || m_path != path || !m_db->ok()) {
            m_db.reset();
            m_db = std::make_unique<Database>(path);
            m_path = path;
        }
        return m_db->ok() ? m_db.get() : nullptr;
    }

private:
    std::unique_ptr<Database> m_db;
    std::string m_path;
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

// A single number from a query with bound values; nothing on an error.
template <typename... Values>
std::optional<std::int64_t> countOf(Context& ctx, const char* sql, const Values&... values)
{
    Statement count(ctx.db.handle(), sql);
    int index = 0;
    (count.bind(++index, values), ...);
    if (count.step() != SQLITE_ROW)
        return std::nullopt;
    return count.number(0);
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

    WriteTransaction transaction(ctx.db);
    if (!transaction.open() || !purgeExpired(ctx))
        return serverError();
    // A repeated "Start" replaces the caller's entry: never two for one address.
    Statement remove(ctx.db.handle(), "DELETE FROM servers WHERE address = ?1");
    if (!remove.bind(1, ctx.caller).run())
        return serverError();
    const auto all = countOf(ctx, "SELECT COUNT(*) FROM servers");
    const auto fromNetwork =
        countOf(ctx, "SELECT COUNT(*) FROM servers WHERE address LIKE ?1", sourceNetwork(ctx.caller) + ".%");
    if (!all || !fromNetwork)
        return serverError();
    if (*all >= kMaxEntries)
        return {503, "Game list full"};
    if (*fromNetwork >= kMaxEntriesPerNetwork)
        return {503, "Too many games from your network"};
    Statement insert(ctx.db.handle(),
                     "INSERT INTO servers (address, servername, netport, started) VALUES (?1, ?2, ?3, ?4)");
    if (!insert.bind(1, ctx.caller).bind(2, name).bind(3, port).bind(4, ctx.now).run() || !transaction.commit())
        return serverError();
    return {200, "OK"};
}

Reply handleStop(Context& ctx)
{
    if (ctx.caller.empty())
        return needCaller();
    WriteTransaction transaction(ctx.db);
    Statement remove(ctx.db.handle(), "DELETE FROM servers WHERE address = ?1");
    if (!transaction.open() || !remove.bind(1, ctx.caller).run() || !transaction.commit())
        return serverError();
    return {200, "OK"};
}

// Removes the target's entries announced no later than `announcedBy`; true
// when one went.
std::optional<bool> removeEntries(Context& ctx, const std::string& target, std::int64_t announcedBy)
{
    Statement remove(ctx.db.handle(), "DELETE FROM servers WHERE address = ?1 AND started <= ?2");
    if (!remove.bind(1, target).bind(2, announcedBy).run())
        return std::nullopt;
    return sqlite3_changes(ctx.db.handle()) > 0;
}

Reply handleKillServer(Context& ctx, const std::map<std::string, std::string>& form)
{
    const auto it = form.find("IP_Num");
    const std::optional<std::string> target = it == form.end() ? std::nullopt : normaliseIPv4(it->second);
    if (!target)
        return {400, "IP_Num is not an IPv4 address"};

    std::string port;
    std::string probeKey;
    {
        WriteTransaction transaction(ctx.db);
        if (!transaction.open() || !purgeExpired(ctx))
            return serverError();
        Statement find(ctx.db.handle(), "SELECT netport FROM servers WHERE address = ?1 ORDER BY id LIMIT 1");
        const int found = find.bind(1, *target).step();
        if (found == SQLITE_DONE)
            return transaction.commit() ? Reply{200, "Not listed"} : serverError();
        if (found != SQLITE_ROW)
            return serverError();
        port = find.text(0);
        probeKey = *target + ':' + std::to_string(gamePortFromText(port));

        // A remembered answer, or a check already under way, settles it at once.
        Statement known(ctx.db.handle(), "SELECT started, finished, reachable FROM probes WHERE target = ?1");
        const int rc = known.bind(1, probeKey).step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return serverError();
        if (rc == SQLITE_ROW && !known.isNull(1) && ctx.now - known.number(1) < kProbeCacheSeconds) {
            if (known.number(2) != 0)
                return transaction.commit() ? Reply{200, "Kept"} : serverError();
            const auto removed = removeEntries(ctx, *target, known.number(1));
            if (!removed || !transaction.commit())
                return serverError();
            return {200, *removed ? "Removed" : "Kept"};
        }
        if (rc == SQLITE_ROW && known.isNull(1) && known.number(0) > ctx.now - kProbeStaleSeconds)
            return transaction.commit() ? Reply{200, "Kept"} : serverError();
        const auto running =
            countOf(ctx, "SELECT COUNT(*) FROM probes WHERE finished IS NULL AND started > ?1",
                    ctx.now - kProbeStaleSeconds);
        if (!running)
            return serverError();
        if (*running >= kMaxConcurrentProbes)
            return transaction.commit() ? Reply{200, "Kept"} : serverError();
        Statement claim(ctx.db.handle(),
                        "INSERT OR REPLACE INTO probes (target, started, finished, reachable) "
                        "VALUES (?1, ?2, NULL, NULL)");
        if (!claim.bind(1, probeKey).bind(2, ctx.now).run() || !transaction.commit())
            return serverError();
    }

    // No lock is held while the host is tried; only entries announced before
    // the answer go, so a fresh "Start" made meanwhile stays.
    const bool reachable = canReach(*target, gamePortFromText(port), ctx.probeTimeoutMs);
    const std::int64_t answered = std::int64_t(std::time(nullptr));
    WriteTransaction transaction(ctx.db);
    if (!transaction.open())
        return serverError();
    Statement record(ctx.db.handle(), "UPDATE probes SET finished = ?2, reachable = ?3 WHERE target = ?1");
    if (!record.bind(1, probeKey).bind(2, answered).bind(3, std::int64_t(reachable ? 1 : 0)).run())
        return serverError();
    Statement forget(ctx.db.handle(), "DELETE FROM probes WHERE finished IS NOT NULL AND finished < ?1");
    if (!forget.bind(1, answered - kProbeCacheSeconds).run())
        return serverError();
    std::optional<bool> removed = false;
    if (!reachable)
        removed = removeEntries(ctx, *target, ctx.now);
    if (!removed || !transaction.commit())
        return serverError();
    return {200, *removed ? "Removed" : "Kept"};
}

Reply handle(RequestIo& io, DatabaseHolder& databases)
{
    if (io.value("REQUEST_METHOD") != "POST")
        return {405, "POST only"};

    const std::string lengthText = io.value("CONTENT_LENGTH");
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
        const std::size_t n = io.read(body.data() + got, body.size() - got);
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

    const std::string caller = normaliseIPv4(io.value("REMOTE_ADDR")).value_or(std::string());
    if (status == "MyIP")
        return caller.empty() ? needCaller() : Reply{200, "IP=" + caller};

    const std::string dbPath = io.value("ZANDLE_LIST_DB");
    if (dbPath.empty()) {
        std::fprintf(stderr, "zandle.cgi: ZANDLE_LIST_DB is not set\n");
        return serverError();
    }
    Database* db = databases.get(dbPath);
    if (!db)
        return serverError();

    Context ctx{*db, caller};
    ctx.now = std::int64_t(std::time(nullptr));
    ctx.lifetime = numberSetting(io, "ZANDLE_LIST_TTL", kDefaultEntryLifetimeSeconds, 1, 7 * 24 * 3600);
    ctx.probeTimeoutMs = int(numberSetting(io, "ZANDLE_PROBE_TIMEOUT_MS", 1500, 10, 10000));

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
    DatabaseHolder databases;
#ifdef ZANDLE_WITH_FASTCGI
    // Spawned by the web server's FastCGI module, standard input is the
    // listening socket: serve requests until told to stop.
    if (!FCGX_IsCGI()) {
        if (FCGX_Init() != 0)
            return 1;
        // The pool ends with the web server: on its stop signal, and also when
        // it dies without one (the process would otherwise wait forever).
        std::signal(SIGTERM, SIG_DFL);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        FCGX_Request request;
        if (FCGX_InitRequest(&request, 0, 0) != 0)
            return 1;
        while (FCGX_Accept_r(&request) >= 0) {
            FastCgiIo io(request);
            writeReply(io, handle(io, databases));
            FCGX_Finish_r(&request);
        }
        return 0;
    }
#endif
    CgiIo io;
    writeReply(io, handle(io, databases));
    return 0;
}
