// The public-list client against a scripted HTTP peer on 127.0.0.1: what goes
// on the wire, how answers are read, and every failure path with the box its
// window shows for it. Every request ends in a signal; the tests wait for it.

#include "lobby/Connection.h"
#include "lobby/GameListEndpoint.h"
#include "lobby/PublicGameList.h"
#include "lobby/RouterPorts.h"
#include "settings/Settings.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using namespace zandle;
using lobby::PublicGameList;
using lobby::gamelist::Window;

namespace {

// Longest any single test waits for something that must happen.
constexpr int kPatienceMs = 10000;

// A minimal HTTP/1.1 peer: records each request and answers it as told.
class ScriptedHttpPeer : public QObject {
public:
    // Answer replies with the set status, reason and body and then closes; Silent records the
    // request and never replies, so the client has to time out; Hangup records the request and
    // then aborts the connection without a reply.
    enum class Mode { Answer, Silent, Hangup };

    ScriptedHttpPeer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several queued connections, so the loop
            // drains them all.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                m_sockets.push_back(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
            }
        });
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
    }

    quint16 port() const { return m_server.serverPort(); }
    // Also switches the mode back to Answer, so calling it after setMode(Silent) makes the peer
    // reply again.
    void answer(int status, QByteArray reason, QByteArray body)
    {
        m_mode = Mode::Answer;
        m_status = status;
        m_reason = std::move(reason);
        m_body = std::move(body);
    }
    void setMode(Mode mode) { m_mode = mode; }

    // One complete request: the request line without its CR, and exactly Content-Length bytes of
    // body.
    struct Seen {
        QByteArray requestLine;
        QByteArray body;
    };
    // Public so tests can count and inspect requests; each entry is appended before the mode is
    // applied, so requests the peer ignores or hangs up on are still recorded.
    QList<Seen> seen;

private:
    // Gathers bytes per socket until the header block and the whole body have arrived. For
    // example, with a header block ending at index 120 and "Content-Length: 40", nothing is
    // handled until the buffer holds 120 + 4 + 40 = 164 bytes. Header names are matched after
    // trimming and lower-casing, and a request without Content-Length counts as having an empty
    // body.
    void onData(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = buffer.left(headEnd);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n')) {
            if (line.trimmed().toLower().startsWith("content-length:"))
                length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
        // The body is incomplete, so wait for the next readyRead; the partial bytes stay in
        // m_buffers.
        if (buffer.size() < headEnd + 4 + length)
            return;
        // The request line is everything in the head before the first CR.
        seen.push_back({head.left(head.indexOf('\r')), buffer.mid(headEnd + 4, length)});
        // The whole buffer is emptied, so any bytes after the first complete request on this
        // connection are dropped with it.
        buffer.clear();
        switch (m_mode) {
        case Mode::Silent:
            return;
        case Mode::Hangup:
            socket->abort();
            return;
        case Mode::Answer:
            // Content-Length matches the body and the reply says Connection: close, so the client
            // can tell where the answer ends.
            socket->write("HTTP/1.1 " + QByteArray::number(m_status) + ' ' + m_reason + "\r\n"
                          "Content-Type: text/plain\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
            // disconnectFromHost lets the queued reply finish writing before the socket closes,
            // unlike abort in the Hangup case.
            socket->disconnectFromHost();
            return;
        }
    }

    QTcpServer m_server;
    QList<QTcpSocket*> m_sockets;
    // Partial requests are kept per socket, so two connections that are read in turn cannot mix
    // their bytes.
    QHash<QTcpSocket*, QByteArray> m_buffers;
    Mode m_mode = Mode::Answer;
    int m_status = 200;
    QByteArray m_reason = "OK";
    QByteArray m_body;
};

// A local port with nobody listening on it.
quint16 closedPort()
{
    // Binding port 0 and closing it again yields a port that was free a moment ago, so a
    // connection to it should be refused. The "closed" rows expect code 12029 for that.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Runs the event loop until the predicate holds or kPatienceMs passes; false means the wait timed
// out.
bool waitFor(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, kPatienceMs);
}

