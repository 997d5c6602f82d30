// The join window refreshing the public game list, measured (not a test; run
// through bench/lobby/run.sh, which sets up the machines, the list server and
// the listed hosts):
//
//   bench_public_list <label> list <host:port>
//       refreshes against the list server at host:port (lighttpd with the list program);
//   bench_public_list <label> answer <entries> <live address> [<live position> [<refreshes>]]
//       refreshes against a list server of this program's own that answers
//       "List" with <entries> hosts, as an older or hostile list server
//       might: dead ones (198.18.0.0/15, which run.sh routes to a machine that
//       drops their packets) and <live address> at <live position> (default:
//       last); refreshed <refreshes> times one after another (default 1), to
//       see whether memory grows.
//
// A real join window (offscreen) with its public-list client; "Refresh
// Sessions List" is pressed (again after each refresh's end when asked for
// more than one). Printed: the hosts listed and searched, when the first game
// showed, when the first refresh ended, the boxes shown, the reports of dead
// hosts ("KillServer") sent, failed and timed out, the longest the window's
// event loop was held, the most open files and the resident size.
// Exits 1 when no game showed or a box was shown.

#include "lobby/GameListEndpoint.h"
#include "lobby/PublicGameList.h"
#include "lobby/ui/JoinWindow.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace zandle;

