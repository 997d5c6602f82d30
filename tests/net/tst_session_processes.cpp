// Host and members in separate processes: a member or host that dies without a
// word (killed, or frozen like a pulled cable) is announced as gone within 10 s.

#include "NetTestSupport.h"
#include "PeerProcess.h"

#include <QtTest>

#include <csignal>

using namespace zandle::nettest;

namespace {
// The protocol's promise for a dead connection, with the production time-outs.
constexpr int kAnnounceDeadlineMs = 10000;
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
        PeerProcess host(helper(), {QStringLiteral("host"), QStringLiteral("Far Game")});
        const QString portText = host.waitFor(QStringLiteral("PORT "));
        QVERIFY2(!portText.isEmpty(), qPrintable(host.lines().join(QLatin1Char('|'))));
        const PlayerId hostId = host.waitFor(QStringLiteral("ID ")).toInt();
        QVERIFY(hostId != 0);

        PeerProcess killed(helper(), {QStringLiteral("join"), QStringLiteral("127.0.0.1"), portText, QStringLiteral("Kim")});
        PeerProcess frozen(helper(), {QStringLiteral("join"), QStringLiteral("127.0.0.1"), portText, QStringLiteral("Fay")});
        PeerProcess witness(helper(), {QStringLiteral("join"), QStringLiteral("127.0.0.1"), portText, QStringLiteral("Wes")});
        const PlayerId killedId = killed.waitFor(QStringLiteral("ID ")).toInt();
        const PlayerId frozenId = frozen.waitFor(QStringLiteral("ID ")).toInt();
        const PlayerId witnessId = witness.waitFor(QStringLiteral("ID ")).toInt();
        QVERIFY(killedId && frozenId && witnessId);

        // This process joins too, with the production time-outs.
        SessionService me;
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

        // A killed member.
        killed.signal(SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT((got += drain(me), leftNotice(got, killedId)), kAnnounceDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(host.has(QStringLiteral("LEFT %1 Kim").arg(killedId)), kAnnounceDeadlineMs);

        // A frozen member: its connection stays open but goes silent.
        frozen.signal(SIGSTOP);
        QTRY_VERIFY_WITH_TIMEOUT((got += drain(me), leftNotice(got, frozenId)), kAnnounceDeadlineMs);
        frozen.signal(SIGKILL);
        QCOMPARE(me.enumPlayers()->count(), 3);

        // The killed host: everybody else is gone for those left behind.
        host.signal(SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT((got += drain(me), leftNotice(got, hostId) && leftNotice(got, witnessId)),
                                 kAnnounceDeadlineMs);
        const PlayerList left = *me.enumPlayers();
        QCOMPARE(left.count(), 1);
        QCOMPARE(left.id(1), me.localPlayerId());
        QTRY_VERIFY_WITH_TIMEOUT(witness.has(QStringLiteral("LEFT %1 Host").arg(hostId))
                                     && witness.has(QStringLiteral("LEFT %1 Me").arg(me.localPlayerId())),
                                 kAnnounceDeadlineMs);
    }
};

QTEST_GUILESS_MAIN(SessionProcessesTest)
#include "tst_session_processes.moc"
