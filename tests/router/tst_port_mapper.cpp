// The port mapper against scripted routers: which protocol wins, that a game
// never keeps half of its ports, that the caller never waits for the router,
// that leases are renewed before the router's grant runs out, and that every
// port is given back when the game ends or the program does. Also the status
// line the player reads.

#include "ScriptedRouter.h"
#include "lobby/RouterPorts.h"
#include "platform/portmap/PortMapper.h"
#include "platform/portmap/UpnpRouter.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <mutex>

using namespace zandle::platform::portmap;
using zandle::lobby::RouterPorts;
using zandle::routertest::ScriptedRouter;

namespace {

const PortRequest kTcp{Transport::Tcp, 27660};
const PortRequest kUdp{Transport::Udp, 47624};

// One router as the fake protocols see it; shared with the worker thread.
struct FakeRouter {
    std::mutex lock;
    bool answers = true;
    // Ports it refuses to forward.
    QList<PortRequest> refused;
    int grantSeconds = 3600;
    QString external = QStringLiteral("203.0.113.5");
    // When set, find() waits until the test releases it.
    QSemaphore* gate = nullptr;

    QList<PortRequest> forwarded;  // what it forwards now
    int mapCalls = 0;
    int unmapCalls = 0;

    QList<PortRequest> forwardedNow()
    {
        std::lock_guard<std::mutex> g(lock);
        return forwarded;
    }
    int maps()
    {
        std::lock_guard<std::mutex> g(lock);
        return mapCalls;
    }
};

class FakeProtocol final : public RouterProtocol {
public:
    FakeProtocol(QString name, std::shared_ptr<FakeRouter> router) : m_name(std::move(name)), m_router(std::move(router)) {}
    QString name() const override { return m_name; }
    bool find(int) override
    {
        if (m_router->gate)
            m_router->gate->acquire();
        std::lock_guard<std::mutex> g(m_router->lock);
        return m_router->answers;
    }
    QString externalAddress() override { return m_router->external; }
    QString localAddress() override { return QStringLiteral("192.168.1.20"); }
    MapResult map(const PortRequest& request, int leaseSeconds, const QString&) override
    {
        std::lock_guard<std::mutex> g(m_router->lock);
        ++m_router->mapCalls;
        if (!m_router->answers || m_router->refused.contains(request))
            return {false, 0, QStringLiteral("ConflictInMappingEntry")};
        if (!m_router->forwarded.contains(request))
            m_router->forwarded.append(request);
        return {true, std::min(leaseSeconds, m_router->grantSeconds), {}};
    }
    bool unmap(const PortRequest& request) override
    {
        std::lock_guard<std::mutex> g(m_router->lock);
        ++m_router->unmapCalls;
        return m_router->forwarded.removeAll(request) > 0;
    }

private:
    QString m_name;
    std::shared_ptr<FakeRouter> m_router;
};

ProtocolFactory protocols(std::shared_ptr<FakeRouter> upnp, std::shared_ptr<FakeRouter> natpmp = {})
{
    return [upnp, natpmp] {
        ProtocolList list;
        list.push_back(std::make_unique<FakeProtocol>(QStringLiteral("UPnP"), upnp));
        if (natpmp)
            list.push_back(std::make_unique<FakeProtocol>(QStringLiteral("NAT-PMP"), natpmp));
        return list;
    };
}

bool settled(const PortLease& lease)
{
    return lease.state() != PortLease::State::Asking;
}

}  // namespace

Q_DECLARE_METATYPE(PortLease::State)

class PortMapperTest : public QObject {
    Q_OBJECT
private slots:
    void everyPortOrNone_data();
    void everyPortOrNone();
    void callerNeverWaitsForTheRouter();
    void renewsBeforeTheGrantRunsOut();
    void failedRenewalIsReportedAndRetried();
    void portsGivenBack_data();
    void portsGivenBack();
    void statusLine_data();
    void statusLine();
    void unreachableFromTheListOutranksTheRouter();
    void hostileRouter_data();
    void hostileRouter();
    void abandonedExchangeHoldsUpNothing();
    void helpSectionExists();
};

