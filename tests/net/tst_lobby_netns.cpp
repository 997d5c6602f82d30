// The join window's searches between machines: this test moves itself into
// a network namespace (the joining machine, 10.99.0.2) joined by a veth pair
// to another (10.99.0.1) where the hosts run; the list server (lighttpd with
// the list program) runs beside the join window. Needs root; skips otherwise.

#include "lobby/GameListEndpoint.h"
#include "lobby/ui/JoinWindow.h"
#include "lobby/PublicGameList.h"
#include "tests/net/LobbyWindowControls.h"
#include "PeerProcess.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "settings/Settings.h"

#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <ctime>
#include <memory>

using namespace zandle;
using namespace zandle::nettest;

namespace {

// Default limit for every wait in this file: refreshes, the list server's start, the list request
// and the final check of the database.
constexpr int kPatienceMs = 15000;
constexpr quint16 kListPort = 8080;   // inside the joining machine's namespace only

// Runs a command with stdout and stderr merged and gives it 20 s. It is true only for a normal
// exit with code 0. On a time-out the process is killed, false is returned and `output` is left
// untouched.
bool run(const QStringList& command, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// qWaitFor keeps processing events while it polls, so sockets, timers and the join window go on
// working during the wait.
bool waitFor(const std::function<bool()>& done, int ms = kPatienceMs)
{
    return QTest::qWaitFor(done, ms);
}

// One joining copy of the program with its join window, on the real timings.
struct Joiner {
    // webServerHost must be set before the list is built, because the endpoint is derived from
    // `settings` at that point. The interceptor records each message box's text in `boxes` and
    // answers Ok at once, so no modal box blocks the test and tests can assert that none appeared.
    Joiner() : sound(QStringLiteral(ZANDLE_DATA_DIR))
    {
        settings.webServerHost = QStringLiteral("127.0.0.1:%1").arg(kListPort);
        dialogs.setInterceptor([this](const platform::MessageRequest& r) {
            boxes << r.text;
            return platform::MsgResult::Ok;
        });
        list = std::make_unique<lobby::PublicGameList>(lobby::gamelist::Window::Join,
                                                       lobby::gameListEndpoint(settings));
        lobby::JoinWindowContext context{lobbyConnection, settings, dialogs, sound, list.get(), {}, {}};
        window = std::make_unique<lobby::JoinWindow>(context);
        window->show();
    }
    QStringList rows() const
    {
        // Sorted, so a comparison does not depend on the order in which games were heard.
        QStringList out = lobby::listTexts(sessionList(*window));
        out.sort();
        return out;
    }
    // Refresh, then the wait for its end.
    bool refresh(int ms = kPatienceMs)
    {
        QTest::mouseClick(refreshButton(*window), Qt::LeftButton);
        // Done means the controller is no longer busy, not that rows changed; false only when the
        // wait runs out.
        return waitFor([this] { return !window->controller().isBusy(); }, ms);
    }

    lobby::ConnectionState lobbyConnection;
    settings::Settings settings;
    platform::Dialogs dialogs;
    platform::SoundBoard sound;
    // Declared before `window`, so it is destroyed after it; the window keeps only the raw pointer
    // `list.get()`.
    std::unique_ptr<lobby::PublicGameList> list;
    std::unique_ptr<lobby::JoinWindow> window;
    QStringList boxes;
};

}  // namespace

class LobbyNetnsTest : public QObject {
    Q_OBJECT

    const QString m_tag = QString::number(::getpid());
    // Every name carries this process's id, so two runs on one machine do not collide; the
    // longest, "zlvh" plus the id, stays within Linux's 15-character interface name limit for ids
    // of up to 11 digits.
    const QString m_nsHosts = QStringLiteral("zlh") + m_tag;
    const QString m_nsJoin = QStringLiteral("zlj") + m_tag;
    const QString m_vethHosts = QStringLiteral("zlvh") + m_tag;
    const QString m_vethJoin = QStringLiteral("zlvj") + m_tag;
    QString m_skip;
    QTemporaryDir m_site;
    QProcess m_lighttpd;

    QString helper() const { return QStringLiteral(ZANDLE_NET_PEER); }
    // Prefix that runs a command inside the hosts' namespace; each PeerProcess host is started
    // through it.
    QStringList inHosts() const { return {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), m_nsHosts}; }
    QString database() const { return m_site.filePath(QStringLiteral("gamelist.sqlite")); }

