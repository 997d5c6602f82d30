// The list program run directly as a CGI process (the environment a web
// server gives it, the body on standard input), its background checker, and
// its rules on their own. Hosts are loopback addresses: a game listener on
// every local address (AnyIPv4) is a live host, a port nobody listens on a
// dead one; nothing is sent anywhere else.
//
// The same table of requests runs on both engines: ctest runs this program
// once with the list in an SQLite file and once in a PostgreSQL database of
// a cluster it starts itself (ZANDLE_TEST_LIST_ENGINE=postgresql).

#include "GameListRules.h"
#include "ListDatabase.h"
#include "PostgresCluster.h"
#include "Storage.h"
#include "WebPage.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <memory>
#include <thread>

namespace rules = zandle::server;

namespace {

struct CgiAnswer {
    int status = 0;
    QByteArray head;
    QByteArray body;
};

struct CgiCall {
    QByteArray body;
    QString remote = QStringLiteral("127.0.0.10");
    QString method = QStringLiteral("POST");
    QString contentLength;  // empty = the body's length
    bool sendLength = true;
    QMap<QString, QString> extra;
};

// A local port with nobody listening on it.
quint16 closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::AnyIPv4, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// A hosted game as the list server sees it: a port that accepts connections
// on every local address, so 127.x.y.z callers announcing it are reachable.
// It accepts on a thread of its own, so that checks are answered while the
// test waits for the program (a full queue of connections nobody accepted
// would leave later checks unanswered).
struct LiveGame {
    LiveGame()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        listening = bind(m_fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 && listen(m_fd, 1024) == 0;
        socklen_t length = sizeof any;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&any), &length);
        m_port = ntohs(any.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int connection = accept(m_fd, nullptr, nullptr);
                if (connection < 0)
                    return;
                close(connection);
            }
        });
    }
    ~LiveGame()
    {
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_thread.join();
    }
    QByteArray port() const { return QByteArray::number(m_port); }
    bool listening = false;

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

// Lets events run until `done` holds or `ms` have passed.
bool eventually(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(50);
    }
    return true;
}

QByteArray startBody(const QByteArray& name, const QByteArray& port)
{
    return "=&servername=" + name + "&netport=" + port + "&game_status=Start";
}

const QByteArray kList = "=&servername=&netport=&game_status=List";
const QByteArray kStop = "=&servername=&netport=&game_status=Stop";

QByteArray killBody(const QByteArray& address)
{
    return "=&servername=&netport=&game_status=KillServer&IP_Num=" + address;
}

// A host of this version: what it tells about its game after the older fields.
QByteArray startWithRules(const QByteArray& name, const QByteArray& port, const QByteArray& rules)
{
    return startBody(name, port) + '&' + rules;
}

QByteArray listSearch(const QByteArray& fields)
{
    return kList + '&' + fields;
}

QStringList hostsOf(const QByteArray& answer)
{
    QStringList hosts;
    const QByteArray entries = answer.left(answer.indexOf('\n') < 0 ? answer.size() : answer.indexOf('\n'));
    for (const QByteArray& part : entries.split('|'))
        if (!part.isEmpty())
            hosts << QString::fromLatin1(part);
    return hosts;
}

zandle::tests::PostgresCluster* cluster()
{
    static zandle::tests::PostgresCluster instance;
    return &instance;
}

}  // namespace

class TestGameListCgi : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void formBodies_data();
    void formBodies();
    void cleanedTexts_data();
    void cleanedTexts();
    void addresses_data();
    void addresses();
    void gamePorts_data();
    void gamePorts();

    void refusedRequests_data();
    void refusedRequests();
    void myIP_data();
    void myIP();
    void listShowsNewestAnnouncementFirst();
    void stopRemovesOnlyTheCallersEntry();
    void storedNames_data();
    void storedNames();
    void announcementIsCheckedBeforeListing();
    void killServerAnswersAtOnceAndChecksInTheBackground();
    void killServerUsesTheLastMinutesCheck_data();
    void killServerUsesTheLastMinutesCheck();
    void oneCheckPerHostAtATime();
    void oneCheckerPerList();
    void reannouncedEntryOutlivesTheExpiry();
    void oneNetworkCannotFillTheList();
    void expiredEntriesDisappear();
    void missingDatabaseSettingIsAServerError();

    void networks_data();
    void networks();
    void burstOfAnnouncementsCannotHideAGame();
    void fullOnlyAtCapacity_data();
    void fullOnlyAtCapacity();
    void listFilledByManyNetworksTakesAnHonestStart();
    void announcementRateIsBoundedPerNetwork();
    void announcedRulesAreKept();
    void searches_data();
    void searches();
    void searchPagesFollowTheCursor();
    void webPage_data();
    void webPage();
    void webPageEscapesEveryField();

private:
    CgiAnswer run(const CgiCall& call);
    CgiAnswer post(const QByteArray& body, const QString& remote = QStringLiteral("127.0.0.10"))
    {
        CgiCall call;
        call.body = body;
        call.remote = remote;
        return run(call);
    }
    QList<QStringList> rows(const char* sql);
    void execSql(const QByteArray& sql);
    // Lists `address` as a game that announced `secondsAgo` and passed its
    // check then (a host that may since have gone), with what its host told.
    void listDirectly(const QByteArray& address, const QByteArray& port, int secondsAgo = 0,
                      const rules::AnnouncedGame& game = {}, const QByteArray& name = "Game");
    QByteArray checkState(const QByteArray& target);
    // A "Start" and its answer from many callers at once (8 processes at a time).
    QList<CgiAnswer> runAll(const QList<CgiCall>& calls);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
    int m_databases = 0;
};

void TestGameListCgi::initTestCase()
{
    if (zandle::tests::testsPostgres())
        QVERIFY2(cluster()->start(), qPrintable(cluster()->error()));
}

void TestGameListCgi::cleanupTestCase()
{
    cluster()->stop();
}

void TestGameListCgi::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    if (zandle::tests::testsPostgres()) {
        const QString name = QStringLiteral("list%1").arg(++m_databases);
        QVERIFY2(cluster()->createDatabase(name), qPrintable(cluster()->error()));
        m_db = cluster()->uri(name);
    } else {
        m_db = m_dir->filePath(QStringLiteral("list.sqlite"));
    }
}

void TestGameListCgi::cleanup()
{
    m_dir.reset();
}

CgiAnswer TestGameListCgi::run(const CgiCall& call)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("REQUEST_METHOD"), call.method);
    if (call.sendLength)
        env.insert(QStringLiteral("CONTENT_LENGTH"),
                   call.contentLength.isEmpty() ? QString::number(call.body.size()) : call.contentLength);
    if (!call.remote.isEmpty())
        env.insert(QStringLiteral("REMOTE_ADDR"), call.remote);
    env.insert(QStringLiteral("ZANDLE_LIST_DB"), m_db);
    env.insert(QStringLiteral("ZANDLE_PROBE_TIMEOUT_MS"), QStringLiteral("1000"));
    // A checker started by a test ends soon after its last check.
    env.insert(QStringLiteral("ZANDLE_CHECKER_IDLE_MS"), QStringLiteral("1500"));
    for (auto it = call.extra.begin(); it != call.extra.end(); ++it) {
        if (it.value().isNull())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    QProcess cgi;
    cgi.setProcessEnvironment(env);
    cgi.start(QStringLiteral(ZANDLE_CGI_PATH), {});
    if (!cgi.waitForStarted(5000))
        return {};
    cgi.write(call.body);
    cgi.closeWriteChannel();
    if (!cgi.waitForFinished(10000) || cgi.exitCode() != 0)
        return {};
    const QByteArray out = cgi.readAllStandardOutput();
    CgiAnswer answer;
    const qsizetype headEnd = out.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return {};
    answer.head = out.left(headEnd);
    answer.body = out.mid(headEnd + 4);
    if (answer.head.startsWith("Status: "))
        answer.status = answer.head.mid(8, 3).toInt();
    return answer;
}

