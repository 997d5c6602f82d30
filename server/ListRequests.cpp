#include "ListRequests.h"

#include "GameListRules.h"
#include "HostCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <utility>

namespace zandle::server {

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

ServerProcess::ServerProcess(std::string programPath, int announceCheckLimit)
    : m_programPath(std::move(programPath)), m_announceCheckLimit(announceCheckLimit)
{
}

bool ServerProcess::takeAnnounceCheck()
{
    if (m_announceCheckLimit < 0) {
        ++m_announceChecks;
        return true;
    }
    int running = m_announceChecks.load();
    while (running < m_announceCheckLimit)
        if (m_announceChecks.compare_exchange_weak(running, running + 1))
            return true;
    return false;
}

void ServerProcess::giveAnnounceCheck()
{
    --m_announceChecks;
}

void ServerProcess::wakeChecker(const CheckerSettings& settings) const
{
    server::wakeChecker(settings, m_programPath);
}

namespace {

struct Context {
    Database& db;
    ServerProcess& process;
    std::string caller;  // IPv4 address of the connection, empty when unknown
    std::int64_t now = 0;
    std::int64_t lifetime = kDefaultEntryLifetimeSeconds;
    CheckerSettings checker;

    std::int64_t oldestLive() const { return now - lifetime; }
};

// An announcement check running in this request; given back when it ends.
class AnnounceCheckSlot {
public:
    explicit AnnounceCheckSlot(ServerProcess& process) : m_process(process), m_held(process.takeAnnounceCheck()) {}
    ~AnnounceCheckSlot()
    {
        if (m_held)
            m_process.giveAnnounceCheck();
    }
    AnnounceCheckSlot(const AnnounceCheckSlot&) = delete;
    AnnounceCheckSlot& operator=(const AnnounceCheckSlot&) = delete;
    bool held() const { return m_held; }
    void release()
    {
        if (m_held)
            m_process.giveAnnounceCheck();
        m_held = false;
    }

private:
    ServerProcess& m_process;
    bool m_held;
};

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

Reply serverError()
{
    return {500, "Game list unavailable"};
}

Reply needCaller()
{
    return {400, "Caller address is not IPv4"};
}

Reply answer(std::string_view text)
{
    return {200, std::string(text)};
}

bool purgeExpired(Context& ctx)
{
    // Expired entries are out of every "List" answer already (an answer is
    // kept only until its oldest entry expires): no new version.
    Statement purge(ctx.db.handle(), "DELETE FROM servers WHERE started <= ?1");
    return purge.bind(1, ctx.oldestLive()).run();
}

// A single number from a query with bound values; nothing on an error.
template <typename... Values>
std::optional<std::int64_t> numberOf(Context& ctx, const char* sql, const Values&... values)
{
    Statement query(ctx.db.handle(), sql);
    int index = 0;
    (query.bind(++index, values), ...);
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    return query.number(0);
}

Reply handleList(Context& ctx)
{
    const auto list = ctx.process.listAnswers().answer(ctx.db, ctx.now, ctx.lifetime);
    if (!list)
        return serverError();
    return {200, list->body};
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
    const std::string portText = cleanListText(field("netport"), kMaxNetPortBytes);
    const CheckTarget target{ctx.caller, gamePortFromText(portText)};

    enum class Next { Answer, Check, AskChecker };
    Next next = Next::Answer;
    bool listed = false;
    AnnounceCheckSlot slot(ctx.process);
    {
        WriteTransaction transaction(ctx.db);
        if (!transaction.open() || !purgeExpired(ctx))
            return serverError();
        // A repeated "Start" replaces the caller's entry: never two for one
        // address. A listed game announcing again on the same port stays
        // listed while it is checked once more.
        const auto listedBefore = numberOf(ctx, "SELECT COUNT(*) FROM servers WHERE address = ?1 AND +listed = 1",
                                           ctx.caller);
        const auto listedOnPort = numberOf(
            ctx, "SELECT COUNT(*) FROM servers WHERE address = ?1 AND +listed = 1 AND +port = ?2", ctx.caller,
            std::int64_t(target.port));
        Statement remove(ctx.db.handle(), "DELETE FROM servers WHERE address = ?1");
        if (!listedBefore || !listedOnPort || !remove.bind(1, ctx.caller).run())
            return serverError();
        const auto all = numberOf(ctx, "SELECT COUNT(*) FROM servers");
        const auto fromNetwork =
            numberOf(ctx, "SELECT COUNT(*) FROM servers WHERE network = ?1", sourceNetwork(ctx.caller));
        if (!all || !fromNetwork)
            return serverError();
        if (*all >= kMaxEntries)
            return {503, "Game list full"};
        if (*fromNetwork >= kMaxEntriesPerNetwork)
            return {503, "Too many games from your network"};

        std::optional<CheckRecord> record;
        if (!findCheck(ctx.db, target, record))
            return serverError();
        bool ok = true;
        switch (standing(record, ctx.now)) {
        case CheckStanding::Reachable:
            listed = true;  // reached less than a minute ago
            slot.release();
            break;
        case CheckStanding::Running:
            // Checked as soon as the running check ends, whatever it finds.
            ok = markCheckAgain(ctx.db, target);
            slot.release();
            break;
        case CheckStanding::Asked:
            next = Next::AskChecker;
            slot.release();
            break;
        case CheckStanding::None:
        case CheckStanding::Unreachable:  // the host may have just opened its port: look again
            if (slot.held()) {
                next = Next::Check;
                ok = claimCheck(ctx.db, target, ctx.now);
            } else {
                next = Next::AskChecker;
                ok = askForCheck(ctx.db, target, ctx.now);
            }
            break;
        }
        listed = listed || *listedOnPort > 0;
        Statement insert(ctx.db.handle(),
                         "INSERT INTO servers (address, servername, netport, started, network, port, listed) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        ok = ok
             && insert.bind(1, ctx.caller)
                    .bind(2, name)
                    .bind(3, portText)
                    .bind(4, ctx.now)
                    .bind(5, sourceNetwork(ctx.caller))
                    .bind(6, std::int64_t(target.port))
                    .bind(7, std::int64_t(listed ? 1 : 0))
                    .run();
        // The listed entries changed: this one left them, or came (back) as the newest.
        if (ok && (*listedBefore > 0 || listed))
            ok = raiseListVersion(ctx.db);
        if (!ok || !transaction.commit())
            return serverError();
    }

    if (next == Next::AskChecker) {
        ctx.process.wakeChecker(ctx.checker);
        return answer(listed ? kAnswerListed : kAnswerChecking);
    }
    if (next == Next::Answer)
        return answer(listed ? kAnswerListed : kAnswerChecking);

    // No lock is held while the host is tried.
    const bool reachable = canReach(target, ctx.checker.checkTimeoutMs);
    slot.release();
    WriteTransaction transaction(ctx.db);
    if (!transaction.open())
        return serverError();
    const auto effect = recordCheck(ctx.db, target, reachable, std::int64_t(std::time(nullptr)));
    if (!effect || !transaction.commit())
        return serverError();
    if (effect->askedAgain)
        ctx.process.wakeChecker(ctx.checker);
    return answer(reachable ? kAnswerListed : kAnswerUnreachable);
}

Reply handleStop(Context& ctx)
{
    if (ctx.caller.empty())
        return needCaller();
    WriteTransaction transaction(ctx.db);
    if (!transaction.open())
        return serverError();
    const auto listed = numberOf(ctx, "SELECT COUNT(*) FROM servers WHERE address = ?1 AND +listed = 1", ctx.caller);
    Statement remove(ctx.db.handle(), "DELETE FROM servers WHERE address = ?1");
    if (!listed || !remove.bind(1, ctx.caller).run())
        return serverError();
    if (*listed > 0 && !raiseListVersion(ctx.db))
        return serverError();
    if (!transaction.commit())
        return serverError();
    return answer("OK");
}

Reply handleKillServer(Context& ctx, const std::map<std::string, std::string>& form)
{
    const auto it = form.find("IP_Num");
    const std::optional<std::string> address = it == form.end() ? std::nullopt : normaliseIPv4(it->second);
    if (!address)
        return {400, "IP_Num is not an IPv4 address"};

    bool wake = false;
    std::string_view reply;
    {
        WriteTransaction transaction(ctx.db);
        if (!transaction.open() || !purgeExpired(ctx))
            return serverError();
        Statement find(ctx.db.handle(),
                       "SELECT port FROM servers WHERE address = ?1 AND +listed = 1 AND +started > ?2 LIMIT 1");
        const int found = find.bind(1, *address).bind(2, ctx.oldestLive()).step();
        if (found == SQLITE_DONE)
            return transaction.commit() ? answer(kAnswerNotListed) : serverError();
        if (found != SQLITE_ROW)
            return serverError();
        const CheckTarget target{*address, std::uint16_t(find.number(0))};

        std::optional<CheckRecord> record;
        if (!findCheck(ctx.db, target, record))
            return serverError();
        switch (standing(record, ctx.now)) {
        case CheckStanding::Reachable:
            reply = kAnswerKept;
            break;
        case CheckStanding::Unreachable: {
            // Not reached within the last minute: no need to try again.
            Statement remove(ctx.db.handle(), "DELETE FROM servers WHERE address = ?1 AND +port = ?2");
            if (!remove.bind(1, target.address).bind(2, std::int64_t(target.port)).run() || !raiseListVersion(ctx.db))
                return serverError();
            reply = kAnswerRemoved;
            break;
        }
        case CheckStanding::Running:
            reply = kAnswerChecking;
            break;
        case CheckStanding::Asked:
            reply = kAnswerChecking;
            wake = true;  // in case the checker that was asked has gone
            break;
        case CheckStanding::None:
            if (!askForCheck(ctx.db, target, ctx.now))
                return serverError();
            reply = kAnswerChecking;
            wake = true;
            break;
        }
        if (!transaction.commit())
            return serverError();
    }
    if (wake)
        ctx.process.wakeChecker(ctx.checker);
    return answer(reply);
}

}  // namespace

Reply handleRequest(RequestIo& io, DatabaseHolder& databases, ServerProcess& process)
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

    Context ctx{*db, process, caller, std::int64_t(std::time(nullptr)), kDefaultEntryLifetimeSeconds, {}};
    ctx.lifetime = numberSetting(io, "ZANDLE_LIST_TTL", kDefaultEntryLifetimeSeconds, 1, 7 * 24 * 3600);
    ctx.checker.databasePath = dbPath;
    ctx.checker.checkTimeoutMs =
        int(numberSetting(io, "ZANDLE_PROBE_TIMEOUT_MS", kDefaultCheckTimeoutMs, 10, 10000));
    ctx.checker.idleExitMs = int(numberSetting(io, "ZANDLE_CHECKER_IDLE_MS", kCheckerIdleExitMs, 100, 600000));

    if (status == "List")
        return handleList(ctx);
    if (status == "Start")
        return handleStart(ctx, form);
    if (status == "Stop")
        return handleStop(ctx);
    return handleKillServer(ctx, form);
}

}  // namespace zandle::server
