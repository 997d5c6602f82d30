// bench_listserver: sends a fixed number of mixed List/Start/Stop requests
// (7:2:1) to the list program at 127.0.0.1:PORT with N requests in flight, and
// prints requests per second, errors and latencies.
//
//   bench_listserver PORT CONCURRENCY [REQUESTS=10000]
//
// Each request comes from its own loopback source address (127.x.y.z, at most
// 30 per /24), so Starts make real entries instead of replacing one. Every
// request is bounded by a 10 s time-out; the run sends nothing anywhere but
// 127.0.0.0/8.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRequestTimeoutMs = 10000;
constexpr char kPath[] = "/cgi-bin/zandleserver/zandle.cgi";

struct Outcome {
    int status = 0;  // 0: no answer (connection failure or time-out)
    double ms = 0;
};

std::string sourceAddress(int k)
{
    return "127." + std::to_string(1 + (k / 30) % 250) + '.' + std::to_string(2 + k % 30) + '.'
           + std::to_string(1 + (k / 7500) % 250);
}

std::string bodyFor(int k)
{
    switch (k % 10) {
    case 0:
    case 5:
        return "=&servername=Bench Game " + std::to_string(k) + "&netport=0&game_status=Start";
    case 9:
        return "=&servername=&netport=&game_status=Stop";
    default:
        return "=&servername=&netport=&game_status=List";
    }
}

bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    pollfd p{fd, events, 0};
    return poll(&p, 1, int(left.count())) == 1;
}

Outcome request(int port, int k)
{
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + std::chrono::milliseconds(kRequestTimeoutMs);
    Outcome out;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return out;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, sourceAddress(k).c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    timeval tv{kRequestTimeoutMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0
        || connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return out;
    }
    const std::string body = bodyFor(k);
    const std::string message = std::string("POST ") + kPath + " HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                                + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                                + std::to_string(body.size()) + "\r\n\r\n" + body;
    if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) != ssize_t(message.size())) {
        close(fd);
        return out;
    }
    std::string answer;
    char buffer[4096];
    while (waitFor(fd, POLLIN, deadline)) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, std::size_t(n));
    }
    close(fd);
    if (answer.rfind("HTTP/1.", 0) == 0 && answer.size() > 12)
        out.status = std::atoi(answer.c_str() + 9);
    out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PORT CONCURRENCY [REQUESTS]\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int concurrency = std::clamp(std::atoi(argv[2]), 1, 1024);
    const int total = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 1000000) : 10000;

    std::atomic<int> next{0};
    std::vector<Outcome> outcomes(static_cast<std::size_t>(total));
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int w = 0; w < concurrency; ++w)
        workers.emplace_back([&] {
            for (int k = next++; k < total; k = next++)
                outcomes[std::size_t(k)] = request(port, k);
        });
    for (std::thread& t : workers)
        t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::map<int, int> byStatus;
    std::vector<double> latencies;
    for (const Outcome& o : outcomes) {
        ++byStatus[o.status];
        if (o.status)
            latencies.push_back(o.ms);
    }
    std::sort(latencies.begin(), latencies.end());
    const auto pct = [&](double p) {
        return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, std::size_t(p * latencies.size()))];
    };
    const int errors = total - byStatus[200];
    std::printf("concurrency %d: %d requests in %.2f s = %.0f requests/s, errors %d", concurrency, total, seconds,
                total / seconds, errors);
    for (const auto& [status, count] : byStatus)
        if (status != 200)
            std::printf(" [%s: %d]", status ? std::to_string(status).c_str() : "no answer", count);
    std::printf(", latency p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", pct(0.50), pct(0.99),
                latencies.empty() ? 0.0 : latencies.back());
    return errors == 0 ? 0 : 1;
}