QList<QStringList> TestGameListCgi::rows(const char* sql)
{
    QList<QStringList> result;
    auto db = zandle::server::openConnection(zandle::server::StorageAddress::parse(m_db.toStdString()));
    if (!db->ok())
        return result;
    zandle::server::Statement query(*db, sql);
    while (query.step() == zandle::server::Step::Row) {
        QStringList row;
        for (int c = 0; c < query.columnCount(); ++c)
            row << QString::fromStdString(query.text(c));
        result << row;
    }
    return result;
}

void TestGameListCgi::listDirectly(const QByteArray& address, const QByteArray& port, int secondsAgo,
                                   const rules::AnnouncedGame& game, const QByteArray& name)
{
    // The program makes its tables on its first request.
    QCOMPARE(post(kList).status, 200);
    zandle::server::Database db(m_db.toStdString());
    QVERIFY(db.ok());
    zandle::server::WriteTransaction transaction(db);
    zandle::server::NewEntry entry;
    entry.address = address.toStdString();
    entry.servername = name.toStdString();
    entry.netport = port.toStdString();
    entry.port = port.toLongLong();
    entry.started = qint64(std::time(nullptr)) - secondsAgo;
    entry.listed = true;
    entry.language = game.language;
    entry.board = game.board;
    entry.minLength = game.minLength;
    entry.mode = game.mode;
    entry.players = game.players;
    entry.maxPlayers = game.maxPlayers;
    entry.password = game.password;
    QVERIFY(zandle::server::insertEntry(transaction, entry));
    QVERIFY(transaction.commit());
}

QByteArray TestGameListCgi::checkState(const QByteArray& target)
{
    const auto found = rows(("SELECT state FROM checks WHERE target = '" + target + "'").constData());
    return found.isEmpty() ? QByteArray("none") : found[0][0].toLatin1();
}

void TestGameListCgi::execSql(const QByteArray& sql)
{
    auto db = zandle::server::openConnection(zandle::server::StorageAddress::parse(m_db.toStdString()));
    QVERIFY(db->ok());
    QVERIFY2(db->exec(sql.toStdString()), db->lastError().c_str());
}

QList<CgiAnswer> TestGameListCgi::runAll(const QList<CgiCall>& calls)
{
    QList<CgiAnswer> answers(calls.size());
    constexpr int kAtOnce = 8;
    for (qsizetype first = 0; first < calls.size(); first += kAtOnce) {
        QList<std::shared_ptr<QProcess>> running;
        for (qsizetype i = first; i < std::min(calls.size(), first + kAtOnce); ++i) {
            const CgiCall& call = calls[i];
            QProcessEnvironment env;
            env.insert(QStringLiteral("REQUEST_METHOD"), call.method);
            env.insert(QStringLiteral("CONTENT_LENGTH"), QString::number(call.body.size()));
            env.insert(QStringLiteral("REMOTE_ADDR"), call.remote);
            env.insert(QStringLiteral("ZANDLE_LIST_DB"), m_db);
            env.insert(QStringLiteral("ZANDLE_PROBE_TIMEOUT_MS"), QStringLiteral("1000"));
            env.insert(QStringLiteral("ZANDLE_CHECKER_IDLE_MS"), QStringLiteral("1500"));
            for (auto it = call.extra.begin(); it != call.extra.end(); ++it)
                env.insert(it.key(), it.value());
            auto cgi = std::make_shared<QProcess>();
            cgi->setProcessEnvironment(env);
            cgi->start(QStringLiteral(ZANDLE_CGI_PATH), {});
            cgi->write(call.body);
            cgi->closeWriteChannel();
            running << cgi;
        }
        for (qsizetype i = 0; i < running.size(); ++i) {
            QProcess& cgi = *running[i];
            if (!cgi.waitForFinished(30000))
                continue;
            const QByteArray out = cgi.readAllStandardOutput();
            const qsizetype headEnd = out.indexOf("\r\n\r\n");
            if (headEnd < 0)
                continue;
            CgiAnswer& answer = answers[first + i];
            answer.head = out.left(headEnd);
            answer.body = out.mid(headEnd + 4);
            answer.status = answer.head.mid(8, 3).toInt();
        }
    }
    return answers;
}

// ---- Rules ---------------------------------------------------------------------

void TestGameListCgi::formBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("present");
    QTest::newRow("raw spaces") << startBody("Zandle Game", "0") << QByteArray("servername") << QByteArray("Zandle Game") << true;
    QTest::newRow("status") << startBody("Zandle Game", "0") << QByteArray("game_status") << QByteArray("Start") << true;
    QTest::newRow("empty value") << kStop << QByteArray("netport") << QByteArray() << true;
    QTest::newRow("empty field 0") << kStop << QByteArray() << QByteArray() << true;
    QTest::newRow("equals inside value") << startBody("a=b", "1") << QByteArray("servername") << QByteArray("a=b") << true;
    QTest::newRow("no percent decoding") << startBody("50%25+x", "1") << QByteArray("servername") << QByteArray("50%25+x") << true;
    QTest::newRow("value ends at ampersand") << startBody("Tom & Jerry", "1") << QByteArray("servername") << QByteArray("Tom ") << true;
    QTest::newRow("first of a name wins") << QByteArray("game_status=List&game_status=Stop") << QByteArray("game_status") << QByteArray("List") << true;
    QTest::newRow("field without equals") << QByteArray("flag&x=1") << QByteArray("flag") << QByteArray() << true;
    QTest::newRow("missing") << kList << QByteArray("IP_Num") << QByteArray() << false;
}

void TestGameListCgi::formBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(bool, present);
    const auto fields = rules::parseFormBody(body.toStdString());
    const auto it = fields.find(name.toStdString());
    QCOMPARE(it != fields.end(), present);
    if (present)
        QCOMPARE(QByteArray::fromStdString(it->second), value);
}

void TestGameListCgi::cleanedTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QByteArray>("cleaned");
    QTest::newRow("plain") << QByteArray("Zandle Game") << 64 << QByteArray("Zandle Game");
    QTest::newRow("bars and controls") << QByteArray("a|b\tc\r\nd\x7f" "e") << 64 << QByteArray("abcde");
    QTest::newRow("cut") << QByteArray(100, 'x') << 64 << QByteArray(64, 'x');
    // "é" is two bytes: cutting after 3 bytes would split the second one.
    QTest::newRow("utf-8 boundary") << QByteArray("\xc3\xa9\xc3\xa9") << 3 << QByteArray("\xc3\xa9");
    QTest::newRow("sql kept") << QByteArray("x'); DROP TABLE servers;--") << 64 << QByteArray("x'); DROP TABLE servers;--");
}

