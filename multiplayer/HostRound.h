#pragma once

// The host's side of a multi-player round: the three-step start handshake
// (START, TIME=, DICE=, each acknowledged by every other player with READY,
// all under one handshake time-out), restarting a running round, ending it
// early for everybody, aborting after a time-out, and the begin-play step
// that both the host and the other players run 1.5 seconds after the
// handshake.
//
// The protocol's waits are rounds of "look whether it has come", driven by a
// fast timer (ProtocolWait) rather than by a loop on the stack:
// the handler that starts a wait returns at once, and the rest of its steps
// run when the wait is over. So a wait never holds up the handler it was
// started from, and waits of several copies of the game in one process never
// sit on top of each other. A wait for acknowledgements ends when every
// acknowledgement of the step has arrived or when the time-out expires (the
// round is aborted and the remaining steps still run); it is dropped, and
// the round start goes no further, when the session is gone, the program is
// shutting down, or a newer round start or restart has taken over.

#include "lobby/Connection.h"
#include "multiplayer/MultiPlayerState.h"
#include "multiplayer/PleaseWait.h"
#include "round/RoundModel.h"
#include "round/RoundState.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace zandle::platform {
class Dialogs;
class SoundBoard;
}  // namespace zandle::platform

namespace zandle::multiplayer {

class RoundDisplay;

// The handshake time-out.
inline constexpr int kHandshakeTimeoutMs = 30000;
// After a restart has been acknowledged, the host keeps taking messages this
// long so that the players finish resetting before the new board goes out.
inline constexpr int kRestartSettleMs = 300;
// A protocol wait looks this often.
inline constexpr int kWaitRoundMs = 1;

inline constexpr const char* kHostCaption = "You are the host of this session.";
inline constexpr const char* kPlayingStatus = "Playing current game.";
inline constexpr const char* kTimeOutLine = "Game was aborted due to a time-out";

// Tags of the round protocol.
inline constexpr const char* kStartTag = "<~~~>START<~~~>";
inline constexpr const char* kTimeTag = "<~~~>TIME=";
inline constexpr const char* kDiceTag = "<~~~>DICE=";
inline constexpr const char* kTagClose = "<~~~>";
inline constexpr const char* kReadyTag = "<~~~>READY";
inline constexpr const char* kRestartTag = "<~~~>RESTART<~~~>";
inline constexpr const char* kEndGameTag = "<~~~>ENDGAME<~~~>";
inline constexpr const char* kAbortTag = "<~~~>ABORT<~~~>";
inline constexpr const char* kDoneTag = "<~~~>DONE<~~~>";
inline constexpr const char* kStateRequestTag = "<~~~>STATE<~~~>";
inline constexpr const char* kStateAnswerTag = "<~~~>STATE=";
inline constexpr const char* kWordTag = "<~~~>WORD=";

// What the round control works on: the copy's own state and services.
struct RoundServices {
    lobby::ConnectionState& directPlay;
    round::SessionFlags& flags;
    round::RoundModel& round;
    MultiPlayerState& state;
    RoundDisplay& display;
    platform::SoundBoard& sound;
    platform::Dialogs& dialogs;
};

// The other session pieces the round control uses. Unset links do nothing
// (and answer empty / false).
struct RoundLinks {
    std::function<void(qint32 kind, const QString& text)> send;  // sendMessage
    std::function<QStringList()> rosterNames;                  // the player list, top to bottom
    std::function<QList<RoundPlayer>()> rosterPlayers;         // the same, with the player ids
    std::function<void(const QStringList& names)> resetScoreCard;
    std::function<void()> hideScoreCard;                       // the card and the Puzzle window
    std::function<void()> startGameOverWatch;                  // the Game Over notice's timer
    std::function<void()> stopGameOverWatch;
    std::function<bool()> gameOverWatchRunning;
    std::function<void()> stopHandshakeTimeout;                // the host's handshake time-out (players)
};

// The session is closed or lost, this copy left it, or the program is ending.
bool sessionGone(const RoundServices& services);

// What one round of a protocol wait found.
enum class WaitStep {
    Continue,  // go round again
    Done,      // the wait is over: the steps after it run
    Drop,      // the wait is abandoned: the steps after it never run
};

// A protocol wait: `step` runs once per round (every kWaitRoundMs, with
// pending events handled between rounds) until it answers Done, then `next`
// runs; or until it answers Drop, or the wait is cancelled or replaced by
// another start(). Only one wait runs at a time.
class ProtocolWait : public QObject {
    Q_OBJECT
public:
    explicit ProtocolWait(QObject* parent = nullptr);
    ~ProtocolWait() override;

