// Port forwarding through a real home router: three network namespaces, a
// "LAN" holding the hosting copy (192.168.77.2), a "router" running miniupnpd
// (192.168.77.1 inside, 198.51.100.7 outside) and a "WAN" holding a joining
// copy (198.51.100.9). Guards: a game hosted over the Internet that nobody
// outside can join although the router offers automatic forwarding; ports left
// open on the router after leaving or exiting; a router that does not answer
// freezing the hosting or leaving the player without word. Needs root; skips
// otherwise.

#include "../net/PeerProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using zandle::nettest::PeerProcess;

namespace {

const QString kLanAddress = QStringLiteral("192.168.77.2");
const QString kRouterOutside = QStringLiteral("198.51.100.7");
// What the router reports as its outside address. miniupnpd refuses to map
// behind a private or documentation-range outside address, so it is told a
// public one; it only ever reports it, nothing is sent there.
const QString kReportedAddress = QStringLiteral("1.2.3.4");
const QString kGamePort = QStringLiteral("47624");

#if defined(__SANITIZE_ADDRESS__)
// The sanitized program starts at about the size the check allows (shadow
// memory, freed memory held in quarantine): its peak says nothing there.
constexpr bool kPeakTellsSize = false;
#else
constexpr bool kPeakTellsSize = true;
#endif

bool run(const QStringList& command, QString* output = nullptr, const QByteArray& input = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    if (!input.isEmpty()) {
        p.write(input);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The tables the daemon fills; Debian's package ships no script that makes them.
const char kRouterTables[] = R"(table inet filter {
    chain forward {
        type filter hook forward priority 0; policy accept;
        jump miniupnpd
    }
    chain miniupnpd {
    }
    chain prerouting {
        type nat hook prerouting priority -100; policy accept;
        jump prerouting_miniupnpd
    }
    chain postrouting {
        type nat hook postrouting priority 100; policy accept;
        jump postrouting_miniupnpd
    }
    chain prerouting_miniupnpd {
    }
    chain postrouting_miniupnpd {
    }
}
)";

}  // namespace

class RouterNetnsTest : public QObject {
    Q_OBJECT

    const QString m_tag = QString::number(::getpid());
    const QString m_lan = QStringLiteral("zrl") + m_tag;
    const QString m_router = QStringLiteral("zrr") + m_tag;
    const QString m_wan = QStringLiteral("zrw") + m_tag;
    QTemporaryDir m_dir;
    QString m_skip;
    std::unique_ptr<QProcess> m_daemon;