void TestGameListCgi::cleanedTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(int, limit);
    QFETCH(QByteArray, cleaned);
    QCOMPARE(QByteArray::fromStdString(rules::cleanListText(text.toStdString(), std::size_t(limit))), cleaned);
}

void TestGameListCgi::addresses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("address");  // empty = refused
    QTest::newRow("plain") << QByteArray("203.0.113.9") << QByteArray("203.0.113.9");
    QTest::newRow("mapped") << QByteArray("::ffff:198.51.100.7") << QByteArray("198.51.100.7");
    QTest::newRow("mapped upper") << QByteArray("::FFFF:10.0.0.1") << QByteArray("10.0.0.1");
    QTest::newRow("ipv6") << QByteArray("2001:db8::1") << QByteArray();
    QTest::newRow("name") << QByteArray("localhost") << QByteArray();
    QTest::newRow("with port") << QByteArray("10.0.0.1:80") << QByteArray();
    QTest::newRow("out of range") << QByteArray("256.1.1.1") << QByteArray();
    QTest::newRow("injection") << QByteArray("1.2.3.4' OR '1'='1") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestGameListCgi::addresses()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, address);
    const auto result = rules::normaliseIPv4(text.toStdString());
    QCOMPARE(result.has_value(), !address.isEmpty());
    if (result)
        QCOMPARE(QByteArray::fromStdString(*result), address);
}

void TestGameListCgi::gamePorts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("port");
    QTest::newRow("zero means default") << QByteArray("0") << 47624;
    QTest::newRow("empty") << QByteArray() << 47624;
    QTest::newRow("number") << QByteArray("2300") << 2300;
    QTest::newRow("leading number") << QByteArray(" 2301abc") << 2301;
    QTest::newRow("too big") << QByteArray("65536") << 47624;
    QTest::newRow("highest") << QByteArray("65535") << 65535;
    QTest::newRow("text") << QByteArray("abc") << 47624;
}

void TestGameListCgi::gamePorts()
{
    QFETCH(QByteArray, text);
    QFETCH(int, port);
    QCOMPARE(int(rules::gamePortFromText(text.toStdString())), port);
}

// ---- The program as a process ------------------------------------------------

void TestGameListCgi::refusedRequests_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("length");  // "-" = none sent
    QTest::addColumn<QString>("remote");
    QTest::addColumn<int>("status");

    const QString caller = QStringLiteral("127.0.0.10");
    QTest::newRow("get") << "GET" << kList << QString() << caller << 405;
    QTest::newRow("no length") << "POST" << kList << "-" << caller << 411;
    QTest::newRow("bad length") << "POST" << kList << "12x" << caller << 400;
    QTest::newRow("negative length") << "POST" << kList << "-5" << caller << 400;
    QTest::newRow("body shorter than length") << "POST" << kList << "200" << caller << 400;
    QTest::newRow("oversized") << "POST" << startBody(QByteArray(5000, 'x'), "0") << QString() << caller << 413;
    QTest::newRow("unknown status") << "POST" << QByteArray("=&servername=&netport=&game_status=Bogus") << QString() << caller << 400;
    QTest::newRow("no status") << "POST" << QByteArray("=&servername=x") << QString() << caller << 400;
    QTest::newRow("status case matters") << "POST" << QByteArray("=&game_status=list") << QString() << caller << 400;
    QTest::newRow("kill without address") << "POST" << QByteArray("=&game_status=KillServer") << QString() << caller << 400;
    QTest::newRow("kill with a name") << "POST" << killBody("localhost") << QString() << caller << 400;
    QTest::newRow("start from ipv6") << "POST" << startBody("Zandle Game", "0") << QString() << "2001:db8::1" << 400;
    QTest::newRow("start without caller") << "POST" << startBody("Zandle Game", "0") << QString() << QString() << 400;
}

void TestGameListCgi::refusedRequests()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, body);
    QFETCH(QString, length);
    QFETCH(QString, remote);
    QFETCH(int, status);
    CgiCall call;
    call.method = method;
    call.body = body;
    call.remote = remote;
    call.sendLength = length != QLatin1String("-");
    if (call.sendLength)
        call.contentLength = length;
    const CgiAnswer answer = run(call);
    QCOMPARE(answer.status, status);
    QVERIFY(!answer.body.isEmpty());
    QVERIFY(answer.head.contains("Content-Type: text/plain"));
    // Nothing was listed by a refused request.
    QCOMPARE(post(kList).body, QByteArray());
}

void TestGameListCgi::myIP_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("plain") << "203.0.113.9" << QByteArray("IP=203.0.113.9");
    QTest::newRow("mapped") << "::ffff:198.51.100.7" << QByteArray("IP=198.51.100.7");
    QTest::newRow("longest") << "255.255.255.255" << QByteArray("IP=255.255.255.255");
}

void TestGameListCgi::myIP()
{
    QFETCH(QString, remote);
    QFETCH(QByteArray, answer);
    const CgiAnswer result = post("=&servername=&game_status=MyIP", remote);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.body, answer);
}

void TestGameListCgi::listShowsNewestAnnouncementFirst()
{
    // Guards against a list answer that drifts from the announcements: the
    // newest announcement first, a repeated "Start" moving its host to the
    // front without a second entry.
    LiveGame game;
    QVERIFY(game.listening);
    QCOMPARE(post(startBody("A", game.port()), "127.0.0.1").body, QByteArray("OK"));
    QTest::qWait(1100);  // announcement times are whole seconds
    QCOMPARE(post(startBody("B", game.port()), "127.0.0.2").status, 200);
    QTest::qWait(1100);
    QCOMPARE(post(startBody("C", game.port()), "127.0.0.3").status, 200);
    QCOMPARE(post(kList).body, QByteArray("|127.0.0.3||127.0.0.2||127.0.0.1|"));
    QTest::qWait(1100);
    QCOMPARE(post(startBody("A2", game.port()), "127.0.0.1").body, QByteArray("OK"));
    QCOMPARE(post(kList).body, QByteArray("|127.0.0.1||127.0.0.3||127.0.0.2|"));
    QCOMPARE(rows("SELECT servername FROM servers WHERE address = '127.0.0.1'"),
             QList<QStringList>{{QStringLiteral("A2")}});
}

