// Links that drop between machines: a host and two players in processes of
// their own, in three network namespaces joined by a bridge (10.99.1.1 host,
// .2 and .3 players). A namespace's packets are dropped by nftables inside
// it for a while, as a Wi-Fi that goes away would, with the production
// time-outs. Needs root and nft; skips otherwise.
//
// Prints the time from the link's return to the seat being back ("back
// after ... ms"), a measurement, not a bound.

#include "PeerProcess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <unistd.h>

using namespace zandle::nettest;

namespace {

bool run(const QStringList& command, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The production window a lost seat is kept (Wire.h), and the peer time-out.
constexpr int kWindowMs = 60000;
constexpr int kPeerTimeoutMs = 6000;

}  // namespace

class SessionDropoutNetnsTest : public QObject {
    Q_OBJECT

    const QString m_tag = QString::number(::getpid());
    const QStringList m_ns = {QStringLiteral("zdh") + m_tag, QStringLiteral("zda") + m_tag,
                              QStringLiteral("zdb") + m_tag};
    const QString m_bridgeNs = QStringLiteral("zdx") + m_tag;

    QString helper() const { return QStringLiteral(ZANDLE_NET_PEER); }
    QStringList in(int i) const { return {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), m_ns.at(i)}; }

    void removeNamespaces()
    {
        for (const QString& ns : m_ns)
            run({"ip", "netns", "del", ns});
        run({"ip", "netns", "del", m_bridgeNs});
    }

    QString setUpNamespaces()
    {
        if (::geteuid() != 0)
            return QStringLiteral("not running as root");
        QString output;
        if (!run({"nft", "--version"}, &output))
            return QStringLiteral("nft is missing");
        QList<QStringList> steps = {
            {"ip", "netns", "add", m_bridgeNs},
            {"ip", "-n", m_bridgeNs, "link", "add", "br0", "type", "bridge"},
            {"ip", "-n", m_bridgeNs, "link", "set", "br0", "up"},
        };
        for (int i = 0; i < m_ns.size(); ++i) {
            const QString ns = m_ns.at(i);
            const QString outer = QStringLiteral("p%1").arg(i);
            const QString address = QStringLiteral("10.99.1.%1/24").arg(i + 1);
            steps << QStringList{"ip", "netns", "add", ns}
                  << QStringList{"ip", "-n", m_bridgeNs, "link", "add", outer, "type", "veth", "peer", "name", "eth0",
                                 "netns", ns}
                  << QStringList{"ip", "-n", m_bridgeNs, "link", "set", outer, "master", "br0", "up"}
                  << QStringList{"ip", "-n", ns, "addr", "add", address, "brd", "+", "dev", "eth0"}
                  << QStringList{"ip", "-n", ns, "link", "set", "lo", "up"}
                  << QStringList{"ip", "-n", ns, "link", "set", "eth0", "up"};
        }
        for (const QStringList& step : std::as_const(steps)) {
            if (!run(step, &output))
                return QStringLiteral("'%1' failed: %2").arg(step.join(QLatin1Char(' ')), output.trimmed());
        }
        return {};
    }

    // Every packet in or out of namespace `i` is dropped (loopback too: it is
    // the machine's own traffic that stops), or passes again.
    bool cut(int i)
    {
        const QString rules = QStringLiteral(
            "add table inet zandlecut; "
            "add chain inet zandlecut in { type filter hook input priority 0; policy drop; }; "
            "add chain inet zandlecut out { type filter hook output priority 0; policy drop; }");
        return run(in(i) + QStringList{"nft", rules});
    }
    bool restore(int i) { return run(in(i) + QStringList{"nft", "delete", "table", "inet", "zandlecut"}); }

    struct Game {
        std::unique_ptr<PeerProcess> host;
        std::unique_ptr<PeerProcess> ana;
        std::unique_ptr<PeerProcess> ben;
        QString anaId, benId;
    };

    // Hana hosts in the first namespace; Ana and Ben join from the others.
    bool startGame(Game& g)
    {
        g.host = std::make_unique<PeerProcess>(helper(), QStringList{"host", "Dropouts"}, in(0));
        const QString port = g.host->waitFor(QStringLiteral("PORT "), 30000);
        if (port.isEmpty())
            return false;
        // One after the other, so that Ana hears Ben join.
        g.ana = std::make_unique<PeerProcess>(helper(), QStringList{"join", "10.99.1.1", port, "Ana"}, in(1));
        g.anaId = g.ana->waitFor(QStringLiteral("ID "), 30000);
        g.ben = std::make_unique<PeerProcess>(helper(), QStringList{"join", "10.99.1.1", port, "Ben"}, in(2));
        g.benId = g.ben->waitFor(QStringLiteral("ID "), 30000);
        const bool ok = !g.anaId.isEmpty() && !g.benId.isEmpty()
                        && QTest::qWaitFor([&] { return g.ana->has(QStringLiteral("JOINED %1 Ben").arg(g.benId)); },
                                           10000);
        if (!ok)
            qWarning().noquote() << "host:" << g.host->lines().join(QLatin1Char('|')) << "ana:"
                                 << g.ana->lines().join(QLatin1Char('|')) << "ben:" << g.ben->lines().join(QLatin1Char('|'));
        return ok;
    }

    // The texts `peer` received from `from`, in order.
    static QStringList heardFrom(const PeerProcess& peer, const QString& from)
    {
        QStringList out;
        const QString prefix = QStringLiteral("MSG %1 ").arg(from);
        for (const QString& l : peer.lines())
            if (l.startsWith(prefix))
                out << l.mid(prefix.size());
        return out;
    }

private slots:
    void init()
    {
        const QString problem = setUpNamespaces();
        if (!problem.isEmpty()) {
            removeNamespaces();
            QSKIP(qPrintable(QStringLiteral("cannot make the namespaces (%1)").arg(problem)));
        }
    }
    void cleanup() { removeNamespaces(); }

