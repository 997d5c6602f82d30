#include "Checker.h"

#include "GameListRules.h"
#include "HostCheck.h"
#include "ListDatabase.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace zandle::server {

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_un abstractAddress(const std::string& name, socklen_t& length)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t size = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), size);  // sun_path[0] stays 0: the abstract namespace
    length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size);
    return address;
}

// The checker's end of the socket; -1 when another process holds the name.
int bindWakeSocket(const std::string& name)
{
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    socklen_t length = 0;
    const sockaddr_un address = abstractAddress(name, length);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void drain(int fd)
{
    char byte[64];
    while (recv(fd, byte, sizeof byte, MSG_DONTWAIT) >= 0) {
    }
}

std::int64_t wallSeconds()
{
    return std::int64_t(std::time(nullptr));
}

int numberFromEnvironment(const char* name, int fallback, int lowest, int highest)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < lowest || value > highest)
        return fallback;
    return int(value);
}

// Writes the answers in one transaction, taking their networks' locks in
// one order (every other writer takes one network's lock, or tries one
// without waiting: no two writers can wait for each other).
bool writeAnswers(Database& db, std::vector<std::pair<CheckTarget, bool>> answers)
{
    std::sort(answers.begin(), answers.end(), [](const auto& a, const auto& b) {
        return LockKey::network(sourceNetwork(a.first.address)) < LockKey::network(sourceNetwork(b.first.address));
    });
    WriteTransaction transaction(db);
    if (!transaction.open())
        return false;
    const std::int64_t now = wallSeconds();
    for (const auto& [target, reachable] : answers)
        if (!recordCheck(transaction, target, reachable, now))
            return false;
    return transaction.commit();
}

// The lock only the database's one checker holds (PostgreSQL: the nodes'
// checkers take turns; SQLite: granted at once, the socket name does it).
constexpr LockKey kCheckerLock{LockKey::Checker, 0};