void TestGameListCgi::stopRemovesOnlyTheCallersEntry()
{
    LiveGame game;
    QVERIFY(game.listening);
    QCOMPARE(post(startBody("First", game.port()), "127.0.0.1").status, 200);
    QCOMPARE(post(startBody("Second", game.port()), "127.0.0.2").status, 200);
    const auto listed = [this] {
        QStringList hosts = QString::fromLatin1(post(kList).body).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        hosts.sort();
        return hosts;
    };
    // Somebody else's "Stop" (even one naming the first host) leaves it alone.
    QCOMPARE(post(kStop + "&IP_Num=127.0.0.1", "127.0.0.9").status, 200);
    QCOMPARE(listed(), (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")}));
    QCOMPARE(post(kStop, "127.0.0.2").body, QByteArray("OK"));
    QCOMPARE(listed(), QStringList{QStringLiteral("127.0.0.1")});
    QCOMPARE(post(kStop, "::ffff:127.0.0.1").status, 200);
    QCOMPARE(post(kList).body, QByteArray());
}

void TestGameListCgi::storedNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("port");  // "live": the game's port
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedPort");
    QTest::newRow("spaces") << QByteArray("Zandle Game") << QByteArray("live") << "Zandle Game" << "live";
    QTest::newRow("sql") << QByteArray("x'); DROP TABLE servers;--") << QByteArray("live' OR '1'='1")
                         << "x'); DROP TABLE servers;--" << "live' OR '1'='1";
    QTest::newRow("delimiter and controls") << QByteArray("|evil|\r\n|10.0.0.1|") << QByteArray("live")
                                            << "evil10.0.0.1" << "live";
    QTest::newRow("long") << QByteArray(300, 'n') << QByteArray("live") + QByteArray(40, 'x')
                          << QString(64, QLatin1Char('n')) << "live" + QString(40, QLatin1Char('x'));
    QTest::newRow("utf-8") << QByteArray("Sp\xc3\xa9l") << QByteArray("live") << QString::fromUtf8("Sp\xc3\xa9l") << "live";
}

void TestGameListCgi::storedNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, port);
    QFETCH(QString, storedName);
    QFETCH(QString, storedPort);
    LiveGame game;
    QVERIFY(game.listening);
    // The port text's leading number is the game's port ("live" stands for it).
    const QByteArray livePort = game.port();
    port.replace("live", livePort);
    storedPort.replace(QLatin1String("live"), QString::fromLatin1(livePort));
    storedPort.truncate(16);
    QCOMPARE(post(startBody(name, port), "127.0.0.4").body, QByteArray("OK"));
    QCOMPARE(rows("SELECT address, servername, netport FROM servers"),
             (QList<QStringList>{{QStringLiteral("127.0.0.4"), storedName, storedPort}}));
    // The list answer still holds exactly the one address.
    QCOMPARE(post(kList).body, QByteArray("|127.0.0.4|"));
}

void TestGameListCgi::announcementIsCheckedBeforeListing()
{
    // Guards against listing hosts that nobody outside can reach (every
    // joining player would search them in vain): "Start" lists the caller
    // only once this server reached its game port, and says so.
    LiveGame game;
    QVERIFY(game.listening);
    const QByteArray dead = QByteArray::number(closedPort());

    QCOMPARE(post(startBody("Open", game.port()), "127.0.0.5").body, QByteArray("OK"));
    QCOMPARE(post(startBody("Closed", dead), "127.0.0.6").body, QByteArray("Unreachable"));
    QCOMPARE(post(kList).body, QByteArray("|127.0.0.5|"));
    QCOMPARE(rows("SELECT address FROM servers"), QList<QStringList>{{QStringLiteral("127.0.0.5")}});

    // A listed game that announces a port nobody answers on leaves the list.
    QCOMPARE(post(startBody("Open", dead), "127.0.0.5").body, QByteArray("Unreachable"));
    QCOMPARE(post(kList).body, QByteArray());
    // Once the port answers, the next announcement lists it at once (an
    // unanswered check is never reused for an announcement).
    QCOMPARE(post(startBody("Closed", game.port()), "127.0.0.6").body, QByteArray("OK"));
    QCOMPARE(post(kList).body, QByteArray("|127.0.0.6|"));
}

void TestGameListCgi::killServerAnswersAtOnceAndChecksInTheBackground()
{
    // Guards against reports that hold a server process for a whole check:
    // "KillServer" only asks for a check and answers; the background checker
    // then removes the host that does not answer and keeps the one that does.
    LiveGame game;
    QVERIFY(game.listening);
    const QByteArray dead = QByteArray::number(closedPort());
    listDirectly("127.0.0.7", game.port(), 120);
    listDirectly("127.0.0.8", dead, 120);
    QCOMPARE(post(kList).body, QByteArray("|127.0.0.8||127.0.0.7|"));

    QCOMPARE(post(killBody("127.0.0.7"), "127.0.0.50").body, QByteArray("Checking"));
    QCOMPARE(post(killBody("127.0.0.8"), "127.0.0.50").body, QByteArray("Checking"));
    QCOMPARE(post(killBody("127.0.0.99"), "127.0.0.50").body, QByteArray("Not listed"));

    QVERIFY2(eventually([&] { return post(kList).body == "|127.0.0.7|"; }), post(kList).body.constData());
    QVERIFY(eventually([&] { return checkState("127.0.0.7:" + game.port()) == "2"; }));
    QCOMPARE(rows(("SELECT reachable FROM checks WHERE target = '127.0.0.7:" + game.port() + "'").constData()),
             QList<QStringList>{{QStringLiteral("1")}});
    // The answer of the finished check settles the next reports at once.
    QCOMPARE(post(killBody("127.0.0.7"), "127.0.0.51").body, QByteArray("Kept"));
    QCOMPARE(post(killBody("127.0.0.8"), "127.0.0.51").body, QByteArray("Not listed"));
}

void TestGameListCgi::killServerUsesTheLastMinutesCheck_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("age");  // seconds since the check finished
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("listedAfterwards");
    QTest::newRow("reached just now") << true << 0 << QByteArray("Kept") << true;
    QTest::newRow("missed just now") << false << 0 << QByteArray("Removed") << false;
    // Too old to reuse: a new check runs, and finds the port closed.
    QTest::newRow("reached long ago") << true << int(rules::kCheckCacheSeconds) << QByteArray("Checking") << false;
}

void TestGameListCgi::killServerUsesTheLastMinutesCheck()
{
    // Guards against a host checked once per report: a check's answer is
    // reused for a minute, after which a report asks for a new one.
    QFETCH(bool, reachable);
    QFETCH(int, age);
    QFETCH(QByteArray, answer);
    QFETCH(bool, listedAfterwards);
    const QByteArray port = QByteArray::number(closedPort());
    listDirectly("127.0.0.9", port, 60);
    const QByteArray finished = QByteArray::number(qint64(std::time(nullptr)) - age);
    execSql("INSERT INTO checks (target, address, port, state, asked, started, finished, reachable) VALUES "
            "('127.0.0.9:" + port + "', '127.0.0.9', " + port + ", 2, " + finished + ", " + finished + ", " + finished
            + ", " + (reachable ? "1" : "0") + ")");
    QCOMPARE(post(killBody("127.0.0.9"), "127.0.0.50").body, answer);
    const QByteArray expected = listedAfterwards ? QByteArray("|127.0.0.9|") : QByteArray();
    QVERIFY(eventually([&] { return post(kList).body == expected; }));
}