// One window's client with its own settings and the boxes its window would
// show (the failures the client marks as shown, in the window's words).
struct Client {
    explicit Client(Window window, quint16 port, lobby::PublicGameListOptions options = {})
    {
        settings.webServerHost = QStringLiteral("127.0.0.1:%1").arg(port);
        list = std::make_unique<PublicGameList>(window, lobby::gameListEndpoint(settings), options);
        QObject::connect(list.get(), &PublicGameList::requestFailed, list.get(),
                         [this, window, options](lobby::gamelist::Request, int code, const QString& info, bool shown) {
                             if (shown)
                                 boxes << lobby::gamelist::failureText(window, code, info, options.supportAddress);
                         });
        QObject::connect(list.get(), &PublicGameList::gameListFinished, list.get(), [this](bool ok) {
            listOutcomes << ok;
        });
        QObject::connect(list.get(), &PublicGameList::internetAddressFetched, list.get(),
                         [this](const QString& a) { addresses << a; });
    }
    // Asks for the list and waits for its end; false when it never came.
    bool requestList()
    {
        // The count is taken first so that a second request in the same test waits for its own
        // outcome, not an earlier one.
        const qsizetype before = listOutcomes.size();
        list->requestGameList();
        return waitFor([&] { return listOutcomes.size() > before; });
    }
    // Asks for the Internet address and waits for it.
    QString fetchAddress()
    {
        const qsizetype before = addresses.size();
        list->requestInternetAddress();
        if (!waitFor([&] { return addresses.size() > before; }))
            return QStringLiteral("<no answer>");
        return addresses.last();
    }
    // True once the client reports no requests in flight, including fire-and-forget ones that emit
    // nothing on success.
    bool settle() { return waitFor([this] { return list->pendingCount() == 0; }); }

    settings::Settings settings;
    QStringList boxes;
    QList<bool> listOutcomes;
    QStringList addresses;
    // Declared last, so it is destroyed first; no signal from it can then reach the lists its
    // lambdas append to after those lists are gone.
    std::unique_ptr<PublicGameList> list;
};

// A 300 ms time-out lets the Silent rows end quickly. The support address shows up in the last
// line of hosting-window boxes, as kHostingLastLine shows.
lobby::PublicGameListOptions quickTimeout()
{
    lobby::PublicGameListOptions options;
    options.timeoutMs = 300;
    options.supportAddress = QStringLiteral("help@example.org");
    return options;
}

// The whole box for code 12002. Rows that use it pass an empty boxEnd, which every string ends
// with.
const QString kTimeoutBox = QStringLiteral(
    "The operation has timed out.  Please ensure that you have a good internet connection.\r"
    "If you are behind a firewall, please ensure that Zandle is allowed to access the internet.");
// The last line of error boxes for the join window. The hosting window's line below names the
// support address instead.
const QString kJoinLastLine = QStringLiteral("\rFailed to receive response from Internet.");
const QString kHostingLastLine = QStringLiteral(
    "\rPlease try to correct this.  If you repeatedly get this error, please contact Tech Support (help@example.org).");

}  // namespace

class TestGameListClient : public QObject {
    Q_OBJECT
private slots:
    void sentRequests_data();
    void sentRequests();
    void listAnswers_data();
    void listAnswers();
    void internetIP_data();
    void internetIP();
    void failures_data();
    void failures();
    void failedRequestLeavesTempText();
    void mainWindowClientShowsNothing();
    void unusableAddressEndsWaitsAtOnce();
    void destroyedClientLeavesAHookThatDoesNothing();
    void reportsOfDeadHostsAreBoundedAndSilent();
    void closeConnectionSendsStop();
    void listedGameIsAnnouncedAgainUntilUnlisted();
    void announcementAnswersReachTheStatusLine_data();
    void announcementAnswersReachTheStatusLine();
    void announcementsTellTheGameAsItIsNow();
    void searchesComePageByPage();
};

// The request number picks the call in sentRequests: 0 announce, 1 withdrawListing, 2
// requestGameList, 3 dropHost, 4 fetchAddress. Every body starts with "=", the MyIP body has no
// netport field, and only KillServer carries IP_Num.
void TestGameListClient::sentRequests_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("start") << 0 << QByteArray("=&servername=Zandle Game&netport=0&game_status=Start");
    QTest::newRow("stop") << 1 << QByteArray("=&servername=&netport=&game_status=Stop");
    QTest::newRow("list") << 2 << QByteArray("=&servername=&netport=&game_status=List");
    QTest::newRow("kill") << 3 << QByteArray("=&servername=&netport=&game_status=KillServer&IP_Num=203.0.113.9");
    QTest::newRow("my ip") << 4 << QByteArray("=&servername=&game_status=MyIP");
}

