// Two list server nodes on one PostgreSQL database, as a load balancer would
// have them: two lighttpd servers, each with its own FastCGI pool and site
// folder (the generated configuration, NODE a and b), and a PostgreSQL
// cluster the test starts itself. What one node is told, the other answers
// at once; the background checks run in one checker for the database, not
// one per node.

#include "ListDatabase.h"
#include "PostgresCluster.h"
#include "Storage.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <memory>

using namespace zandle;

namespace {

constexpr int kPatienceMs = 15000;

quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// One node: a lighttpd with the list program's FastCGI pool.
struct Node {
    QTemporaryDir site;
    QProcess lighttpd;
    quint16 port = 0;

    bool start(const QString& name, const QString& database, const QStringList& more = {})
    {
        port = freePort();
        QProcess generate;
        generate.start(QStringLiteral(ZANDLE_CMAKE_COMMAND),
                       QStringList{QStringLiteral("-DPORT=%1").arg(port), QStringLiteral("-DSITE=") + site.path(),
                                   QStringLiteral("-DCGI_BIN=" ZANDLE_CGI_BIN_DIR), QStringLiteral("-DDB=") + database,
                                   QStringLiteral("-DNODE=") + name, QStringLiteral("-DPROCS=2")}
                           + more + QStringList{QStringLiteral("-P"), QStringLiteral(ZANDLE_LIGHTTPD_GENERATOR)});
        if (!generate.waitForFinished(20000) || generate.exitCode() != 0) {
            qWarning() << generate.readAllStandardError();
            return false;
        }
        const QString program = QStandardPaths::findExecutable(
            QStringLiteral("lighttpd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A checker ends soon after its last check.
        environment.insert(QStringLiteral("ZANDLE_CHECKER_IDLE_MS"), QStringLiteral("3000"));
        environment.insert(QStringLiteral("ZANDLE_PROBE_TIMEOUT_MS"), QStringLiteral("1000"));
        lighttpd.setProcessEnvironment(environment);
        lighttpd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        lighttpd.start(program, {QStringLiteral("-D"), QStringLiteral("-f"), site.filePath(QStringLiteral("lighttpd.conf"))});
        if (!lighttpd.waitForStarted(5000))
            return false;
        return QTest::qWaitFor(
                   [this] {
                       if (lighttpd.state() != QProcess::Running)
                           return true;
                       QTcpSocket probe;
                       probe.connectToHost(QHostAddress::LocalHost, port);
                       return probe.waitForConnected(200);
                   },
                   kPatienceMs)
               && lighttpd.state() == QProcess::Running;
    }
    void stop()
    {
        if (lighttpd.state() == QProcess::NotRunning)
            return;
        lighttpd.terminate();
        if (!lighttpd.waitForFinished(5000)) {
            lighttpd.kill();
            lighttpd.waitForFinished(5000);
        }
    }
};

struct Answer {
    int status = 0;
    QByteArray body;
};

}  // namespace

class TestGameListNodes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void whatOneNodeIsToldTheOtherAnswers();
    void oneCheckerForTheDatabase();
    void behindALoadBalancerThePlayersAddressCounts();

private:
    Answer post(Node& node, const QByteArray& body);
    Answer get(Node& node, const QString& pathAndQuery);
    QList<bool> checkerLocks();

    tests::PostgresCluster m_cluster;
    QString m_database;
    Node m_a;
    Node m_b;
    Node m_proxied;
    QNetworkAccessManager m_network;
};

Answer TestGameListNodes::post(Node& node, const QByteArray& body)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/cgi-bin/zandleserver/zandle.cgi").arg(node.port)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    std::unique_ptr<QNetworkReply> reply(m_network.post(request, body));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, kPatienceMs))
        return {};
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

Answer TestGameListNodes::get(Node& node, const QString& pathAndQuery)
{
    std::unique_ptr<QNetworkReply> reply(
        m_network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(node.port) + pathAndQuery))));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, kPatienceMs))
        return {};
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

QList<bool> TestGameListNodes::checkerLocks()
{
    // Who holds, or waits for, the checker's lock (LockKey::Checker).
    QList<bool> granted;
    auto db = server::openConnection(server::StorageAddress::parse(m_database.toStdString()));
    server::Statement locks(*db, "SELECT CASE WHEN granted THEN 1 ELSE 0 END FROM pg_locks "
                                 "WHERE locktype = 'advisory' AND classid = 3 AND objid = 0 AND objsubid = 2");
    while (locks.step() == server::Step::Row)
        granted << (locks.number(0) == 1);
    return granted;
}

