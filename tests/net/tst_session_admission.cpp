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
        if (slowHandshakes) {
            const QByteArray hello = wire::frame(
                wire::FrameType::Hello,
                wire::helloPayload(wire::HelloPurpose::Join, session.guidApplication, session.guidInstance));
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
        QTRY_COMPARE(host->pendingMessages(), 1);
        QCOMPARE(host->receive()->from, real->localPlayerId());
        trickle.stop();
    }
};

QTEST_GUILESS_MAIN(SessionAdmissionTest)
#include "tst_session_admission.moc"
