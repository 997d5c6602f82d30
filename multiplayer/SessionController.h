#pragma once

// Everything one running copy of the program needs while it is in a
// multi-player session: the chat window with the message layer and the
// roster, the score card with its Puzzle window, the Game Over notice, the
// host's and the players' round control with their waiting windows, and
// every link between them. The main window reaches the session only through
// the public calls below, and the session reaches the main window only
// through its RoundDisplay.
//
// Lifetime: one controller per running copy, for the whole run. Entering a
// session (hosting or joining) makes fresh session windows; leaving hides
// them at once and discards them as soon as no handler of the session is
// running any more (handlers run nested inside each other's waits, so a
// window cannot be deleted under a handler that is still on the stack).
//
// Re-entrancy: every call may be made from inside another one's wait (timer
// ticks, button clicks during a handshake). Flags and round counters keep a
// handler from acting twice or from carrying on after a newer round took
// over; every wait ends when the session is left or closed or the program is
// shutting down. Destroy the controller only from the outermost event level
// (program exit), never from inside one of its own calls.

#include "lobby/Connection.h"
#include "multiplayer/HostRound.h"
#include "multiplayer/MultiPlayerState.h"
#include "multiplayer/PlayerRound.h"
#include "round/RoundModel.h"
#include "round/RoundState.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace zandle::platform {
class Definitions;
class Dialogs;
class SoundBoard;
}  // namespace zandle::platform

namespace zandle::multiplayer {

class Chat;
class GameOverNotice;
class MessageLayer;
class RoundDisplay;
class ScoreCard;

class SessionController : public QObject {
    Q_OBJECT
public:
    SessionController(lobby::ConnectionState& directPlay, round::SessionFlags& flags, round::RoundModel& round,
                      platform::SoundBoard& sound, platform::Dialogs& dialogs, RoundDisplay& display,
                      QObject* parent = nullptr);
    ~SessionController() override;
    SessionController(const SessionController&) = delete;
    SessionController& operator=(const SessionController&) = delete;

    // The hosting window has created the session and the host's player.
    void enterAsHost(const QString& playerName);
    // The join window has joined a session and created the player.
    void enterAsGuest(const QString& playerName);
    // "Leave Multi-Player Game Session": nothing from the session reaches
    // this copy any more, the session windows go, round waits and timers
    // stop, the own player leaves the session. The caller then releases the
    // session objects and restores the main window.
    void leave();
    // Nothing from the session reaches this copy any more (program exit).
    void stopListening();

    // The main window's hooks.
    void startRound();
    void restartRound();
    void endRoundForAll();
    // A word this player has just accepted: its own score-card column, then
    // WORD= to everybody else.
    void wordAccepted(const QString& word);
    // The main window's end of a round in a session, after the end sound.
    void roundEndedInSession();
    // "View Score Card".
    void showScoreCard();

    MultiPlayerState& state() { return m_state; }
    Chat* chat() const { return m_chat; }
    ScoreCard* scoreCard() const { return m_card; }
    GameOverNotice* gameOverNotice() const { return m_gameOver; }
    MessageLayer* messageLayer() const { return m_layer.get(); }
    HostRound& hostRound() { return *m_host; }
    PlayerRound& playerRound() { return *m_player; }

    // The dictionary received words are checked with (unset: no word passes).
    void setWordCheck(std::function<bool(const QString& word)> isWord) { m_isWord = std::move(isWord); }
    // What the score card's words mean (must outlive the controller; unset:
    // the card shows no meanings).
    void setDefinitions(platform::Definitions* definitions) { m_definitions = definitions; }

    // The host's handshake time-out (tests shorten it).
    void setHandshakeTimeoutMs(int ms) { m_host->setHandshakeTimeoutMs(ms); }

signals:
    // The score card's "All Words" button was pressed.
    void allWordsRequested();

private:
    // Counts the controller's calls on the stack; discarded windows wait
    // until none is left.
    class Busy {
    public:
        explicit Busy(const std::shared_ptr<int>& depth) : m_depth(depth) { ++*m_depth; }
        ~Busy() { --*m_depth; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        std::shared_ptr<int> m_depth;
    };

    void enterSession(const QString& playerName, bool host);
    void openSessionWindows();
    void send(qint32 kind, const QString& text);
    // Host, as SCORE goes out: the words of the round are settled.
    void callScores();
    QStringList rosterNames() const;
    ScoreCard* ensureScoreCard();
    GameOverNotice* ensureGameOverNotice();
    void hideScoreCard();
    void retireSessionWindows();
    void discardRetired();
    void scheduleDiscard();

    lobby::ConnectionState& m_directPlay;
    round::SessionFlags& m_flags;
    round::RoundModel& m_round;
    platform::SoundBoard& m_sound;
    platform::Dialogs& m_dialogs;
    RoundDisplay& m_display;
    std::function<bool(const QString&)> m_isWord;
    platform::Definitions* m_definitions = nullptr;
    MultiPlayerState m_state;

    std::unique_ptr<HostRound> m_host;
    std::unique_ptr<PlayerRound> m_player;

    std::unique_ptr<MessageLayer> m_layer;
    QPointer<Chat> m_chat;
    QPointer<ScoreCard> m_card;
    QPointer<GameOverNotice> m_gameOver;

    struct Retired {
        std::unique_ptr<MessageLayer> layer;
        QList<QPointer<QWidget>> windows;
    };
    std::vector<Retired> m_retired;

    std::shared_ptr<int> m_depth = std::make_shared<int>(0);
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace zandle::multiplayer