    QString setUpNamespaces()
    {
        if (::geteuid() != 0)
            return QStringLiteral("not running as root");
        const QList<QStringList> steps = {
            {"ip", "netns", "add", m_nsHosts},
            {"ip", "netns", "add", m_nsJoin},
            {"ip", "link", "add", m_vethHosts, "type", "veth", "peer", "name", m_vethJoin},
            {"ip", "link", "set", m_vethHosts, "netns", m_nsHosts},
            {"ip", "link", "set", m_vethJoin, "netns", m_nsJoin},
            {"ip", "-n", m_nsHosts, "addr", "add", "10.99.0.1/24", "brd", "+", "dev", m_vethHosts},
            {"ip", "-n", m_nsJoin, "addr", "add", "10.99.0.2/24", "brd", "+", "dev", m_vethJoin},
            {"ip", "-n", m_nsHosts, "link", "set", "lo", "up"},
            {"ip", "-n", m_nsJoin, "link", "set", "lo", "up"},
            {"ip", "-n", m_nsHosts, "link", "set", m_vethHosts, "up"},
            {"ip", "-n", m_nsJoin, "link", "set", m_vethJoin, "up"},
        };
        for (const QStringList& step : steps) {
            QString output;
            if (!run(step, &output))
                return QStringLiteral("'%1' failed: %2").arg(step.join(QLatin1Char(' ')), output.trimmed());
        }
        // From here on this process is the joining machine.
        const int fd = ::open(qPrintable(QStringLiteral("/var/run/netns/") + m_nsJoin), O_RDONLY | O_CLOEXEC);
        // setns changes the calling thread's network namespace. Sockets it opens afterwards, and
        // processes it starts (lighttpd included), live on 10.99.0.2.
        if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0)
            return QStringLiteral("cannot enter the namespace");
        ::close(fd);
        return {};
    }

    // Runs after setUpNamespaces, so lighttpd listens only inside the joining namespace. A CMake
    // script writes lighttpd.conf into the temporary site from the port, site and CGI directory.
    // "-D" keeps lighttpd in the foreground so m_lighttpd owns it. The server counts as up once a
    // TCP connect to the port succeeds.
    QString startListServer()
    {
        const QString lighttpd = QStandardPaths::findExecutable(
            QStringLiteral("lighttpd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (lighttpd.isEmpty())
            return QStringLiteral("lighttpd is not installed");
        QString output;
        if (!run({QStringLiteral(ZANDLE_CMAKE_COMMAND), QStringLiteral("-DPORT=%1").arg(kListPort),
                  QStringLiteral("-DSITE=") + m_site.path(), QStringLiteral("-DCGI_BIN=" ZANDLE_CGI_BIN_DIR),
                  QStringLiteral("-P"), QStringLiteral(ZANDLE_LIGHTTPD_GENERATOR)},
                 &output))
            return QStringLiteral("configuration: ") + output;
        m_lighttpd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_lighttpd.start(lighttpd, {QStringLiteral("-D"), QStringLiteral("-f"), m_site.filePath(QStringLiteral("lighttpd.conf"))});
        const bool up = waitFor([] {
            // A fresh socket each poll; each try waits at most 200 ms, and polls repeat until
            // kPatienceMs runs out.
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, kListPort);
            return probe.waitForConnected(200);
        });
        return up ? QString() : QStringLiteral("lighttpd did not start");
    }

    // Makes sure the list's database exists (the list program creates it).
    bool askForList()
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/cgi-bin/zandleserver/zandle.cgi").arg(kListPort)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        // Form-encoded "List" request, the same kind the join window sends; its only purpose here
        // is that the list program creates the database.
        QNetworkReply* reply = network.post(request, QByteArrayLiteral("=&servername=&netport=&game_status=List"));
        const bool done = waitFor([reply] { return reply->isFinished(); });
        const bool ok = done && reply->error() == QNetworkReply::NoError;
        // Deleted by hand before `network` goes out of scope; true only if the reply finished
        // within the wait without a network error.
        delete reply;
        return ok;
    }

    // Addresses currently in the list's database, sorted. If the database cannot be opened or the
    // query fails, the result is empty.
    QStringList listedAddresses()
    {
        QStringList out;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(qPrintable(database()), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT address FROM servers ORDER BY address", -1, &stmt, nullptr) == SQLITE_OK)
                while (sqlite3_step(stmt) == SQLITE_ROW)
                    out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return out;
    }

    // Needs the database to exist already (askForList). Each address becomes a row named "Game"
    // with port 0, started now. `ok` short-circuits, so after the first failure no further
    // statement runs.
    bool list(const QStringList& addresses)
    {
        sqlite3* db = nullptr;
        bool ok = sqlite3_open_v2(qPrintable(database()), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        const qint64 now = qint64(std::time(nullptr));
        for (const QString& address : addresses) {
            const QByteArray sql = "INSERT INTO servers (address, servername, netport, started) VALUES ('"
                                   + address.toLatin1() + "', 'Game', '0', " + QByteArray::number(now) + ")";
            ok = ok && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        // Kept "List" answers see the change.
        ok = ok && sqlite3_exec(db, "UPDATE meta SET value = value + 1 WHERE key = 'list_version'", nullptr, nullptr,
                                nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }

private slots:
    void initTestCase()
    {
        // Namespaces first: the server must start only after this process has entered the joining
        // namespace.
        m_skip = setUpNamespaces();
        if (m_skip.isEmpty())
            m_skip = startListServer();
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(QStringLiteral("cannot set up two machines (%1)").arg(m_skip)));
    }

    void cleanupTestCase()
    {
        // terminate first so lighttpd can exit cleanly; kill only if it is still running after 5
        // s.
        if (m_lighttpd.state() != QProcess::NotRunning) {
            m_lighttpd.terminate();
            if (!m_lighttpd.waitForFinished(5000)) {
                m_lighttpd.kill();
                m_lighttpd.waitForFinished(5000);
            }
        }
        // Results are ignored, since after a partial setup a namespace may not exist.
        run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("del"), m_nsHosts});
        run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("del"), m_nsJoin});
    }

    void localNetworkListsEveryHost()
    {
        // Guards against a local-network refresh that lists only the first
        // game heard: two games on the other machine, both listed.
        PeerProcess alpha(helper(), {QStringLiteral("host"), QStringLiteral("Alpha")}, inHosts());
        // A host is ready once it prints a line starting with "ID "; on failure, all of its output
        // is shown joined by "|".
        QVERIFY2(!alpha.waitFor(QStringLiteral("ID ")).isEmpty(), qPrintable(alpha.lines().join(QLatin1Char('|'))));
        PeerProcess beta(helper(), {QStringLiteral("host"), QStringLiteral("Beta")}, inHosts());
        QVERIFY2(!beta.waitFor(QStringLiteral("ID ")).isEmpty(), qPrintable(beta.lines().join(QLatin1Char('|'))));

        Joiner j;
        QVERIFY(j.refresh());
        // "(1/10)": each host holds only its own player out of ten places.
        QCOMPARE(j.rows(), QStringList({QStringLiteral("Alpha    (1/10)"), QStringLiteral("Beta    (1/10)")}));
        // No message box may have appeared during the refresh.
        QVERIFY(j.boxes.isEmpty());
    }

    void deadListedHostsAreDroppedAndCostOneWait()
    {
        // Guards against a public list that keeps hosts that vanished without
        // "Stop" (only names that did not resolve were reported), and against
        // a refresh that searches the listed hosts one after another (1.5 s of
        // frozen window per dead entry): three addresses nobody holds and one
        // live host, searched at the same time, the dead ones reported.
        PeerProcess live(helper(), {QStringLiteral("host"), QStringLiteral("Live")}, inHosts());
        const QString port = live.waitFor(QStringLiteral("PORT "));
        // The live host must have the fixed port, because the list rows insert port 0 and the
        // refresh reaches hosts by address.
        QVERIFY2(port == QLatin1String("47624"), qPrintable(live.lines().join(QLatin1Char('|'))));
        QVERIFY(!live.waitFor(QStringLiteral("ID ")).isEmpty());
        QVERIFY(askForList());
        QVERIFY(list({QStringLiteral("10.99.0.3"), QStringLiteral("10.99.0.1"), QStringLiteral("10.99.0.4"),
                      QStringLiteral("10.99.0.5")}));

        Joiner j;
        // Internet, then public list: the refresh reads the list server instead of searching the
        // local network.
        QTest::mouseClick(internetButton(*j.window), Qt::LeftButton);
        QTest::mouseClick(publicListButton(*j.window), Qt::LeftButton);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(j.refresh());
        const qint64 elapsed = clock.elapsed();
        qInfo("refresh with 3 dead entries and 1 live host: %lld ms", elapsed);
        QCOMPARE(j.rows(), QStringList{QStringLiteral("Live    (1/10)")});
        // One search wait (1.5 s) and a second for the list request and the rest.
        QVERIFY2(elapsed < 1500 + 1000, qPrintable(QString::number(elapsed)));
        QVERIFY(j.boxes.isEmpty());

        // The list server checks each reported host itself and drops the dead ones.
        QTRY_COMPARE_WITH_TIMEOUT(listedAddresses(), QStringList{QStringLiteral("10.99.0.1")}, kPatienceMs);
    }
};

int main(int argc, char** argv)
{
    // QApplication rather than a core application, because JoinWindow is a widget shown on screen.
    QApplication app(argc, argv);
    LobbyNetnsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_lobby_netns.moc"
