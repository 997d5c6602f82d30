// Admission under squatting, with the production time-outs: connections that
// stall in the handshake, or finish it and never create a player, must not
// keep a real player out of the session.

#include "HostileCrowd.h"
#include "NetTestSupport.h"
#include "RawPeer.h"
#include "platform/session/Wire.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <malloc.h>

#include <memory>
#include <algorithm>
#include <vector>

using namespace zandle::nettest;
namespace wire = zandle::platform::session::wire;

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the host runs several times slower: how long a join
// took says nothing about the release build there.
constexpr bool kTimingTellsSpeed = false;
#else
constexpr bool kTimingTellsSpeed = true;
#endif

class SessionAdmissionTest : public QObject {
    Q_OBJECT

    static constexpr int kMaxPlayers = 4;
    static constexpr int kJoinWithinMs = 12000;

    // Bytes the process has taken from the allocator and not given back.
    static qint64 bytesInUse()
    {
        const struct mallinfo2 m = ::mallinfo2();
        return qint64(m.uordblks) + qint64(m.hblkhd);
    }

    // Lets the host take in every departure: the connections closed, the
    // notices handed out, the connections' objects deleted.
    static bool settleDepartures(SessionService& host)
    {
        if (!QTest::qWaitFor([&] { return host.connectionCount() == 0; }, 30000))
            return false;
        bool through = false;
        QObject guard;
        host.whenDelivered(&guard, [&through] { through = true; });
        if (!QTest::qWaitFor([&through] { return through; }, 30000))
            return false;
        inbox(host).drain();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    }

private slots:
    void departuresCostNothing_data()
    {
        QTest::addColumn<bool>("watch");
        QTest::newRow("spectators") << true;
        QTest::newRow("players") << false;
    }

    // Guards against churn growing the host without end: every player and
    // spectator that ever left was kept for the rest of the session (about
    // 390 bytes each: 89,075 spectators in 30 s took the host from 17 to
    // 57 MB), so that anybody could grow it by gigabytes an hour. Now 20,000
    // arrivals and departures leave the host's memory where it was after the
    // first 2,000, and no id is given twice.
    void departuresCostNothing()
    {
        QFETCH(bool, watch);
        constexpr int kWarmUp = 2000;
        constexpr int kChurn = 20000;
        constexpr qint64 kAllowedGrowth = 1024 * 1024;   // keeping each departure would take 5 MB or more
        Net net(loopbackOptions());
        net.hostPort = freePort();
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hank"), 10);
        QVERIFY(host);
        QList<quint32> sources;
        for (int i = 0; i < 256; ++i)
            sources.append(loopbackAddress(3, i, 1 + i % 7));
        std::vector<qint32> ids;
        ids.reserve(kWarmUp + kChurn);
        qint64 before = 0;
        qint64 growth = 0;
        int arrived = 0;
        int refused = 0;
        for (const int total : {kWarmUp, kChurn}) {
            {
                ComingAndGoing crowd(session.hostPort, session.guidApplication, session.guidInstance, sources, watch,
                                     8, total, ids);
                QTRY_VERIFY_WITH_TIMEOUT(crowd.finished(), 600000);
                QCOMPARE(crowd.arrived() + crowd.refused(), total);
                QVERIFY(crowd.arrived() >= total * 9 / 10);
                arrived = crowd.arrived();
                refused = crowd.refused();
            }
            QVERIFY(settleDepartures(*host));
            if (total == kWarmUp)
                before = bytesInUse();
            else
                growth = bytesInUse() - before;
        }
        qInfo("%s: %d arrived and left (%d refused); the host's memory grew by %lld bytes (%.1f a departure)",
              watch ? "spectators" : "players", arrived, refused, growth, double(growth) / arrived);
        QVERIFY2(growth < kAllowedGrowth, qPrintable(QString::number(growth)));
        // Every id was given once, across both rounds of churn.
        std::sort(ids.begin(), ids.end());
        QVERIFY(std::adjacent_find(ids.cbegin(), ids.cend()) == ids.cend());
        QVERIFY(!std::binary_search(ids.cbegin(), ids.cend(), host->localPlayerId()));
        QCOMPARE(host->enumPlayers()->count(), 1);
        QVERIFY(host->spectators().isEmpty());
    }

