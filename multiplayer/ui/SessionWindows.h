#pragma once

// The windows of one session: the chat window, the private window, the
// waiting window of a round's start, the Game Over notice and the score card
// with its Puzzle window. They render the session's model as it changes and
// turn clicks into its operations; none of them keeps a state of its own.
// Made with the session, destroyed with it; hidden at once when it is left.

#include "lobby/Connection.h"
#include "multiplayer/SessionModel.h"
#include "multiplayer/ui/Chat.h"
#include "multiplayer/ui/GameOverNotice.h"
#include "multiplayer/ui/PleaseWait.h"
#include "multiplayer/ui/PrivateMessage.h"
#include "multiplayer/ui/ScoreCard.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace zandle::platform {
class SoundBoard;
}

namespace zandle::multiplayer {

class SessionWindows : public QObject {
    Q_OBJECT
public:
    // `owner` (the main window) owns the waiting window, the notice and the card.
    SessionWindows(SessionModel& session, lobby::ConnectionState& lobbyConnection, platform::SoundBoard& sound,
                   QWidget* owner, QObject* parent = nullptr);
    ~SessionWindows() override;

    Chat* chat() const { return m_chat; }
    ScoreCard* scoreCard() const { return m_card; }
    GameOverNotice* gameOverNotice() const { return m_gameOver; }
    PleaseWaitWindow* waitWindow() const { return m_wait; }
    PrivateMessageWindow* privateWindow() const { return m_private; }

    // "View Score Card".
    void showScoreCard();
    // Every window is put away (leaving the session).
    void hideAll();

signals:
    // The score card's "All Words" button was pressed.
    void allWordsRequested();

private:
    void renderSoon();
    void render();
    void showPrivateWindow();

    SessionModel& m_session;
    platform::SoundBoard& m_sound;
    QPointer<Chat> m_chat;
    QPointer<ScoreCard> m_card;
    QPointer<GameOverNotice> m_gameOver;
    QPointer<PleaseWaitWindow> m_wait;
    QPointer<PrivateMessageWindow> m_private;
    RoundPhase m_shownPhase = RoundPhase::NoRound;
    bool m_renderDue = false;
};

}  // namespace zandle::multiplayer
