/*
 * Serves the game list's CGI requests. handleRequest sends the page's path to servePage and every
 * other request to handleListRequest, which checks the method, Content-Length and body, parses the
 * form and dispatches on game_status to the List, MyIP, Start, Stop and KillServer handlers. Each
 * handler works on a Context built for one attempt; the writing ones take the source network's
 * lock before they read or change its entries. ServerProcess keeps the state shared by the
 * requests of one process: the count of announcement checks running and the second of the last
 * purge. writeReply turns a Reply into the CGI output.
 */
#include "ListRequests.h"

#include "GameListRules.h"
#include "HostCheck.h"
#include "WebPage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <utility>

namespace zandle::server {

// Only the statuses the replies here use have their own phrase; any other code is sent as "Error".
const char* reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

// The whole head and body go out in one write. Content-Length is the body's size even when
// headOnly leaves the body out, so a HEAD reply still tells how large the body would be.
void writeReply(RequestIo& io, const Reply& reply)
{
    std::string head = "Status: " + std::to_string(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const std::string& line : reply.headers)
        head += line + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Cache-Control: no-store\r\n";
    head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
    if (!reply.headOnly)
        head += reply.body;
    io.write(head.data(), head.size());
}

ServerProcess::ServerProcess(std::string programPath, int announceCheckLimit)
    : m_programPath(std::move(programPath)), m_announceCheckLimit(announceCheckLimit)
{
}

// A negative limit means no limit, but the count is still raised so that giveAnnounceCheck stays
// balanced. Otherwise compare_exchange_weak reloads `running` when it fails, so the loop retries
// with the current count until it wins a slot or the count reaches the limit: with a limit of 2
// and 2 running it returns false at once.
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

// Must follow exactly one successful takeAnnounceCheck; AnnounceCheckSlot pairs the two.
void ServerProcess::giveAnnounceCheck()
{
    --m_announceChecks;
}

void ServerProcess::wakeChecker(const CheckerSettings& settings) const
{
    server::wakeChecker(settings, m_programPath);
}

// At most one caller wins each later second: the winner raises m_lastPurge to `now`, and a
// concurrent caller with the same `now` then finds last == now and stops. With last 100 and two
// requests at 101, one returns true and the other false.
bool ServerProcess::purgeDue(std::int64_t now)
{
    std::int64_t last = m_lastPurge.load();
    while (last < now)
        if (m_lastPurge.compare_exchange_weak(last, now))
            return true;
    return false;
}

namespace {

// The state of one attempt at a request, built again for each retry in handleListRequest with a
// fresh time.
struct Context {
    Database& db;
    ServerProcess& process;
    std::string caller;  // IPv4 address of the connection, empty when unknown
    std::int64_t now = 0;
    // lifetime and capacity are overwritten from the environment in handleListRequest; these
    // defaults hold only until then.
    std::int64_t lifetime = kDefaultEntryLifetimeSeconds;
    std::int64_t capacity = kDefaultCapacity;
    CheckerSettings checker;

