// Host and members in separate processes: a killed member is announced as
// gone within 10 s; a frozen one (silent, like a pulled cable) as away within
// 10 s (its seat kept for it to take back), then as gone once the seat is
// released; players left behind by a killed host try to get back for the
// resume window, then the host is gone for them (the window shortened to a
// few seconds here).

#include "NetTestSupport.h"
#include "PeerProcess.h"

#include <QtTest>

#include <csignal>

using namespace zandle::nettest;

namespace {
// The protocol's promise for a dead connection, with the production time-outs.
constexpr int kAnnounceDeadlineMs = 10000;
// How long a lost seat is kept here (the production window is a minute).
constexpr int kResumeWindowMs = 3000;

QProcessEnvironment shortWindow()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NET_PEER_RESUME_WINDOW_MS"), QString::number(kResumeWindowMs));
    return env;
}
}  // namespace

class SessionProcessesTest : public QObject {
    Q_OBJECT

    QString helper() const { return QStringLiteral(ZANDLE_NET_PEER); }

    static bool leftNotice(const QList<Heard>& got, PlayerId id)
    {
        for (const Heard& r : got) {
            if (!r.isNotice())
                continue;
            const Notice n = readNotice(r);
            if (n.kind == Heard::Kind::Left && n.player == id)
                return true;
        }
        return false;
    }

private slots:
    void deadPlayersAndDeadHostAreAnnounced()
    {
        PeerProcess host(helper(), {QStringLiteral("host"), QStringLiteral("Far Game")}, {}, shortWindow());
        const QString portText = host.waitFor(QStringLiteral("PORT "));
        QVERIFY2(!portText.isEmpty(), qPrintable(host.lines().join(QLatin1Char('|'))));
        const PlayerId hostId = host.waitFor(QStringLiteral("ID ")).toInt();
        QVERIFY(hostId != 0);

        const QStringList join = {QStringLiteral("join"), QStringLiteral("127.0.0.1"), portText};
        PeerProcess killed(helper(), join + QStringList{QStringLiteral("Kim")}, {}, shortWindow());
        PeerProcess frozen(helper(), join + QStringList{QStringLiteral("Fay")}, {}, shortWindow());
        PeerProcess witness(helper(), join + QStringList{QStringLiteral("Wes")}, {}, shortWindow());
        const PlayerId killedId = killed.waitFor(QStringLiteral("ID ")).toInt();
        const PlayerId frozenId = frozen.waitFor(QStringLiteral("ID ")).toInt();
        const PlayerId witnessId = witness.waitFor(QStringLiteral("ID ")).toInt();
        QVERIFY(killedId && frozenId && witnessId);

        // This process joins too, with the production time-outs but the short window.
        SessionOptions options;
        options.resumeWindowMs = kResumeWindowMs;
        SessionService me(options);
        QList<PlayerId> away;
        connect(&me, &SessionService::playerAway, this, [&away](const PlayerInfo& p) { away << p.id; });
        bool interrupted = false;
        connect(&me, &SessionService::connectionInterrupted, this, [&interrupted] { interrupted = true; });
        me.initializeConnection(SessionService::createINetAddress(QStringLiteral("127.0.0.1"), portText.toInt()));
        SessionData filter;
        filter.guidApplication = kZandleApplicationGuid;
        const auto found = searchAndWait(me, filter, 3000, 66);
        QVERIFY(found && found->count() >= 1);
        SessionData chosen = found->item(1);
        QCOMPARE(chosen.sessionName, QStringLiteral("Far Game"));
        QCOMPARE(openAndWait(me, chosen, kOpenJoin), kOk);
        QVERIFY(createPlayerAndWait(me, QStringLiteral("Me"), QStringLiteral("Me1")));
        QCOMPARE(me.enumPlayers()->count(), 5);
        QTRY_VERIFY(host.has(QStringLiteral("JOINED %1 Me").arg(me.localPlayerId())));
        QList<Heard> got;

        // A killed member: its system closes the connection, a leave at once.
        killed.signal(SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT((got += drain(me), leftNotice(got, killedId)), kAnnounceDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(host.has(QStringLiteral("LEFT %1 Kim").arg(killedId)), kAnnounceDeadlineMs);
        QVERIFY(!away.contains(killedId));

        // A frozen member: its connection stays open but goes silent.
        frozen.signal(SIGSTOP);
        QTRY_VERIFY_WITH_TIMEOUT(away.contains(frozenId), kAnnounceDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT((got += drain(me), leftNotice(got, frozenId)), kAnnounceDeadlineMs + kResumeWindowMs);
        frozen.signal(SIGKILL);
        QCOMPARE(me.enumPlayers()->count(), 3);

        // The killed host: those left behind try to come back, then everybody
        // else is gone for them.
        host.signal(SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(interrupted, kAnnounceDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT((got += drain(me), leftNotice(got, hostId) && leftNotice(got, witnessId)),
                                 kAnnounceDeadlineMs + kResumeWindowMs);
        QCOMPARE(me.lostReason(), SessionService::LostReason::HostUnreachable);
        const PlayerList left = *me.enumPlayers();
        QCOMPARE(left.count(), 1);
        QCOMPARE(left.id(1), me.localPlayerId());
        QTRY_VERIFY_WITH_TIMEOUT(witness.has(QStringLiteral("INTERRUPTED")), kAnnounceDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(witness.has(QStringLiteral("LEFT %1 Host").arg(hostId))
                                     && witness.has(QStringLiteral("LEFT %1 Me").arg(me.localPlayerId())),
                                 kAnnounceDeadlineMs + kResumeWindowMs);
    }
};

QTEST_GUILESS_MAIN(SessionProcessesTest)
#include "tst_session_processes.moc"