void PortMapperTest::everyPortOrNone_data()
{
    QTest::addColumn<bool>("upnpAnswers");
    QTest::addColumn<bool>("upnpRefusesUdp");
    QTest::addColumn<bool>("natpmpAnswers");
    QTest::addColumn<PortLease::State>("state");
    QTest::addColumn<QString>("method");
    QTest::newRow("UPnP grants") << true << false << true << PortLease::State::Open << QStringLiteral("UPnP");
    QTest::newRow("no UPnP, NAT-PMP grants") << false << false << true << PortLease::State::Open << QStringLiteral("NAT-PMP");
    QTest::newRow("UPnP refuses a port, NAT-PMP grants") << true << true << true << PortLease::State::Open
                                                          << QStringLiteral("NAT-PMP");
    QTest::newRow("UPnP refuses a port, no NAT-PMP") << true << true << false << PortLease::State::Refused << QString();
    QTest::newRow("nothing answers") << false << false << false << PortLease::State::Refused << QString();
}

void PortMapperTest::everyPortOrNone()
{
    // Guards a game left with its TCP port forwarded but not its search port
    // (or the other way round) on a router that refused half of the request.
    QFETCH(bool, upnpAnswers);
    QFETCH(bool, upnpRefusesUdp);
    QFETCH(bool, natpmpAnswers);
    QFETCH(PortLease::State, state);
    QFETCH(QString, method);
    auto upnp = std::make_shared<FakeRouter>();
    upnp->answers = upnpAnswers;
    if (upnpRefusesUdp)
        upnp->refused << kUdp;
    auto natpmp = std::make_shared<FakeRouter>();
    natpmp->answers = natpmpAnswers;
    natpmp->external = QStringLiteral("198.51.100.44");

    PortMapper mapper(protocols(upnp, natpmp));
    auto lease = mapper.open({kTcp, kUdp}, QStringLiteral("Zandle game"));
    QTRY_VERIFY_WITH_TIMEOUT(settled(*lease), 5000);
    QCOMPARE(lease->state(), state);
    QCOMPARE(lease->method(), method);
    QVERIFY(mapper.waitForPending(2000));
    const auto& winner = method == QLatin1String("UPnP") ? upnp : natpmp;
    const auto& loser = method == QLatin1String("UPnP") ? natpmp : upnp;
    if (state == PortLease::State::Open) {
        QCOMPARE(winner->forwardedNow().size(), 2);
        QCOMPARE(lease->externalAddress(), winner->external);
    }
    QVERIFY(loser->forwardedNow().isEmpty());
    if (state == PortLease::State::Refused) {
        QVERIFY(upnp->forwardedNow().isEmpty() && natpmp->forwardedNow().isEmpty());
        QVERIFY(!lease->error().isEmpty());
    }
}

void PortMapperTest::callerNeverWaitsForTheRouter()
{
    // Guards the hosting window freezing while the router takes its time.
    QSemaphore gate;
    auto router = std::make_shared<FakeRouter>();
    router->gate = &gate;
    PortMapper mapper(protocols(router));
    auto lease = mapper.open({kTcp, kUdp}, QStringLiteral("Zandle game"));
    // The router has not even been found yet, and open() has returned.
    QCOMPARE(lease->state(), PortLease::State::Asking);
    QSignalSpy changed(lease.get(), &PortLease::stateChanged);
    QTest::qWait(100);
    QCOMPARE(changed.count(), 0);
    gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(lease->state(), PortLease::State::Open, 5000);
    QCOMPARE(changed.count(), 1);
}

void PortMapperTest::renewsBeforeTheGrantRunsOut()
{
    // Guards ports that close under a running game because the router granted
    // a shorter lease than asked for and nobody renewed it.
    auto router = std::make_shared<FakeRouter>();
    router->grantSeconds = 2;
    PortMapper mapper(protocols(router));
    auto lease = mapper.open({kTcp, kUdp}, QStringLiteral("Zandle game"));
    QTRY_COMPARE_WITH_TIMEOUT(lease->state(), PortLease::State::Open, 5000);
    QCOMPARE(lease->grantedSeconds(), 2);
    QCOMPARE(lease->renewalIntervalMs(), 1000);
    const int first = router->maps();
    QCOMPARE(first, 2);
    // Within one lease of 2 s, each port is asked for again at least once.
    QTRY_VERIFY_WITH_TIMEOUT(router->maps() >= first + 2, 2000);
    QCOMPARE(lease->state(), PortLease::State::Open);

    // A router that grants leases without end needs no renewal.
    auto endless = std::make_shared<FakeRouter>();
    endless->grantSeconds = 0;
    PortMapper other(protocols(endless));
    auto kept = other.open({kTcp}, QStringLiteral("Zandle game"));
    QTRY_COMPARE_WITH_TIMEOUT(kept->state(), PortLease::State::Open, 5000);
    QCOMPARE(kept->renewalIntervalMs(), 0);
}