void TestGameListClient::sentRequests()
{
    QFETCH(int, request);
    QFETCH(QByteArray, body);
    ScriptedHttpPeer peer;
    // One answer serves every row; only the MyIP row reads it, and it expects the address after
    // "IP=".
    peer.answer(200, "OK", "IP=127.0.0.1");
    Client client(Window::Hosting, peer.port());
    switch (request) {
    case 0: client.list->announce(QStringLiteral("Zandle Game"), QStringLiteral("0")); break;
    case 1: client.list->withdrawListing(); break;
    case 2: client.list->requestGameList(); break;
    case 3: client.list->dropHost(QStringLiteral("203.0.113.9")); break;
    case 4: QCOMPARE(client.fetchAddress(), QStringLiteral("127.0.0.1")); break;
    }
    QVERIFY(client.settle());
    // Each public call sends exactly one POST to the same script path, and a success never
    // produces a box.
    QCOMPARE(peer.seen.size(), 1);
    QCOMPARE(peer.seen[0].requestLine, QByteArray("POST /cgi-bin/zandleserver/zandle.cgi HTTP/1.1"));
    QCOMPARE(peer.seen[0].body, body);
    QVERIFY(client.boxes.isEmpty());
}

void TestGameListClient::listAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("hosts");
    // Hosts arrive each wrapped in pipes, so two neighbours are separated by "||"; this row
    // expects both back in order.
    QTest::newRow("two") << QByteArray("|203.0.113.9||198.51.100.7|")
                         << QStringList{QStringLiteral("203.0.113.9"), QStringLiteral("198.51.100.7")};
    QTest::newRow("empty") << QByteArray() << QStringList{};
    QByteArray longAnswer;
    QStringList many;
    for (int i = 0; i < 250; ++i) {
        const QString host = QStringLiteral("10.2.%1.%2").arg(i / 100).arg(i % 100);
        many << host;
        longAnswer += '|' + host.toLatin1() + '|';
    }
    QTest::newRow("longer than 1024") << longAnswer << many;
}

void TestGameListClient::listAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, hosts);
    ScriptedHttpPeer peer;
    peer.answer(200, "OK", answer);
    Client join(Window::Join, peer.port());
    QSignalSpy finished(join.list.get(), &PublicGameList::gameListFinished);

    QVERIFY(join.requestList());

    // hosts holds the parsed list, while lastAnswer keeps the raw body read as Latin-1.
    QCOMPARE(join.list->hosts(), hosts);
    QCOMPARE(join.list->lastAnswer(), QString::fromLatin1(answer));
    // The log always starts with the request line and gains one CRLF-terminated "CGI returned:"
    // line per host, so an empty answer leaves only the first line.
    QString log = QStringLiteral("Requesting games list from CGI script\r\n");
    for (const QString& h : hosts)
        log += QStringLiteral("CGI returned: ") + h + QStringLiteral("\r\n");
    QCOMPARE(join.list->log(), log);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toBool(), true);
    QVERIFY(join.boxes.isEmpty());
}

void TestGameListClient::internetIP_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("address");
    QTest::newRow("script form") << QByteArray("IP=203.0.113.9") << QStringLiteral("203.0.113.9");
    QTest::newRow("bare address") << QByteArray("203.0.113.9") << QStringLiteral("3.0.113.9");
    // An empty answer still emits the signal with an empty address, so fetchAddress returns ""
    // rather than its "<no answer>" sentinel.
    QTest::newRow("empty answer ends the wait") << QByteArray() << QString();
}

void TestGameListClient::internetIP()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, address);
    ScriptedHttpPeer peer;
    peer.answer(200, "OK", answer);
    Client host(Window::Hosting, peer.port());
    QCOMPARE(host.fetchAddress(), address);
    QCOMPARE(host.list->lastAnswer(), QString::fromLatin1(answer));
    QVERIFY(host.boxes.isEmpty());
}

