#pragma once

// The side of every player that does not host: asking for the game state
// after joining, following the host's round start (acknowledging START, the
// round length and the letters, then beginning play 1.5 seconds later), and
// obeying the host's restart, early end and abort. It also handles the host's
// departure.
//
// The waits for the round length and the letters are protocol waits (see
// ProtocolWait) with no time-out of their own: onStart returns to the
// message layer once it has acknowledged the start, and its last steps run
// when the length and the letters have arrived. Besides that, a wait is
// dropped when the host has left, when the session is gone or the program is
// shutting down, and when a newer start or restart from the host has taken
// over. An abort does not end it: if the length and the letters still come,
// play begins as usual.

#include "multiplayer/HostRound.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace zandle::multiplayer {

inline constexpr const char* kRequestingStateStatus = "Requesting current game-state.  Please wait...";
inline constexpr const char* kGameInProgressStatus =
    "There is a game already in progress.  Please wait for it to finish.";
inline constexpr const char* kNoGameStatus =
    "There is no game currently in progress.  You will be in the next game.";
inline constexpr const char* kGameStartedNotice = "GAME STARTED BY HOST!";
inline constexpr const char* kGameRestartedNotice = "GAME RESTARTED BY HOST!";
inline constexpr const char* kGameEndedNotice = "GAME ENDED BY HOST!";
inline constexpr const char* kGameAbortedNotice = "GAME ABORTED!";
inline constexpr const char* kTimeOutStatus = "The game was aborted due to a time-out.";
inline constexpr const char* kHostLeftAbortStatus = "The game was aborted because the host has left.";
inline constexpr const char* kHostLeftStatus = "The host has left.  Please leave the session.";
inline constexpr const char* kHostLeftTitle = "The host has left the game!";
inline constexpr const char* kSessionHostPrefix = "Session Host is ";

// The box shown when the host has gone: `hostName` + the three lines, joined
// by single carriage returns.
QString hostLeftText(const QString& hostName);

class PlayerRound : public QObject {
    Q_OBJECT
public:
    PlayerRound(RoundServices services, RoundLinks links, QObject* parent = nullptr);
    ~PlayerRound() override;

    // Right after joining: the status line, then the state request to the host.
    void requestGameState();
    // A private protocol text (the host's state answer).
    void onStateReply(const QString& senderName, const QString& text);
    void onStart();
    void onRestart();
    void onEndGame();
    void onAbort();
    void onHostLeft();

    // The player's part of the end of a round in a session (after the end
    // sound): DONE to the host, the round's acknowledgement flags and length
    // cleared, the board letters emptied cell by cell while messages are taken.
    // A start still being synchronised is given up: it never begins play.
    void roundOver();

    // Leaving the session: the begin-play timer stops, and a wait still on
    // the stack ends at its next round.
    void stop();
    // Hides the waiting window and hands it over (to be discarded); the next
    // round start makes a fresh one.
    QPointer<PleaseWaitWindow> releaseWaitWindow();

    // The player's waiting window, made on first use.
    PleaseWaitWindow* waitWindow();
    PleaseWaitWindow* existingWaitWindow() const { return m_window; }
    // onStart is waiting for the round length or the letters.
    bool synchronizing() const { return m_wait.active(); }

private:
    bool ended(quint64 round) const;
    // Takes messages until `arrived` answers true, then runs `next`.
    void awaitArrival(quint64 round, std::function<bool()> arrived, std::function<void()> next);
    void lengthArrived(quint64 round);
    void lettersArrived(quint64 round);
    void send(const QString& text);
    void notice(const QString& text);
    void putWaitWindowAway();
    void beginPlayNow();
    // Empties the board one cell per round of a protocol wait, taking one
    // message each round, then runs `next`; dropped when a newer round takes
    // over or the session is gone (or, with `untilHostLeaves`, the host left).
    void emptyBoardTakingMessages(quint64 round, bool untilHostLeaves, std::function<void()> next);

    RoundServices m_s;
    RoundLinks m_links;
    QPointer<PleaseWaitWindow> m_window;
    ProtocolWait m_wait;
    quint64 m_round = 0;      // bumped by every start, restart and stop
    bool m_roundOpen = false;  // a round began here and its end has not been sent yet
    bool m_inEndGame = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace zandle::multiplayer
