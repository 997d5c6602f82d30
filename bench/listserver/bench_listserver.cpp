// bench_listserver: load on the public list server (lighttpd with the list
// program) at 127.0.0.1:PORT, as run.sh sets it up. Prints figures; each
// scenario's bound is printed beside it.
//
//   bench_listserver mixed PORT CONCURRENCY [REQUESTS=10000]
//       List/Start/Stop (7:2:1), each from its own loopback source address
//       (127.x.y.z, at most 30 per /24), so Starts make real entries
//   bench_listserver fill PORT COUNT
//       announces COUNT games from distinct loopback addresses, with a game
//       listener of its own (every local address) so that the list server's
//       checks reach them; prints how many were listed
//   bench_listserver list PORT CONCURRENCY [REQUESTS=20000]
//       List only
//   bench_listserver slowloris PORT CONNECTIONS SECONDS header|body
//       one client (127.0.0.2) opens CONNECTIONS connections that send their
//       request a byte every 10 s (the headers, or a body announced as 4000
//       bytes); meanwhile another (127.0.0.3) asks for the list every 100 ms
//   bench_listserver reports PORT FILE
//       the join window's reports of the dead hosts listed in FILE (one
//       address a line), six at a time as the game's HTTP client sends them,
//       while another client asks for the list every 50 ms; then watches the
//       list until none of them is in it
//
// At scale, several nodes on one database (PORTS: a comma-separated list of
// the nodes' ports, each request to the next node in turn):
//   bench_listserver seed DATABASE COUNT
//       fills the list (an SQLite file or a postgresql:// URI) with COUNT
//       listed games straight into its tables, as announcements would have
//       left them: 16 games a network, rules, seats and names of many kinds
//   bench_listserver search PORTS CONCURRENCY REQUESTS
//       List searches as this version's join window and web page make them
//       (a language, a board, a free seat, no password, a name; many
//       different ones, so that few are answered from a kept answer)
//   bench_listserver plain PORTS CONCURRENCY REQUESTS
//       List as older copies ask (the 1,000 entries in turns)
//   bench_listserver scaled PORTS CONCURRENCY REQUESTS
//       searches, Starts (of live games) and Stops 7:2:1 from many addresses
// Each prints "figure <name> <value>" lines beside its text for run.sh's table.
//
// Every request is bounded by a 10 s time-out; nothing is sent anywhere but
// 127.0.0.0/8 and the list server's own address.

#include "GameListRules.h"
#include "ListDatabase.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Bounds each request twice: as the socket's send time-out in connectFrom (10 / 1000 = 10 s, 0 µs)
// and as the deadline for the whole read in request.
constexpr int kRequestTimeoutMs = 10000;
constexpr char kPath[] = "/cgi-bin/zandleserver/zandle.cgi";
// Sent as-is for a List and used as the prefix to which searchBody appends its filters, so every
// search is a List with extra fields.
const std::string kListBody = "=&servername=&netport=&game_status=List";

// The result of one request. A request that got no usable answer keeps status 0, and Figures
// counts it under "no answer".
struct Outcome {
    int status = 0;  // 0: no answer (connection failure or time-out)
    // Set only at the end of request, so it stays 0 when connecting or sending failed. It covers
    // connect, send and the whole read.
    double ms = 0;
    std::string body;
};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string sourceAddress(int k)
{
    return "127." + std::to_string(1 + (k / 30) % 250) + '.' + std::to_string(2 + k % 30) + '.'
           + std::to_string(1 + (k / 7500) % 250);
}

// Turns the time left before the deadline into a poll time-out. It returns false once the deadline
// has passed, on time-out or on a poll error. A hang-up also counts as ready, so the caller's recv
// then returns 0 or -1 and its loop ends.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return false;
    pollfd p{fd, events, 0};
    return poll(&p, 1, int(left.count())) == 1;
}

