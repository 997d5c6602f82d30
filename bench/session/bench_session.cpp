// Ten players on loopback in one process: how long one broadcast takes to
// reach the nine others, and how many broadcasts per second get through
// without loss. Prints the figures; goals: median <= 1 ms, >= 10,000 messages/s.
//
// The same source builds against the service of an earlier release, which
// handed out messages when asked (receive()) and opened and created players
// before returning, so that the two can be measured like for like: both run
// the same loop (the event loop, then whatever the service has to hand out)
// and differ only in how a message reaches the bench's hook.

#include "platform/session/SessionService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace zandle::platform::session;

namespace {

constexpr int kPlayers = 10;
constexpr int kLatencyRounds = 3000;
constexpr int kThroughputMessages = 60000;
constexpr int kMaxInFlight = 3000;   // sent but not yet received by every player
constexpr int kBatch = 200;
constexpr int kSetUpMs = 10000;

// A service that hands out messages only when asked.
template <typename Service>
concept Polled = requires(Service& s) { s.receive(); };

struct Table {
    std::vector<std::unique_ptr<SessionService>> players;   // [0] hosts
    // What each player's program does with a message its service hands out.
    std::function<void(int player, PlayerId from, const Message& message)> heard;
};

// The machine's load averages (1, 5 and 15 minutes), printed beside each figure.
QString machineLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("load unknown");
    const QList<QByteArray> parts = file.readAll().split(' ');
    if (parts.size() < 3)
        return QStringLiteral("load unknown");
    return QStringLiteral("load %1 %2 %3").arg(QString::fromLatin1(parts[0]), QString::fromLatin1(parts[1]),
                                               QString::fromLatin1(parts[2]));
}

// Runs the event loop until `done` holds or kSetUpMs have gone by.
bool runUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < kSetUpMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return done();
}

// Hosts or joins; `session` becomes what the service opened.
template <typename Service>
bool openSession(Service& service, SessionData& session, qint32 flags)
{
    if constexpr (Polled<Service>) {
        return service.open(session, flags) == kOk;
    } else {
        std::optional<HResult> result;
        QObject guard;
        QObject::connect(&service, &Service::opened, &guard, [&](const SessionData& opened) {
            session = opened;
            result = kOk;
        });
        QObject::connect(&service, &Service::openFailed, &guard, [&](HResult error) { result = error; });
        service.open(session, flags);
        return runUntil([&] { return result.has_value(); }) && *result == kOk;
    }
}

template <typename Service>
bool createPlayer(Service& service, const QString& name)
{
    if constexpr (Polled<Service>) {
        return bool(service.createPlayer(name, QString()));
    } else {
        std::optional<bool> created;
        QObject guard;
        QObject::connect(&service, &Service::playerCreated, &guard, [&](PlayerId) { created = true; });
        QObject::connect(&service, &Service::playerCreationFailed, &guard, [&](HResult) { created = false; });
        service.createPlayer(name, QString());
        return runUntil([&] { return created.has_value(); }) && *created;
    }
}

// From now on each message a service hands out goes to t.heard.
template <typename Service>
void listen(Table& t)
{
    if constexpr (!Polled<Service>) {
        for (int i = 0; i < kPlayers; ++i)
            QObject::connect(t.players[size_t(i)].get(), &Service::messageReceived,
                             [&t, i](PlayerId from, PlayerId, const Message& m) {
                                 if (t.heard)
                                     t.heard(i, from, m);
                             });
    }
}

// Takes what the services hold for their players (a service that hands
// out by signals has done so already, inside the event loop).
template <typename Service>
void collect(Table& t)
{
    if constexpr (Polled<Service>) {
        for (int i = 0; i < kPlayers; ++i)
            while (auto received = static_cast<Service&>(*t.players[size_t(i)]).receive())
                if (t.heard)
                    t.heard(i, received->from, received->message);
    }
}

// One turn of every player's program: the event loop, then what was handed out.
void pump(Table& t, QEventLoop::ProcessEventsFlags flags)
{
    QCoreApplication::processEvents(flags);
    collect<SessionService>(t);
}