    // Entries that started at this second or earlier are expired: with now 1000 and lifetime 300,
    // an entry started at 700 is out, one started at 701 is live.
    std::int64_t oldestLive() const { return now - lifetime; }
};

// An announcement check running in this request; given back when it ends.
class AnnounceCheckSlot {
public:
    // The slot is taken at construction and m_held records whether the limit left one free.
    explicit AnnounceCheckSlot(ServerProcess& process) : m_process(process), m_held(process.takeAnnounceCheck()) {}
    ~AnnounceCheckSlot()
    {
        if (m_held)
            m_process.giveAnnounceCheck();
    }
    AnnounceCheckSlot(const AnnounceCheckSlot&) = delete;
    AnnounceCheckSlot& operator=(const AnnounceCheckSlot&) = delete;
    bool held() const { return m_held; }
    // Safe to call more than once: clearing m_held keeps the destructor and later calls from
    // giving the slot back twice.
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

// Empty text gives the fallback, and so does text strtoll cannot take whole, an overflow (errno is
// set), or a value outside [lowest, highest]: "20x", "abc" and, with lowest 1, "0" all give
// `fallback`.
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

// Status 500 is also what the retry loop in handleListRequest looks for.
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

// Expired entries leave the list's tables at most once a second per process
// (they are out of every answer from the moment they expire).
bool purgeIfDue(Context& ctx)
{
    // A purge that is not due counts as success; only a failing purge makes the request fail.
    if (!ctx.process.purgeDue(ctx.now))
        return true;
    return purgeExpired(ctx.db, ctx.oldestLive(), ctx.now);
}

// The fields of this version in a "List" or "Start" form, percent-decoded.
std::map<std::string, std::string> searchFields(const std::map<std::string, std::string>& form)
{
    // The fields that name the entry or the request are left out, so only search fields reach
    // listQueryFromFields.
    std::map<std::string, std::string> fields;
    for (const auto& [name, value] : form)
        if (name != "servername" && name != "netport" && name != "game_status" && !name.empty())
            fields.emplace(name, percentDecode(value));
    return fields;
}

Reply handleList(Context& ctx, const std::map<std::string, std::string>& form)
{
    const ListQuery query = listQueryFromFields(searchFields(form));
    // The process's kept answers are reused until the list changes; an empty result means the
    // database could not be read.
    const auto list = ctx.process.listAnswers().answer(ctx.db, ctx.now, ctx.lifetime, query);
    if (!list)
        return serverError();
    return {200, list->body};
}

// At capacity: the oldest entry of a network with more entries than the
// caller's would have after this announcement makes room for it.
enum class Room { Made, Full, Error };
Room makeRoom(Context& ctx, WriteTransaction& transaction, std::int64_t callersEntries)
{
    // A network whose oldest entry has turn n holds at least n entries, so the highest turn among
    // listed entries is the oldest entry of the largest network; ties go to the lowest id.
    Statement largest(ctx.db.handle(),
                      "SELECT id FROM servers WHERE listed = 1 ORDER BY turn DESC, id LIMIT 1");
    const Step step = largest.step();
    if (step == Step::Error)
        return Room::Error;
    if (step == Step::Done)
        return Room::Full;
    const std::int64_t id = largest.number(0);
    largest.reset();
    Statement read(ctx.db.handle(), "SELECT id, network, turn, listed, port, started FROM servers WHERE id = ?1");
    if (read.bind(1, id).step() != Step::Row)
        return Room::Full;  // gone meanwhile: somebody else's announcement took the room
    EntryRecord victim{read.number(0), read.text(1), read.number(2), read.number(3) != 0, read.number(4),
                       read.number(5)};
    read.reset();
    // The caller's network will hold callersEntries + 1 after this announcement. With 2 there now,
    // a victim of turn 3 leaves the list full, while one of turn 4 is removed.
    if (victim.turn <= callersEntries + 1)
        return Room::Full;  // every network holds about as many as the caller's: the list is full
    // Never waits for another writer of that network: it may be waiting for this one.
    if (!transaction.tryLockNetwork(victim.network))
        return Room::Full;
    // What it is now that its network is held.
    std::optional<EntryRecord> now;
    // The first reads ran without the victim network's lock, so its row is found again by id and
    // read whole by address now that the lock is held; its turn may have changed meanwhile.
    Statement again(ctx.db.handle(), "SELECT address FROM servers WHERE id = ?1");
    const Step found = again.bind(1, victim.id).step();
    if (found == Step::Error)
        return Room::Error;
    if (found == Step::Done)
        return Room::Full;
    const std::string address = again.text(0);
    again.reset();
    if (!findEntry(ctx.db, address, now) || !now)
        return Room::Error;
    if (now->turn <= callersEntries + 1)
        return Room::Full;
    return removeEntry(transaction, *now) ? Room::Made : Room::Error;
}

// One "Start": rate-limit the caller's network, replace any earlier entry of the address, enforce
// the per-network and whole-list limits, decide how the host will be checked, insert the new entry
// and commit; then, when this request holds a check slot and claimed the check, it tries the host
// itself and records the result.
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
    // The game port is taken from the cleaned port text; the address is always the connection's
    // own.
    const CheckTarget target{ctx.caller, gamePortFromText(portText)};
    const std::string network = sourceNetwork(ctx.caller);
    const AnnouncedGame told = announcedGameFromForm(form);