    void start(std::function<WaitStep()> step, std::function<void()> next);
    void cancel();
    bool active() const { return bool(m_step); }

private:
    void round();

    QTimer m_pump;
    std::function<WaitStep()> m_step;
    std::function<void()> m_next;
    quint64 m_generation = 0;
    bool m_inRound = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The clock label for a round length: "5:00", "3:00" or "1:30"; empty for
// any other length.
QString roundLengthLabel(int seconds);

// Begin play, run when a waiting window's timer fires: the window put away,
// the board shown and enabled, "Playing current game.", the clock set and
// started, the Game Over notice's timer started, roundInProgress set, the
// main window focused. `blankClockFirst`: the players blank the clock label
// once before setting it.
void beginPlay(const RoundServices& services, const RoundLinks& links, PleaseWaitWindow* window,
               bool blankClockFirst);

class HostRound : public QObject {
    Q_OBJECT
public:
    HostRound(RoundServices services, RoundLinks links, QObject* parent = nullptr);
    ~HostRound() override;

    // Called by the board deal on the host: BoardLetters holds 16 single letters.
    void startRound();
    // Start/ Restart while a round is in progress.
    void restartRound();
    // End This Round on the host: ENDGAME to everybody, then the own end of
    // round. A round ended before play began stops its handshake and countdown.
    void endRoundForAll();
    // The handshake time-out expired during a wait.
    void abortOnTimeout();
    void startHandshakeTimeout();
    void stopHandshakeTimeout();
    // "You are the host of this session." in the session-host line.
    void showHostCaption();

    // Leaving the session: the time-out and the begin-play timer stop, and a
    // wait still on the stack ends at its next round.
    void stop();
    // Hides the waiting window and hands it over (to be discarded); the next
    // round start makes a fresh one.
    QPointer<PleaseWaitWindow> releaseWaitWindow();

    // The handshake time-out's length (tests shorten it).
    void setHandshakeTimeoutMs(int ms) { m_timeoutMs = ms; }
    int handshakeTimeoutMs() const { return m_timeoutMs; }
    void setRestartSettleMs(int ms) { m_restartSettleMs = ms; }

    // The handshake time-out.
    const QTimer& timeOutTimer() const { return m_timeOut; }
    // The host's waiting window (with its status list), made on first use.
    PleaseWaitWindow* waitWindow();
    PleaseWaitWindow* existingWaitWindow() const { return m_window; }
    // A start or restart is waiting for the players.
    bool waiting() const { return m_wait.active(); }

private:
    // Waits until readyCount = playerCount - 1 (no wait when it already is);
    // aborts when the time-out has expired; then runs `next`.
    void awaitAcknowledgements(quint64 round, std::function<void()> next);
    bool ended(quint64 round) const;
    void sendTimerInfo(quint64 round);
    void sendDiceData(quint64 round);
    void finishStart(quint64 round);
    void restartSettled(quint64 round);
    void addStatus(const QString& line);
    void send(const QString& text);
    void timeOutFired();
    void beginPlayNow();

    RoundServices m_s;
    RoundLinks m_links;
    QTimer m_timeOut;
    QPointer<PleaseWaitWindow> m_window;
    int m_timeoutMs = kHandshakeTimeoutMs;
    int m_restartSettleMs = kRestartSettleMs;
    ProtocolWait m_wait;
    quint64 m_round = 0;   // bumped by every start, restart and stop
    QStringList m_players; // the roster when the round started
};

}  // namespace zandle::multiplayer