void PortMapperTest::failedRenewalIsReportedAndRetried()
{
    // Guards a status line that still says "opened" after the router stopped
    // forwarding, and a lease that never recovers once the router is back.
    auto router = std::make_shared<FakeRouter>();
    router->grantSeconds = 2;
    PortMapper mapper(protocols(router));
    auto lease = mapper.open({kTcp, kUdp}, QStringLiteral("Zandle game"));
    QTRY_COMPARE_WITH_TIMEOUT(lease->state(), PortLease::State::Open, 5000);
    {
        std::lock_guard<std::mutex> g(router->lock);
        router->refused << kTcp;
    }
    QTRY_COMPARE_WITH_TIMEOUT(lease->state(), PortLease::State::Lost, 3000);
    QVERIFY(lease->error().contains(QLatin1String("TCP 27660")));
    {
        std::lock_guard<std::mutex> g(router->lock);
        router->refused.clear();
    }
    QTRY_COMPARE_WITH_TIMEOUT(lease->state(), PortLease::State::Open, 3000);
}

void PortMapperTest::portsGivenBack_data()
{
    QTest::addColumn<bool>("programEnds");
    QTest::newRow("the game ends (lease released)") << false;
    QTest::newRow("the program ends with the game still open") << true;
}

void PortMapperTest::portsGivenBack()
{
    // Guards ports left forwarded on the router after leaving or exiting.
    QFETCH(bool, programEnds);
    auto router = std::make_shared<FakeRouter>();
    auto mapper = std::make_unique<PortMapper>(protocols(router));
    auto lease = mapper->open({kTcp, kUdp}, QStringLiteral("Zandle game"));
    QTRY_COMPARE_WITH_TIMEOUT(lease->state(), PortLease::State::Open, 5000);
    QCOMPARE(router->forwardedNow().size(), 2);
    if (programEnds) {
        mapper.reset();  // waits for the router, within its bound
        QVERIFY(router->forwardedNow().isEmpty());
        lease.reset();   // nothing left to do, and nothing breaks
    } else {
        lease.reset();
        QVERIFY(mapper->waitForPending(2000));
        QVERIFY(router->forwardedNow().isEmpty());
    }
}

void PortMapperTest::statusLine_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QString>("external");
    QTest::addColumn<QString>("seen");   // the public list's "MyIP" answer
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");  // the address the window may show
    const QString unconfirmed =
        QStringLiteral("Router: ports opened (the external address it reported could not be confirmed)");
    // No list to hold the router's word against: shown, and said to be the router's word alone.
    QTest::newRow("opened, no list asked")
        << true << true << QStringLiteral("93.184.216.34") << QString()
        << QStringLiteral("Router: ports opened (external address 93.184.216.34, reported by the router, not "
                          "confirmed)")
        << QStringLiteral("93.184.216.34");
    QTest::newRow("opened, the list agrees") << true << true << QStringLiteral("93.184.216.34")
                                             << QStringLiteral("93.184.216.34")
                                             << QStringLiteral("Router: ports opened (external address 93.184.216.34)")
                                             << QStringLiteral("93.184.216.34");
    QTest::newRow("claims another public address than the list sees")
        << true << true << QStringLiteral("8.8.8.8") << QStringLiteral("93.184.216.34") << unconfirmed << QString();
    QTest::newRow("claims a private address") << true << true << QStringLiteral("192.168.1.1") << QString()
                                              << unconfirmed << QString();
    QTest::newRow("claims a documentation address") << true << true << QStringLiteral("203.0.113.5") << QString()
                                                    << unconfirmed << QString();
    QTest::newRow("claims a shared (carrier) address") << true << true << QStringLiteral("100.64.1.2") << QString()
                                                       << unconfirmed << QString();
    QTest::newRow("claims something that is no address") << true << true << QStringLiteral("example.com")
                                                         << QString() << unconfirmed << QString();
    QTest::newRow("opened, address unknown") << true << true << QString() << QString()
                                             << QStringLiteral("Router: ports opened") << QString();
    QTest::newRow("refused") << true << false << QString() << QString()
                             << QStringLiteral("Router did not allow automatic set-up: forward TCP port 27660 and "
                                               "UDP port 47624 to this computer")
                             << QString();
    QTest::newRow("turned off") << false << true << QString() << QString()
                                << QStringLiteral("Automatic router set-up is off: forward TCP port 27660 and UDP "
                                                  "port 47624 to this computer")
                                << QString();
}

