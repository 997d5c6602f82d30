// A session peer in its own process, for the tests that need real separate
// programs (killed processes, network namespaces). It prints one line per
// event on standard output:
//   net_peer host <session name> [max players] [password]
//       -> "PORT <port>", "GUID <instance id>", "ID <player id>"
//   net_peer join <address> <port> <player name>
//       -> "ID <player id>"
//   net_peer search <milliseconds>
//       -> "FOUND <instance id> <address> <port> <current>/<max> <name>" per session, then "DONE"
// Hosts and members then print "JOINED <id> <name>", "LEFT <id> <name>",
// "AWAY <id> <name>", "BACK <id> <name>", "MSG <from> <text>", "INTERRUPTED",
// "RESUMED" and "LOST" until they are killed. A line "SAY <text>" on standard
// input sends <text> to every player. NET_PEER_RESUME_WINDOW_MS in the
// environment shortens the time a lost seat is kept.

#include "platform/session/SessionService.h"
#include "tests/net/SessionSteps.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>

using namespace zandle::platform::session;
using zandle::nettest::createPlayerAndWait;
using zandle::nettest::openAndWait;
using zandle::nettest::searchAndWait;

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Says every event the service hands out, as it comes.
void report(SessionService& service)
{
    QObject::connect(&service, &SessionService::playerJoined, [](const PlayerInfo& p, int) {
        say(QStringLiteral("JOINED %1 %2").arg(p.id).arg(p.shortName));
    });
    QObject::connect(&service, &SessionService::playerLeft, [](const PlayerInfo& p, int) {
        say(QStringLiteral("LEFT %1 %2").arg(p.id).arg(p.shortName));
    });
    QObject::connect(&service, &SessionService::messageReceived, [](PlayerId from, PlayerId, const Message& in) {
        Message m = in;
        (void)m.readLong();
        say(QStringLiteral("MSG %1 %2").arg(from).arg(m.readString().valueOr(QString())));
    });
    QObject::connect(&service, &SessionService::sessionLost, [] { say(QStringLiteral("LOST")); });
    QObject::connect(&service, &SessionService::playerAway, [](const PlayerInfo& p) {
        say(QStringLiteral("AWAY %1 %2").arg(p.id).arg(p.shortName));
    });
    QObject::connect(&service, &SessionService::playerBack, [](const PlayerInfo& p) {
        say(QStringLiteral("BACK %1 %2").arg(p.id).arg(p.shortName));
    });
    QObject::connect(&service, &SessionService::connectionInterrupted, [] { say(QStringLiteral("INTERRUPTED")); });
    QObject::connect(&service, &SessionService::connectionResumed, [] { say(QStringLiteral("RESUMED")); });
}

SessionOptions peerOptions()
{
    SessionOptions o;
    bool ok = false;
    const int window = qEnvironmentVariableIntValue("NET_PEER_RESUME_WINDOW_MS", &ok);
    if (ok && window > 0)
        o.resumeWindowMs = window;
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        say(QStringLiteral("usage: net_peer host|join|search ..."));
        return 2;
    }
    SessionService service(peerOptions());
    report(service);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&service, &input] {
        char line[4096];
        if (!std::fgets(line, sizeof line, stdin)) {
            input.setEnabled(false);
            return;
        }
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.startsWith(QLatin1String("SAY ")) && service.localPlayerId() != 0) {
            Message m;
            m.writeLong(3);
            m.writeString(text.mid(4));
            say(QStringLiteral("SENT %1").arg(service.send(service.localPlayerId(), kAllPlayers, m)));
        }
    });

    const QString mode = args.at(0);
    if (mode == QLatin1String("host") && args.size() >= 2) {
        service.initializeConnection({});
        SessionData s;
        s.guidApplication = kZandleApplicationGuid;
        s.sessionName = args.at(1);
        s.maxPlayers = args.size() >= 3 ? args.at(2).toInt() : 10;
        s.password = args.size() >= 4 ? args.at(3) : QString();
        const HResult opened = openAndWait(service, s, kOpenCreate);
        if (opened != kOk) {
            say(QStringLiteral("ERROR %1").arg(opened));
            return 1;
        }
        const auto id = createPlayerAndWait(service, QStringLiteral("Host"), QStringLiteral("Host1"));
        say(QStringLiteral("PORT %1").arg(service.listeningPort()));
        say(QStringLiteral("GUID %1").arg(s.guidInstance.toString()));
        say(QStringLiteral("ID %1").arg(id.valueOr(0)));
    } else if (mode == QLatin1String("join") && args.size() >= 4) {
        service.initializeConnection(SessionService::createINetAddress(args.at(1), args.at(2).toInt()));
        SessionData filter;
        filter.guidApplication = kZandleApplicationGuid;
        const auto found = searchAndWait(service, filter, 3000, kEnumAll | kEnumPasswordRequired);
        if (!found || found->count() == 0) {
            say(QStringLiteral("ERROR %1").arg(found ? kErrNoSessions : found.error()));
            return 1;
        }
        SessionData chosen = found->item(1);
        const HResult opened = openAndWait(service, chosen, kOpenJoin);
        if (opened != kOk) {
            say(QStringLiteral("ERROR %1").arg(opened));
            return 1;
        }
        const auto id = createPlayerAndWait(service, args.at(3), args.at(3) + QStringLiteral("1"));
        say(QStringLiteral("ID %1").arg(id.valueOr(0)));
    } else if (mode == QLatin1String("search") && args.size() >= 2) {
        service.initializeConnection({});
        SessionData filter;
        filter.guidApplication = kZandleApplicationGuid;
        const auto found = searchAndWait(service, filter, args.at(1).toInt(), kEnumAll | kEnumPasswordRequired);
        if (!found) {
            say(QStringLiteral("ERROR %1").arg(found.error()));
            return 1;
        }
        for (const SessionData& s : found->all())
            say(QStringLiteral("FOUND %1 %2 %3 %4/%5 %6")
                    .arg(s.guidInstance.toString(), s.hostAddress.toString())
                    .arg(s.hostPort)
                    .arg(s.currentPlayers)
                    .arg(s.maxPlayers)
                    .arg(s.sessionName));
        say(QStringLiteral("DONE"));
        return 0;
    } else {
        say(QStringLiteral("bad arguments"));
        return 2;
    }
    return app.exec();
}
