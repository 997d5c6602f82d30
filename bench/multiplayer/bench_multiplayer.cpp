// Ten copies of the game's multi-player side (session controller, message
// layer, chat, score card, round control; the main window replaced by a
// stand-in) in one process on loopback. Prints three figures:
//  - start: the host presses Start until every copy's board is live, less the
//    1.5 s pause every copy waits before play (goal: median <= 50 ms). Each
//    copy begins its pause once its own last handshake step is done (a player
//    when it has answered the letters, the host when it has every answer), so
//    the host's board goes live last; the figure is the protocol's own time
//    (the three handshake steps) plus how late the pauses end. Both parts are
//    printed as well;
//  - word fan-out: one WORD= from each copy until the nine others have filed
//    it (goal: median <= 5 ms);
//  - chat: 1,000 lines from one copy until all nine others show every one
//    (goal: <= 2 s, none lost).

#include "tests/net/SessionSteps.h"
#include "FakeRoundDisplay.h"

#include "lobby/Connection.h"
#include "multiplayer/Chat.h"
#include "multiplayer/GameOverNotice.h"
#include "multiplayer/HostRound.h"
#include "multiplayer/PleaseWait.h"
#include "multiplayer/ScoreCard.h"
#include "multiplayer/SessionController.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QListWidget>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace zandle;
using namespace zandle::multiplayer;
namespace session = zandle::platform::session;

namespace {

constexpr int kCopies = 10;
constexpr int kStartRounds = 9;
constexpr int kChatLines = 1000;
constexpr qint64 kGiveUpMs = 30000;

// Cells a..p read A..P: each copy spells its own three-letter chain.
const round::Letters kBoard = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P"};
const char* const kWords[kCopies] = {"ABC", "BCD", "EFG", "FGH", "IJK", "JKL", "MNO", "NOP", "AEI", "BFJ"};

// The stand-in main window, noting when its clock starts (the board goes live).
class BenchDisplay : public mptest::FakeRoundDisplay {
public:
    using FakeRoundDisplay::FakeRoundDisplay;
    void startClock() override
    {
        FakeRoundDisplay::startClock();
        liveAtNs = benchClock ? benchClock->nsecsElapsed() : 0;
    }
    const QElapsedTimer* benchClock = nullptr;
    qint64 liveAtNs = 0;
};

struct Copy {
    explicit Copy(const QString& playerName)
        : name(playerName), sound(QStringLiteral(ZANDLE_DATA_DIR)), display(round, flags),
          ctl(dp, flags, round, sound, dialogs, display)
    {
        sound.setEnabled(false);
        sound.setOutputPresentOverride(false);
        dialogs.setInterceptor([](const platform::MessageRequest&) { return platform::MsgResult::Ok; });
        display.controller = &ctl;
        ctl.setWordCheck([](const QString&) { return true; });
    }

    bool open(session::SessionData& hosted, bool host)
    {
        lobby::createService(dp);
        if (dp.service->initializeConnection({}) != session::kOk)
            return false;
        if (host) {
            hosted = session::SessionService::createSessionData();
            hosted.guidApplication = session::kZandleApplicationGuid;
            hosted.sessionName = QStringLiteral("Bench");
            hosted.maxPlayers = kCopies;
            if (nettest::openAndWait(*dp.service, hosted, session::kOpenCreate) != session::kOk)
                return false;
        } else {
            session::SessionData target = hosted;
            target.hostAddress = QHostAddress(QHostAddress::LocalHost);
            if (nettest::openAndWait(*dp.service, target, session::kOpenJoin) != session::kOk)
                return false;
        }
        const auto id = nettest::createPlayerAndWait(*dp.service, name, name);
        if (!id)
            return false;
        dp.myPlayerId = *id;
        dp.playerName = dp.formalName = name;
        if (host)
            ctl.enterAsHost(name);
        else
            ctl.enterAsGuest(name);
        return true;
    }

    bool live() const
    {
        return display.status == QLatin1String(kPlayingStatus) && display.clockRunning && flags.roundInProgress;
    }

    QString name;
    lobby::ConnectionState dp;
    round::SessionFlags flags;
    round::RoundModel round;
    platform::SoundBoard sound;
    platform::Dialogs dialogs;
    BenchDisplay display;
    SessionController ctl;

    // The pause before play, while it runs.
    const QTimer* pauseTimer()
    {
        PleaseWaitWindow* w = flags.isHost ? ctl.hostRound().existingWaitWindow()
                                           : ctl.playerRound().existingWaitWindow();
        return w && w->beginPlayTimer().isActive() ? &w->beginPlayTimer() : nullptr;
    }
};

// Runs the application's own event loop until `done` holds; false after
// kGiveUpMs. Only main() waits like this, never a handler: a zero-interval
// timer looks at `done` after every pass of the loop and ends it.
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

double worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    session::SessionData hosted;
    std::vector<std::unique_ptr<Copy>> copies;
    for (int i = 0; i < kCopies; ++i) {
        copies.push_back(std::make_unique<Copy>(QStringLiteral("P%1").arg(i)));
        if (!copies.back()->open(hosted, i == 0)) {
            std::fprintf(stderr, "copy %d could not enter the session\n", i);
            return 1;
        }
    }
    Copy& host = *copies.front();
    if (!until([&] {
            for (auto& c : copies)
                if (!c->ctl.chat() || c->ctl.chat()->playerList().count() != kCopies || !c->ctl.state().inGame)
                    return false;
            return true;
        })) {
        std::fprintf(stderr, "the copies never saw each other\n");
        return 1;
    }