// Boxes read "An error has occured: Error # <code>: <info>", then the window's last line. HTTP
// errors use the reason phrase as info, 12029 means refused, 12030 means cut off or oversized, and
// a time-out (12002) has its own whole text.
void TestGameListClient::failures_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("request");  // 2 = List, 3 = KillServer, 4 = MyIP, 0 = Start
    QTest::addColumn<QString>("peer");  // "400", "500", "huge", "silent", "hangup", "closed"
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("boxStart");   // empty: no box
    QTest::addColumn<QString>("boxEnd");

    const int join = int(Window::Join);
    const int hosting = int(Window::Hosting);
    QTest::newRow("join list 400") << join << 2 << "400" << 400
                                   << QStringLiteral("An error has occured: Error # 400: Bad Request") << kJoinLastLine;
    QTest::newRow("join list 500") << join << 2 << "500" << 500
                                   << QStringLiteral("An error has occured: Error # 500: Internal Server Error")
                                   << kJoinLastLine;
    QTest::newRow("join list time-out") << join << 2 << "silent" << 12002 << kTimeoutBox << QString();
    QTest::newRow("join list refused") << join << 2 << "closed" << 12029
                                       << QStringLiteral("An error has occured: Error # 12029: ") << kJoinLastLine;
    // An answer past the client's bound is a failure, not a list read into memory.
    QTest::newRow("join list oversized") << join << 2 << "huge" << 12030
                                         << QStringLiteral("An error has occured: Error # 12030: The game list's answer was larger than 4 MiB")
                                         << kJoinLastLine;
    QTest::newRow("join list hang-up") << join << 2 << "hangup" << 12030
                                       << QStringLiteral("An error has occured: Error # 12030: ") << kJoinLastLine;
    // A report of a dead host is never waited on: its failure shows nothing.
    QTest::newRow("join kill 400") << join << 3 << "400" << 400 << QString() << QString();
    QTest::newRow("join kill refused") << join << 3 << "closed" << 12029 << QString() << QString();
    QTest::newRow("hosting my ip time-out") << hosting << 4 << "silent" << 12002 << kTimeoutBox << QString();
    QTest::newRow("hosting my ip 500") << hosting << 4 << "500" << 500
                                       << QStringLiteral("An error has occured: Error # 500: Internal Server Error")
                                       << kHostingLastLine;
    QTest::newRow("hosting start refused") << hosting << 0 << "closed" << 12029
                                           << QStringLiteral("An error has occured: Error # 12029: ")
                                           << kHostingLastLine;
}

void TestGameListClient::failures()
{
    QFETCH(int, window);
    QFETCH(int, request);
    QFETCH(QString, peer);
    QFETCH(int, code);
    QFETCH(QString, boxStart);
    QFETCH(QString, boxEnd);

    ScriptedHttpPeer http;
    if (peer == QLatin1String("400"))
        http.answer(400, "Bad Request", "Unknown game_status");
    else if (peer == QLatin1String("500"))
        http.answer(500, "Internal Server Error", "Game list unavailable");
    else if (peer == QLatin1String("huge"))
        http.answer(200, "OK", QByteArray(lobby::kMaxAnswerBytes + 4096, 'x'));
    else if (peer == QLatin1String("silent"))
        http.setMode(ScriptedHttpPeer::Mode::Silent);
    else if (peer == QLatin1String("hangup"))
        http.setMode(ScriptedHttpPeer::Mode::Hangup);
    // For "closed" the scripted peer is built but unused, and the client is aimed at a port nobody
    // listens on.
    const quint16 port = peer == QLatin1String("closed") ? closedPort() : http.port();
    QVERIFY(port != 0);

    Client client(Window(window), port, quickTimeout());
    QSignalSpy failed(client.list.get(), &PublicGameList::requestFailed);
    switch (request) {
    case 0: client.list->announce(QStringLiteral("Zandle Game"), QStringLiteral("0")); break;
    case 2:
        // A failed list still finishes with false and leaves no hosts, so a waiting window is
        // released.
        QVERIFY(client.requestList());
        QCOMPARE(client.listOutcomes, QList<bool>{false});
        QVERIFY(client.list->hosts().isEmpty());
        break;
    case 3: client.list->dropHost(QStringLiteral("203.0.113.9")); break;
    case 4: QCOMPARE(client.fetchAddress(), QString()); break;
    }
    // Requests 0 and 3 emit nothing else, so the wait needs both an empty pending count and the
    // failure signal.
    QVERIFY(waitFor([&] { return client.list->pendingCount() == 0 && !failed.isEmpty(); }));

    if (boxStart.isEmpty()) {
        QVERIFY(client.boxes.isEmpty());
    } else {
        QCOMPARE(client.boxes.size(), 1);
        const QString& box = client.boxes[0];
        QVERIFY2(box.startsWith(boxStart), qPrintable(box));
        QVERIFY2(box.endsWith(boxEnd), qPrintable(box));
    }
    QCOMPARE(client.list->lastErrorCode(), code);
    QCOMPARE(failed.size(), 1);
    // Argument 1 of requestFailed is the code and argument 3 the shown flag, which must be true
    // exactly when the row expects a box.
    QCOMPARE(failed[0][1].toInt(), code);
    QCOMPARE(failed[0][3].toBool(), !boxStart.isEmpty());
}