void TestGameListCgi::oneCheckPerHostAtATime()
{
    // Guards against one host checked by every report at once: while its
    // check runs, reports only say so, and an announcement during it is
    // checked again afterwards rather than judged by the older check.
    LiveGame game;
    QVERIFY(game.listening);
    const QByteArray target = "127.0.0.11:" + game.port();
    listDirectly("127.0.0.11", game.port(), 60);
    const QByteArray now = QByteArray::number(qint64(std::time(nullptr)));
    execSql("INSERT INTO checks (target, address, port, state, asked, started) VALUES ('" + target
            + "', '127.0.0.11', " + game.port() + ", 1, " + now + ", " + now + ")");

    for (int i = 0; i < 3; ++i)
        QCOMPARE(post(killBody("127.0.0.11"), QStringLiteral("127.0.0.%1").arg(60 + i)).body, QByteArray("Checking"));
    QCOMPARE(rows(("SELECT state, started, again FROM checks WHERE target = '" + target + "'").constData()),
             (QList<QStringList>{{QStringLiteral("1"), QString::fromLatin1(now), QStringLiteral("0")}}));

    // The host announces again meanwhile: still listed (same port), checked afterwards.
    QCOMPARE(post(startBody("Again", game.port()), "127.0.0.11").body, QByteArray("OK"));
    QCOMPARE(rows(("SELECT again FROM checks WHERE target = '" + target + "'").constData()),
             QList<QStringList>{{QStringLiteral("1")}});

    // A check whose process died long ago no longer blocks a new one.
    execSql("UPDATE checks SET started = started - " + QByteArray::number(rules::kCheckStaleSeconds + 1));
    QCOMPARE(post(killBody("127.0.0.11"), "127.0.0.70").body, QByteArray("Checking"));
    QVERIFY(eventually([&] { return checkState(target) == "2"; }));
    QCOMPARE(post(kList).body, QByteArray("|127.0.0.11|"));
}

void TestGameListCgi::oneCheckerPerList()
{
    // Guards against checkers piling up: a second checker for the same list
    // ends at once, and a checker without work ends by itself.
    QCOMPARE(post(kList).status, 200);
    QProcessEnvironment env;
    env.insert(QStringLiteral("ZANDLE_LIST_DB"), m_db);
    env.insert(QStringLiteral("ZANDLE_CHECKER_IDLE_MS"), QStringLiteral("3000"));
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(ZANDLE_CGI_PATH), {QStringLiteral("--check-hosts")});
    QVERIFY(first.waitForStarted(5000));
    QTest::qWait(300);  // it holds its name
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(ZANDLE_CGI_PATH), {QStringLiteral("--check-hosts")});
    QVERIFY(second.waitForFinished(2000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(first.waitForFinished(8000));
    QCOMPARE(first.exitCode(), 0);
}

void TestGameListCgi::reannouncedEntryOutlivesTheExpiry()
{
    // Guards against entries that stay for hours after their host vanished:
    // an entry not announced again within the expiry is gone, one announced
    // again stays (and still only once). The expiry comes from the web
    // server's set-up (ZANDLE_LIST_TTL, 15 minutes by default).
    QCOMPARE(rules::kDefaultEntryLifetimeSeconds, 15 * 60);
    LiveGame game;
    QVERIFY(game.listening);
    const auto withLifetime = [this](const QByteArray& body, const QString& remote) {
        CgiCall call;
        call.body = body;
        call.remote = remote;
        call.extra.insert(QStringLiteral("ZANDLE_LIST_TTL"), QStringLiteral("3"));
        return run(call);
    };
    QCOMPARE(withLifetime(startBody("Staying", game.port()), QStringLiteral("127.0.0.1")).status, 200);
    QCOMPARE(withLifetime(startBody("Vanished", game.port()), QStringLiteral("127.0.0.2")).status, 200);
    // Times are kept in whole seconds: 1.6 s + 1.6 s passes 3 s for sure,
    // and the repeat is at most 2 s old at the end.
    QTest::qWait(1600);
    QCOMPARE(withLifetime(startBody("Staying", game.port()), QStringLiteral("127.0.0.1")).status, 200);
    QTest::qWait(1600);
    QCOMPARE(withLifetime(kList, QStringLiteral("127.0.0.10")).body, QByteArray("|127.0.0.1|"));
    QCOMPARE(rows("SELECT servername FROM servers WHERE address = '127.0.0.1'").size(), 1);
}

void TestGameListCgi::oneNetworkCannotFillTheList()
{
    // Guards against a list filled by Starts from one source network, which
    // then refuses honest hosts.
    LiveGame game;
    QVERIFY(game.listening);
    for (int i = 0; i < rules::kMaxEntriesPerNetwork; ++i)
        QCOMPARE(post(startBody("Junk", game.port()), QStringLiteral("127.0.5.%1").arg(i + 1)).status, 200);
    QCOMPARE(post(startBody("Junk", game.port()), QStringLiteral("127.0.5.200")).status, 503);
    // The same machine announcing again is no new entry.
    QCOMPARE(post(startBody("Junk", game.port()), QStringLiteral("127.0.5.1")).status, 200);
    QCOMPARE(post(startBody("Honest", game.port()), QStringLiteral("127.0.6.7")).status, 200);
    QVERIFY(post(kList).body.startsWith("|127.0.6.7|"));
}

void TestGameListCgi::expiredEntriesDisappear()
{
    LiveGame game;
    QVERIFY(game.listening);
    QCOMPARE(post(startBody("Fresh", game.port()), "127.0.0.1").status, 200);
    QCOMPARE(post(startBody("Old", game.port()), "127.0.0.2").status, 200);
    const qint64 longAgo = qint64(std::time(nullptr)) - zandle::server::kDefaultEntryLifetimeSeconds - 1;
    execSql("UPDATE servers SET started = " + QByteArray::number(longAgo) + " WHERE address = '127.0.0.2'");

    QCOMPARE(post(kList).body, QByteArray("|127.0.0.1|"));
    // A shorter lifetime from the web server's set-up applies to the fresh one too.
    CgiCall shortLived;
    shortLived.body = kList;
    execSql("UPDATE servers SET started = started - 5 WHERE address = '127.0.0.1'");
    shortLived.extra.insert(QStringLiteral("ZANDLE_LIST_TTL"), QStringLiteral("3"));
    QCOMPARE(run(shortLived).body, QByteArray());
    // The next "Start" clears expired rows out of the file.
    QCOMPARE(post(startBody("New", game.port()), "127.0.0.3").status, 200);
    QCOMPARE(rows("SELECT address FROM servers ORDER BY id"),
             (QList<QStringList>{{QStringLiteral("127.0.0.1")}, {QStringLiteral("127.0.0.3")}}));
}

void TestGameListCgi::missingDatabaseSettingIsAServerError()
{
    CgiCall call;
    call.body = kList;
    call.extra.insert(QStringLiteral("ZANDLE_LIST_DB"), QString());
    QCOMPARE(run(call).status, 500);
    call.extra.insert(QStringLiteral("ZANDLE_LIST_DB"), m_dir->filePath(QStringLiteral("no/such/dir/list.sqlite")));
    QCOMPARE(run(call).status, 500);
}


// ---- Networks, fairness and capacity -------------------------------------------

void TestGameListCgi::networks_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("network");
    QTest::newRow("ipv4 /24") << QByteArray("203.0.113.9") << QByteArray("203.0.113");
    QTest::newRow("ipv6 /64") << QByteArray("2001:db8:1:2:3:4:5:6") << QByteArray("2001:db8:1:2::/64");
    QTest::newRow("ipv6 same /64") << QByteArray("2001:db8:1:2:ffff::1") << QByteArray("2001:db8:1:2::/64");
    QTest::newRow("ipv6 short") << QByteArray("2001:db8::1") << QByteArray("2001:db8::/64");
    QTest::newRow("ipv6 other /64") << QByteArray("2001:db8:1:3::1") << QByteArray("2001:db8:1:3::/64");
}

void TestGameListCgi::networks()
{
    // Guards against quotas that one IPv6 host escapes by taking a new
    // address of its /64 for each announcement.
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, network);
    QCOMPARE(QByteArray::fromStdString(rules::sourceNetwork(address.toStdString())), network);
}

