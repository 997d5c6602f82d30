// The local-network search between two machines: two network namespaces
// joined by a veth pair (10.99.0.1 and 10.99.0.2). Needs root; skips otherwise.

#include "PeerProcess.h"

#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <unistd.h>

using namespace zandle::nettest;

namespace {

// Runs the command with stdout and stderr merged and waits up to 10 s. On a timeout it kills the
// process and returns false without filling output. Otherwise it captures all output and succeeds
// only on a normal exit with code 0.
bool run(const QStringList& command, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    if (!p.waitForFinished(10000)) {
        p.kill();
        // Waits briefly after the kill so the killed process is reaped before the QProcess is
        // destroyed.
        p.waitForFinished(1000);
        return false;
    }
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

class SessionNetnsTest : public QObject {
    Q_OBJECT

    // Unique per run so that parallel runs and leftovers never collide.
    const QString m_tag = QString::number(::getpid());
    // The pid suffix keeps names per run; for example, pid 4321 gives zna4321, znb4321, zva4321
    // and zvb4321.
    const QString m_nsA = QStringLiteral("zna") + m_tag;
    const QString m_nsB = QStringLiteral("znb") + m_tag;
    const QString m_vethA = QStringLiteral("zva") + m_tag;
    const QString m_vethB = QStringLiteral("zvb") + m_tag;

    QString helper() const { return QStringLiteral(ZANDLE_NET_PEER); }
    // Builds the 'ip netns exec <ns>' command prefix, passed to PeerProcess for each helper that
    // must run inside a namespace.
    QStringList in(const QString& ns) const { return {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), ns}; }

    // Each result is ignored so that cleanup also works after a partial or failed setup.
    void removeNamespaces()
    {
        // Deleting a namespace also deletes the veth end inside it (and its peer).
        run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("del"), m_nsA});
        run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("del"), m_nsB});
        // Covers the case where the veth pair was created but the failure came before it was moved
        // into a namespace.
        run({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("del"), m_vethA});
    }

    QString setUpNamespaces()
    {
        // Returns a reason without creating anything, so the caller skips.
        if (::geteuid() != 0)
            return QStringLiteral("not running as root");
        const QList<QStringList> steps = {
            {"ip", "netns", "add", m_nsA},
            {"ip", "netns", "add", m_nsB},
            {"ip", "link", "add", m_vethA, "type", "veth", "peer", "name", m_vethB},
            {"ip", "link", "set", m_vethA, "netns", m_nsA},
            {"ip", "link", "set", m_vethB, "netns", m_nsB},
            {"ip", "-n", m_nsA, "addr", "add", "10.99.0.1/24", "brd", "+", "dev", m_vethA},
            {"ip", "-n", m_nsB, "addr", "add", "10.99.0.2/24", "brd", "+", "dev", m_vethB},
            {"ip", "-n", m_nsA, "link", "set", "lo", "up"},
            {"ip", "-n", m_nsB, "link", "set", "lo", "up"},
            {"ip", "-n", m_nsA, "link", "set", m_vethA, "up"},
            {"ip", "-n", m_nsB, "link", "set", m_vethB, "up"},
        };
        for (const QStringList& step : steps) {
            QString output;
            // Stops at the first failing step and reports its command line and trimmed output; the
            // earlier steps are left for removeNamespaces.
            if (!run(step, &output))
                return QStringLiteral("'%1' failed: %2").arg(step.join(QLatin1Char(' ')), output.trimmed());
        }
        return {};
    }

private slots:
    void searchFindsTheHostOnTheOtherMachineAndJoins()
    {
        const QString problem = setUpNamespaces();
        // The guard is armed before the skip check, so a partial setup is still removed when QSKIP
        // returns.
        const auto cleanup = qScopeGuard([this] { removeNamespaces(); });
        if (!problem.isEmpty())
            QSKIP(qPrintable(QStringLiteral("cannot create network namespaces (%1)").arg(problem)));

        PeerProcess host(helper(), {QStringLiteral("host"), QStringLiteral("Across The Wire"), QStringLiteral("6")},
                         in(m_nsA));
        const QString port = host.waitFor(QStringLiteral("PORT "));
        // An empty port means the host never reported one; its output lines are joined into the
        // failure message.
        QVERIFY2(!port.isEmpty(), qPrintable(host.lines().join(QLatin1Char('|'))));
        const QString guid = host.waitFor(QStringLiteral("GUID "));

        // A plain local-network search from the other machine: every interface's
        // broadcast address there (its loopback and the veth link).
        PeerProcess search(helper(), {QStringLiteral("search"), QStringLiteral("1500")}, in(m_nsB));
        QVERIFY(search.process().waitForFinished(15000));
        QVERIFY2(search.has(QStringLiteral("DONE")), qPrintable(search.lines().join(QLatin1Char('|'))));
        // The FOUND line must carry the host's GUID, its veth address on the other machine and its
        // port.
        const QString expected = QStringLiteral("%1 10.99.0.1 %2 1/6 Across The Wire").arg(guid, port);
        QVERIFY2(search.has(QStringLiteral("FOUND ") + expected), qPrintable(search.lines().join(QLatin1Char('|'))));
        // Found once, although the query went out on two interfaces.
        QCOMPARE(search.lines().filter(guid).size(), 1);

        // And the session found can be joined from there.
        PeerProcess member(helper(), {QStringLiteral("join"), QStringLiteral("10.99.0.1"), port, QStringLiteral("Nora")},
                           in(m_nsB));
        const QString id = member.waitFor(QStringLiteral("ID "));
        // An ID of 0 counts as a failed join.
        QVERIFY2(!id.isEmpty() && id != QLatin1String("0"), qPrintable(member.lines().join(QLatin1Char('|'))));
        // Polls for up to 5 s until the host reports this member by its ID and name.
        QTRY_VERIFY_WITH_TIMEOUT(host.has(QStringLiteral("JOINED %1 Nora").arg(id)), 5000);
    }
};

QTEST_GUILESS_MAIN(SessionNetnsTest)
#include "tst_session_netns.moc"