    void realPlayerGetsInPastSquatters_data()
    {
        QTest::addColumn<bool>("slowHandshakes");
        QTest::addColumn<QString>("password");
        QTest::newRow("slow handshakes, no password") << true << QString();
        QTest::newRow("slow handshakes, password") << true << QStringLiteral("secret");
        QTest::newRow("player-less members, no password") << false << QString();
        QTest::newRow("player-less members, password") << false << QStringLiteral("secret");
    }

    // Guards against lock-out: handshakes sent a byte a second filling every
    // pending place (once 32 from 8 addresses, now kMaxPendingConnections from
    // as many addresses and networks as the limits ask) so that real joins were
    // refused, and members that finished the handshake but never created a
    // player took places (as long as they pinged) while the session showed
    // room. A real player must get in within 12 s, and the player-less members
    // must be gone after the time-out even though they keep pinging.
    void realPlayerGetsInPastSquatters()
    {
        QFETCH(bool, slowHandshakes);
        QFETCH(QString, password);
        Net net(loopbackOptions());   // production handshake, heartbeat and liveness time-outs
        net.hostPort = freePort();
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hank"), kMaxPlayers, password);
        QVERIFY(host);

        std::vector<std::unique_ptr<QTcpSocket>> slow;
        std::vector<std::unique_ptr<RawPeer>> idle;
        int trickled = 0;   // bytes of the hello each slow connection has sent
        QTimer trickle;
        trickle.setInterval(1000);
        const QByteArray hello = wire::frame(
            wire::FrameType::Hello,
            wire::helloPayload(wire::HelloPurpose::Join, session.guidApplication, session.guidInstance));
        if (slowHandshakes) {
            for (int i = 0; i < wire::kMaxPendingConnections; ++i) {
                auto s = std::make_unique<QTcpSocket>();
                // Four a address, two addresses a network: every limit but
                // the one in all is kept, so the squatters fill every place.
                const int address = i / wire::kMaxPendingPerAddress;
                const QString from = QStringLiteral("127.0.%1.%2").arg(10 + address / 2).arg(1 + address % 2);
                QVERIFY(s->bind(QHostAddress(from), 0));
                s->connectToHost(QHostAddress::LocalHost, session.hostPort);
                slow.push_back(std::move(s));
            }
            connect(&trickle, &QTimer::timeout, this, [&] {
                for (const auto& s : slow)
                    s->write(hello.mid(trickled, 1));
                ++trickled;
            });
            trickle.start();
            QTRY_COMPARE(host->connectionCount(), wire::kMaxPendingConnections);
        } else {
            for (int i = 0; i < kMaxPlayers - 1; ++i) {
                idle.push_back(std::make_unique<RawPeer>(session.hostPort));
                QVERIFY(idle.back()->handshake(session, password));
            }
            connect(&trickle, &QTimer::timeout, this, [&] {
                for (const auto& p : idle)
                    p->write(wire::frame(wire::FrameType::Ping));
            });
            trickle.start();
            // A place is a created player: the session still shows room for three.
            QCOMPARE(host->currentSession().currentPlayers, 1);
        }
        settle(1500);

        QElapsedTimer clock;
        clock.start();
        HResult error = kOk;
        SessionService* real = net.join(session, QStringLiteral("Real"), &error, password);
        const qint64 joinMs = clock.elapsed();
        QVERIFY2(real, qPrintable(QString::number(error, 16)));
        QVERIFY(joinMs < kJoinWithinMs);
        qInfo("real player joined in %lld ms", joinMs);
        QTRY_COMPARE(host->enumPlayers()->count(), 2);

        if (!slowHandshakes) {
            // Pinging does not keep a connection that never created its player.
            QTRY_VERIFY_WITH_TIMEOUT(std::none_of(idle.cbegin(), idle.cend(), [](const auto& p) { return p->stillOpen(); }),
                                     wire::kHandshakeTimeoutMs + 3000);
            QCOMPARE(host->connectionCount(), 1);
        }
        // The real player is still there and heard.
        drain(*host);
        QCOMPARE(real->send(real->localPlayerId(), kAllPlayers, textMessage(3, QStringLiteral("in"))), kOk);
        QTRY_COMPARE(inbox(*host).pending(), 1);
        QCOMPARE(inbox(*host).take()->from, real->localPlayerId());
        trickle.stop();
    }