void TestGameListCgi::burstOfAnnouncementsCannotHideAGame()
{
    // Guards against an honest game pushed out of every answer by a burst of
    // announcements from other networks (the answer once held the newest
    // 1,000 entries): 1,000 Starts from 32 networks, each reaching its game,
    // and the honest game is still in the answer.
    LiveGame game;
    QVERIFY(game.listening);
    QCOMPARE(post(startBody("Honest", game.port()), "127.200.0.1").body, QByteArray("OK"));
    QList<CgiCall> burst;
    for (int i = 0; i < 1000; ++i) {
        CgiCall call;
        call.body = startBody("Burst " + QByteArray::number(i), game.port());
        call.remote = QStringLiteral("127.1.%1.%2").arg(i % 32).arg(i / 32 + 1);
        burst << call;
    }
    int listed = 0;
    for (const CgiAnswer& answer : runAll(burst))
        listed += answer.body == "OK";
    QCOMPARE(listed, 1000);
    const QStringList hosts = hostsOf(post(kList).body);
    QCOMPARE(hosts.size(), rules::kMaxListAnswerEntries);
    QVERIFY(hosts.contains(QStringLiteral("127.200.0.1")));
    // Every network's newest game comes before any network's second.
    QCOMPARE(hosts.indexOf(QStringLiteral("127.200.0.1")), 32);
    // A search sees it as well.
    QVERIFY(hostsOf(post(listSearch("page=1")).body).contains(QStringLiteral("127.200.0.1")));
}

void TestGameListCgi::fullOnlyAtCapacity_data()
{
    QTest::addColumn<QStringList>("filled");   // listed before, oldest first
    QTest::addColumn<QString>("caller");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("gone");        // the entry that made room, if any

    QStringList oneNetwork;
    QStringList spread;
    QStringList twoNetworks;
    for (int i = 1; i <= 10; ++i) {
        oneNetwork << QStringLiteral("127.3.0.%1").arg(i);
        spread << QStringLiteral("127.3.%1.1").arg(i);
        twoNetworks << QStringLiteral("127.3.%1.%2").arg(i % 2).arg(i);
    }
    QTest::newRow("one network filled it") << oneNetwork << "127.4.0.1" << 200 << "127.3.0.1";
    QTest::newRow("every network holds one") << spread << "127.4.0.1" << 503 << "";
    QTest::newRow("caller's network as large as the largest") << twoNetworks << "127.3.0.50" << 503 << "";
    QTest::newRow("a third network") << twoNetworks << "127.4.0.1" << 200 << "127.3.1.1";
}

void TestGameListCgi::fullOnlyAtCapacity()
{
    // Guards against a list that some networks fill for everybody ("Game
    // list full" for 20,000 entries from 625 networks): at capacity, a
    // network with fewer games takes the place of the oldest game of the
    // largest network; the list is full only when no network holds more.
    QFETCH(QStringList, filled);
    QFETCH(QString, caller);
    QFETCH(int, status);
    QFETCH(QString, gone);
    LiveGame game;
    QVERIFY(game.listening);
    int age = filled.size();
    for (const QString& address : std::as_const(filled))
        listDirectly(address.toLatin1(), game.port(), age--);
    CgiCall call;
    call.body = startBody("Newcomer", game.port());
    call.remote = caller;
    call.extra.insert(QStringLiteral("ZANDLE_LIST_CAPACITY"), QString::number(filled.size()));
    const CgiAnswer answer = run(call);
    QCOMPARE(answer.status, status);
    const QStringList hosts = hostsOf(post(kList).body);
    QCOMPARE(hosts.contains(caller), status == 200);
    QCOMPARE(hosts.size(), filled.size());
    if (status == 503)
        QCOMPARE(answer.body, QByteArray("Game list full"));
    if (!gone.isEmpty())
        QVERIFY(!hosts.contains(gone));
    QCOMPARE(rows("SELECT value FROM meta WHERE key = 'entries'"),
             QList<QStringList>{{QString::number(filled.size())}});
}

void TestGameListCgi::listFilledByManyNetworksTakesAnHonestStart()
{
    // Guards against the list filled for everybody at its real size: 20,000
    // entries from 625 networks (32 each, the most one network may hold) at
    // the default capacity once made an honest Start answer "Game list full".
    // The honest game is listed in place of a full network's oldest game and
    // is in the answer; the networks that filled the list get no more room.
    LiveGame game;
    QVERIFY(game.listening);
    constexpr int kNetworks = 625;
    static_assert(kNetworks * rules::kMaxEntriesPerNetwork == rules::kDefaultCapacity);
    QCOMPARE(post(kList).status, 200);
    const qint64 now = qint64(std::time(nullptr));
    {
        zandle::server::Database db(m_db.toStdString());
        QVERIFY(db.ok());
        zandle::server::WriteTransaction transaction(db);
        QVERIFY(transaction.open());
        // Oldest first, every network's entries spread over the last 500 s.
        for (int i = 0; i < rules::kDefaultCapacity; ++i) {
            const int network = i % kNetworks;
            zandle::server::NewEntry entry;
            entry.address = QStringLiteral("127.%1.%2.%3")
                                .arg(100 + network / 250).arg(network % 250).arg(i / kNetworks + 1)
                                .toStdString();
            entry.servername = "Flood";
            entry.netport = game.port().toStdString();
            entry.port = game.port().toLongLong();
            entry.started = now - 500 + i / 40;
            entry.listed = true;
            QVERIFY(zandle::server::insertEntry(transaction, entry));
        }
        QVERIFY(transaction.commit());
    }
    QCOMPARE(rows("SELECT value FROM meta WHERE key = 'entries'"),
             QList<QStringList>{{QString::number(rules::kDefaultCapacity)}});

    // No ZANDLE_LIST_CAPACITY: the default capacity.
    const CgiAnswer honest = post(startBody("Honest", game.port()), QStringLiteral("127.250.0.1"));
    QCOMPARE(honest.status, 200);
    QCOMPARE(honest.body, QByteArray("OK"));
    QStringList hosts = hostsOf(post(kList).body);
    QCOMPARE(hosts.size(), rules::kMaxListAnswerEntries);
    QVERIFY(hosts.contains(QStringLiteral("127.250.0.1")));
    QCOMPARE(rows("SELECT value FROM meta WHERE key = 'entries'"),
             QList<QStringList>{{QString::number(rules::kDefaultCapacity)}});
    // The oldest game of a full network made the room.
    QCOMPARE(rows("SELECT count(*) FROM servers WHERE address = '127.100.0.1'"), QList<QStringList>{{"0"}});

    // A network that filled the list finds it full; another honest network does not.
    const CgiAnswer flood = post(startBody("Flood", game.port()), QStringLiteral("127.100.0.200"));
    QCOMPARE(flood.status, 503);
    QCOMPARE(flood.body, QByteArray("Game list full"));
    QCOMPARE(post(startBody("Honest too", game.port()), QStringLiteral("127.251.0.1")).body, QByteArray("OK"));
    hosts = hostsOf(post(kList).body);
    QVERIFY(hosts.contains(QStringLiteral("127.250.0.1")));
    QVERIFY(hosts.contains(QStringLiteral("127.251.0.1")));
    QVERIFY(!hosts.contains(QStringLiteral("127.100.0.200")));
}

