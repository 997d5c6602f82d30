// Ten copies of the game's multi-player side (the session's model and its
// windows; the main window is not there) in one process on loopback, with
// the production time-outs and pauses. Prints, with the machine's load:
//  - start: the host presses Start until every copy's board is live, less
//    the 1.5 s pause every copy waits before play (goal: median <= 10 ms);
//  - word fan-out: one WORD= from each copy until the nine others have
//    filed it (goal: median <= 0.3 ms);
//  - chat: 1,000 lines from one copy until all nine others' chat windows
//    show every one (goal: <= 50 ms, none lost);
//  - idle: the CPU time the ten copies use in 10 s in a session between
//    rounds (goal: nothing measurable).

#include "SessionSeats.h"
#include "multiplayer/ui/SessionWindows.h"
#include "platform/sound/SoundBoard.h"
#include "tests/multiplayer/MultiPlayerWindowControls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace zandle::mptest;

namespace {

constexpr int kCopies = 10;
constexpr int kStartRounds = 15;
constexpr int kChatLines = 1000;
constexpr qint64 kGiveUpMs = 60000;
constexpr int kIdleMs = 10000;
const char* const kWords[kCopies] = {"CAT", "CATS", "TIE", "TIN", "QUIT", "QUITE", "RUN", "GUM", "SIT", "TIES"};

// Runs the application's own event loop until `done` holds; false after
// kGiveUpMs. Only main() waits like this: a zero-interval timer looks at
// `done` after every pass of the loop and ends it.
bool until(const std::function<bool()>& done)
{
    if (done())
        return true;
    QElapsedTimer t;
    t.start();
    bool held = false;
    QTimer check;
    check.setInterval(0);
    QObject::connect(&check, &QTimer::timeout, [&] {
        held = done();
        if (held || t.elapsed() > kGiveUpMs)
            QCoreApplication::exit(0);
    });
    check.start();
    QCoreApplication::exec();
    return held;
}

// Lets the loop run for `ms` without looking at anything.
void idle(int ms)
{
    QTimer::singleShot(ms, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

double worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1e3
           + (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) / 1e3;
}

// The machine's load averages, printed beside each figure.
QString machineLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("load unknown");
    const QList<QByteArray> parts = file.readAll().split(' ');
    return parts.size() < 3 ? QStringLiteral("load unknown")
                            : QStringLiteral("load %1 %2 %3")
                                  .arg(QString::fromLatin1(parts[0]), QString::fromLatin1(parts[1]),
                                       QString::fromLatin1(parts[2]));
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says at every window it shows that it cannot raise it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (!text.startsWith(QLatin1String("This plugin does not support")))
            std::fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "", qPrintable(text));
    });
    QApplication app(argc, argv);
    // --no-windows: the copies' models alone, without their windows.
    const bool withWindows = !app.arguments().contains(QStringLiteral("--no-windows"));

    Seats t;
    zandle::platform::SoundBoard sound(QStringLiteral(ZANDLE_DATA_DIR));
    sound.setEnabled(false);
    std::vector<std::unique_ptr<SessionWindows>> windows;
    for (int i = 0; i < kCopies; ++i) {
        if (!t.add(QStringLiteral("P%1").arg(i), RoundTimings{})) {
            std::fprintf(stderr, "copy %d could not enter the session\n", i);
            return 1;
        }
        if (withWindows)
            windows.push_back(
                std::make_unique<SessionWindows>(*t.seats.back()->model, t.seats.back()->lobbyConnection, sound, nullptr));
    }
    if (!until([&] {
            for (auto& s : t.seats)
                if (s->model->roster().count() != kCopies || s->phase() == RoundPhase::AskingState)
                    return false;
            return true;
        })) {
        std::fprintf(stderr, "the copies never saw each other\n");
        return 1;
    }
    Seat& host = t.host();
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> liveAt(kCopies, 0);
    qint64 hostPauseAt = 0;
    for (int i = 0; i < kCopies; ++i)
        QObject::connect(&t.at(i).ctl(), &RoundController::phaseChanged, [&, i](RoundPhase p) {
            if (p == RoundPhase::Playing)
                liveAt[std::size_t(i)] = clock.nsecsElapsed();
            if (p == RoundPhase::Countdown && i == 0)
                hostPauseAt = clock.nsecsElapsed();
        });

    // Start: pressed on the host until every board is live.
    const QString startLoad = machineLoad();
    const int pauseMs = RoundTimings{}.beginPlayDelayMs;
    std::vector<double> startMs, spreadMs, handshakeMs, lateMs;
    for (int r = 0; r < kStartRounds; ++r) {
        // The host presses Start a moment after the last card came up, as a
        // player would (every copy's card has been drawn by then).
        idle(300);
        std::fill(liveAt.begin(), liveAt.end(), 0);
        const qint64 pressed = clock.nsecsElapsed();
        host.ctl().startPressed();
        if (!until([&] { return std::all_of(liveAt.begin(), liveAt.end(), [](qint64 at) { return at > 0; }); })) {
            std::fprintf(stderr, "round %d never began everywhere\n", r);
            return 1;
        }
        const qint64 first = *std::min_element(liveAt.begin(), liveAt.end());
        const qint64 last = *std::max_element(liveAt.begin(), liveAt.end());
        startMs.push_back(double(last - pressed) / 1e6 - pauseMs);
        spreadMs.push_back(double(last - first) / 1e6);
        handshakeMs.push_back(double(hostPauseAt - pressed) / 1e6);
        lateMs.push_back(double(liveAt[0] - hostPauseAt) / 1e6 - pauseMs);
        if (r + 1 < kStartRounds) {
            // End it and let every card be built before the next start.
            host.ctl().endPressed();
            if (!until([&] {
                    for (auto& s : t.seats)
                        if (s->phase() != RoundPhase::Scored)
                            return false;
                    return true;
                })) {
                std::fprintf(stderr, "round %d never ended everywhere\n", r);
                return 1;
            }
        }
    }

    // Word fan-out: one word from each copy to the nine others.
    const QString wordLoad = machineLoad();
    std::vector<double> wordMs;
    for (int i = 0; i < kCopies; ++i) {
        Seat& sender = t.at(i);
        const QString word = QLatin1String(kWords[i]);
        const int column = sender.ctl().ledger().columnOf(sender.id());
        QElapsedTimer w;
        w.start();
        sender.word(word);
        if (!until([&] {
                for (auto& s : t.seats)
                    if (!s->ctl().ledger().words(column).contains(word))
                        return false;
                return true;
            })) {
            std::fprintf(stderr, "the word of copy %d did not reach everybody\n", i);
            return 1;
        }
        wordMs.push_back(double(w.nsecsElapsed()) / 1e6);
    }

    // Chat: a thousand lines from one copy, until every other chat window shows them.
    const QString chatLoad = machineLoad();
    const QString last = QStringLiteral("P1> line %1").arg(kChatLines);
    auto shown = [&](std::size_t i) {
        if (!withWindows)
            return t.seats[i]->chatText().endsWith(last);
        const QTextDocument* doc = conversationBox(*windows[i]->chat())->document();
        return doc->lastBlock().text() == last;
    };
    QElapsedTimer chatTimer;
    chatTimer.start();
    for (int n = 1; n <= kChatLines; ++n)
        t.at(1).model->conversation().sendChatLine(QStringLiteral("line %1").arg(n));
    const bool chatArrived = until([&] {
        for (std::size_t i = 0; i < t.seats.size(); ++i)
            if (i != 1 && !shown(i))
                return false;
        return true;
    });
    const double chatMs = double(chatTimer.nsecsElapsed()) / 1e6;
    int lost = 0;
    for (std::size_t i = 0; i < t.seats.size(); ++i)
        if (i != 1)
            lost += kChatLines - int(t.seats[i]->chatText().count(QStringLiteral("P1> line ")));

    // Idle: the round is over on every copy (its card built); nothing happens for 10 s.
    host.ctl().endPressed();
    if (!until([&] {
            for (auto& s : t.seats)
                if (s->phase() != RoundPhase::Scored)
                    return false;
            return true;
        }))
        return 1;
    idle(1000);
    const QString idleLoad = machineLoad();
    const double cpuBefore = cpuMs();
    idle(kIdleMs);
    const double idleCpuMs = cpuMs() - cpuBefore;

    std::printf("bench_multiplayer: %d copies on loopback, one process%s\n", kCopies,
                withWindows ? ", with their windows" : ", models only (--no-windows)");
    std::printf("  start to every board live, less the %d ms pause: median %.2f ms, worst %.2f ms (%d rounds; "
                "goal median <= 10 ms); first to last board live: median %.2f ms  [%s]\n",
                pauseMs, median(startMs), worst(startMs), kStartRounds, median(spreadMs), qPrintable(startLoad));
    std::printf("    of which the handshake (Start until the host has every answer): median %.2f ms, worst %.2f ms;"
                " the pause ending late: median %.2f ms, worst %.2f ms\n",
                median(handshakeMs), worst(handshakeMs), median(lateMs), worst(lateMs));
    std::printf("  WORD= filed by the nine others: median %.3f ms, worst %.3f ms (%d words; goal median <= 0.3 ms)  [%s]\n",
                median(wordMs), worst(wordMs), kCopies, qPrintable(wordLoad));
    std::printf("  %d chat lines from one copy shown in all nine others' chat windows: %.1f ms, %d lost%s "
                "(goal <= 50 ms, none lost)  [%s]\n",
                kChatLines, chatMs, lost, chatArrived ? "" : " (gave up)", qPrintable(chatLoad));
    std::printf("  between rounds, %d s: %.1f ms of CPU for all %d copies (%.2f ms a copy)  [%s]\n", kIdleMs / 1000,
                idleCpuMs, kCopies, idleCpuMs / kCopies, qPrintable(idleLoad));

    windows.clear();
    for (auto& s : t.seats)
        s->model->leave();
    return 0;
}
