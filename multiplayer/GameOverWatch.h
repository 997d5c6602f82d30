#pragma once

// The wait between the end of a multi-player round and the score card: the
// Game Over notice's one-second timer and the host's 30-second limit on
// waiting for the other players.
//
// Every tick looks at the round bookkeeping:
//  - on the host, once its own round is over, the limit starts (if it is not
//    already running); when doneCount has reached playerCount - 1 both timers
//    stop, "<~~~>SCORE" goes to everybody and the card is built at once (a
//    message that comes after SCORE belongs to no column, so nothing needs
//    to run in between);
//  - on a player, once SCORE has arrived (scoresReady), the timer stops and
//    the card is built.
// When the limit runs out it sets doneCount to playerCount - 1, so the next
// tick sends SCORE. A DONE counted after that overshoots the count; the test
// is "at least", so an overshoot still sends SCORE at once.
//
// The round bookkeeping (isHost, hostRoundOver, playerCount, doneCount,
// scoresReady) lives with the session state; the watch reads and writes it
// only through the hooks below, so it runs without a network in tests.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace zandle::round {
struct SessionFlags;
}

namespace zandle::multiplayer {

struct MultiPlayerState;

inline constexpr int kGameOverTickMs = 1000;
inline constexpr int kGameOverLimitMs = 30000;
inline constexpr const char* kScoreTag = "<~~~>SCORE";

class GameOverWatch : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // sendMessage(3, text): to every other player.
        std::function<void(const QString&)> sendToAll;
        std::function<bool()> isHost;
        std::function<bool()> hostRoundOver;  // host: its own round has ended
        std::function<bool()> scoresReady;    // player: SCORE has arrived
        std::function<int()> playerCount;     // players at the round's start, host included
        std::function<int()> doneCount;       // host: DONE notices counted
        std::function<void(int)> setDoneCount;

        // Hides the Game Over notice; then buildScoreCard runs.
        std::function<void()> hideNotice;
        std::function<void()> buildScoreCard;
    };

    explicit GameOverWatch(Hooks hooks, QObject* parent = nullptr);

    // Begin play: the one-second timer runs until the card is built.
    void start();
    // Stops both timers (a new round, leaving the session).
    void stop();

    bool isRunning() const { return m_tick.isActive(); }
    bool limitRunning() const { return m_limit.isActive(); }

    // The two timers, for reading their settings.
    const QTimer& tickTimer() const { return m_tick; }
    const QTimer& limitTimer() const { return m_limit; }

public slots:
    // One Game Over tick. Does nothing while the watch is stopped or when a
    // tick is already under way further up the stack.
    void tick();
    // The 30-second limit ran out.
    void limitExpired();

private:
    void scoreNow();

    Hooks m_hooks;
    QTimer m_tick;
    QTimer m_limit;
    bool m_inTick = false;
};

// Returns `hooks` with the bookkeeping hooks (isHost, hostRoundOver,
// scoresReady, playerCount, doneCount, setDoneCount) reading and writing the
// copy's own state. `flags` and `state` must outlive the watch.
GameOverWatch::Hooks withRoundBookkeeping(GameOverWatch::Hooks hooks, const round::SessionFlags& flags,
                                          MultiPlayerState& state);

}  // namespace zandle::multiplayer