namespace {

// Resident size now and at most so far, in KiB.
qint64 statusField(const char* name)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qstrlen(name)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

int openFiles()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// A list server answering "List" with a fixed body and every other request
// with "OK"; counts the "KillServer" reports per reported address.
class AnsweringListServer : public QObject {
public:
    explicit AnsweringListServer(QByteArray listBody) : m_listBody(std::move(listBody))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    int reports() const { return m_reports; }
    int mostReportsOfOneHost() const
    {
        int most = 0;
        for (int n : m_reportsByHost)
            most = std::max(most, n);
        return most;
    }

private:
    void onData(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : buffer.left(headEnd).split('\n'))
            if (line.trimmed().toLower().startsWith("content-length:"))
                length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        if (buffer.size() < headEnd + 4 + length)
            return;
        const QByteArray body = buffer.mid(headEnd + 4, length);
        m_buffers.remove(socket);
        QByteArray answer = "OK";
        if (body.contains("game_status=List")) {
            answer = m_listBody;
        } else if (body.contains("game_status=KillServer")) {
            ++m_reports;
            ++m_reportsByHost[body.mid(body.indexOf("IP_Num=") + 7)];
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_listBody;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QHash<QByteArray, int> m_reportsByHost;
    int m_reports = 0;
};

// A dead host: an address of the range kept for benchmarks (198.18.0.0/15),
// which run.sh routes to a machine that drops everything.
QByteArray deadAddress(int i)
{
    return "198.18." + QByteArray::number(i / 250) + "." + QByteArray::number(i % 250 + 1);
}

int usage()
{
    std::fprintf(stderr, "usage: bench_public_list <label> list <host:port>\n"
                         "       bench_public_list <label> answer <entries> <live address> [<live position> "
                         "[<refreshes>]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3)
        return usage();
    const QString label = args.at(0);
    const QString mode = args.at(1);

    std::unique_ptr<AnsweringListServer> ownServer;
    QString listServer;
    int refreshes = 1;
    if (mode == QLatin1String("list")) {
        listServer = args.at(2);
    } else if (mode == QLatin1String("answer") && args.size() >= 4) {
        const int entries = args.at(2).toInt();
        const QByteArray live = args.at(3).toLatin1();
        const int livePosition = args.size() >= 5 ? args.at(4).toInt() : entries - 1;
        refreshes = args.size() >= 6 ? std::max(1, args.at(5).toInt()) : 1;
        QByteArray body;
        for (int i = 0, dead = 0; i < entries; ++i)
            body += '|' + (i == livePosition ? live : deadAddress(dead++)) + '|';
        ownServer = std::make_unique<AnsweringListServer>(body);
        listServer = QStringLiteral("127.0.0.1:%1").arg(ownServer->port());
    } else {
        return usage();
    }

    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    const qint64 rssBefore = statusField("VmRSS:");

    // One joining copy: settings, boxes, sounds, the public-list client, the window.
    settings::Settings settings;
    settings.webServerHost = listServer;
    settings.joinPlayerName = QStringLiteral("Bench");
    platform::Dialogs dialogs;
    QStringList boxes;
    dialogs.setInterceptor([&boxes](const platform::MessageRequest& r) {
        boxes << r.text;
        return platform::MsgResult::Ok;
    });
    platform::SoundBoard sound(QStringLiteral(ZANDLE_DATA_DIR));
    lobby::ConnectionState connection;
    lobby::PublicGameList list(lobby::gamelist::Window::Join, lobby::gameListEndpoint(settings));
    lobby::JoinWindow window(lobby::JoinWindowContext{connection, settings, dialogs, sound, &list, {}, {}});
    window.show();
    window.chooseNetwork(1);   // INTERNET
    window.chooseSource(0);    // Public List
    lobby::JoinController& controller = window.controller();

    int reportsFailed = 0;
    int reportsTimedOut = 0;
    QObject::connect(&list, &lobby::PublicGameList::requestFailed,
                     [&](lobby::gamelist::Request request, int code, const QString&, bool) {
                         if (request != lobby::gamelist::Request::KillServer)
                             return;
                         ++reportsFailed;
                         if (code == lobby::gamelist::kTimeoutCode)
                             ++reportsTimedOut;
                     });

    QElapsedTimer clock;
    qint64 firstGameMs = -1;
    qint64 refreshedMs = -1;
    QObject::connect(&controller.sessions(), &QAbstractItemModel::rowsInserted, [&] {
        if (firstGameMs < 0)
            firstGameMs = clock.elapsed();
    });
    QObject::connect(&controller, &lobby::JoinController::refreshed, [&] {
        if (refreshedMs < 0)
            refreshedMs = clock.elapsed();
    });

    // The window's event loop: a 5 ms timer, and the longest gap between its ticks.
    qint64 worstGapMs = 0;
    qint64 lastTick = 0;
    int mostFiles = openFiles();
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    meter.setInterval(5);
    int ticks = 0;
    QObject::connect(&meter, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worstGapMs = std::max(worstGapMs, now - lastTick);
        lastTick = now;
        if (++ticks % 20 == 0)
            mostFiles = std::max(mostFiles, openFiles());
    });

    // Once the refresh is over and no report is under way (or after 10
    // minutes), refreshes again, `refreshes` times in all, then ends the run.
    int refreshesDone = 0;
    qint64 firstRefreshedMs = -1;
    QList<qint64> rssAfter;
    QTimer done;
    done.setInterval(50);
    QObject::connect(&done, &QTimer::timeout, [&] {
        if ((refreshedMs < 0 || list.pendingCount() != 0) && clock.elapsed() < 600000)
            return;
        rssAfter << statusField("VmRSS:");
        if (refreshesDone == 0)
            firstRefreshedMs = refreshedMs;
        if (++refreshesDone < refreshes && refreshedMs >= 0) {
            refreshedMs = -1;
            window.refreshSessions();
            return;
        }
        app.quit();
    });

    QTimer::singleShot(0, [&] {
        clock.start();
        lastTick = 0;
        meter.start();
        done.start();
        window.refreshSessions();
    });
    app.exec();
    const qint64 endMs = clock.elapsed();
    mostFiles = std::max(mostFiles, openFiles());

    const QString log = controller.eventLog();
    QString unreachableLine;
    QString notSearchedLine;
    for (const QString& line : log.split(QStringLiteral("\r\n"))) {
        if (line.contains(QLatin1String("did not answer")))
            unreachableLine = line.left(160) + (line.size() > 160 ? QStringLiteral("...") : QString());
        if (line.contains(QLatin1String("not searched")))
            notSearchedLine = line;
    }

    std::printf("%s (list server %s, open-file limit %llu, load %s)\n", qPrintable(label), qPrintable(listServer),
                static_cast<unsigned long long>(files.rlim_cur), qPrintable(loadAverage()));
    std::printf("  listed hosts received          %d\n", controller.publicHosts().rowCount());
    std::printf("  games shown                    %d: %s\n", controller.sessions().count(),
                qPrintable(controller.sessions().rowTexts().join(QStringLiteral(", "))));
    std::printf("  first game shown after         %lld ms\n", firstGameMs);
    std::printf("  refresh ended after            %lld ms\n", firstRefreshedMs);
    std::printf("  reports sent, and their ends   %d sent, %d failed (%d timed out), all ended after %lld ms\n",
                list.reportsSent(), reportsFailed, reportsTimedOut, endMs);
    if (ownServer)
        std::printf("  reports received               %d, at most %d for one host\n", ownServer->reports(),
                    ownServer->mostReportsOfOneHost());
    std::printf("  boxes shown                    %lld%s%s\n", static_cast<long long>(boxes.size()),
                boxes.isEmpty() ? "" : ": ", qPrintable(boxes.join(QStringLiteral(" | ")).left(200)));
    std::printf("  event loop held at most        %lld ms\n", worstGapMs);
    std::printf("  open files at most             %d\n", mostFiles);
    QStringList after;
    for (qint64 kib : std::as_const(rssAfter))
        after << QString::number(kib);
    std::printf("  resident size                  %lld KiB before, %s KiB after each refresh, %lld KiB at most\n",
                rssBefore, qPrintable(after.join(QStringLiteral(", "))), statusField("VmHWM:"));
    std::printf("  log line                       %s\n", qPrintable(unreachableLine));
    if (!notSearchedLine.isEmpty())
        std::printf("                                 %s\n", qPrintable(notSearchedLine));
    std::fflush(stdout);
    return firstGameMs >= 0 && boxes.isEmpty() ? 0 : 1;
}