void TestGameListClient::failedRequestLeavesTempText()
{
    ScriptedHttpPeer http;
    http.answer(200, "OK", "|198.51.100.7|");
    Client join(Window::Join, http.port(), quickTimeout());
    QVERIFY(join.requestList());
    QCOMPARE(join.list->hosts(), QStringList{QStringLiteral("198.51.100.7")});

    // A 503 after a successful list shows that a failure clears hosts but leaves lastAnswer
    // holding the previous good body.
    http.answer(503, "Service Unavailable", "busy");
    QVERIFY(join.requestList());
    QCOMPARE(join.list->lastAnswer(), QStringLiteral("|198.51.100.7|"));
    QVERIFY(join.list->hosts().isEmpty());
    QCOMPARE(join.boxes.size(), 1);
}

void TestGameListClient::mainWindowClientShowsNothing()
{
    // A fresh peer for each mode, so the requests counted belong to that mode alone.
    for (const auto mode : {ScriptedHttpPeer::Mode::Silent, ScriptedHttpPeer::Mode::Hangup}) {
        ScriptedHttpPeer http;
        http.setMode(mode);
        Client main(Window::Main, http.port(), quickTimeout());
        main.list->withdrawListing();
        QVERIFY(main.settle());
        QVERIFY(main.boxes.isEmpty());
        // Neither a time-out nor a hang-up on the main window's Stop shows a box or records an
        // answer.
        QVERIFY(main.list->lastAnswer().isEmpty());
        // Qt's HTTP client sends a request once more after a hang-up.
        QVERIFY(!http.seen.isEmpty());
        // More than one request may arrive after a hang-up, so every recorded body is checked, not
        // just the first.
        for (const auto& request : http.seen)
            QCOMPARE(request.body, QByteArray("=&servername=&netport=&game_status=Stop"));
    }
}

void TestGameListClient::unusableAddressEndsWaitsAtOnce()
{
    // Guards against a window left waiting for ever: a request that cannot
    // start still ends, from the event loop, with nothing to show.
    PublicGameList join(Window::Join, [] { return QStringLiteral("not an address"); });
    QSignalSpy listed(&join, &PublicGameList::gameListFinished);
    QSignalSpy failed(&join, &PublicGameList::requestFailed);
    join.requestGameList();
    // The finish signal is posted to the event loop rather than emitted inside requestGameList, so
    // callers that connect afterwards still hear it.
    QCOMPARE(listed.size(), 0);   // not from inside the call
    QTRY_COMPARE(listed.size(), 1);
    QVERIFY(join.hosts().isEmpty());
    QCOMPARE(join.pendingCount(), 0);

    // A default Endpoint also cannot start. The address fetch still ends with an empty address,
    // and announce leaves nothing pending.
    PublicGameList host(Window::Hosting, PublicGameList::Endpoint{});
    QSignalSpy address(&host, &PublicGameList::internetAddressFetched);
    host.requestInternetAddress();
    QTRY_COMPARE(address.size(), 1);
    QCOMPARE(address[0][0].toString(), QString());
    host.announce(QStringLiteral("Zandle Game"), QStringLiteral("0"));
    QCOMPARE(host.pendingCount(), 0);
    // The spy watches the join client: a request that could not start produced no requestFailed
    // there.
    QCOMPARE(failed.size(), 0);
}