// Gives a connected socket or -1, closing the socket on any failure. An empty `from` skips bind
// and lets the kernel choose the source. Binding to any 127.x.y.z works because the whole 127/8
// range is loopback. On Linux the send time-out set here also bounds the blocking connect.
int connectFrom(const std::string& from, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &source.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    timeval tv{kRequestTimeoutMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if ((!from.empty() && bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)
        || connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Uses HTTP/1.0 so the server closes the connection after its answer. request relies on that close
// (recv returning 0) to end its read before the deadline.
std::string postText(const std::string& body)
{
    return std::string("POST ") + kPath + " HTTP/1.0\r\nHost: 127.0.0.1\r\n"
           + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size())
           + "\r\n\r\n" + body;
}

// Connects from `from`, sends the whole POST and reads until the server closes, an error occurs or
// 10 s have passed since the start. It then parses the status line and cuts the body at the first
// blank line. An answer cut short by the deadline still yields its status and partial body.
Outcome request(int port, const std::string& from, const std::string& body)
{
    const auto started = Clock::now();
    const auto deadline = started + std::chrono::milliseconds(kRequestTimeoutMs);
    Outcome out;
    const int fd = connectFrom(from, port);
    if (fd < 0)
        return out;
    const std::string message = postText(body);
    // A partial send is treated as no answer, the same as a refused connection.
    if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) != ssize_t(message.size())) {
        close(fd);
        return out;
    }
    std::string answer;
    char buffer[16384];
    while (waitFor(fd, POLLIN, deadline)) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, std::size_t(n));
    }
    close(fd);
    // In "HTTP/1.1 200 OK", offset 9 is the first digit of the code, and the size check makes sure
    // the three digits are there.
    if (answer.rfind("HTTP/1.", 0) == 0 && answer.size() > 12)
        out.status = std::atoi(answer.c_str() + 9);
    const std::size_t headEnd = answer.find("\r\n\r\n");
    if (headEnd != std::string::npos)
        out.body = answer.substr(headEnd + 4);
    out.ms = msSince(started);
    return out;
}

// Totals for a set of outcomes. Every status other than 200 counts as an error, including 0 (no
// answer). Only answered requests add a latency, so a time-out does not skew the percentiles.
struct Figures {
    int total = 0;
    int errors = 0;
    std::map<int, int> byStatus;
    std::vector<double> latencies;

    void add(const Outcome& o)
    {
        ++total;
        ++byStatus[o.status];
        if (o.status != 200)
            ++errors;
        if (o.status)
            latencies.push_back(o.ms);
    }
    // Sorts the latencies in place and picks index p·size, clamped to the last element. With 200
    // latencies, p = 0.99 picks index 198 and p = 0.5 picks index 100. With one latency both pick
    // it, and with none the result is 0.
    double pct(double p)
    {
        std::sort(latencies.begin(), latencies.end());
        return latencies.empty() ? 0.0
                                 : latencies[std::min(latencies.size() - 1, std::size_t(p * double(latencies.size())))];
    }
    double max()
    {
        return latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end());
    }
    // Builds text such as " [no answer: 2] [503: 4]". The map keeps statuses in order, so status 0
    // ("no answer") comes first, and an all-200 run gives an empty string.
    std::string failures() const
    {
        std::string text;
        for (const auto& [status, count] : byStatus)
            if (status != 200)
                text += " [" + (status ? std::to_string(status) : std::string("no answer")) + ": "
                        + std::to_string(count) + "]";
        return text;
    }
};

// Runs `total` requests with `concurrency` in flight; `make(k)` gives the k-th.
template <typename Make>
Figures runLoad(int concurrency, int total, Make make, double* seconds)
{
    // Each worker takes indices from this shared counter until it passes `total`, so each k is
    // made exactly once. `make` therefore runs on several threads at once and must tolerate that.
    std::atomic<int> next{0};
    // Sized up front so each worker writes only its own slots without a lock. Figures are built
    // after the join, in order of k.
    std::vector<Outcome> outcomes(static_cast<std::size_t>(total));
    const auto started = Clock::now();
    std::vector<std::thread> workers;
    for (int w = 0; w < concurrency; ++w)
        workers.emplace_back([&] {
            for (int k = next++; k < total; k = next++)
                outcomes[std::size_t(k)] = make(k);
        });
    for (std::thread& t : workers)
        t.join();
    *seconds = msSince(started) / 1000.0;
    Figures figures;
    for (const Outcome& o : outcomes)
        figures.add(o);
    return figures;
}