void TestGameListNodes::initTestCase()
{
    QVERIFY2(m_cluster.start(), qPrintable(m_cluster.error()));
    QVERIFY2(m_cluster.createDatabase(QStringLiteral("list")), qPrintable(m_cluster.error()));
    m_database = m_cluster.uri(QStringLiteral("list"));
    QVERIFY(m_a.site.isValid() && m_b.site.isValid());
    QVERIFY2(m_a.start(QStringLiteral("a"), m_database), "node a did not start");
    QVERIFY2(m_b.start(QStringLiteral("b"), m_database), "node b did not start");
    // A node behind a load balancer on 127.0.0.1.
    QVERIFY2(m_proxied.start(QStringLiteral("c"), m_database, {QStringLiteral("-DPROXY=127.0.0.1")}),
             "node c did not start");
}

void TestGameListNodes::cleanupTestCase()
{
    m_a.stop();
    m_b.stop();
    m_proxied.stop();
    m_cluster.stop();
}

void TestGameListNodes::init()
{
    QCOMPARE(post(m_a, "=&servername=&netport=&game_status=Stop").status, 200);
    QCOMPARE(post(m_b, "=&servername=&netport=&game_status=List").body, QByteArray());
}

void TestGameListNodes::whatOneNodeIsToldTheOtherAnswers()
{
    // Guards against nodes that answer from what they kept: each node's pool
    // has answered the list before, then a Start through one node is in the
    // other's next answer (the plain list, a search and the web page), and a
    // Stop through the other clears it from the first.
    QTcpServer game;
    QVERIFY(game.listen(QHostAddress::AnyIPv4, 0));
    const QByteArray list = "=&servername=&netport=&game_status=List";
    const QByteArray search = list + "&language=de&free_seat=1";
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(post(m_a, list).body, QByteArray());
        QCOMPARE(post(m_b, search).body, QByteArray());
    }
    const Answer started = post(m_a, "=&servername=Two Nodes&netport=" + QByteArray::number(game.serverPort())
                                         + "&game_status=Start&language=de&board=5&players=1&max_players=4");
    QCOMPARE(started.body, QByteArray("OK"));
    QCOMPARE(post(m_b, list).body, QByteArray("|127.0.0.1|"));
    QCOMPARE(post(m_b, search).body, QByteArray("|127.0.0.1|"));
    QVERIFY(get(m_b, QStringLiteral("/games?language=de")).body.contains("Two Nodes"));

    QCOMPARE(post(m_b, "=&servername=&netport=&game_status=Stop").body, QByteArray("OK"));
    QCOMPARE(post(m_a, list).body, QByteArray());
    QCOMPARE(post(m_a, search).body, QByteArray());
    QVERIFY(!get(m_a, QStringLiteral("/games")).body.contains("Two Nodes"));
}

void TestGameListNodes::oneCheckerForTheDatabase()
{
    // Guards against one checker per node all checking the same hosts:
    // reports through both nodes start a checker on each, one checks while
    // the other waits for its lock, and every dead host leaves the list.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 deadPort = closed.serverPort();
    closed.close();
    {
        server::Database db(m_database.toStdString());
        QVERIFY(db.ok());
        server::WriteTransaction transaction(db);
        for (int i = 1; i <= 20; ++i) {
            server::NewEntry entry;
            entry.address = QStringLiteral("127.20.%1.1").arg(i).toStdString();
            entry.servername = "Gone";
            entry.netport = std::to_string(deadPort);
            entry.port = deadPort;
            entry.started = qint64(std::time(nullptr)) - 60;
            entry.listed = true;
            QVERIFY(server::insertEntry(transaction, entry));
        }
        QVERIFY(transaction.commit());
    }
    QCOMPARE(post(m_a, "=&servername=&netport=&game_status=List").body.count('|'), 40);

    bool oneWaited = false;
    int mostHolding = 0;
    const auto look = [&] {
        const QList<bool> locks = checkerLocks();
        mostHolding = std::max(mostHolding, int(locks.count(true)));
        oneWaited = oneWaited || (locks.count(true) == 1 && locks.count(false) == 1);
    };
    for (int i = 1; i <= 20; ++i) {
        Node& node = i % 2 ? m_a : m_b;
        const Answer report = post(node, "=&servername=&netport=&game_status=KillServer&IP_Num=127.20."
                                             + QByteArray::number(i) + ".1");
        QCOMPARE(report.status, 200);
        QVERIFY2(report.body == "Checking" || report.body == "Removed", report.body.constData());
        look();
    }
    QVERIFY(QTest::qWaitFor(
        [&] {
            look();
            return post(m_b, "=&servername=&netport=&game_status=List").body.isEmpty();
        },
        kPatienceMs));
    QVERIFY(QTest::qWaitFor(
        [&] {
            look();
            return oneWaited;
        },
        kPatienceMs));
    QCOMPARE(mostHolding, 1);
    // Both checkers end once idle, and with them their locks.
    QVERIFY(QTest::qWaitFor([&] { return checkerLocks().isEmpty(); }, kPatienceMs));
}

