// The list program run directly as a CGI process (the environment a web
// server gives it, the body on standard input), its background checker, and
// its rules on their own. Hosts are loopback addresses: a game listener on
// every local address (AnyIPv4) is a live host, a port nobody listens on a
// dead one; nothing is sent anywhere else.

#include "GameListRules.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <functional>
#include <memory>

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
// on every local address, so 127.0.0.x callers announcing it are reachable.
struct LiveGame {
    LiveGame() { listening = server.listen(QHostAddress::AnyIPv4, 0); }
    QByteArray port() const { return QByteArray::number(server.serverPort()); }
    QTcpServer server;
    bool listening = false;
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

}  // namespace

class TestGameListCgi : public QObject {
    Q_OBJECT
private slots:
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
    // check then (a host that may since have gone).
    void listDirectly(const QByteArray& address, const QByteArray& port, int secondsAgo = 0);
    QByteArray checkState(const QByteArray& target);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
};

void TestGameListCgi::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_db = m_dir->filePath(QStringLiteral("list.sqlite"));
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
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(m_db.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return result;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                         sqlite3_column_bytes(stmt, c));
            result << row;
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

void TestGameListCgi::listDirectly(const QByteArray& address, const QByteArray& port, int secondsAgo)
{
    // The program creates the file and its tables on its first request.
    QCOMPARE(post(kList).status, 200);
    const QByteArray network = address.left(address.lastIndexOf('.'));
    execSql("INSERT INTO servers (address, servername, netport, started, network, port, listed) VALUES ('" + address
            + "', 'Game', '" + port + "', " + QByteArray::number(qint64(std::time(nullptr)) - secondsAgo) + ", '"
            + network + "', " + port + ", 1); UPDATE meta SET value = value + 1 WHERE key = 'list_version'");
}

QByteArray TestGameListCgi::checkState(const QByteArray& target)
{
    const auto found = rows(("SELECT state FROM checks WHERE target = '" + target + "'").constData());
    return found.isEmpty() ? QByteArray("none") : found[0][0].toLatin1();
}

void TestGameListCgi::execSql(const QByteArray& sql)
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(m_db.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QCOMPARE(rc, SQLITE_OK);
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

QTEST_GUILESS_MAIN(TestGameListCgi)
#include "tst_gamelist_cgi.moc"