    // purgeExpired uses a transaction of its own, so it runs before this request opens one.
    if (!purgeIfDue(ctx))
        return serverError();

    enum class Next { Answer, Check, AskChecker };
    Next next = Next::Answer;
    bool listed = false;
    // Taken before the transaction opens. Without a free slot the check is left to the checker,
    // and every branch that will not run the check here gives the slot back.
    AnnounceCheckSlot slot(ctx.process);
    {
        WriteTransaction transaction(ctx.db);
        if (!transaction.open() || !transaction.lockNetwork(network))
            return serverError();
        const auto allowed = takeAnnouncement(transaction, network, ctx.now);
        if (!allowed)
            return serverError();
        // An empty bucket is answered before anything is read or changed.
        if (!*allowed)
            return {429, "Too many announcements from your network"};
        // A repeated "Start" replaces the caller's entry: never two for one
        // address. A listed game announcing again on the same port stays
        // listed while it is checked once more.
        std::optional<EntryRecord> before;
        if (!findEntry(ctx.db, ctx.caller, before))
            return serverError();
        // Worked out before the removal, from the old entry: same port, listed, and not yet
        // expired.
        const bool listedOnPort = before && before->listed && before->port == target.port
                                  && before->started > ctx.oldestLive();
        if (before && !removeEntry(transaction, *before))
            return serverError();
        // The network's count already leaves out the entry just removed. The whole count comes
        // from meta, which this transaction changes only at its commit, so the test below takes
        // the removed entry off by hand: with capacity 100, 100 counted and an earlier entry, 99 <
        // 100 and no room is needed.
        const auto counts = entryCounts(ctx.db, network);
        if (!counts)
            return serverError();
        const auto [fromNetwork, all] = *counts;
        // At the limit already, so the new entry would pass it.
        if (fromNetwork >= kMaxEntriesPerNetwork)
            return {503, "Too many games from your network"};
        if (all - (before ? 1 : 0) >= ctx.capacity) {
            switch (makeRoom(ctx, transaction, fromNetwork)) {
            case Room::Made: break;
            case Room::Full: return {503, "Game list full"};
            case Room::Error: return serverError();
            }
        }

        std::optional<CheckRecord> record;
        if (!findCheck(ctx.db, target, record))
            return serverError();
        bool ok = true;
        // The last check of this address and port decides what happens next.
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
            // Claiming the check marks it as running, so other requests see Running and wait for
            // this request's result.
            if (slot.held()) {
                next = Next::Check;
                ok = claimCheck(ctx.db, target, ctx.now);
            } else {
                next = Next::AskChecker;
                ok = askForCheck(ctx.db, target, ctx.now);
            }
            break;
        }
        // A host that was listed on this port and is still live stays listed even when its new
        // check is pending.
        listed = listed || listedOnPort;
        NewEntry entry;
        entry.address = ctx.caller;
        entry.servername = name;
        entry.netport = portText;
        entry.port = target.port;
        entry.started = ctx.now;
        entry.listed = listed;
        entry.language = told.language;
        entry.board = told.board;
        entry.minLength = told.minLength;
        entry.mode = told.mode;
        entry.players = told.players;
        entry.maxPlayers = told.maxPlayers;
        entry.password = told.password;
        // Skipped when an earlier step failed; the transaction then rolls back on leaving the
        // block.
        ok = ok && insertEntry(transaction, entry);
        if (!ok || !transaction.commit())
            return serverError();
    }

