// The whole public-list story through a real web server: lighttpd on
// 127.0.0.1 running the list script with the generated configuration, and the
// game's clients talking to it as the hosting, join and main windows do.

#include "lobby/Connection.h"
#include "lobby/GameListEndpoint.h"
#include "lobby/PublicGameList.h"
#include "platform/ui/Dialogs.h"
#include "settings/Settings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "ListDatabase.h"

#include <ctime>
#include <memory>

using namespace zandle;
using lobby::PublicGameList;
using lobby::gamelist::Window;

namespace {

constexpr int kPatienceMs = 10000;

quint16 closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

bool waitFor(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, kPatienceMs);
}

struct ListWindow {
    ListWindow(Window window, const settings::Settings& settings)
    {
        lobby::PublicGameListOptions options;
        options.supportAddress = QStringLiteral("help@example.org");
        list = std::make_unique<PublicGameList>(window, lobby::gameListEndpoint(settings), options);
        // The boxes the window would show for this client's failures.
        QObject::connect(list.get(), &PublicGameList::requestFailed, list.get(),
                         [this, window, options](lobby::gamelist::Request, int code, const QString& info, bool shown) {
                             if (shown)
                                 boxes << lobby::gamelist::failureText(window, code, info, options.supportAddress);
                         });
        QObject::connect(list.get(), &PublicGameList::gameListFinished, list.get(), [this] { ++listsFinished; });
        QObject::connect(list.get(), &PublicGameList::internetAddressFetched, list.get(),
                         [this](const QString& a) { addresses << a; });
    }
    QStringList boxes;
    int listsFinished = 0;
    QStringList addresses;
    std::unique_ptr<PublicGameList> list;

    // Waits until every request of this client has its answer (or failed).
    bool settle() { return waitFor([this] { return list->pendingCount() == 0; }); }
    // Asks for the list and waits for it.
    bool requestList()
    {
        const int before = listsFinished;
        list->requestGameList();
        return waitFor([this, before] { return listsFinished > before; });
    }
    // Asks for this machine's Internet address and waits for it.
    QString fetchAddress()
    {
        const qsizetype before = addresses.size();
        list->requestInternetAddress();
        if (!waitFor([this, before] { return addresses.size() > before; }))
            return QStringLiteral("<no answer>");
        return addresses.last();
    }
};

}  // namespace

class TestGameListServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void hostListAndWithdraw();
    void announcementIsChecked();
    void reportedDeadHostLeavesTheList();
    void closingTheSessionWithdrawsTheListing();
    void oddSessionNamesAreHarmless();
    void oversizedRequestIsRefused();
    void unknownStatusIsABadRequest();

private:
    QStringList currentList();
    bool startServer();
    bool listDirectly(const QByteArray& address, quint16 port);

    QTemporaryDir m_site;
    QProcess m_lighttpd;
    quint16 m_port = 0;
    settings::Settings m_settings;
};

bool TestGameListServer::startServer()
{
    m_port = closedPort();
    if (m_port == 0)
        return false;
    QProcess generate;
    generate.start(QStringLiteral(ZANDLE_CMAKE_COMMAND),
                   {QStringLiteral("-DPORT=%1").arg(m_port), QStringLiteral("-DSITE=") + m_site.path(),
                    QStringLiteral("-DCGI_BIN=" ZANDLE_CGI_BIN_DIR), QStringLiteral("-P"),
                    QStringLiteral(ZANDLE_LIGHTTPD_GENERATOR)});
    if (!generate.waitForFinished(20000) || generate.exitCode() != 0) {
        qWarning() << generate.readAllStandardError();
        return false;
    }
    const QString lighttpd = QStandardPaths::findExecutable(
        QStringLiteral("lighttpd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/bin")});
    // The checker a request starts ends soon after its last check.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZANDLE_CHECKER_IDLE_MS"), QStringLiteral("2000"));
    m_lighttpd.setProcessEnvironment(environment);
    m_lighttpd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_lighttpd.start(lighttpd, {QStringLiteral("-D"), QStringLiteral("-f"), m_site.filePath(QStringLiteral("lighttpd.conf"))});
    if (!m_lighttpd.waitForStarted(5000))
        return false;
    // Ready once it accepts connections (or gone when the port was taken).
    return waitFor([this] {
        if (m_lighttpd.state() != QProcess::Running)
            return true;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        return probe.waitForConnected(200);
    }) && m_lighttpd.state() == QProcess::Running;
}