    QStringList in(const QString& ns) const { return {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), ns}; }

    QString setUpNamespaces()
    {
        const QList<QStringList> steps = {
            {"ip", "netns", "add", m_lan},
            {"ip", "netns", "add", m_router},
            {"ip", "netns", "add", m_wan},
            {"ip", "-n", m_router, "link", "add", "vl1", "type", "veth", "peer", "name", "eth0", "netns", m_lan},
            {"ip", "-n", m_router, "link", "add", "wan0", "type", "veth", "peer", "name", "eth0", "netns", m_wan},
            {"ip", "-n", m_lan, "addr", "add", kLanAddress + "/24", "dev", "eth0"},
            {"ip", "-n", m_router, "addr", "add", "192.168.77.1/24", "dev", "vl1"},
            {"ip", "-n", m_router, "addr", "add", kRouterOutside + "/24", "dev", "wan0"},
            {"ip", "-n", m_wan, "addr", "add", "198.51.100.9/24", "dev", "eth0"},
            {"ip", "-n", m_lan, "link", "set", "lo", "up"},
            {"ip", "-n", m_router, "link", "set", "lo", "up"},
            {"ip", "-n", m_wan, "link", "set", "lo", "up"},
            {"ip", "-n", m_lan, "link", "set", "eth0", "up"},
            {"ip", "-n", m_router, "link", "set", "vl1", "up"},
            {"ip", "-n", m_router, "link", "set", "wan0", "up"},
            {"ip", "-n", m_wan, "link", "set", "eth0", "up"},
            {"ip", "-n", m_lan, "route", "add", "default", "via", "192.168.77.1"},
            {"ip", "netns", "exec", m_router, "sysctl", "-q", "-w", "net.ipv4.ip_forward=1"},
        };
        for (const QStringList& step : steps) {
            QString output;
            if (!run(step, &output))
                return QStringLiteral("'%1' failed: %2").arg(step.join(QLatin1Char(' ')), output.trimmed());
        }
        QString output;
        if (!run(in(m_router) + QStringList{"nft", "-f", "-"}, &output, kRouterTables))
            return QStringLiteral("nft failed: ") + output.trimmed();
        return {};
    }

    void removeNamespaces()
    {
        for (const QString& ns : {m_lan, m_router, m_wan})
            run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("del"), ns});
    }

    // Starts miniupnpd in the router namespace, answering UPnP and NAT-PMP or
    // NAT-PMP alone.
    bool startRouter(bool upnp)
    {
        const QString conf = m_dir.filePath(QStringLiteral("miniupnpd.conf"));
        QFile file(conf);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("ext_ifname=wan0\n"
                                  "listening_ip=vl1\n"
                                  "port=5000\n"
                                  "ext_ip=%1\n"
                                  "enable_natpmp=yes\n"
                                  "enable_upnp=%2\n"
                                  "secure_mode=no\n"
                                  "system_uptime=yes\n"
                                  "allow 1024-65535 192.168.77.0/24 1024-65535\n"
                                  "deny 0-65535 0.0.0.0/0 0-65535\n")
                       .arg(kReportedAddress, upnp ? QStringLiteral("yes") : QStringLiteral("no"))
                       .toUtf8());
        file.close();
        m_daemon = std::make_unique<QProcess>();
        m_daemon->setProcessChannelMode(QProcess::MergedChannels);
        // A pid file of its own: the default one is shared by every copy of
        // this test on the machine (other work trees, other namespaces), and
        // miniupnpd refuses to start while another copy holds it.
        m_daemon->start(QStringLiteral("ip"), in(m_router).mid(1) + QStringList{QStringLiteral("miniupnpd"), QStringLiteral("-f"), conf,
                                                                         QStringLiteral("-P"),
                                                                         m_dir.filePath(QStringLiteral("miniupnpd.pid")),
                                                                         QStringLiteral("-d")});
        if (!m_daemon->waitForStarted(5000))
            return false;
        // Ready once it listens: HTTP for UPnP, UDP 5351 for NAT-PMP.
        const QString listening = upnp ? QStringLiteral(":5000 ") : QStringLiteral(":5351 ");
        return QTest::qWaitFor([&] {
            QString sockets;
            run(in(m_router) + QStringList{"ss", "-lntu"}, &sockets);
            return sockets.contains(listening) || m_daemon->state() == QProcess::NotRunning;
        }, 5000) && m_daemon->state() == QProcess::Running;
    }

    void stopRouter()
    {
        if (!m_daemon)
            return;
        if (m_daemon->state() != QProcess::NotRunning) {
            // "ip netns exec" runs the daemon in its own process: stop that one.
            ::kill(pid_t(m_daemon->processId()), SIGTERM);
            if (!m_daemon->waitForFinished(5000)) {
                m_daemon->kill();
                m_daemon->waitForFinished(2000);
            }
        }
        m_daemon.reset();
    }

    // The router's forwarding rules for the game's port, one line each.
    QStringList forwardingRules()
    {
        QString rules;
        run(in(m_router) + QStringList{"nft", "list", "chain", "inet", "filter", "prerouting_miniupnpd"}, &rules);
        QStringList found;
        for (const QString& line : rules.split(QLatin1Char('\n')))
            if (line.contains(QLatin1String("dport ") + kGamePort))
                found << line.trimmed();
        return found;
    }

    bool forwardsBoth(const QStringList& rules)
    {
        // nft shows the transport by name or as the IP protocol number
        // ("@nh,72,8 0x6" is TCP, "0x11" UDP).
        auto has = [&](const char* name, const char* number) {
            for (const QString& rule : rules)
                if ((rule.contains(QLatin1String(name)) || rule.contains(QLatin1String(number)))
                    && rule.contains(QStringLiteral("dnat ip to %1:%2").arg(kLanAddress, kGamePort)))
                    return true;
            return false;
        };
        return has("tcp", " 0x6 ") && has("udp", " 0x11 ");
    }

    std::unique_ptr<PeerProcess> startHost(const QString& name)
    {
        // Its own settings, with the public list pointed at a closed port
        // inside the namespace so that nothing leaves it.
        const QString config = m_dir.filePath(name + QStringLiteral("-config"));
        const QString scores = m_dir.filePath(name + QStringLiteral("-scores"));
        QDir().mkpath(config);
        QDir().mkpath(scores);
        {
            QSettings settings(config + QStringLiteral("/TolvaneSoftware/Zandle.conf"), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Web_Server_Host"), QStringLiteral("127.0.0.1:9"));
            // Pictures may be taken in a chosen theme ("Light", "Dark").
            const QString theme = qEnvironmentVariable("ZANDLE_ROUTER_THEME");
            if (!theme.isEmpty())
                settings.setValue(QStringLiteral("Theme"), theme);
        }
        auto host = std::make_unique<PeerProcess>(QStringLiteral(ZANDLE_ROUTER_HOST),
                                                  QStringList{QStringLiteral(ZANDLE_DATA_DIR), config, scores},
                                                  in(m_lan));
        return host;
    }

    static QString lastLine(PeerProcess& p, const QString& prefix)
    {
        QString found;
        for (const QString& l : p.lines())
            if (l.startsWith(prefix))
                found = l.mid(prefix.size());
        return found;
    }

    // Pictures of both status lines when ZANDLE_ROUTER_SHOTS names a folder
    // (for a look at the windows under a real display), in the theme
    // ZANDLE_ROUTER_THEME names.
    static void takePictures(PeerProcess& host, const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZANDLE_ROUTER_SHOTS");
        if (folder.isEmpty())
            return;
        const qsizetype before = host.lines().filter(QStringLiteral("SHOT")).size();
        host.process().write(QStringLiteral("shot %1 %2\n").arg(folder, name).toUtf8());
        if (!QTest::qWaitFor([&] { return host.lines().filter(QStringLiteral("SHOT")).size() > before; }, 5000))
            qWarning("no pictures of %s were taken", qPrintable(name));
    }

    static QString dump(PeerProcess& p) { return p.lines().join(QLatin1Char('|')); }

    // Hosts an Internet game and waits for the chat window's status line.
    bool hostGame(PeerProcess& host)
    {
        if (host.waitFor(QStringLiteral("READY"), 15000).isNull())
            return false;
        host.process().write("host\n");
        return !host.waitFor(QStringLiteral("HOSTED "), 15000).isNull()
            && QTest::qWaitFor([&] { return !lastLine(host, QStringLiteral("CHATLINE ")).isEmpty(); }, 5000);
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0) {
            m_skip = QStringLiteral("not running as root");
        } else if (QStandardPaths::findExecutable(QStringLiteral("miniupnpd")).isEmpty()
                   && !QFile::exists(QStringLiteral("/usr/sbin/miniupnpd"))) {
            m_skip = QStringLiteral("miniupnpd is not installed (tools/install-deps.sh installs it)");
        } else {
            const QString problem = setUpNamespaces();
            if (!problem.isEmpty())
                m_skip = QStringLiteral("cannot build the router (%1)").arg(problem);
        }
    }

    void cleanupTestCase()
    {
        stopRouter();
        removeNamespaces();
    }

    void cleanup() { stopRouter(); }

    void portsForwardedWhileHostingAndGivenBack_data()
    {
        QTest::addColumn<bool>("upnp");
        QTest::newRow("UPnP IGD") << true;
        QTest::newRow("NAT-PMP only") << false;
    }

    void portsForwardedWhileHostingAndGivenBack()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QFETCH(bool, upnp);
        QVERIFY2(startRouter(upnp), qPrintable(QString::fromUtf8(m_daemon ? m_daemon->readAll() : QByteArray())));

        auto host = startHost(QStringLiteral("forwarded"));
        QVERIFY2(hostGame(*host), qPrintable(dump(*host)));
        // The public list is out of reach: the address is the router's word alone.
        const QString opened =
            QStringLiteral("Router: ports opened (external address %1, reported by the router, not confirmed)")
                .arg(kReportedAddress);
        QTRY_COMPARE_WITH_TIMEOUT(lastLine(*host, QStringLiteral("CHATLINE ")), opened, 5000);
        QVERIFY2(lastLine(*host, QStringLiteral("HOSTLINE ")).endsWith(opened), qPrintable(dump(*host)));
        QCOMPARE(lastLine(*host, QStringLiteral("CHATHELP ")), QStringLiteral("0"));
        QCOMPARE(host->line(QStringLiteral("HOSTED ")), kGamePort);

        // The router forwards the game's TCP port and the search port to the host.
        QTRY_VERIFY2_WITH_TIMEOUT(forwardsBoth(forwardingRules()), qPrintable(forwardingRules().join(QLatin1Char('|'))), 5000);
        if (upnp) {
            QString listed;
            run(in(m_lan) + QStringList{"upnpc", "-l"}, &listed);
            QVERIFY2(listed.contains(QStringLiteral("TCP 47624->192.168.77.2:47624")), qPrintable(listed));
        }

        // A player outside joins through the router's outside address.
        PeerProcess joiner(QStringLiteral(ZANDLE_NET_PEER),
                           {QStringLiteral("join"), kRouterOutside, kGamePort, QStringLiteral("Nora")}, in(m_wan));
        const QString id = joiner.waitFor(QStringLiteral("ID "), 15000);
        QVERIFY2(!id.isEmpty() && id != QLatin1String("0"), qPrintable(joiner.lines().join(QLatin1Char('|'))));
        QTRY_COMPARE_WITH_TIMEOUT(lastLine(*host, QStringLiteral("PLAYERS ")), QStringLiteral("2"), 10000);

        if (upnp)
            takePictures(*host, QStringLiteral("opened"));

        // Leaving gives the ports back.
        host->process().write("leave\n");
        QVERIFY(!host->waitFor(QStringLiteral("LEFT")).isNull());
        QTRY_VERIFY2_WITH_TIMEOUT(forwardingRules().isEmpty(), qPrintable(forwardingRules().join(QLatin1Char('|'))), 5000);

        // Hosting again opens them again; the program's end gives them back.
        host->process().write("host\n");
        QTRY_COMPARE_WITH_TIMEOUT(host->lines().filter(QStringLiteral("HOSTED ")).size(), 2, 15000);
        QTRY_VERIFY2_WITH_TIMEOUT(forwardsBoth(forwardingRules()), qPrintable(dump(*host)), 10000);
        host->process().write("quit\n");
        QVERIFY2(host->process().waitForFinished(10000), qPrintable(dump(*host)));
        QVERIFY2(host->has(QStringLiteral("EXITED")),
                 qPrintable(QStringLiteral("exit %1 status %2: %3 / %4")
                                .arg(host->process().exitCode())
                                .arg(int(host->process().exitStatus()))
                                .arg(dump(*host), QString::fromUtf8(host->process().readAllStandardError()))));
        QVERIFY2(forwardingRules().isEmpty(), qPrintable(forwardingRules().join(QLatin1Char('|'))));
    }

    void routerNotAnswering()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        // No daemon on the router: nothing answers UPnP or NAT-PMP.
        auto host = startHost(QStringLiteral("silent"));
        QVERIFY2(hostGame(*host), qPrintable(dump(*host)));
        const QString refused = QStringLiteral("Router did not allow automatic set-up: forward TCP port 47624 and UDP "
                                               "port 47624 to this computer");
        QTRY_COMPARE_WITH_TIMEOUT(lastLine(*host, QStringLiteral("CHATLINE ")), refused, 5000);

        // The hosting window said so within 2 s of choosing INTERNET, and the
        // game was hosted all the same.
        const QString hostLine = lastLine(*host, QStringLiteral("HOSTLINE "));
        QVERIFY2(hostLine.endsWith(refused), qPrintable(dump(*host)));
        const int ms = hostLine.section(QLatin1Char(' '), 0, 0).toInt();
        QVERIFY2(ms <= 2000, qPrintable(dump(*host)));
        QCOMPARE(host->line(QStringLiteral("HOSTED ")), kGamePort);
        // The chat window's line leads to the manual's section on forwarding.
        QCOMPARE(lastLine(*host, QStringLiteral("CHATHELP ")), QStringLiteral("1"));

        takePictures(*host, QStringLiteral("refused"));
        host->process().write("quit\n");
        QVERIFY2(host->process().waitForFinished(10000), qPrintable(dump(*host)));
    }

    void rogueRouter_data()
    {
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<QString>("claims");
        QTest::addColumn<QString>("line");
        const QString refused = QStringLiteral("Router did not allow automatic set-up: forward TCP port 47624 and UDP "
                                               "port 47624 to this computer");
        QTest::newRow("200 MB description") << "huge" << "1.2.3.4" << refused;
        QTest::newRow("chunked description without end") << "chunked" << "1.2.3.4" << refused;
        QTest::newRow("description one byte every 3 s") << "slow" << "1.2.3.4" << refused;
        QTest::newRow("claims a private outside address")
            << "honest" << "192.168.1.1"
            << "Router: ports opened (the external address it reported could not be confirmed)";
    }

    void rogueRouter()
    {
        // Guards a device on the local network posing as the router: a 200 MB
        // description raised the program from 44 to 245 MB, a chunked one
        // took 5 s, one sent a byte every 3 s left the line at "asking..."
        // for good, and a made-up outside address was shown as the game's.
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QFETCH(QString, behaviour);
        QFETCH(QString, claims);
        QFETCH(QString, line);
        m_daemon = std::make_unique<QProcess>();
        m_daemon->start(QStringLiteral("ip"), in(m_router).mid(1) + QStringList{QStringLiteral(ZANDLE_SCRIPTED_ROUTER),
                                                                             behaviour, claims,
                                                                             QStringLiteral("192.168.77.1")});
        QVERIFY(m_daemon->waitForStarted(5000));
        QVERIFY(QTest::qWaitFor([&] { return m_daemon->readAll().contains("READY"); }, 5000));

        auto host = startHost(QStringLiteral("rogue-") + behaviour);
        QVERIFY2(hostGame(*host), qPrintable(dump(*host)));
        const QString hostLine = lastLine(*host, QStringLiteral("HOSTLINE "));
        const int ms = hostLine.section(QLatin1Char(' '), 0, 0).toInt();
        qint64 peakKiB = 0;
        QFile status(QStringLiteral("/proc/%1/status").arg(host->process().processId()));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& l : status.readAll().split('\n'))
                if (l.startsWith("VmHWM:"))
                    peakKiB = l.mid(6).trimmed().split(' ').first().toLongLong();
        qInfo("router line settled %d ms after INTERNET was chosen; the program's peak size %lld MB", ms,
              peakKiB / 1024);
        QVERIFY2(hostLine.endsWith(line), qPrintable(dump(*host)));
        QVERIFY2(ms <= 2000, qPrintable(dump(*host)));
        if (kPeakTellsSize)
            QVERIFY(peakKiB < 150 * 1024);
        takePictures(*host, QStringLiteral("rogue-") + behaviour);
        host->process().write("quit\n");
        QVERIFY2(host->process().waitForFinished(10000), qPrintable(dump(*host)));
    }
};

QTEST_GUILESS_MAIN(RouterNetnsTest)
#include "tst_router_netns.moc"