    // Start: pressed on the host until every board is live.
    std::vector<double> startMs, handshakeMs, overrunMs, spreadMs;
    QElapsedTimer clock;
    clock.start();
    for (auto& c : copies)
        c->display.benchClock = &clock;
    for (int r = 0; r < kStartRounds; ++r) {
        host.round.setBoard(kBoard);
        std::vector<qint64> pauseFromNs(copies.size(), -1);
        const qint64 pressedNs = clock.nsecsElapsed();
        host.ctl.startRound();
        if (!until([&] {
                bool all = true;
                for (std::size_t i = 0; i < copies.size(); ++i) {
                    Copy& c = *copies[i];
                    // When the pause began, from what is left of it.
                    if (pauseFromNs[i] < 0)
                        if (const QTimer* pause = c.pauseTimer())
                            pauseFromNs[i] = clock.nsecsElapsed()
                                             - qint64(pause->interval() - pause->remainingTime()) * 1000000;
                    all = all && c.live();
                }
                return all;
            })) {
            std::fprintf(stderr, "round %d never began everywhere\n", r);
            return 1;
        }
        qint64 firstLive = std::numeric_limits<qint64>::max(), lastLive = 0, hostPause = pauseFromNs.front();
        double overrun = 0;
        for (std::size_t i = 0; i < copies.size(); ++i) {
            const qint64 live = copies[i]->display.liveAtNs;
            firstLive = std::min(firstLive, live);
            lastLive = std::max(lastLive, live);
            if (pauseFromNs[i] >= 0)
                overrun = std::max(overrun, double(live - pauseFromNs[i]) / 1e6 - kBeginPlayDelayMs);
        }
        startMs.push_back(double(lastLive - pressedNs) / 1e6 - kBeginPlayDelayMs);
        handshakeMs.push_back(double(hostPause - pressedNs) / 1e6);
        overrunMs.push_back(overrun);
        spreadMs.push_back(double(lastLive - firstLive) / 1e6);
        if (r + 1 < kStartRounds) {
            // End it and let every card be built before the next start.
            host.ctl.endRoundForAll();
            if (!until([&] {
                    for (auto& c : copies)
                        if (c->flags.roundInProgress)
                            return false;
                    return true;
                })) {
                std::fprintf(stderr, "round %d never ended everywhere\n", r);
                return 1;
            }
        }
    }

    // Word fan-out: one word from each copy to the nine others.
    std::vector<double> wordMs;
    for (int i = 0; i < kCopies; ++i) {
        Copy& sender = *copies[std::size_t(i)];
        const QString word = QLatin1String(kWords[i]);
        const int column = sender.ctl.state().ledger.columnOf(sender.dp.myPlayerId);
        QElapsedTimer t;
        t.start();
        sender.ctl.wordAccepted(word);
        if (!until([&] {
                for (auto& c : copies)
                    if (!c->ctl.state().ledger.words(column).contains(word))
                        return false;
                return true;
            })) {
            std::fprintf(stderr, "the word of copy %d did not reach everybody\n", i);
            return 1;
        }
        wordMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    // Chat: a thousand lines from one copy.
    const QString last = QStringLiteral("line %1").arg(kChatLines);
    QElapsedTimer chatTimer;
    chatTimer.start();
    for (int n = 1; n <= kChatLines; ++n)
        copies[1]->ctl.chat()->sendChatLine(QStringLiteral("line %1").arg(n));
    const bool chatArrived = until([&] {
        for (std::size_t i = 0; i < copies.size(); ++i)
            if (i != 1 && !copies[i]->ctl.chat()->conversationText().endsWith(QStringLiteral("P1> ") + last))
                return false;
        return true;
    });
    const double chatMs = double(chatTimer.nsecsElapsed()) / 1e6;
    int lost = 0;
    for (std::size_t i = 0; i < copies.size(); ++i)
        if (i != 1)
            lost += kChatLines - int(copies[i]->ctl.chat()->conversationText().count(QStringLiteral("P1> line ")));

    std::printf("bench_multiplayer: %d copies on loopback\n", kCopies);
    std::printf("  start to every board live, less the %d ms pause: median %.1f ms, worst %.1f ms (%d rounds; goal median <= 50 ms)\n",
                kBeginPlayDelayMs, median(startMs), worst(startMs), kStartRounds);
    std::printf("    of which the handshake (Start until the host has every answer): median %.1f ms, worst %.1f ms;\n"
                "    the pauses ending late: median %.1f ms, worst %.1f ms; first to last board live: median %.1f ms\n",
                median(handshakeMs), worst(handshakeMs), median(overrunMs), worst(overrunMs), median(spreadMs));
    std::printf("  WORD= to the nine others' round state: median %.2f ms, worst %.2f ms (%d words; goal median <= 5 ms)\n",
                median(wordMs), worst(wordMs), kCopies);
    std::printf("  %d chat lines from one copy shown on all nine others: %.0f ms, %d lost%s (goal <= 2000 ms, none lost)\n",
                kChatLines, chatMs, lost, chatArrived ? "" : " (gave up)");

    for (auto& c : copies)
        c->ctl.leave();
    return 0;
}