void TestGameListServer::initTestCase()
{
    const QString lighttpd = QStandardPaths::findExecutable(
        QStringLiteral("lighttpd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/bin")});
    if (lighttpd.isEmpty())
        QSKIP("lighttpd is not installed (apt-get install lighttpd): the end-to-end list test cannot run");
    QVERIFY(m_site.isValid());
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt)
        started = startServer();
    QVERIFY2(started, "lighttpd did not start");
    m_settings.webServerHost = QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void TestGameListServer::cleanupTestCase()
{
    if (m_lighttpd.state() != QProcess::NotRunning) {
        m_lighttpd.terminate();
        if (!m_lighttpd.waitForFinished(5000)) {
            m_lighttpd.kill();
            m_lighttpd.waitForFinished(5000);
        }
    }
}

void TestGameListServer::init()
{
    // Every test starts with this machine off the list.
    ListWindow main(Window::Main, m_settings);
    main.list->withdrawListing();
    QVERIFY(main.settle());
    QCOMPARE(currentList(), QStringList{});
}

bool TestGameListServer::listDirectly(const QByteArray& address, quint16 port)
{
    // A host that passed its check a while ago and has gone since.
    server::Database db(m_site.filePath(QStringLiteral("gamelist.sqlite")).toStdString());
    if (!db.ok())
        return false;
    server::WriteTransaction transaction(db);
    server::NewEntry entry;
    entry.address = address.toStdString();
    entry.servername = "Game";
    entry.netport = std::to_string(port);
    entry.port = port;
    entry.started = qint64(std::time(nullptr)) - 120;
    entry.listed = true;
    return server::insertEntry(transaction, entry) && transaction.commit();
}

QStringList TestGameListServer::currentList()
{
    ListWindow join(Window::Join, m_settings);
    if (!join.requestList() || !join.boxes.isEmpty())
        return {QStringLiteral("<failed>")};
    return join.list->hosts();
}

void TestGameListServer::hostListAndWithdraw()
{
    QTcpServer game;
    QVERIFY(game.listen(QHostAddress::LocalHost, 0));

    ListWindow hosting(Window::Hosting, m_settings);
    QCOMPARE(hosting.fetchAddress(), QStringLiteral("127.0.0.1"));
    QCOMPARE(hosting.list->lastAnswer(), QStringLiteral("IP=127.0.0.1"));
    hosting.list->announce(QStringLiteral("Zandle Game"), QString::number(game.serverPort()));
    QVERIFY(hosting.settle());
    QCOMPARE(hosting.list->lastAnswer(), QStringLiteral("OK"));

    ListWindow join(Window::Join, m_settings);
    QVERIFY(join.requestList());
    QCOMPARE(join.list->hosts(), QStringList{QStringLiteral("127.0.0.1")});
    QCOMPARE(join.list->log(),
             QStringLiteral("Requesting games list from CGI script\r\nCGI returned: 127.0.0.1\r\n"));

    ListWindow main(Window::Main, m_settings);
    main.list->withdrawListing();
    QVERIFY(main.settle());
    QVERIFY(join.requestList());
    QCOMPARE(join.list->hosts(), QStringList{});
    QVERIFY(hosting.boxes.isEmpty() && join.boxes.isEmpty() && main.boxes.isEmpty());
}

void TestGameListServer::announcementIsChecked()
{
    // Guards against listing a game nobody can reach: the hosting window's
    // announcement is answered with what the list server's own check found.
    QTcpServer game;
    QVERIFY(game.listen(QHostAddress::AnyIPv4, 0));
    ListWindow hosting(Window::Hosting, m_settings);
    ListWindow join(Window::Join, m_settings);

    hosting.list->announce(QStringLiteral("Zandle Game"), QString::number(game.serverPort()));
    QVERIFY(hosting.settle());
    QCOMPARE(hosting.list->lastAnswer(), QStringLiteral("OK"));
    QCOMPARE(currentList(), QStringList{QStringLiteral("127.0.0.1")});
    // A report within the minute is settled by that check.
    join.list->dropHost(QStringLiteral("127.0.0.1"));
    QVERIFY(join.settle());
    QCOMPARE(join.list->lastAnswer(), QStringLiteral("Kept"));

    // The same host now announces a port nobody listens on: off the list.
    hosting.list->announce(QStringLiteral("Zandle Game"), QString::number(closedPort()));
    QVERIFY(hosting.settle());
    QCOMPARE(hosting.list->lastAnswer(), QStringLiteral("Unreachable"));
    QCOMPARE(currentList(), QStringList{});
    QVERIFY(hosting.boxes.isEmpty() && join.boxes.isEmpty());
}