    // Guards against online password guessing at full speed (thousands of
    // wrong proofs a second): after a wrong password the next answer to that
    // network waits 1 s, then 2 s, then 4 s, from any of its addresses; other
    // networks are not slowed, and the right password still gets in once the
    // wait is over.
    void wrongPasswordsSlowTheNextAnswer()
    {
        Net net(loopbackOptions());
        net.hostPort = freePort();
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hank"), 4, QStringLiteral("secret"));
        QVERIFY(host);
        const QByteArray wrongProof = wire::frame(wire::FrameType::Proof, QByteArray(wire::kProofBytes, 'w'));
        const QByteArray hello = wire::frame(
            wire::FrameType::Hello,
            wire::helloPayload(wire::HelloPurpose::Join, session.guidApplication, session.guidInstance));
        // How long the host takes to refuse one wrong proof from `source`.
        const auto refusalMs = [&](const char* source) -> qint64 {
            RawPeer guesser(session.hostPort, source);
            if (!guesser.write(hello) || !guesser.expect(wire::FrameType::Challenge))
                return -1;
            QElapsedTimer clock;
            clock.start();
            QByteArray answer;
            if (!guesser.write(wrongProof) || !guesser.expect(wire::FrameType::Refused, &answer, 10000))
                return -1;
            wire::Reader r(answer);
            return r.i32() == kErrInvalidPassword ? clock.elapsed() : -1;
        };
        const qint64 first = refusalMs("127.0.2.1");
        const qint64 second = refusalMs("127.0.2.1");
        const qint64 third = refusalMs("127.0.2.1");
        // Another address of the same network is the same guesser.
        const qint64 neighbour = refusalMs("127.0.2.2");
        const qint64 elsewhere = refusalMs("127.0.3.1");
        qInfo("wrong password answered after %lld, %lld, %lld ms; from the same network %lld ms, from another %lld ms",
              first, second, third, neighbour, elsewhere);
        QVERIFY(first >= 0 && first < 500);
        QVERIFY(second >= 900);   // 1 s after the first refusal, less the time to ask again
        QVERIFY(third >= 1900);
        QVERIFY(neighbour >= 3900);
        QVERIFY(elsewhere >= 0 && elsewhere < 500);
        // The right password, after the wait (here from loopback, never refused).
        QVERIFY(net.join(session, QStringLiteral("Ann"), nullptr, QStringLiteral("secret")));
    }

    void guessesFromThousandsOfAddressesWaitTheirTurn_data()
    {
        QTest::addColumn<int>("networks");
        QTest::newRow("2,048 addresses in 8 networks") << 8;
        QTest::newRow("2,048 addresses in 2,048 networks") << 2048;
    }