// k % 10 picks Start for 0 and 5, Stop for 9 and List for the other seven, which gives the 7:2:1
// mix. For example k = 15 announces "Bench Game 15" with netport 0.
std::string mixedBody(int k)
{
    switch (k % 10) {
    case 0:
    case 5:
        return "=&servername=Bench Game " + std::to_string(k) + "&netport=0&game_status=Start";
    case 9:
        return "=&servername=&netport=&game_status=Stop";
    default:
        return kListBody;
    }
}

// Exits 0 only when every request got a 200. The rate and latencies are printed but not checked.
int mixed(int port, int concurrency, int total)
{
    double seconds = 0;
    Figures f = runLoad(concurrency, total, [&](int k) { return request(port, sourceAddress(k), mixedBody(k)); },
                        &seconds);
    std::printf("mixed List/Start/Stop, %d at once: %d requests in %.2f s = %.0f requests/s, errors %d%s, "
                "latency p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
                concurrency, total, seconds, total / seconds, f.errors, f.failures().c_str(), f.pct(0.5), f.pct(0.99),
                f.max());
    return f.errors == 0 ? 0 : 1;
}

// A game port on every local address that accepts and closes connections.
class GameListener {
public:
    // Binds port 0 on INADDR_ANY, so the kernel picks a free port (read back with getsockname)
    // that answers on every loopback source the announcements use. A failed bind or listen ends
    // the process with status 2. The thread accepts and drops each connection until accept fails.
    GameListener()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 || listen(m_fd, 4096) != 0) {
            std::perror("game listener");
            std::exit(2);
        }
        socklen_t length = sizeof any;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&any), &length);
        m_port = ntohs(any.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int c = accept(m_fd, nullptr, nullptr);
                if (c < 0)
                    return;
                close(c);
            }
        });
    }
    // shutdown comes before close so the accept blocked in the thread returns an error. Without it
    // the join could wait forever.
    ~GameListener()
    {
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

// Keeps the game listener alive while announcing, so each Start names a port that accepts
// connections. Sixteen announcements are in flight at once.
int fill(int port, int count)
{
    GameListener game;
    double seconds = 0;
    const std::string portText = std::to_string(game.port());
    Figures f = runLoad(16, count,
                        [&](int k) {
                            return request(port, sourceAddress(k),
                                           "=&servername=Bench Game " + std::to_string(k) + "&netport=" + portText
                                               + "&game_status=Start");
                        },
                        &seconds);
    const Outcome list = request(port, "127.0.0.3", kListBody);
    // Counts two '|' per entry, so 10 separators count as 5 entries.
    const long shown = std::count(list.body.begin(), list.body.end(), '|') / 2;
    std::printf("fill: %d announcements in %.1f s (%.0f/s), errors %d%s; a List answer holds %ld entries, %zu bytes\n",
                count, seconds, count / seconds, f.errors, f.failures().c_str(), shown, list.body.size());
    return f.errors == 0 ? 0 : 1;
}

// The 3,000 requests/s bound is only printed. The exit status depends only on errors.
int listOnly(int port, int concurrency, int total)
{
    double seconds = 0;
    Figures f = runLoad(concurrency, total, [&](int k) { return request(port, sourceAddress(k), kListBody); },
                        &seconds);
    const double rate = total / seconds;
    std::printf("List only, %d at once: %d requests in %.2f s = %.0f requests/s (bound: at least 3,000), errors %d%s, "
                "latency p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
                concurrency, total, seconds, rate, f.errors, f.failures().c_str(), f.pct(0.5), f.pct(0.99), f.max());
    return f.errors == 0 ? 0 : 1;
}

// Asks for the list every `everyMs` from 127.0.0.3 until `stop`.
class ListWatcher {
public:
    // Each cycle's next start is fixed before the request, so requests are everyMs apart while
    // answers are faster than that, and back to back when they are slower. m_thread is assigned in
    // the body, so every other member is already built when the thread starts.
    ListWatcher(int port, int everyMs)
    {
        m_thread = std::thread([this, port, everyMs] {
            while (!m_stop) {
                const auto next = Clock::now() + std::chrono::milliseconds(everyMs);
                const Outcome o = request(port, "127.0.0.3", kListBody);
                {
                    // Guards the figures against a concurrent figures() call from the thread that
                    // owns the watcher.
                    const std::lock_guard lock(m_lock);
                    m_figures.add(o);
                    m_last = o.body;
                }
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~ListWatcher() { stop(); }
    // m_stop is read only between requests, so stopping may wait up to one request time-out plus
    // everyMs. The joinable check keeps the destructor's second call harmless after an explicit
    // stop.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Returns a copy taken under the lock, so the caller can sort it in pct without racing the
    // thread.
    Figures figures()
    {
        const std::lock_guard lock(m_lock);
        return m_figures;
    }

private:
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    Figures m_figures;
    std::string m_last;
    std::thread m_thread;
};

// Raises the soft open-file limit to the hard limit so that CONNECTIONS sockets can be held. A
// ListWatcher from another address measures List while this runs.
int slowloris(int port, int connections, int seconds, bool body)
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    // In body mode the headers are complete and promise 4000 bytes, of which only "=&game" is
    // sent. In header mode a header line is left unfinished, so the request never ends.
    const std::string head = body ? std::string("POST ") + kPath
                                        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4000\r\n\r\n=&game"
                                  : std::string("POST ") + kPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    ListWatcher honest(port, 100);
    const auto started = Clock::now();
    std::vector<int> open;
    int refused = 0;
    for (int i = 0; i < connections; ++i) {
        const int fd = connectFrom("127.0.0.2", port);
        if (fd < 0) {
            ++refused;
            continue;
        }
        send(fd, head.data(), head.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        open.push_back(fd);
    }
    int closedByServer = 0;
    // Elapsed time is checked before each 10 s sleep, so the first byte goes out 10 s after
    // connecting and the run can overshoot. With SECONDS = 25 the checks at 0, 10 and 20 s each
    // pass, and the run ends near 30 s.
    while (msSince(started) < seconds * 1000.0) {
        std::this_thread::sleep_for(std::chrono::seconds(10));
        for (int& fd : open) {
            if (fd < 0)
                continue;
            // A send that does not write its byte closes the socket and counts it as closed by the
            // server. The slot is then reopened by the next loop.
            if (send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) {
                close(fd);
                fd = -1;
                ++closedByServer;
            }
        }
        // The client keeps trying to hold as many as it asked for.
        for (int& fd : open) {
            if (fd >= 0)
                continue;
            // A failed reconnect leaves the slot at -1 and counts it as refused, so `refused`
            // covers both the first opening and every refill.
            fd = connectFrom("127.0.0.2", port);
            if (fd < 0) {
                ++refused;
                continue;
            }
            send(fd, head.data(), head.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }
    honest.stop();
    int stillOpen = 0;
    for (int fd : open)
        if (fd >= 0) {
            ++stillOpen;
            close(fd);
        }
    Figures f = honest.figures();
    std::printf("slow %s, %d connections from one address for %d s: %d connections refused, %d closed by the "
                "server, %d open at the end; another client's List: %d requests, errors %d%s, p50 %.1f ms, "
                "p99 %.1f ms, max %.1f ms (bound: 300 ms)\n",
                body ? "bodies" : "headers", connections, seconds, refused, closedByServer, stillOpen, f.total,
                f.errors, f.failures().c_str(), f.pct(0.5), f.pct(0.99), f.max());
    // Passes only when the other client's List had no errors and its slowest answer took at most
    // 300 ms.
    return f.errors == 0 && f.max() <= 300 ? 0 : 1;
}

int reports(int port, const char* file)
{
    // Reads one address per line and skips empty lines. An empty or unreadable file ends the run
    // with status 2.
    std::vector<std::string> dead;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            dead.push_back(line);
    if (dead.empty()) {
        std::fprintf(stderr, "no addresses in %s\n", file);
        return 2;
    }
    const auto listedDead = [&](const std::string& answer) {
        int n = 0;
        for (const std::string& address : dead)
            n += answer.find('|' + address + '|') != std::string::npos;
        return n;
    };
    const int listedAtStart = listedDead(request(port, "127.0.0.3", kListBody).body);

    ListWatcher honest(port, 50);
    const auto started = Clock::now();
    double seconds = 0;
    Figures f = runLoad(6, int(dead.size()),
                        [&](int k) {
                            return request(port, "127.0.0.4",
                                           "=&servername=&netport=&game_status=KillServer&IP_Num=" + dead[std::size_t(k)]);
                        },
                        &seconds);
    // Stays -1 when some dead host is still listed 60 s after `started`. `started` is taken before
    // the first report, so the figure includes the reporting time.
    double goneAfter = -1;
    while (msSince(started) < 60000) {
        if (listedDead(request(port, "127.0.0.5", kListBody).body) == 0) {
            goneAfter = msSince(started) / 1000.0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    honest.stop();
    Figures list = honest.figures();
    std::printf("%zu dead hosts reported (%d listed at the start), six at a time: all answered within %.2f s, "
                "each report p50 %.1f ms, max %.1f ms, errors %d%s\n",
                dead.size(), listedAtStart, seconds, f.pct(0.5), f.max(), f.errors, f.failures().c_str());
    if (goneAfter >= 0)
        std::printf("  none of them listed %.1f s after the first report (bound: 30 s)\n", goneAfter);
    else
        std::printf("  some still listed after 60 s (bound: 30 s)\n");
    std::printf("  another client's List meanwhile: %d requests, errors %d%s, p50 %.1f ms, p99 %.1f ms, max %.1f ms "
                "(bound: 300 ms)\n",
                list.total, list.errors, list.failures().c_str(), list.pct(0.5), list.pct(0.99), list.max());
    // Passes only with no failed report, no failed List from the watcher, all dead hosts gone
    // within 30 s, and the watcher's slowest List at most 300 ms.
    return f.errors == 0 && list.errors == 0 && goneAfter >= 0 && goneAfter <= 30 && list.max() <= 300 ? 0 : 1;
}

// ---- At scale: several nodes on one database ---------------------------------------

std::vector<int> portList(const std::string& text)
{
    // Splits on commas and skips empty parts, so "8081,,8082," gives {8081, 8082}. The `<=` lets
    // the text after the last comma be checked. A part that is not a number becomes 0 through
    // atoi.
    std::vector<int> ports;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!part.empty())
            ports.push_back(std::atoi(part.c_str()));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return ports;
}

// Repeats weight the draws: below(15) picks "en" 4 times in 15 and "de" 2 times in 15. The count
// must stay 15 to match every below(15).
const char* const kLanguages[] = {"en", "en", "en", "en", "de", "de", "fr", "es", "it", "pt", "pt-BR", "nl", "sv",
                                  "da", "nb"};
// Eighteen words, matching every below(18) that draws from them.
const char* const kNameWords[] = {"Word", "Fest", "Friday", "Letters", "Runde", "Partie", "Juego", "Cubes", "Quick",
                                  "Night", "Lunch", "Club", "Spiel", "Mots", "Palabras", "Lettere", "Ord", "Board"};

// A fixed sequence of numbers, the same in every run.
struct Sequence {
    // A xorshift generator. The seed is multiplied and incremented, so seed 0 still starts from a
    // non-zero state. next returns bits 11 to 42 of the state. A given seed always yields the same
    // numbers, which keeps each scenario's data identical from run to run.
    std::uint64_t state;
    explicit Sequence(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    std::uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return std::uint32_t(state >> 11);
    }
    // Takes the value modulo n, so n must be positive.
    int below(int n) { return int(next() % std::uint32_t(n)); }
};

// Writes rows straight into the servers table, 400 to a statement, each batch in its own
// transaction. A failure returns 2 and leaves any earlier committed batches in place.
int seed(const std::string& database, int count)
{
    using namespace zandle::server;
    constexpr int kPerNetwork = 16;
    constexpr int kRowsAtOnce = 400;
    constexpr int kColumns = 16;
    const auto started = Clock::now();
    Database db(database);
    if (!db.ok()) {
        std::fprintf(stderr, "seed: cannot open %s: %s\n", database.c_str(), db.lastError().c_str());
        return 2;
    }
    const std::int64_t now = std::int64_t(std::time(nullptr));
    // Builds a multi-row INSERT with numbered placeholders, 16 per row. Row 0 uses ?1 to ?16 and
    // row 1 starts at ?17, so a full batch reaches ?6400. The binds below must use the same row·16
    // + column numbering.
    const auto insertSql = [](int rows) {
        std::string sql = "INSERT INTO servers (address, servername, netport, started, network, port, listed, turn,"
                          " language, board, min_length, mode, players, max_players, password, name_key) VALUES ";
        for (int row = 0; row < rows; ++row) {
            sql += row ? ", (" : "(";
            for (int c = 1; c <= kColumns; ++c)
                sql += "?" + std::to_string(row * kColumns + c) + (c < kColumns ? ", " : ")");
        }
        return sql;
    };
    Sequence random(42);
    for (int done = 0; done < count;) {
        const int rows = std::min(kRowsAtOnce, count - done);
        WriteTransaction transaction(db);
        Statement insert(db.handle(), insertSql(rows));
        if (!transaction.open() || !insert.ok()) {
            std::fprintf(stderr, "seed: %s\n", db.lastError().c_str());
            return 2;
        }
        for (int row = 0; row < rows; ++row) {
            // Network n holds games n*16 .. n*16+15, announced in that order:
            // the last is its newest (turn 1).
            const int i = done + row;
            // For example i = 4100 gives network 256 and within 4, so the address is 10.1.0.5.
            // Sixteen consecutive games share one /24.
            const int network = i / kPerNetwork;
            const int within = i % kPerNetwork;
            const std::string address = "10." + std::to_string(network / 256 % 256) + '.'
                                        + std::to_string(network % 256) + '.' + std::to_string(within + 1);
            // The random draws happen in a fixed order for each row, so reordering them would
            // change the seeded data even with the same seed. The trailing i keeps every name
            // distinct.
            const std::string name = std::string(kNameWords[random.below(18)]) + ' ' + kNameWords[random.below(18)]
                                     + ' ' + std::to_string(i);
            // The first draw gives board 4 half the time. Otherwise a second draw gives 5 for 6 of
            // its 10 values and 6 for the rest, which makes the split 50%, 30% and 20%.
            const int board = random.below(10) < 5 ? 4 : random.below(10) < 6 ? 5 : 6;
            // Seats run from 2 to 10, and players (below) from 1 to seats, so no seeded game is
            // over its seat count.
            const int seats = 2 + random.below(9);
            const int base = row * kColumns;
            // `started` spreads the games evenly over the last hour: i = 0 started an hour ago and
            // i = count/2 half an hour ago. Turn is 16 − within, so a network's last game gets
            // turn 1.
            insert.bind(base + 1, address)
                .bind(base + 2, name)
                .bind(base + 3, std::string("47624"))
                .bind(base + 4, now - 3600 + std::int64_t(i) * 3600 / count)
                .bind(base + 5, sourceNetwork(address))
                .bind(base + 6, std::int64_t(47624))
                .bind(base + 7, std::int64_t(1))
                .bind(base + 8, std::int64_t(kPerNetwork - within))
                .bind(base + 9, std::string(kLanguages[random.below(15)]))
                .bind(base + 10, std::int64_t(board))
                .bind(base + 11, std::int64_t(board == 4 ? 3 : 4))
                .bind(base + 12, std::string(random.below(10) < 8 ? "Timed" : "FindThemAll"))
                .bind(base + 13, std::int64_t(1 + random.below(seats)))
                .bind(base + 14, std::int64_t(seats))
                .bind(base + 15, std::int64_t(random.below(10) < 2 ? 1 : 0))
                .bind(base + 16, foldForSearch(name));
        }
        // Both calls are made on the transaction before the insert runs and the transaction
        // commits.
        transaction.countEntries(rows);
        transaction.listChanged();
        if (!insert.run() || !transaction.commit()) {
            std::fprintf(stderr, "seed: %s\n", db.lastError().c_str());
            return 2;
        }
        done += rows;
    }
    // The planner's figures for the filled tables, and (PostgreSQL) the map of
    // pages all of whose rows every reader sees, which lets searches read an
    // index alone: as a list that has run for a while has them.
    db.exec(db.engine() == Engine::PostgreSQL ? "VACUUM (ANALYZE) servers" : "ANALYZE");
    // The time covers opening the database, every batch and the final statistics pass.
    std::printf("seed: %d listed games in %.1f s\n", count, msSince(started) / 1000.0);
    return 0;
}

// A search as this version's join window and web page make them.
std::string searchBody(Sequence& random)
{
    // below(10) picks a kind of search: language only (40%), language and board (20%), language
    // with a free seat and no password (20%), board with FindThemAll and a free seat (10%), or two
    // name words (10%). The language and board are drawn on every call, even when unused, so each
    // call takes three draws, or five in the name case.
    std::string body = kListBody;
    const std::string language = kLanguages[random.below(15)];
    const int board = 4 + random.below(3);
    switch (random.below(10)) {
    case 0: case 1: case 2: case 3:
        body += "&language=" + language;
        break;
    case 4: case 5:
        body += "&language=" + language + "&board=" + std::to_string(board);
        break;
    case 6: case 7:
        body += "&language=" + language + "&free_seat=1&no_password=1";
        break;
    case 8:
        body += "&board=" + std::to_string(board) + "&mode=FindThemAll&free_seat=1";
        break;
    default:
        body += "&name=" + std::string(kNameWords[random.below(18)]) + "%20" + kNameWords[random.below(18)];
        break;
    }
    return body;
}

// Prints the "figure" lines for one scenario. pct sorts the latencies, so `f` is changed.
void printFigures(const char* what, Figures& f, double seconds, int total)
{
    std::printf("figure %s_rate %.0f\nfigure %s_p50 %.2f\nfigure %s_p99 %.2f\nfigure %s_errors %d\n", what,
                total / seconds, what, f.pct(0.5), what, f.pct(0.99), what, f.errors);
}

int searchLoad(const std::vector<int>& ports, int concurrency, int total, const char* what, bool plain)
{
    // All bodies are built before timing starts, from a fixed seed, so every run sends the same
    // sequence and building them costs no measured time.
    std::vector<std::string> bodies;
    Sequence random(7);
    for (int k = 0; k < total; ++k)
        bodies.push_back(plain ? kListBody : searchBody(random));
    std::atomic<long> bytes{0};
    std::atomic<long> entries{0};
    double seconds = 0;
    Figures f = runLoad(concurrency, total,
                        [&](int k) {
                            // Request k goes to ports[k % n]; with three ports, k = 4 goes to the
                            // second.
                            Outcome o = request(ports[std::size_t(k) % ports.size()], sourceAddress(k),
                                                bodies[std::size_t(k)]);
                            // Atomic because every worker adds to these. Failed requests add empty
                            // bodies, and the averages still divide by the full total.
                            bytes += long(o.body.size());
                            entries += long(std::count(o.body.begin(), o.body.end(), '|') / 2);
                            return o;
                        },
                        &seconds);
    std::printf("%s across %zu nodes, %d at once: %d requests in %.2f s = %.0f requests/s, errors %d%s, "
                "latency p50 %.2f ms, p99 %.2f ms, max %.1f ms; an answer holds %.0f entries, %.0f bytes on average\n",
                plain ? "List (as older copies ask)" : "List searches", ports.size(), concurrency, total, seconds,
                total / seconds, f.errors, f.failures().c_str(), f.pct(0.5), f.pct(0.99), f.max(),
                double(entries) / total, double(bytes) / total);
    printFigures(what, f, seconds, total);
    std::printf("figure %s_entries %.0f\nfigure %s_bytes %.0f\n", what, double(entries) / total, what,
                double(bytes) / total);
    return f.errors == 0 ? 0 : 1;
}

int scaledMixed(const std::vector<int>& ports, int concurrency, int total)
{
    // The listener stays up for the whole run, so each Start points at a port that accepts
    // connections.
    GameListener game;
    const std::string portText = std::to_string(game.port());
    std::vector<std::string> bodies;
    Sequence random(11);
    for (int k = 0; k < total; ++k) {
        // Uses the same k % 10 pattern as mixedBody, but each Start carries the listener's port
        // and full rules, and each List is a search. Start languages and searches draw from one
        // sequence, so their values interleave.
        switch (k % 10) {
        case 0:
        case 5:
            bodies.push_back("=&servername=Bench Game " + std::to_string(k) + "&netport=" + portText
                             + "&game_status=Start&language=" + kLanguages[random.below(15)]
                             + "&board=5&min_length=4&mode=Timed&players=1&max_players=6&password=0");
            break;
        case 9:
            bodies.push_back("=&servername=&netport=&game_status=Stop");
            break;
        default:
            bodies.push_back(searchBody(random));
        }
    }
    double seconds = 0;
    Figures f = runLoad(concurrency, total,
                        [&](int k) {
                            return request(ports[std::size_t(k) % ports.size()], sourceAddress(k),
                                           bodies[std::size_t(k)]);
                        },
                        &seconds);
    std::printf("searches/Start/Stop (7:2:1) across %zu nodes, %d at once: %d requests in %.2f s = %.0f requests/s, "
                "errors %d%s, latency p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
                ports.size(), concurrency, total, seconds, total / seconds, f.errors, f.failures().c_str(),
                f.pct(0.5), f.pct(0.99), f.max());
    printFigures("mixed", f, seconds, total);
    return f.errors == 0 ? 0 : 1;
}

// Returns 2, the same status the scenarios use for bad setup, which keeps it apart from a failed
// bound (1).
int usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s mixed PORT CONCURRENCY [REQUESTS]\n"
                 "       %s fill PORT COUNT\n"
                 "       %s list PORT CONCURRENCY [REQUESTS]\n"
                 "       %s slowloris PORT CONNECTIONS SECONDS header|body\n"
                 "       %s reports PORT FILE\n"
                 "       %s seed DATABASE COUNT\n"
                 "       %s search|plain|scaled PORTS CONCURRENCY REQUESTS\n",
                 program, program, program, program, program, program, program);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // argv[2] is parsed as a port even for seed and the multi-node modes, where it is the database
    // or port list, and each of those reads argv[2] itself.
    if (argc < 3)
        return usage(argv[0]);
    const std::string mode = argv[1];
    const int port = std::atoi(argv[2]);
    // Uses `fallback` only when the argument is absent. A given argument is clamped to [lowest,
    // highest], and since atoi gives 0 for text that is not a number, "list 8080 0" runs with
    // concurrency 1.
    const auto number = [&](int index, int fallback, int lowest, int highest) {
        return argc > index ? std::clamp(std::atoi(argv[index]), lowest, highest) : fallback;
    };
    if (mode == "mixed" && argc >= 4)
        return mixed(port, number(3, 32, 1, 1024), number(4, 10000, 1, 1000000));
    if (mode == "fill" && argc >= 4)
        return fill(port, number(3, 1000, 1, 1000000));
    if (mode == "list" && argc >= 4)
        return listOnly(port, number(3, 32, 1, 1024), number(4, 20000, 1, 1000000));
    // Any last argument other than "body" selects the unfinished-header attack.
    if (mode == "slowloris" && argc >= 6)
        return slowloris(port, number(3, 1500, 1, 100000), number(4, 30, 1, 3600), std::string(argv[5]) == "body");
    if (mode == "reports" && argc >= 4)
        return reports(port, argv[3]);
    if (mode == "seed" && argc >= 4)
        return seed(argv[2], number(3, 1000, 1, 10'000'000));
    // The three multi-node modes share one list of ports and the same limits on concurrency and
    // request count.
    if ((mode == "search" || mode == "plain" || mode == "scaled") && argc >= 5) {
        const std::vector<int> ports = portList(argv[2]);
        if (ports.empty())
            return usage(argv[0]);
        const int concurrency = number(3, 16, 1, 1024);
        const int total = number(4, 10000, 1, 10'000'000);
        if (mode == "search")
            return searchLoad(ports, concurrency, total, "search", false);
        if (mode == "plain")
            return searchLoad(ports, concurrency, total, "plain", true);
        return scaledMixed(ports, concurrency, total);
    }
    return usage(argv[0]);
}