void TestGameListServer::reportedDeadHostLeavesTheList()
{
    // Guards against reports that wait for the check (each holding a server
    // process): the report is answered at once, and the checker the server
    // starts in the background takes the dead host off the list.
    QVERIFY(listDirectly("127.0.0.1", closedPort()));
    QCOMPARE(currentList(), QStringList{QStringLiteral("127.0.0.1")});
    ListWindow join(Window::Join, m_settings);
    join.list->dropHost(QStringLiteral("127.0.0.1"));
    QVERIFY(join.settle());
    QCOMPARE(join.list->lastAnswer(), QStringLiteral("Checking"));
    QTRY_COMPARE_WITH_TIMEOUT(currentList(), QStringList{}, kPatienceMs);
    QVERIFY(join.boxes.isEmpty());
}

void TestGameListServer::closingTheSessionWithdrawsTheListing()
{
    QTcpServer game;
    QVERIFY(game.listen(QHostAddress::AnyIPv4, 0));
    ListWindow hosting(Window::Hosting, m_settings);
    hosting.list->announce(QStringLiteral("Zandle Game"), QString::number(game.serverPort()));
    QVERIFY(hosting.settle());
    QCOMPARE(currentList(), QStringList{QStringLiteral("127.0.0.1")});

    ListWindow main(Window::Main, m_settings);
    lobby::ConnectionState state;
    state.withdrawListing = main.list->withdrawListingHook();
    state.onPublicList = true;
    lobby::closeConnection(state);
    QVERIFY(main.settle());
    QCOMPARE(currentList(), QStringList{});
}

void TestGameListServer::oddSessionNamesAreHarmless()
{
    QTcpServer game;
    QVERIFY(game.listen(QHostAddress::AnyIPv4, 0));
    ListWindow hosting(Window::Hosting, m_settings);
    for (const QString& name : {QStringLiteral("x'); DROP TABLE servers;--"), QStringLiteral("|10.9.9.9||10.8.8.8|"),
                                QStringLiteral("Robert\"; DELETE FROM servers; --")}) {
        hosting.list->announce(name, QString::number(game.serverPort()));
        QVERIFY(hosting.settle());
        QCOMPARE(hosting.list->lastAnswer(), QStringLiteral("OK"));
        // One entry, this machine's, whatever the name held.
        QCOMPARE(currentList(), QStringList{QStringLiteral("127.0.0.1")});
    }
    QVERIFY(hosting.boxes.isEmpty());
}

void TestGameListServer::oversizedRequestIsRefused()
{
    ListWindow hosting(Window::Hosting, m_settings);
    hosting.list->announce(QString(6000, QLatin1Char('z')), QStringLiteral("0"));
    QVERIFY(hosting.settle());
    QCOMPARE(hosting.list->lastErrorCode(), 413);
    QCOMPARE(hosting.boxes.size(), 1);
    QVERIFY2(hosting.boxes[0].startsWith(QStringLiteral("An error has occured: Error # 413: ")), qPrintable(hosting.boxes[0]));
    QVERIFY(hosting.boxes[0].endsWith(QStringLiteral("contact Tech Support (help@example.org).")));
    QCOMPARE(currentList(), QStringList{});
}

void TestGameListServer::unknownStatusIsABadRequest()
{
    // No window sends an unknown status; another program might.
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(settings::gameListAddress(m_settings)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArrayLiteral("=&servername=&netport=&game_status=Bogus")));
    QVERIFY(waitFor([&] { return reply->isFinished(); }));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);

    // A bad address in "KillServer" is refused the same way; nobody waits
    // for a report, so the join window shows no box for it and goes on.
    ListWindow join(Window::Join, m_settings);
    join.list->dropHost(QStringLiteral("not-an-address"));
    QVERIFY(join.settle());
    QCOMPARE(join.list->lastErrorCode(), 400);
    QVERIFY(join.boxes.isEmpty());
    QCOMPARE(currentList(), QStringList{});
}

QTEST_GUILESS_MAIN(TestGameListServer)
#include "tst_gamelist_server.moc"