    // Guards against guessing the password from many addresses: the host
    // remembered only 1,024 addresses, so guesses rotated over 2,048 were
    // never delayed (thousands of wrong answers a second). Now the session
    // answers only a few wrong guesses a second whatever their addresses,
    // and a player with the right password still gets in within 2 s.
    void guessesFromThousandsOfAddressesWaitTheirTurn()
    {
        QFETCH(int, networks);
        constexpr int kAddresses = 2048;
        constexpr int kAttackMs = 6000;
        Net net(loopbackOptions());
        net.hostPort = freePort();
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hank"), 10, QStringLiteral("secret"));
        QVERIFY(host);
        QList<quint32> sources;
        for (int i = 0; i < kAddresses; ++i) {
            // 127.1.0.0 on: never the honest player's 127.0.0.1 network.
            const int network = i % networks;
            const int inNetwork = i / networks;
            sources.append(loopbackAddress(1 + network / 256, network % 256, inNetwork));
        }
        // More guesses at a time than the host keeps pending connections,
        // and new connections at about the rate the host answered guesses
        // before it had a budget (4,307 a second).
        // The bounds below are of the time the guessers really had (a slow
        // build takes longer than planned to let the honest player in).
        QElapsedTimer attack;
        attack.start();
        PasswordGuessers guessers(session.hostPort, session.guidApplication, session.guidInstance, sources,
                                  2 * wire::kMaxPendingConnections, 4000);
        settle(kAttackMs / 2);

        QElapsedTimer clock;
        clock.start();
        HResult error = kOk;
        SessionService* honest = net.join(session, QStringLiteral("Ann"), &error, QStringLiteral("secret"));
        const qint64 joinMs = clock.elapsed();
        settle(int(std::max<qint64>(0, kAttackMs / 2 - joinMs)));
        guessers.stop();
        const double seconds = attack.elapsed() / 1000.0;
        qInfo("%d networks: %d guesses sent, %d wrong answers in %.1f s (%.1f a second); the right password got in "
              "after %lld ms",
              networks, guessers.guesses(), guessers.refusals(), seconds, guessers.refusals() / seconds, joinMs);
        QVERIFY2(honest, qPrintable(QString::number(error, 16)));
        // The time is the release build's promise: a sanitized host runs
        // several times slower against guessers paced by the wall clock.
        if (kTimingTellsSpeed)
            QVERIFY(joinMs < 2000);
        QVERIFY(guessers.refusals() <= wire::kWrongProofBurst + int(wire::kWrongProofsPerSecond * (seconds + 1)));
        // The guessers did try: far more guesses than answers.
        QVERIFY(guessers.guesses() > 10 * std::max(1, guessers.refusals()));
    }

    void seatClaimsWaitTheirTurn_data()
    {
        QTest::addColumn<int>("networks");
        QTest::newRow("2,048 addresses in 8 networks") << 8;
        QTest::newRow("2,048 addresses in 2,048 networks") << 2048;
    }