namespace {

// A request as the load balancer passes it on: the PROXY protocol's header
// naming the player, then the player's request; from `source`. The answer's
// status line and body; empty when the node closed the connection unanswered.
QPair<QByteArray, QByteArray> throughBalancer(quint16 port, const QByteArray& player, const QByteArray& body,
                                              const QString& source = QStringLiteral("127.0.0.1"))
{
    QTcpSocket socket;
    socket.bind(QHostAddress(source));
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(kPatienceMs))
        return {};
    socket.write("PROXY TCP4 " + player + " 127.0.0.1 40000 " + QByteArray::number(port) + "\r\n"
                 "POST /cgi-bin/zandleserver/zandle.cgi HTTP/1.0\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray answer;
    while (socket.waitForReadyRead(kPatienceMs))
        answer += socket.readAll();
    answer += socket.readAll();
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    return {answer.left(answer.indexOf("\r\n")), headEnd < 0 ? QByteArray() : answer.mid(headEnd + 4)};
}

}  // namespace

void TestGameListNodes::behindALoadBalancerThePlayersAddressCounts()
{
    // Guards against a list behind a load balancer that takes every player
    // for the balancer (every game the balancer's, one network's quota for
    // all) or that believes anybody who claims an address: the PROXY
    // header of the balancer (and of nobody else) names the player.
    QCOMPARE(throughBalancer(m_proxied.port, "203.0.113.5", "=&servername=&game_status=MyIP").second,
             QByteArray("IP=203.0.113.5"));
    {
        server::Database db(m_database.toStdString());
        QVERIFY(db.ok());
        server::WriteTransaction transaction(db);
        server::NewEntry entry;
        entry.address = "203.0.113.5";
        entry.servername = "Far away";
        entry.port = 47624;
        entry.started = qint64(std::time(nullptr));
        entry.listed = true;
        QVERIFY(server::insertEntry(transaction, entry));
        QVERIFY(transaction.commit());
    }
    QCOMPARE(post(m_a, "=&servername=&netport=&game_status=List").body, QByteArray("|203.0.113.5|"));
    // Somebody else's Stop, through the balancer, leaves the game alone; the player's own removes it.
    QCOMPARE(throughBalancer(m_proxied.port, "203.0.113.6", "=&servername=&netport=&game_status=Stop").second,
             QByteArray("OK"));
    QCOMPARE(post(m_a, "=&servername=&netport=&game_status=List").body, QByteArray("|203.0.113.5|"));
    QCOMPARE(throughBalancer(m_proxied.port, "203.0.113.5", "=&servername=&netport=&game_status=Stop").second,
             QByteArray("OK"));
    QCOMPARE(post(m_a, "=&servername=&netport=&game_status=List").body, QByteArray());
    // A header from anybody but the balancer names nobody.
    const auto forged = throughBalancer(m_proxied.port, "203.0.113.5", "=&servername=&game_status=MyIP",
                                        QStringLiteral("127.0.0.7"));
    QVERIFY2(!forged.second.contains("203.0.113.5"), forged.first.constData());
}

QTEST_GUILESS_MAIN(TestGameListNodes)
#include "tst_gamelist_nodes.moc"