void TestGameListClient::destroyedClientLeavesAHookThatDoesNothing()
{
    // Guards against the exit path calling into a hosting window's client
    // that is already gone.
    ScriptedHttpPeer http;
    http.setMode(ScriptedHttpPeer::Mode::Silent);
    Client host(Window::Hosting, http.port());
    // The hook is a std::function taken while the client lives and called only after the client is
    // destroyed.
    std::function<void()> stop = host.list->withdrawListingHook();
    host.list->requestInternetAddress();
    // The one recorded request is the MyIP fetch, left hanging by the Silent peer when the client
    // is destroyed.
    QTRY_COMPARE(http.seen.size(), 1);
    host.list.reset();
    stop();  // must do nothing now
    // Gives the event loop time to send anything the hook might have queued; the count must stay
    // at one.
    QTest::qWait(100);
    QCOMPARE(http.seen.size(), 1);
    QVERIFY(host.boxes.isEmpty());
}

void TestGameListClient::reportsOfDeadHostsAreBoundedAndSilent()
{
    // Guards against a refresh flooding the list with reports of dead hosts
    // (hundreds at once, each holding a server process) and against reports
    // that time out into boxes: at most kMaxReportsAtOnce go out at a time,
    // at most kMaxQueuedReports wait, and none is ever waited on or shown.
    ScriptedHttpPeer http;
    http.setMode(ScriptedHttpPeer::Mode::Silent);
    Client join(Window::Join, http.port());
    // Addresses run 198.18.a.b with b from 1 to 250, so i = 251 gives 198.18.1.2.
    for (int i = 0; i < lobby::kMaxQueuedReports + 100; ++i)
        join.list->dropHost(QStringLiteral("198.18.%1.%2").arg(i / 250).arg(i % 250 + 1));
    // The peer never answers, so the first batch stays in flight and nothing more may start; the
    // 300 ms wait confirms no more requests go out.
    QTRY_COMPARE(http.seen.size(), lobby::kMaxReportsAtOnce);
    QTest::qWait(300);
    QCOMPARE(http.seen.size(), lobby::kMaxReportsAtOnce);
    // In flight plus queued reaches both bounds exactly, so the last 100 reports were dropped, not
    // queued.
    QCOMPARE(join.list->pendingCount(), lobby::kMaxReportsAtOnce + lobby::kMaxQueuedReports);
    // The reports sent first are the earliest, whose third octet is 0. This holds while
    // kMaxReportsAtOnce is at most 250.
    for (const auto& request : http.seen)
        QVERIFY(request.body.contains("game_status=KillServer&IP_Num=198.18.0."));
    QVERIFY(join.boxes.isEmpty());
    // The join window going away drops what is left.
    join.list->abandonAll();
    QCOMPARE(join.list->pendingCount(), 0);
}

void TestGameListClient::closeConnectionSendsStop()
{
    ScriptedHttpPeer http;
    http.answer(200, "OK", "OK");
    Client main(Window::Main, http.port());
    lobby::ConnectionState state;
    state.withdrawListing = main.list->withdrawListingHook();

    // closeConnection calls the withdraw hook only when onPublicList is set, so the first call
    // sends nothing and exactly one Stop is seen.
    lobby::closeConnection(state);  // not listed: nothing goes out
    state.onPublicList = true;
    lobby::closeConnection(state);
    QVERIFY(main.settle());
    QCOMPARE(http.seen.size(), 1);
    QCOMPARE(http.seen[0].body, QByteArray("=&servername=&netport=&game_status=Stop"));
}

void TestGameListClient::announcementAnswersReachTheStatusLine_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("announcement");
    QTest::addColumn<bool>("unreachableLine");
    // Each row maps an answer body to an Announcement; an unrecognised body becomes Unknown. Only
    // Unreachable changes the status line.
    QTest::newRow("listed") << QByteArray("OK") << int(lobby::gamelist::Announcement::Listed) << false;
    QTest::newRow("not reachable") << QByteArray("Unreachable") << int(lobby::gamelist::Announcement::Unreachable) << true;
    QTest::newRow("still checking") << QByteArray("Checking") << int(lobby::gamelist::Announcement::Checking) << false;
    QTest::newRow("unknown answer") << QByteArray("Welcome") << int(lobby::gamelist::Announcement::Unknown) << false;
}