    // Guards against claims to take a seat back answered without a throttle:
    // they skipped the budget that wrong passwords go through and each
    // refusal was a line of the log (1,400-1,850 answered guesses a second,
    // 18,538 log lines in 10 s). Now wrong claims are answered a few a second
    // whatever their addresses, the log has one line an interval with the
    // count, and the player whose seat it is gets it back at once meanwhile.
    void seatClaimsWaitTheirTurn()
    {
        QFETCH(int, networks);
        constexpr int kAddresses = 2048;
        constexpr int kAttackMs = 6000;
        Net net(loopbackOptions());
        net.hostPort = freePort();
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hank"), 10);
        QVERIFY(host);
        // A member holding a seat, from the honest 127.0.0.1.
        RawPeer holder(session.hostPort);
        QVERIFY(holder.handshake(session));
        wire::Writer name;
        name.str(QStringLiteral("Ann")).str(QStringLiteral("Ann"));
        QByteArray created;
        QByteArray token;
        QVERIFY(holder.write(wire::frame(wire::FrameType::ClaimSeat, name.bytes())));
        QVERIFY(holder.expect(wire::FrameType::PlayerCreated, &created));
        QVERIFY(holder.expect(wire::FrameType::SeatToken, &token));
        const PlayerId seat = wire::Reader(created).i32();

        static int refusalLines = 0;
        static QtMessageHandler previous = nullptr;
        refusalLines = 0;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (text.contains(QLatin1String("take a seat back")))
                ++refusalLines;
            else if (previous)
                previous(type, context, text);
        });
        QList<quint32> sources;
        for (int i = 0; i < kAddresses; ++i)
            sources.append(loopbackAddress(1 + (i % networks) / 256, (i % networks) % 256, i / networks));
        QElapsedTimer attack;   // the time the guessers really had, as above
        attack.start();
        PasswordGuessers guessers(session.hostPort, session.guidApplication, session.guidInstance, sources,
                                  2 * wire::kMaxPendingConnections, 4000, PasswordGuessers::Guess::Seat);
        settle(kAttackMs / 2);

        // The seat's own player takes it back on a new connection meanwhile.
        RawPeer back(session.hostPort);
        QByteArray challenge;
        QVERIFY(back.write(wire::frame(wire::FrameType::Hello, wire::helloPayload(wire::HelloPurpose::Resume,
                                                                                  session.guidApplication,
                                                                                  session.guidInstance))));
        QVERIFY(back.expect(wire::FrameType::Challenge, &challenge, 10000));
        wire::Writer claim;
        claim.i32(seat).u32(0).raw(
            wire::resumeProof(token, challenge.left(wire::kNonceBytes), session.guidInstance, seat));
        QVERIFY(back.write(wire::frame(wire::FrameType::Resume, claim.bytes())));
        const bool resumed = back.expect(wire::FrameType::Resumed, nullptr, 10000);
        settle(kAttackMs / 2);
        guessers.stop();
        qInstallMessageHandler(previous);
        const double seconds = attack.elapsed() / 1000.0;
        qInfo("%d networks: %d claims sent, %d refusals answered in %.1f s (%.1f a second), %lld refused in all, "
              "%d lines logged; the seat's player %s",
              networks, guessers.guesses(), guessers.refusals(), seconds, guessers.refusals() / seconds,
              host->refusedResumes(), refusalLines, resumed ? "got it back" : "did not get it back");
        QVERIFY(resumed);
        QVERIFY(guessers.refusals() <= wire::kWrongProofBurst + int(wire::kWrongProofsPerSecond * (seconds + 1)));
        QVERIFY(guessers.guesses() > 10 * std::max(1, guessers.refusals()));
        QVERIFY(refusalLines <= 2 + int(attack.elapsed() / wire::kRefusalLogIntervalMs));
        QVERIFY(host->refusedResumes() >= guessers.refusals());
    }

    void honestJoinsUnderChurn_data()
    {
        QTest::addColumn<int>("perSecond");
        QTest::newRow("200 connections a second") << 200;
        QTest::newRow("500 connections a second") << 500;
        QTest::newRow("1,000 connections a second") << 1000;
    }

    // Guards against honest joins pushed out by churn: with empty connections
    // arriving from 64 addresses faster than a join takes, dropping the oldest
    // pending connection dropped every real player (0 of 20 got in at 500 a
    // second). The host now drops from whoever holds the most pending places.
    void honestJoinsUnderChurn()
    {
        QFETCH(int, perSecond);
        constexpr int kJoins = 20;
        Net net(loopbackOptions());
        net.hostPort = freePort();
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hank"), 4);
        QVERIFY(host);
        QList<quint32> sources;
        for (int i = 0; i < 64; ++i)
            sources.append(loopbackAddress(2, i, 1));   // 64 addresses, each in a network of its own
        ChurningConnections churn(session.hostPort, session.guidApplication, session.guidInstance, sources, perSecond,
                                  100);
        // The real player is 50 ms away each way too: its join takes three
        // round trips, time enough for hundreds of newer connections.
        SlowLink link(session.hostPort, QHostAddress(QStringLiteral("127.0.5.5")), 50);
        SessionData viaLink = session;
        viaLink.hostPort = link.port();
        settle(1000);
        int joined = 0;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kJoins; ++i) {
            SessionService* real = net.join(viaLink, QStringLiteral("Real"));
            if (real) {
                ++joined;
                net.remove(real);
            }
        }
        const qint64 elapsed = clock.elapsed();
        const int opened = churn.opened();
        churn.stop();
        qInfo("%d empty connections a second asked (%d opened in all): %d of %d honest joins in %lld ms", perSecond,
              opened, joined, kJoins, elapsed);
        QCOMPARE(joined, kJoins);
    }
};

QTEST_GUILESS_MAIN(SessionAdmissionTest)
#include "tst_session_admission.moc"
