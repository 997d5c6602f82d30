// One copy's multi-player round in a process of its own, with the real
// system clock, for the tests that stop a copy's process: the session, the
// round model, clock and end, and the round controller, without windows.
// It prints one line per event on standard output:
//   round_peer host <name>                 -> "HOSTED <port> <instance id>"
//   round_peer join <port> <instance id> <name> [watch]
//                                          -> "JOINED" (or "WATCHING")
// then "PHASE <number>" whenever the round's phase changes, until it is
// killed. Lines on standard input:
//   START  the host starts a round
//   CLOCK  -> "CLOCK <seconds shown> <ms the round has left>"

#include "multiplayer/SessionModel.h"
#include "round/RoundClock.h"
#include "round/RoundEnd.h"
#include "round/RoundModel.h"
#include "round/RoundState.h"
#include "platform/countdown/Countdown.h"
#include "tests/net/SessionSteps.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>

#include <unistd.h>

using namespace zandle;
namespace session = zandle::platform::session;

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool hosting = args.value(0) == QStringLiteral("host");
    const bool joining = args.value(0) == QStringLiteral("join") && args.size() >= 4;
    if (!hosting && !joining) {
        say(QStringLiteral("usage: round_peer host <name> | join <port> <instance id> <name> [watch]"));
        return 2;
    }
    const QString name = hosting ? args.value(1) : args.value(3);
    const bool watch = joining && args.value(4) == QStringLiteral("watch");

    round::RoundModel model;
    round::SessionFlags flags;
    round::RoundClock clock(model);
    round::RoundEnd end(model, clock, flags);
    session::SessionService service;
    if (service.initializeConnection({}) != session::kOk)
        return 1;

    session::SessionData data = session::SessionService::createSessionData();
    data.guidApplication = session::kZandleApplicationGuid;
    if (hosting) {
        data.sessionName = QStringLiteral("Clock Test");
        data.maxPlayers = 10;
        if (nettest::openAndWait(service, data, session::kOpenCreate) != session::kOk)
            return 1;
    } else {
        data.guidInstance = QUuid(args.value(2));
        data.hostAddress = QHostAddress(QHostAddress::LocalHost);
        data.hostPort = quint16(args.value(1).toUInt());
        data.flags = session::wire::kSessionWatchable;
        if (nettest::openAndWait(service, data, watch ? session::kOpenWatch : session::kOpenJoin) != session::kOk)
            return 1;
    }
    const auto id = nettest::createPlayerAndWait(service, name, name);
    if (!id)
        return 1;
    flags.multiPlayer = true;
    flags.isHost = hosting;
    multiplayer::SessionModel copy(service, *id, name, hosting, multiplayer::RoundModels{model, clock, end});
    copy.round().setWordCheck([](const QString&) { return true; });
    QObject::connect(&copy.round(), &multiplayer::RoundController::phaseChanged,
                     [](multiplayer::RoundPhase phase) { say(QStringLiteral("PHASE %1").arg(int(phase))); });
    copy.enter();
    if (hosting)
        say(QStringLiteral("HOSTED %1 %2").arg(service.listeningPort()).arg(data.guidInstance.toString()));
    else
        say(watch ? QStringLiteral("WATCHING") : QStringLiteral("JOINED"));

    QSocketNotifier input(0, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t got = ::read(0, chunk, sizeof chunk);
        if (got <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(chunk, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line == "START") {
                copy.round().startPressed();
            } else if (line == "CLOCK") {
                const qint64 left = clock.isRunning() ? clock.countdown().remainingMs()
                                                            - qint64(round::kClockMarginSeconds) * 1000
                                                      : 0;
                say(QStringLiteral("CLOCK %1 %2").arg(model.secondsLeft()).arg(std::max<qint64>(0, left)));
            }
        }
    });
    return app.exec();
}
