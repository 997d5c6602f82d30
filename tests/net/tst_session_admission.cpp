// Admission under squatting, with the production time-outs: connections that
// stall in the handshake, or finish it and never create a player, must not
// keep a real player out of the session.

#include "NetTestSupport.h"
#include "RawPeer.h"
#include "platform/session/Wire.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

using namespace zandle::nettest;
namespace wire = zandle::platform::session::wire;

class SessionAdmissionTest : public QObject {
    Q_OBJECT

    static constexpr int kMaxPlayers = 4;
    static constexpr int kJoinWithinMs = 12000;

private slots:
    void realPlayerGetsInPastSquatters_data()
    {
        QTest::addColumn<bool>("slowHandshakes");
        QTest::addColumn<QString>("password");
        QTest::newRow("slow handshakes, no password") << true << QString();
        QTest::newRow("slow handshakes, password") << true << QStringLiteral("secret");
        QTest::newRow("player-less members, no password") << false << QString();
        QTest::newRow("player-less members, password") << false << QStringLiteral("secret");
    }

    // Guards against lock-out: 32 handshakes sent a byte a second (from 8
    // addresses, 4 each) filled every pending place so that real joins were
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
                const QString from = QStringLiteral("127.0.1.%1").arg(1 + i / wire::kMaxPendingPerAddress);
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
    // address waits 1 s, then 2 s, then 4 s; other addresses are not slowed,
    // and the right password still gets in once the wait is over.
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
        const qint64 elsewhere = refusalMs("127.0.2.2");
        qInfo("wrong password answered after %lld, %lld, %lld ms; from another address %lld ms", first, second, third,
              elsewhere);
        QVERIFY(first >= 0 && first < 500);
        QVERIFY(second >= 900);   // 1 s after the first refusal, less the time to ask again
        QVERIFY(third >= 1900);
        QVERIFY(elsewhere >= 0 && elsewhere < 500);
        // The right password, after the wait (here from loopback, never refused).
        QVERIFY(net.join(session, QStringLiteral("Ann"), nullptr, QStringLiteral("secret")));
    }
};

QTEST_GUILESS_MAIN(SessionAdmissionTest)
#include "tst_session_admission.moc"