void TestGameListCgi::announcementRateIsBoundedPerNetwork()
{
    // Guards against a network that announces again and again (each time
    // coming back first in its network's order): beyond its bucket its
    // Starts are refused and change nothing; other networks go on. The
    // bucket refills while the test runs (one announcement every few
    // seconds): a slow run may get that many more before the refusal.
    LiveGame game;
    QVERIFY(game.listening);
    QElapsedTimer clock;
    clock.start();
    QList<CgiCall> calls;
    for (int i = 0; i < rules::kAnnouncementBurst; ++i) {
        CgiCall call;
        call.body = startBody("Again", game.port());
        call.remote = QStringLiteral("127.9.0.%1").arg(i % 2 + 1);
        calls << call;
    }
    for (const CgiAnswer& answer : runAll(calls))
        QCOMPARE(answer.status, 200);
    const auto refilled = [&clock] { return clock.elapsed() * rules::kAnnouncementsPerHour / 3'600'000 + 1; };
    QList<QStringList> before;
    CgiAnswer refused;
    for (int more = 0;; ++more) {
        QVERIFY2(more <= refilled(), qPrintable(QStringLiteral("%1 more than the bucket holds").arg(more)));
        before = rows("SELECT address, started, id FROM servers ORDER BY address");
        refused = post(startBody("Again", game.port()), "127.9.0.3");
        if (refused.status != 200)
            break;
    }
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.body, QByteArray("Too many announcements from your network"));
    QCOMPARE(rows("SELECT address, started, id FROM servers ORDER BY address"), before);
    QCOMPARE(post(startBody("Elsewhere", game.port()), "127.9.1.1").body, QByteArray("OK"));
}

// ---- What hosts announce, and searches ----------------------------------------------

void TestGameListCgi::announcedRulesAreKept()
{
    // Guards against a search that cannot find a game because its rules were
    // lost on the way in, and against values no game has.
    LiveGame game;
    QVERIFY(game.listening);
    const struct {
        const char* remote;
        QByteArray body;
        QStringList stored;
    } cases[] = {
        {"127.10.0.1", startWithRules("Regel", game.port(), "language=de&board=5&min_length=4&mode=FindThemAll"
                                                            "&players=2&max_players=6&password=1"),
         {"de", "5", "4", "FindThemAll", "2", "6", "1"}},
        {"127.10.1.1", startWithRules("Tag", game.port(), "language=PT-br&board=4&mode=Timed"),
         {"pt-BR", "4", "", "Timed", "", "", ""}},
        {"127.10.2.1", startWithRules("Odd", game.port(), "language=%3Cx%3E&board=99&min_length=-1&mode=Fast"
                                                          "&players=1000&password=2"),
         {"", "", "", "", "", "", ""}},
        {"127.10.3.1", startBody("Older host", game.port()), {"", "", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        QCOMPARE(post(c.body, QString::fromLatin1(c.remote)).body, QByteArray("OK"));
        const QByteArray sql = "SELECT language, board, min_length, mode, players, max_players, password FROM servers "
                               "WHERE address = '" + QByteArray(c.remote) + "'";
        QCOMPARE(rows(sql.constData()), QList<QStringList>{c.stored});
    }
    // An older host's game is listed as it always was.
    QCOMPARE(hostsOf(post(kList).body).size(), 4);
}

void TestGameListCgi::searches_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<bool>("page");  // answered as a search (a page)

    const QString a = "127.8.0.1", b = "127.8.1.1", c = "127.8.2.1", d = "127.8.3.1", e = "127.8.4.1", f = "127.8.5.1";
    QTest::newRow("plain list as before") << kList << QStringList{f, e, d, c, b, a} << false;
    // d and f are older hosts: they told nothing about their games.
    QTest::newRow("language") << listSearch("language=de") << QStringList{f, d, a} << true;
    QTest::newRow("language of two") << listSearch("language=en") << QStringList{f, d, c, b} << true;
    QTest::newRow("board") << listSearch("board=5") << QStringList{f, d, c, a} << true;
    QTest::newRow("shortest word") << listSearch("min_length=4") << QStringList{f, d, c, a} << true;
    QTest::newRow("mode") << listSearch("mode=FindThemAll") << QStringList{f, d, c} << true;
    QTest::newRow("free seat") << listSearch("free_seat=1") << QStringList{f, e, d, c, a} << true;
    QTest::newRow("no password") << listSearch("no_password=1") << QStringList{f, e, d, b, a} << true;
    QTest::newRow("name, letter case aside") << listSearch("name=GAM") << QStringList{c} << true;
    QTest::newRow("name with marks folded") << listSearch("name=%C3%96L") << QStringList{e} << true;
    QTest::newRow("name percent taken as it is") << listSearch("name=50%25") << QStringList{f} << true;
    QTest::newRow("name underscore taken as it is") << listSearch("name=5_") << QStringList{} << true;
    QTest::newRow("name of an older host, asked about the game")
        << listSearch("name=old&language=de") << QStringList{d} << true;
    QTest::newRow("all of them") << listSearch("language=en&board=5&no_password=1") << QStringList{f, d} << true;
    QTest::newRow("together") << listSearch("language=en&free_seat=1&mode=FindThemAll") << QStringList{f, d, c}
                              << true;
    QTest::newRow("value nobody can have is no filter")
        << listSearch("language=%3Cx%3E") << QStringList{f, e, d, c, b, a} << true;
    QTest::newRow("sql in a value")
        << listSearch("name=x'%20OR%20'1'%3D'1") << QStringList{} << true;
}

void TestGameListCgi::searches()
{
    // Guards against a search that shows games the player did not ask for,
    // or hides ones asked for: each filter alone and together, an older
    // host's game (rules unknown) kept by what it could not tell, names
    // compared without letter case, and an older copy's List answered as before.
    QFETCH(QByteArray, body);
    QFETCH(QStringList, hosts);
    QFETCH(bool, page);
    LiveGame game;
    QVERIFY(game.listening);
    using Game = rules::AnnouncedGame;
    listDirectly("127.8.0.1", game.port(), 60, Game{"de", 5, 4, "Timed", 1, 4, 0}, "Alpha Deutsch");
    listDirectly("127.8.1.1", game.port(), 50, Game{"en", 4, 3, "Timed", 4, 4, 0}, "Beta English");
    listDirectly("127.8.2.1", game.port(), 40, Game{"en", 5, 4, "FindThemAll", 2, 6, 1}, "Gamma");
    listDirectly("127.8.3.1", game.port(), 30, Game{}, "Old host");
    listDirectly("127.8.4.1", game.port(), 20, Game{"fr", 6, 5, "Timed", 1, 2, 0}, "\xc3\x89mile's \xc3\x96l");
    listDirectly("127.8.5.1", game.port(), 10, Game{}, "50% off");
    const CgiAnswer answer = post(body);
    QCOMPARE(answer.status, 200);
    QCOMPARE(hostsOf(answer.body), hosts);
    QVERIFY(!answer.body.contains("next="));
    if (!page) {
        QByteArray exact;
        for (const QString& host : hosts)
            exact += '|' + host.toLatin1() + '|';
        QCOMPARE(answer.body, exact);
    }
}

void TestGameListCgi::searchPagesFollowTheCursor()
{
    // Guards against pages that repeat or skip games: following the cursor
    // from page to page gives every matching game once, in the answer's order.
    LiveGame game;
    QVERIFY(game.listening);
    QCOMPARE(post(kList).status, 200);
    {
        zandle::server::Database db(m_db.toStdString());
        QVERIFY(db.ok());
        zandle::server::WriteTransaction transaction(db);
        for (int i = 0; i < 250; ++i) {
            zandle::server::NewEntry entry;
            entry.address = QStringLiteral("127.11.%1.%2").arg(i % 20).arg(i / 20 + 1).toStdString();
            entry.servername = "Page game";
            entry.netport = game.port().toStdString();
            entry.port = game.port().toLongLong();
            entry.started = qint64(std::time(nullptr)) - 250 + i;
            entry.listed = true;
            entry.language = i % 2 ? "en" : "de";
            QVERIFY(zandle::server::insertEntry(transaction, entry));
        }
        QVERIFY(transaction.commit());
    }
    const QStringList all = hostsOf(post(kList).body);
    QCOMPARE(all.size(), 250);
    for (const QByteArray& filter : {QByteArray("page=1"), QByteArray("language=de")}) {
        QStringList seen;
        QByteArray body = listSearch(filter);
        for (int page = 0; page < 5; ++page) {
            const CgiAnswer answer = post(body);
            QCOMPARE(answer.status, 200);
            const QStringList hosts = hostsOf(answer.body);
            QVERIFY(hosts.size() <= rules::kListPageEntries);
            seen += hosts;
            const qsizetype next = answer.body.indexOf("\nnext=");
            if (next < 0)
                break;
            QCOMPARE(hosts.size(), rules::kListPageEntries);
            body = listSearch(filter + "&cursor=" + answer.body.mid(next + 6));
        }
        const QSet<QString> unique(seen.begin(), seen.end());
        QCOMPARE(unique.size(), seen.size());
        if (filter == "page=1") {
            QCOMPARE(seen, all);
        } else {
            QCOMPARE(seen.size(), 125);
            // In the same order as the whole list.
            QStringList inOrder = all;
            inOrder.removeIf([&unique](const QString& host) { return !unique.contains(host); });
            QCOMPARE(seen, inOrder);
        }
    }
}

// ---- The web page -----------------------------------------------------------------------

void TestGameListCgi::webPage_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArrayList>("holds");
    QTest::addColumn<QByteArrayList>("lacks");
    QTest::newRow("page") << "GET" << "" << "" << 200 << QByteArray("text/html; charset=utf-8")
                          << QByteArrayList{"Alpha Deutsch", "Beta English", "127.12.0.1:", "5\xc3\x97" "5"}
                          << QByteArrayList{"<script"};
    QTest::newRow("filtered") << "GET" << "/" << "language=de&board=&name=" << 200
                              << QByteArray("text/html; charset=utf-8") << QByteArrayList{"Alpha Deutsch"}
                              << QByteArrayList{"Beta English"};
    QTest::newRow("nothing matches") << "GET" << "" << "name=zzz" << 200 << QByteArray("text/html; charset=utf-8")
                                     << QByteArrayList{"No open games match."} << QByteArrayList{"Alpha"};
    QTest::newRow("stylesheet") << "GET" << "/style.css" << "" << 200 << QByteArray("text/css; charset=utf-8")
                                << QByteArrayList{"prefers-color-scheme"} << QByteArrayList{};
    QTest::newRow("head") << "HEAD" << "" << "" << 200 << QByteArray("text/html; charset=utf-8") << QByteArrayList{}
                          << QByteArrayList{"Alpha"};
    QTest::newRow("post") << "POST" << "" << "" << 405 << QByteArray("text/plain; charset=utf-8")
                          << QByteArrayList{} << QByteArrayList{"Alpha"};
    QTest::newRow("elsewhere") << "GET" << "/admin" << "" << 404 << QByteArray("text/plain; charset=utf-8")
                               << QByteArrayList{} << QByteArrayList{"Alpha"};
}