    // The checker is woken only after the commit, once the asked-for check is in the database.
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
    const auto effect = recordCheck(transaction, target, reachable, std::int64_t(std::time(nullptr)));
    if (!effect || !transaction.commit())
        return serverError();
    // askedAgain means another request asked for a new check while this one ran; the checker runs
    // it.
    if (effect->askedAgain)
        ctx.process.wakeChecker(ctx.checker);
    return answer(reachable ? kAnswerListed : kAnswerUnreachable);
}

// Removes the caller's entry, if there is one, under its network's lock; "OK" is answered whether
// or not an entry existed.
Reply handleStop(Context& ctx)
{
    if (ctx.caller.empty())
        return needCaller();
    WriteTransaction transaction(ctx.db);
    if (!transaction.open() || !transaction.lockNetwork(sourceNetwork(ctx.caller)))
        return serverError();
    std::optional<EntryRecord> entry;
    if (!findEntry(ctx.db, ctx.caller, entry))
        return serverError();
    if (entry && !removeEntry(transaction, *entry))
        return serverError();
    if (!transaction.commit())
        return serverError();
    return answer("OK");
}

// Asks about another address's entry: only a listed, live entry is acted on, by keeping it,
// removing it or having it checked.
Reply handleKillServer(Context& ctx, const std::map<std::string, std::string>& form)
{
    const auto it = form.find("IP_Num");
    const std::optional<std::string> address = it == form.end() ? std::nullopt : normaliseIPv4(it->second);
    if (!address)
        return {400, "IP_Num is not an IPv4 address"};
    if (!purgeIfDue(ctx))
        return serverError();

    bool wake = false;
    std::string_view reply;
    {
        WriteTransaction transaction(ctx.db);
        if (!transaction.open() || !transaction.lockNetwork(sourceNetwork(*address)))
            return serverError();
        std::optional<EntryRecord> entry;
        if (!findEntry(ctx.db, *address, entry))
            return serverError();
        if (!entry || !entry->listed || entry->started <= ctx.oldestLive())
            return transaction.commit() ? answer(kAnswerNotListed) : serverError();
        // The port stored with the entry is the one checked.
        const CheckTarget target{*address, std::uint16_t(entry->port)};

        std::optional<CheckRecord> record;
        if (!findCheck(ctx.db, target, record))
            return serverError();
        switch (standing(record, ctx.now)) {
        case CheckStanding::Reachable:
            reply = kAnswerKept;
            break;
        case CheckStanding::Unreachable:
            // Not reached within the last minute: no need to try again.
            if (!removeEntry(transaction, *entry))
                return serverError();
            reply = kAnswerRemoved;
            break;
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

// Handles the list protocol: POST only, a Content-Length no larger than kMaxBodyBytes, a body read
// whole, and a known game_status.
Reply handleListRequest(RequestIo& io, DatabaseHolder& databases, ServerProcess& process)
{
    if (io.value("REQUEST_METHOD") != "POST") {
        Reply refused{405, "POST only"};
        refused.headers.push_back("Allow: POST");
        return refused;
    }

    const std::string lengthText = io.value("CONTENT_LENGTH");
    if (lengthText.empty())
        return {411, "Content-Length required"};
    char* end = nullptr;
    errno = 0;
    const unsigned long long length = std::strtoull(lengthText.c_str(), &end, 10);
    // strtoull would turn "-1" into a huge number, so a leading minus is refused here; an empty
    // text was refused above.
    if (errno != 0 || *end != '\0' || lengthText[0] == '-')
        return {400, "Bad Content-Length"};
    if (length > kMaxBodyBytes)
        return {413, "Request too large"};

    std::string body(std::size_t(length), '\0');
    std::size_t got = 0;
    // io.read may return less than asked; a zero read before the body is full ends the loop, and
    // the length check below answers 400.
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

    // Empty when REMOTE_ADDR is not an IPv4 address; MyIP needs no database and is answered here.
    const std::string caller = normaliseIPv4(io.value("REMOTE_ADDR")).value_or(std::string());
    if (status == "MyIP")
        return caller.empty() ? needCaller() : Reply{200, "IP=" + caller};

    const std::string dbAddress = io.value("ZANDLE_LIST_DB");
    if (dbAddress.empty()) {
        std::fprintf(stderr, "zandle.cgi: ZANDLE_LIST_DB is not set\n");
        return serverError();
    }

    // A deadlock between writers of several nodes ends one of them: it runs again.
    constexpr int kAttempts = 3;
    Reply reply = serverError();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Fetched each attempt: the holder opens the database again when the connection was lost.
        Database* db = databases.get(dbAddress);
        if (!db)
            return serverError();
        Context ctx{*db, process, caller, std::int64_t(std::time(nullptr)), kDefaultEntryLifetimeSeconds,
                    kDefaultCapacity, {}};
        ctx.lifetime = numberSetting(io, "ZANDLE_LIST_TTL", kDefaultEntryLifetimeSeconds, 1, 7 * 24 * 3600);
        ctx.capacity = numberSetting(io, "ZANDLE_LIST_CAPACITY", kDefaultCapacity, 1, 1'000'000'000);
        ctx.checker.databasePath = dbAddress;
        ctx.checker.node = io.value("ZANDLE_LIST_NODE");
        ctx.checker.checkTimeoutMs =
            int(numberSetting(io, "ZANDLE_PROBE_TIMEOUT_MS", kDefaultCheckTimeoutMs, 10, 10000));
        ctx.checker.idleExitMs = int(numberSetting(io, "ZANDLE_CHECKER_IDLE_MS", kCheckerIdleExitMs, 100, 600000));

        if (status == "List")
            reply = handleList(ctx, form);
        else if (status == "Start")
            reply = handleStart(ctx, form);
        else if (status == "Stop")
            reply = handleStop(ctx);
        else
            reply = handleKillServer(ctx, form);
        // Only a 500 caused by an error the connection marks retryable runs the request again; any
        // other reply is final.
        if (reply.status != 500 || !db->handle().lastErrorRetryable())
            break;
    }
    // The last attempt's database error is logged for a 500 that is still left after the retries.
    if (reply.status == 500) {
        if (Database* db = databases.get(dbAddress))
            std::fprintf(stderr, "zandle.cgi: %s: %s\n", status.c_str(), db->lastError().c_str());
    }
    return reply;
}

}  // namespace

// The page's path, ZANDLE_PAGE_PATH or kDefaultPagePath, goes to servePage with the database, or
// with null when ZANDLE_LIST_DB is unset; every other path is a list request.
Reply handleRequest(RequestIo& io, DatabaseHolder& databases, ServerProcess& process)
{
    std::string pagePath = io.value("ZANDLE_PAGE_PATH");
    if (pagePath.empty())
        pagePath = kDefaultPagePath;
    if (io.value("SCRIPT_NAME") == pagePath) {
        const std::string dbAddress = io.value("ZANDLE_LIST_DB");
        Database* db = dbAddress.empty() ? nullptr : databases.get(dbAddress);
        PageRequest page;
        page.method = io.value("REQUEST_METHOD");
        page.path = io.value("PATH_INFO");
        page.query = io.value("QUERY_STRING");
        page.pagePath = pagePath;
        page.now = std::int64_t(std::time(nullptr));
        page.lifetime = numberSetting(io, "ZANDLE_LIST_TTL", kDefaultEntryLifetimeSeconds, 1, 7 * 24 * 3600);
        return servePage(page, db);
    }
    return handleListRequest(io, databases, process);
}

}  // namespace zandle::server