void PortMapperTest::statusLine()
{
    // Guards the one line that tells the player whether others can reach the
    // game, and what to forward by hand when they cannot; and a router on the
    // local network that claims any outside address it likes (8.8.8.8, a
    // private one) getting it shown as the game's address.
    QFETCH(bool, automatic);
    QFETCH(bool, answers);
    QFETCH(QString, external);
    QFETCH(QString, seen);
    QFETCH(QString, line);
    QFETCH(QString, shown);
    auto router = std::make_shared<FakeRouter>();
    router->answers = answers;
    router->external = external;
    PortMapper mapper(protocols(router));
    RouterPorts ports(automatic ? &mapper : nullptr, 27660);
    QSignalSpy changed(&ports, &RouterPorts::statusChanged);
    if (automatic) {
        QVERIFY(ports.statusLine().startsWith(QLatin1String("Router: asking")));
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 5000);
    }
    ports.setSeenAddress(seen);
    QCOMPARE(ports.statusLine(), line);
    QCOMPARE(ports.confirmedExternalAddress(), shown);
    QCOMPARE(router->forwardedNow().size(), automatic && answers ? 2 : 0);
}

void PortMapperTest::unreachableFromTheListOutranksTheRouter()
{
    // Guards against "ports opened" staying on the line while the public
    // list's server cannot reach the game (a second router, a firewall): its
    // answer wins until an announcement gets through.
    auto router = std::make_shared<FakeRouter>();
    router->answers = true;
    router->external = QStringLiteral("93.184.216.34");
    PortMapper mapper(protocols(router));
    RouterPorts ports(&mapper, 27660);
    QSignalSpy changed(&ports, &RouterPorts::statusChanged);
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 5000);
    const QString opened = QStringLiteral(
        "Router: ports opened (external address 93.184.216.34, reported by the router, not confirmed)");
    QCOMPARE(ports.statusLine(), opened);
    QVERIFY(!ports.needsForwardingByHand());

    ports.setAnnouncement(zandle::lobby::gamelist::Announcement::Unreachable);
    const QString advice = QStringLiteral("Announced but not reachable, so not listed: forward TCP port 27660 and UDP "
                                          "port 47624 to this computer");
    QCOMPARE(ports.statusLine(), advice);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().at(0).toString(), advice);
    QVERIFY(ports.needsForwardingByHand());
    QVERIFY(ports.details().contains(QStringLiteral("could not connect to TCP port 27660")));
    // A repeat still checking says nothing new.
    ports.setAnnouncement(zandle::lobby::gamelist::Announcement::Checking);
    QCOMPARE(ports.statusLine(), advice);
    QCOMPARE(changed.count(), 2);

    ports.setAnnouncement(zandle::lobby::gamelist::Announcement::Listed);
    QCOMPARE(ports.statusLine(), opened);
    QCOMPARE(changed.count(), 3);
    QVERIFY(!ports.needsForwardingByHand());
}

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The real UPnP client, searching at `port` on loopback.
ProtocolFactory upnpAt(const std::shared_ptr<std::atomic<quint16>>& port)
{
    return [port] {
        ProtocolList list;
        list.push_back(std::make_unique<UpnpRouter>(QStringLiteral("127.0.0.1"), port->load()));
        return list;
    };
}

}  // namespace

Q_DECLARE_METATYPE(ScriptedRouter::Behaviour)

void PortMapperTest::hostileRouter_data()
{
    QTest::addColumn<ScriptedRouter::Behaviour>("behaviour");
    QTest::addColumn<PortLease::State>("state");
    QTest::addColumn<int>("settlesWithinMs");
    QTest::addColumn<int>("grantedSeconds");   // when the lease opens
    QTest::newRow("honest") << ScriptedRouter::Behaviour::Honest << PortLease::State::Open << kFindBudgetMs
                            << kLeaseSeconds;
    QTest::newRow("200 MB description") << ScriptedRouter::Behaviour::HugeDescription << PortLease::State::Refused
                                        << kFindBudgetMs << 0;
    QTest::newRow("chunked description without end") << ScriptedRouter::Behaviour::HugeChunkedDescription
                                                     << PortLease::State::Refused << kFindBudgetMs << 0;
    QTest::newRow("description one byte every 3 s") << ScriptedRouter::Behaviour::SlowDescription
                                                    << PortLease::State::Refused << kFindBudgetMs << 0;
    QTest::newRow("answers one byte every 3 s") << ScriptedRouter::Behaviour::SlowAnswers << PortLease::State::Refused
                                                << kFindBudgetMs + kAnswerWaitMs << 0;
    QTest::newRow("control address on another host") << ScriptedRouter::Behaviour::ForeignControl
                                                     << PortLease::State::Refused << kFindBudgetMs << 0;
    QTest::newRow("only leases without an end") << ScriptedRouter::Behaviour::PermanentLeasesOnly
                                                << PortLease::State::Open << kFindBudgetMs << 0;
}