// Starts `program --check-hosts` in a session of its own, not a child of this
// process (which may be a FastCGI pool member or a CGI request that ends in a
// moment). Only async-signal-safe calls between fork and exec: the caller
// may have other threads.
void startChecker(const CheckerSettings& settings, const std::string& program)
{
    std::vector<std::string> environment = {
        "ZANDLE_LIST_DB=" + settings.databasePath,
        "ZANDLE_LIST_NODE=" + settings.node,
        "ZANDLE_PROBE_TIMEOUT_MS=" + std::to_string(settings.checkTimeoutMs),
        "ZANDLE_CHECKER_IDLE_MS=" + std::to_string(settings.idleExitMs),
    };
    std::vector<char*> envp;
    for (std::string& line : environment)
        envp.push_back(line.data());
    envp.push_back(nullptr);
    std::string programCopy = program;
    std::string flag = "--check-hosts";
    char* argv[] = {programCopy.data(), flag.data(), nullptr};

    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "zandle.cgi: cannot start the host checker: %s\n", std::strerror(errno));
        return;
    }
    if (child == 0) {
        setsid();
        const pid_t checker = fork();
        if (checker != 0)
            _exit(checker < 0 ? 1 : 0);
        // Standard input and output go nowhere (the web server waits for the
        // end of a CGI program's output); the error stream stays the web
        // server's error log.
        const int nothing = open("/dev/null", O_RDWR);
        if (nothing >= 0) {
            dup2(nothing, STDIN_FILENO);
            dup2(nothing, STDOUT_FILENO);
        }
        close_range(3, ~0U, 0);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::string checkerSocketName(const std::string& databasePath, const std::string& node)
{
    // FNV-1a: the same name in every process and every build.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const std::string named = node.empty() ? databasePath : databasePath + '\n' + node;
    for (const char c : named) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("zandle-list-checker/") + hex;
}

CheckerSettings checkerSettingsFromEnvironment()
{
    CheckerSettings settings;
    const char* path = std::getenv("ZANDLE_LIST_DB");
    settings.databasePath = path ? path : "";
    const char* node = std::getenv("ZANDLE_LIST_NODE");
    settings.node = node ? node : "";
    settings.checkTimeoutMs = numberFromEnvironment("ZANDLE_PROBE_TIMEOUT_MS", kDefaultCheckTimeoutMs, 10, 10000);
    settings.idleExitMs = numberFromEnvironment("ZANDLE_CHECKER_IDLE_MS", kCheckerIdleExitMs, 100, 600000);
    settings.maxAtOnce = kMaxChecksAtOnce;
    return settings;
}

int runChecker(const CheckerSettings& settings)
{
    if (settings.databasePath.empty()) {
        std::fprintf(stderr, "zandle.cgi --check-hosts: ZANDLE_LIST_DB is not set\n");
        return 1;
    }
    const std::string name = checkerSocketName(settings.databasePath, settings.node);
    int wake = bindWakeSocket(name);
    if (wake < 0)
        return 0;  // another checker serves this list on this machine
    Database db(settings.databasePath);
    if (!db.ok()) {
        close(wake);
        return 1;
    }
    const auto fail = [&wake] {
        if (wake >= 0)
            close(wake);
        return 1;
    };
    Connection& connection = db.handle();
    // Requests on other nodes say so with a notice; this node's wake the socket.
    if (!connection.listen(kCheckerChannel))
        return fail();
    // While another node's checker runs, this one waits for its lock (and
    // ends when nobody has asked it for anything for idleExitMs).
    bool active = connection.tryHold(kCheckerLock);
    if (!active && !connection.askToHold(kCheckerLock))
        return fail();

    std::vector<ConnectAttempt> running;
    auto lastWork = Clock::now();
    for (;;) {
        if (active && int(running.size()) < settings.maxAtOnce) {
            const auto claimed = claimAskedChecks(db, wallSeconds(), settings.maxAtOnce - int(running.size()));
            if (!claimed)
                return fail();
            const auto deadline = Clock::now() + std::chrono::milliseconds(settings.checkTimeoutMs);
            for (const CheckTarget& target : *claimed)
                running.emplace_back(target, deadline);
            if (!claimed->empty())
                lastWork = Clock::now();
        }

        std::vector<std::pair<CheckTarget, bool>> answers;
        const auto now = Clock::now();
        for (auto it = running.begin(); it != running.end();) {
            if (it->outcome() == ConnectAttempt::Outcome::Pending && now >= it->deadline())
                it->giveUp();
            if (it->outcome() == ConnectAttempt::Outcome::Pending) {
                ++it;
                continue;
            }
            answers.emplace_back(it->target(), it->outcome() == ConnectAttempt::Outcome::Reached);
            it = running.erase(it);
        }
        if (!answers.empty()) {
            if (!writeAnswers(db, std::move(answers)))
                return fail();
            lastWork = Clock::now();
            continue;  // room for more
        }

        int waitMs;
        if (running.empty()) {
            const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastWork).count();
            if (idle >= settings.idleExitMs) {
                if (!active) {
                    connection.cancelAsk();
                    close(wake);
                    return 0;
                }
                // Give the name and the lock up first, then look once more: a
                // request that asks for a check after this look finds nobody
                // and starts a new checker.
                close(wake);
                wake = -1;
                connection.release(kCheckerLock);
                const auto waiting = checksWaiting(db);
                if (!waiting)
                    return 1;
                if (!*waiting)
                    return 0;
                // Unless a new checker took over meanwhile.
                wake = bindWakeSocket(name);
                if (wake < 0)
                    return 0;
                if (!connection.tryHold(kCheckerLock)) {
                    close(wake);
                    return 0;
                }
                lastWork = Clock::now();
                continue;
            }
            waitMs = int(settings.idleExitMs - idle);
        } else {
            auto first = running.front().deadline();
            for (const ConnectAttempt& attempt : running)
                first = std::min(first, attempt.deadline());
            waitMs = int(std::max<std::int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(first - now).count() + 1));
        }

        std::vector<pollfd> watched;
        watched.push_back({wake, POLLIN, 0});
        watched.push_back({connection.socket(), POLLIN, 0});
        for (const ConnectAttempt& attempt : running)
            watched.push_back({attempt.fd(), POLLOUT, 0});
        const int rc = poll(watched.data(), watched.size(), waitMs);
        if (rc < 0 && errno != EINTR)
            return fail();
        if (rc <= 0)
            continue;
        if (watched[0].revents & POLLIN) {
            drain(wake);
            if (!active)
                lastWork = Clock::now();  // asked for here: keep waiting for the lock
        }
        if (watched[1].revents) {
            if (!active) {
                const auto granted = connection.lockGranted();
                if (granted && !*granted)
                    return fail();
                if (granted) {
                    active = true;
                    lastWork = Clock::now();
                }
            } else {
                connection.takeNotices();
                if (!connection.ok())
                    return fail();
            }
        }
        for (std::size_t i = 0; i < running.size(); ++i)
            if (watched[i + 2].revents)
                running[i].settle();
    }
}

void wakeChecker(const CheckerSettings& settings, const std::string& programPath)
{
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;  // the next request that asks tries again
    socklen_t length = 0;
    const sockaddr_un address = abstractAddress(checkerSocketName(settings.databasePath, settings.node), length);
    const char note = 'w';
    const bool heard = sendto(fd, &note, 1, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), length) == 1
                       || errno == EAGAIN;  // EAGAIN: its queue is full, so it has wake-ups to read
    const int error = errno;
    close(fd);
    if (!heard && (error == ECONNREFUSED || error == ENOENT))
        startChecker(settings, programPath);
}

}  // namespace zandle::server