bool setUp(Table& t)
{
    SessionOptions options;
    options.broadcastAddresses = {QHostAddress(QStringLiteral("127.255.255.255"))};
    // The service's capacity is measured, not the per-player allowance that
    // keeps a flooding player from reaching the others.
    options.allowance = {1000000000, 1000000000, 1 << 30, 1 << 30};
    auto host = std::make_unique<SessionService>(options);
    host->initializeConnection({});
    SessionData session;
    session.guidApplication = kZandleApplicationGuid;
    session.sessionName = QStringLiteral("Bench");
    session.maxPlayers = kPlayers;
    if (!openSession(*host, session, kOpenCreate) || !createPlayer(*host, QStringLiteral("Host")))
        return false;
    t.players.push_back(std::move(host));
    for (int i = 1; i < kPlayers; ++i) {
        auto m = std::make_unique<SessionService>(options);
        m->initializeConnection({});
        SessionData target = session;
        target.hostAddress = QHostAddress(QHostAddress::LocalHost);
        if (!openSession(*m, target, kOpenJoin) || !createPlayer(*m, QStringLiteral("P%1").arg(i)))
            return false;
        t.players.push_back(std::move(m));
    }
    if (!runUntil([&t] {
            collect<SessionService>(t);
            for (auto& p : t.players)
                if (p->enumPlayers()->count() != kPlayers)
                    return false;
            return true;
        }))
        return false;
    listen<SessionService>(t);
    // The join notices of the set-up go by.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        pump(t, QEventLoop::AllEvents);
    return true;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Table t;
    if (!setUp(t)) {
        std::fprintf(stderr, "could not set up ten players\n");
        return 1;
    }

    // ---- Latency: one broadcast until all nine others have it --------------
    std::vector<double> latencyUs;
    latencyUs.reserve(kLatencyRounds);
    long lost = 0;
    int got = 0;
    t.heard = [&got](int, PlayerId, const Message&) { ++got; };
    const QString latencyLoad = machineLoad();
    for (int round = 0; round < kLatencyRounds; ++round) {
        const int from = round % kPlayers;
        SessionService& sender = *t.players[size_t(from)];
        Message m;
        m.writeLong(3);
        m.writeString(QStringLiteral("<~~~>WORD=ZANDLE%1").arg(round));
        QElapsedTimer clock;
        clock.start();
        got = 0;
        sender.send(sender.localPlayerId(), kAllPlayers, m);
        while (got < kPlayers - 1 && clock.elapsed() < 2000)
            pump(t, QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (got < kPlayers - 1)
            lost += kPlayers - 1 - got;
        latencyUs.push_back(double(clock.nsecsElapsed()) / 1000.0);
    }

    // ---- Throughput: broadcasts as fast as they are worked off -------------
    auto throughput = [&](const std::vector<int>& senders, int total, long& lostOut, long& disorderOut) {
        std::vector<std::vector<int>> nextExpected(kPlayers, std::vector<int>(kPlayers, 0));
        std::vector<long> received(kPlayers, 0);
        std::vector<int> sent(kPlayers, 0);
        const int perSender = total / int(senders.size());
        QElapsedTimer clock;
        clock.start();
        int sentTotal = 0;
        disorderOut = 0;
        // What player i still waits for: everything sent so far except its own.
        auto backlog = [&](int i) { return long(sentTotal - sent[size_t(i)]) - received[size_t(i)]; };
        t.heard = [&](int i, PlayerId fromId, const Message& message) {
            int from = -1;
            for (int k = 0; k < kPlayers; ++k)
                if (t.players[size_t(k)]->localPlayerId() == fromId)
                    from = k;
            Message body = message;
            const int seq = body.readLong().valueOr(-1);
            if (from < 0 || seq != nextExpected[size_t(i)][size_t(from)])
                ++disorderOut;
            if (from >= 0)
                nextExpected[size_t(i)][size_t(from)] = seq + 1;
            ++received[size_t(i)];
        };
        while (clock.elapsed() < 60000) {
            long inFlight = 0;
            for (int i = 0; i < kPlayers; ++i)
                inFlight = std::max(inFlight, backlog(i));
            // Keep a bounded amount in flight, as a steady sender would.
            if (inFlight < kMaxInFlight) {
                for (int b = 0; b < kBatch && sentTotal < perSender * int(senders.size()); ++b) {
                    const int s = senders[size_t(sentTotal % int(senders.size()))];
                    SessionService& sender = *t.players[size_t(s)];
                    Message m;
                    m.writeLong(sent[size_t(s)]++);
                    m.writeString(QStringLiteral("<~~~>WORD=QUIXOTIC"));
                    sender.send(sender.localPlayerId(), kAllPlayers, m);
                    ++sentTotal;
                }
            }
            pump(t, QEventLoop::AllEvents);
            bool done = sentTotal == perSender * int(senders.size());
            for (int i = 0; i < kPlayers && done; ++i)
                done = backlog(i) == 0;
            if (done)
                break;
        }
        lostOut = 0;
        for (int i = 0; i < kPlayers; ++i)
            lostOut += std::max<long>(0, backlog(i));
        return double(perSender * int(senders.size())) / (double(clock.nsecsElapsed()) / 1e9);
    };

    long lostOne = 0, disorderOne = 0, lostAll = 0, disorderAll = 0;
    const QString oneLoad = machineLoad();
    const double rateOne = throughput({1}, kThroughputMessages, lostOne, disorderOne);
    std::vector<int> everybody;
    for (int i = 0; i < kPlayers; ++i)
        everybody.push_back(i);
    const QString allLoad = machineLoad();
    const double rateAll = throughput(everybody, kThroughputMessages, lostAll, disorderAll);
    t.heard = nullptr;

    std::printf("bench_session: %d players on loopback, one process, service %s\n", kPlayers,
                Polled<SessionService> ? "handing out when asked" : "handing out by signals");
    std::printf("broadcast to all %d others (%d rounds): median %.1f us, p99 %.1f us, max %.1f us, lost %ld  [%s]\n",
                kPlayers - 1, kLatencyRounds, percentile(latencyUs, 0.5), percentile(latencyUs, 0.99),
                percentile(latencyUs, 1.0), lost, qPrintable(latencyLoad));
    std::printf("sustained, one sender:  %.0f messages/s (%.0f deliveries/s), %d sent, lost %ld, out of order %ld  [%s]\n",
                rateOne, rateOne * (kPlayers - 1), kThroughputMessages, lostOne, disorderOne, qPrintable(oneLoad));
    std::printf("sustained, all senders: %.0f messages/s (%.0f deliveries/s), %d sent, lost %ld, out of order %ld  [%s]\n",
                rateAll, rateAll * (kPlayers - 1), kThroughputMessages, lostAll, disorderAll, qPrintable(allLoad));
    const bool ok = percentile(latencyUs, 0.5) <= 1000.0 && rateOne >= 10000 && rateAll >= 10000 && lost == 0
                    && lostOne == 0 && lostAll == 0 && disorderOne == 0 && disorderAll == 0;
    std::printf("goals (median <= 1 ms, >= 10000 messages/s, nothing lost): %s\n", ok ? "met" : "NOT met");
    return 0;
}