void PortMapperTest::hostileRouter()
{
    // Guards a router on the local network stalling or bloating the game: a
    // 200 MB description took the program from 44 to 245 MB (a chunked one
    // 5 s, past the search budget), and one sent a byte every 3 s left the
    // router line at "asking..." for good with the mapper's worker stuck
    // behind it. Whatever the router sends, the lease settles within the
    // budget and the program reads no more than the cap. Also guards the
    // reading of what the router says: a description that sends the game's
    // requests to another host is not followed, and a router that keeps only
    // leases without an end (its UPnP error read from the fault) still opens
    // the ports.
    QFETCH(ScriptedRouter::Behaviour, behaviour);
    QFETCH(PortLease::State, state);
    QFETCH(int, settlesWithinMs);
    QFETCH(int, grantedSeconds);
    ScriptedRouter router(behaviour);
    auto port = std::make_shared<std::atomic<quint16>>(router.ssdpPort());
    PortMapper mapper(upnpAt(port));
    const qint64 before = residentKiB();
    QElapsedTimer clock;
    clock.start();
    auto lease = mapper.open({kTcp, kUdp}, QStringLiteral("Zandle game"));
    QTRY_VERIFY_WITH_TIMEOUT(settled(*lease), 20000);
    const qint64 settledMs = clock.elapsed();
    const qint64 grownKiB = residentKiB() - before;
    qInfo("settled in %lld ms; the router got %lld bytes out; the program grew by %lld KiB", settledMs,
          router.bytesSent(), grownKiB);
    QCOMPARE(lease->state(), state);
    // A little room for the machine's load; far less than one more answer wait.
    QVERIFY(settledMs < settlesWithinMs + 500);
    QVERIFY(grownKiB < 16 * 1024);
    QCOMPARE(router.requestsElsewhere(), 0);
    if (state == PortLease::State::Open) {
        QCOMPARE(lease->externalAddress(), QStringLiteral("1.2.3.4"));
        QCOMPARE(lease->grantedSeconds(), grantedSeconds);
        QCOMPARE(router.mappings(), 2);
    } else {
        QVERIFY(!lease->error().isEmpty() || lease->method().isEmpty());
    }
}

void PortMapperTest::abandonedExchangeHoldsUpNothing()
{
    // Guards the mapper's one worker staying stuck behind a router that
    // trickles its description: once the hosting window lets its lease go,
    // the next lease is asked at once.
    ScriptedRouter slow(ScriptedRouter::Behaviour::SlowDescription);
    ScriptedRouter honest(ScriptedRouter::Behaviour::Honest);
    auto port = std::make_shared<std::atomic<quint16>>(slow.ssdpPort());
    PortMapper mapper(upnpAt(port));
    auto first = mapper.open({kTcp}, QStringLiteral("Zandle game"));
    QTest::qWait(300);   // the description is trickling in
    QCOMPARE(first->state(), PortLease::State::Asking);
    first.reset();
    port->store(honest.ssdpPort());
    QElapsedTimer clock;
    clock.start();
    auto second = mapper.open({kTcp}, QStringLiteral("Zandle game"));
    QTRY_VERIFY_WITH_TIMEOUT(settled(*second), 5000);
    qInfo("the next lease settled %lld ms after the stuck one was let go", clock.elapsed());
    QCOMPARE(second->state(), PortLease::State::Open);
    // Well before the stuck search's own deadline would have freed the worker.
    QVERIFY(clock.elapsed() < kFindBudgetMs - 300);
}

void PortMapperTest::helpSectionExists()
{
    // Guards the status line's "What to do?" link landing on no section of
    // the manual.
    const QString page = QString::fromLatin1(RouterPorts::kHelpPage);
    QFile file(QStringLiteral(ZANDLE_SOURCE_DIR "data/help/help/") + page.section(QLatin1Char('#'), 0, 0));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QVERIFY(html.contains(QStringLiteral("id=\"%1\"").arg(page.section(QLatin1Char('#'), 1))));
}

QTEST_GUILESS_MAIN(PortMapperTest)
#include "tst_port_mapper.moc"