    // Guards against a player whose link is gone for 20 s losing its place or
    // its words: it is away for the others, back once the link returns, and
    // what it said while cut off reaches everybody once and in order, as
    // what the others said reaches it.
    // Cut for 70 s instead, its seat is released and it is told.
    void playersLinkDrops_data()
    {
        QTest::addColumn<int>("cutMs");
        QTest::newRow("20 s") << 20000;
        QTest::newRow("70 s") << 70000;
    }
    void playersLinkDrops()
    {
        QFETCH(int, cutMs);
        Game g;
        QVERIFY(startGame(g));
        g.ana->tell(QStringLiteral("SAY before"));
        QTRY_VERIFY_WITH_TIMEOUT(heardFrom(*g.ben, g.anaId) == QStringList{"before"}, 5000);

        QVERIFY(cut(1));
        auto restored = qScopeGuard([&] { restore(1); });
        g.ana->tell(QStringLiteral("SAY into the dead link"));
        QTRY_VERIFY_WITH_TIMEOUT(g.host->has(QStringLiteral("AWAY %1 Ana").arg(g.anaId)), kPeerTimeoutMs + 4000);
        QTRY_VERIFY_WITH_TIMEOUT(g.ben->has(QStringLiteral("AWAY %1 Ana").arg(g.anaId)), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(g.ana->has(QStringLiteral("INTERRUPTED")), 3000);
        g.ana->tell(QStringLiteral("SAY while cut off"));
        g.ben->tell(QStringLiteral("SAY to Ana while she is away"));
        QTest::qWait(cutMs - kPeerTimeoutMs);
        QVERIFY(restore(1));
        restored.dismiss();
        QElapsedTimer sinceReturn;
        sinceReturn.start();

        if (cutMs < kWindowMs) {
            QTRY_VERIFY_WITH_TIMEOUT(g.ana->has(QStringLiteral("RESUMED")), 15000);
            qInfo("back after %lld ms", qint64(sinceReturn.elapsed()));
            QTRY_VERIFY_WITH_TIMEOUT(g.ben->has(QStringLiteral("BACK %1 Ana").arg(g.anaId)), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(heardFrom(*g.ben, g.anaId),
                                      (QStringList{"before", "into the dead link", "while cut off"}), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(heardFrom(*g.host, g.anaId),
                                      (QStringList{"before", "into the dead link", "while cut off"}), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(heardFrom(*g.ana, g.benId), QStringList{"to Ana while she is away"}, 5000);
            QVERIFY(!g.host->has(QStringLiteral("LEFT %1 Ana").arg(g.anaId)));
            QVERIFY(!g.ana->has(QStringLiteral("LOST")));
        } else {
            // Released a minute after it went away; Ana gave up on her side by then.
            QTRY_VERIFY_WITH_TIMEOUT(g.host->has(QStringLiteral("LEFT %1 Ana").arg(g.anaId)), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(g.ben->has(QStringLiteral("LEFT %1 Ana").arg(g.anaId)), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(g.ana->has(QStringLiteral("LOST")), 10000);
            QVERIFY(!g.ana->has(QStringLiteral("RESUMED")));
            QVERIFY(!g.host->has(QStringLiteral("BACK %1 Ana").arg(g.anaId)));
        }
    }

    // Guards against the players' game ending when the host's link goes for
    // 20 s: both players wait for it, come back, and nothing is lost.
    void hostsLinkDrops()
    {
        Game g;
        QVERIFY(startGame(g));
        QVERIFY(cut(0));
        auto restored = qScopeGuard([&] { restore(0); });
        g.ana->tell(QStringLiteral("SAY while the host is gone"));
        QTRY_VERIFY_WITH_TIMEOUT(g.ana->has(QStringLiteral("INTERRUPTED")) && g.ben->has(QStringLiteral("INTERRUPTED")),
                                 kPeerTimeoutMs + 4000);
        QTRY_VERIFY_WITH_TIMEOUT(g.host->has(QStringLiteral("AWAY %1 Ana").arg(g.anaId))
                                     && g.host->has(QStringLiteral("AWAY %1 Ben").arg(g.benId)),
                                 4000);
        QTest::qWait(20000 - kPeerTimeoutMs);
        QVERIFY(restore(0));
        restored.dismiss();
        QElapsedTimer sinceReturn;
        sinceReturn.start();
        QTRY_VERIFY_WITH_TIMEOUT(g.ana->has(QStringLiteral("RESUMED")), 15000);
        qInfo("Ana back after %lld ms", qint64(sinceReturn.elapsed()));
        QTRY_VERIFY_WITH_TIMEOUT(g.ben->has(QStringLiteral("RESUMED")), 15000);
        qInfo("Ben back after %lld ms", qint64(sinceReturn.elapsed()));
        QTRY_COMPARE_WITH_TIMEOUT(heardFrom(*g.ben, g.anaId), QStringList{"while the host is gone"}, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(heardFrom(*g.host, g.anaId), QStringList{"while the host is gone"}, 5000);
        for (PeerProcess* p : {g.host.get(), g.ana.get(), g.ben.get()}) {
            QVERIFY(p->lines().filter(QStringLiteral("LEFT ")).isEmpty());
            QVERIFY(!p->has(QStringLiteral("LOST")));
        }
    }
};

QTEST_GUILESS_MAIN(SessionDropoutNetnsTest)
#include "tst_session_dropout_netns.moc"