void TestGameListClient::announcementAnswersReachTheStatusLine()
{
    // Guards against a host who believes the game is listed when the list
    // server could not reach it: the answer to "Start" turns the status line
    // into the forwarding advice, and only that answer does.
    QFETCH(QByteArray, answer);
    QFETCH(int, announcement);
    QFETCH(bool, unreachableLine);
    ScriptedHttpPeer peer;
    peer.answer(200, "OK", answer);
    Client client(Window::Hosting, peer.port(), quickTimeout());
    // 2300 is the game port that the forwarding advice names.
    lobby::RouterPorts ports(nullptr, 2300);
    const QString before = ports.statusLine();
    // Qt calls the slots in the order they were connected, so the status line is already updated
    // when the lambda below records the announcement.
    QObject::connect(client.list.get(), &PublicGameList::announcementAnswered, &ports,
                     &lobby::RouterPorts::setAnnouncement);
    QList<int> heard;
    QObject::connect(client.list.get(), &PublicGameList::announcementAnswered, &ports,
                     [&heard](lobby::gamelist::Announcement a) { heard << int(a); });
    client.list->announce(QStringLiteral("Word Fest"), QStringLiteral("2300"));
    QVERIFY(waitFor([&] { return !heard.isEmpty(); }));
    QCOMPARE(heard, QList<int>{announcement});
    if (unreachableLine) {
        QCOMPARE(ports.statusLine(),
                 QStringLiteral("Announced but not reachable, so not listed: forward TCP port 2300 and UDP port "
                                "47624 to this computer"));
        QVERIFY(ports.needsForwardingByHand());
        // A later announcement that gets through puts the router's line back.
        ports.setAnnouncement(lobby::gamelist::Announcement::Listed);
    }
    QCOMPARE(ports.statusLine(), before);
    QVERIFY(client.boxes.isEmpty());
}

void TestGameListClient::announcementsTellTheGameAsItIsNow()
{
    // Guards against a list that keeps telling searches the seats of the
    // first announcement: every announcement asks the game as it is then,
    // and a change of players is announced once soon after, however many
    // players came and went meanwhile.
    ScriptedHttpPeer peer;
    peer.answer(200, "OK", "OK");
    lobby::PublicGameListOptions options = quickTimeout();
    // An hour-long re-announce interval keeps periodic repeats out of the test, so the second
    // request can only come from gameChanged.
    options.reannounceIntervalMs = 60 * 60 * 1000;
    options.changedGameAnnounceDelayMs = 300;
    Client client(Window::Hosting, peer.port(), options);
    lobby::gamelist::GameAnnouncement game;
    game.language = QStringLiteral("de");
    game.board = 5;
    game.minLength = 4;
    game.players = 1;
    game.maxPlayers = 4;
    // The provider captures game by reference, so each announcement reads the current seat counts.
    client.list->announceWhileListed(QStringLiteral("Runde"), QStringLiteral("2300"), [] { return true; },
                                     [&game] { return game; });
    QVERIFY(waitFor([&] { return peer.seen.size() == 1; }));
    // mode=Timed and password=0 come from fields this test leaves unset.
    QVERIFY(peer.seen[0].body.endsWith("&language=de&board=5&min_length=4&mode=Timed&players=1&max_players=4&password=0"));
    // Three changes within the 300 ms delay collapse into one announcement carrying the latest
    // count, players=4.
    for (int players : {2, 3, 4}) {
        game.players = players;
        client.list->gameChanged();
    }
    QVERIFY(waitFor([&] { return peer.seen.size() == 2; }));
    QVERIFY2(peer.seen[1].body.contains("&players=4&"), peer.seen[1].body.constData());
    // Three delays with no further request show the change produced exactly one announcement.
    QTest::qWait(options.changedGameAnnounceDelayMs * 3);
    QCOMPARE(peer.seen.size(), 2);
    // Not announced at all: a change announces nothing.
    Client quiet(Window::Hosting, peer.port(), options);
    quiet.list->gameChanged();
    QTest::qWait(options.changedGameAnnounceDelayMs * 2);
    QCOMPARE(peer.seen.size(), 2);
}