void TestGameListCgi::webPage()
{
    // Guards against a page that shows the wrong games, loads anything from
    // elsewhere or runs script: the same search as the game's, a policy that
    // allows only the page's own stylesheet, and nothing but GET.
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArrayList, holds);
    QFETCH(QByteArrayList, lacks);
    LiveGame game;
    QVERIFY(game.listening);
    using Game = rules::AnnouncedGame;
    listDirectly("127.12.0.1", game.port(), 60, Game{"de", 5, 4, "Timed", 1, 4, 0}, "Alpha Deutsch");
    listDirectly("127.12.1.1", game.port(), 50, Game{"en", 4, 3, "Timed", 4, 4, 0}, "Beta English");
    CgiCall call;
    call.method = method;
    call.body = method == QLatin1String("POST") ? QByteArray("x=1") : QByteArray();
    call.sendLength = method == QLatin1String("POST");
    call.extra.insert(QStringLiteral("SCRIPT_NAME"), QStringLiteral("/games"));
    call.extra.insert(QStringLiteral("PATH_INFO"), path);
    call.extra.insert(QStringLiteral("QUERY_STRING"), query);
    const CgiAnswer answer = run(call);
    QCOMPARE(answer.status, status);
    QVERIFY2(answer.head.contains("Content-Type: " + type), answer.head.constData());
    QVERIFY(answer.head.contains("Content-Security-Policy: " + QByteArray(zandle::server::kPagePolicy)));
    if (method == QLatin1String("HEAD"))
        QCOMPARE(answer.body, QByteArray());
    if (status == 405)
        QVERIFY(answer.head.contains("Allow: GET, HEAD"));
    for (const QByteArray& text : holds)
        QVERIFY2(answer.body.contains(text), text.constData());
    for (const QByteArray& text : lacks)
        QVERIFY2(!answer.body.contains(text), text.constData());
}

void TestGameListCgi::webPageEscapesEveryField()
{
    // Guards against a session name, or a search typed into the page, that
    // becomes markup: both come back as text only.
    LiveGame game;
    QVERIFY(game.listening);
    // (A name ends at "&": the game sends it unencoded.)
    const QByteArray name = "<script>alert(1)</script>\"'";
    QCOMPARE(post(startWithRules(name, game.port(), "language=%3Cb%3E&mode=Timed"), "127.13.0.1").body,
             QByteArray("OK"));
    CgiCall call;
    call.method = QStringLiteral("GET");
    call.sendLength = false;
    call.extra.insert(QStringLiteral("SCRIPT_NAME"), QStringLiteral("/games"));
    call.extra.insert(QStringLiteral("QUERY_STRING"), QStringLiteral("name=%22%3E%3Cscript%3Ex%3C%2Fscript%3E%26"));
    CgiAnswer answer = run(call);
    QCOMPARE(answer.status, 200);
    QVERIFY(!answer.body.contains("<script"));
    QVERIFY(answer.body.contains("value=\"&quot;&gt;&lt;script&gt;x&lt;/script&gt;&amp;\""));
    call.extra.insert(QStringLiteral("QUERY_STRING"), QString());
    answer = run(call);
    QVERIFY(!answer.body.contains("<script"));
    QVERIFY2(answer.body.contains("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;"), answer.body.constData());
}

QTEST_GUILESS_MAIN(TestGameListCgi)
#include "tst_gamelist_cgi.moc"