void TestGameListClient::searchesComePageByPage()
{
    // Guards against a "More games" that repeats the first page or never
    // ends: the search goes as sent, the cursor of its answer is kept, and
    // an answer without one (or a failure) ends the pages.
    ScriptedHttpPeer peer;
    // The cursor follows a newline after the hosts as "next=<cursor>"; the hosts part parses as
    // usual.
    peer.answer(200, "OK", "|203.0.113.9||198.51.100.7|\nnext=1.42");
    Client client(Window::Join, peer.port(), quickTimeout());
    lobby::gamelist::GameSearch search;
    search.language = QStringLiteral("de");
    search.freeSeat = true;
    const auto ask = [&](const lobby::gamelist::GameSearch& s) {
        const qsizetype before = client.listOutcomes.size();
        client.list->requestGameList(s);
        return waitFor([&] { return client.listOutcomes.size() > before; });
    };
    QVERIFY(ask(search));
    // The search is sent exactly as listBody builds it.
    QCOMPARE(peer.seen.last().body, lobby::gamelist::listBody(search).toUtf8());
    QCOMPARE(client.list->hosts(), (QStringList{QStringLiteral("203.0.113.9"), QStringLiteral("198.51.100.7")}));
    QCOMPARE(client.list->nextPageCursor(), QStringLiteral("1.42"));
    search.cursor = client.list->nextPageCursor();
    peer.answer(200, "OK", "|192.0.2.1|");
    QVERIFY(ask(search));
    // A kept cursor is appended as "&cursor=1.42", and an answer with no next line clears it.
    QVERIFY(peer.seen.last().body.endsWith("&cursor=1.42"));
    QCOMPARE(client.list->hosts(), QStringList{QStringLiteral("192.0.2.1")});
    QCOMPARE(client.list->nextPageCursor(), QString());
    // Sets the cursor again first, so the 500 that follows shows a failure clearing a cursor that
    // is really set.
    peer.answer(200, "OK", "|203.0.113.9|\nnext=1.42");
    QVERIFY(ask(search));
    peer.answer(500, "Internal Server Error", "Game list unavailable");
    QVERIFY(ask(search));
    QCOMPARE(client.list->nextPageCursor(), QString());
}

// A QCoreApplication-based main, with no GUI needed. The moc include is required because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestGameListClient)
#include "tst_gamelist_client.moc"

void TestGameListClient::listedGameIsAnnouncedAgainUntilUnlisted()
{
    // Guards against a host that announces once and then relies on the list
    // keeping it for hours: it must repeat "Start" while listed (so that the
    // list may forget silent hosts after 15 minutes), show no box when a
    // repeat fails, and stop repeating once the game is no longer listed.
    static_assert(lobby::kReannounceIntervalMs == 5 * 60 * 1000);
    // The 5-minute constant is pinned above; the test shortens the interval to 200 ms through its
    // options.
    ScriptedHttpPeer peer;
    peer.answer(200, "OK", "OK");
    lobby::PublicGameListOptions options = quickTimeout();
    options.reannounceIntervalMs = 200;
    Client client(Window::Hosting, peer.port(), options);
    bool listed = true;
    // The predicate reads listed by reference, so clearing it below ends the repeats.
    client.list->announceWhileListed(QStringLiteral("Word Fest"), QStringLiteral("2300"), [&listed] { return listed; });
    const QByteArray start("=&servername=Word Fest&netport=2300&game_status=Start");
    // Counts only exact Start bodies, so other requests do not count as repeats.
    const auto starts = [&] {
        int n = 0;
        for (const auto& s : peer.seen)
            n += s.body == start ? 1 : 0;
        return n;
    };
    // Three Starts means the first announcement plus at least two repeats.
    QVERIFY(waitFor([&] { return starts() >= 3; }));
    QVERIFY(client.list->announcing());

    // A failing repeat: nobody is told.
    peer.answer(500, "Internal Server Error", "Game list unavailable");
    const int before = starts();
    // Two more Starts after switching to 500 show that failed repeats keep the schedule going and
    // stay silent.
    QVERIFY(waitFor([&] { return starts() >= before + 2; }));
    QVERIFY2(client.boxes.isEmpty(), qPrintable(client.boxes.join(QLatin1Char('|'))));

    listed = false;
    // The predicate is checked when the client repeats, and announcing() turns false once it
    // reports the game unlisted.
    QVERIFY(waitFor([&] { return !client.list->announcing(); }));
    const int last = starts();
    // Three intervals with no new Start show the repeating has stopped.
    QTest::qWait(options.reannounceIntervalMs * 3);
    QCOMPARE(starts(), last);
}
