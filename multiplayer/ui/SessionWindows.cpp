/*
 * Builds the windows of one session and keeps them in step with the round controller. The
 * constructor connects the controller's phase, status and start-log signals to a deferred
 * render(). render() shows or hides the waiting window and the Game Over notice as screenOf()
 * decides, and puts the last card away when a new round starts. The card's own signals go straight
 * to the ScoreCard. Clicks flow back the other way: Close reaches the round's cardClosed(), All
 * Words is re-emitted, and a chat removal request becomes a session removal.
 */
#include "multiplayer/ui/SessionWindows.h"

#include "multiplayer/SessionScreen.h"
#include "multiplayer/ui/Chat.h"
#include "multiplayer/ui/GameOverNotice.h"
#include "multiplayer/ui/PleaseWait.h"
#include "multiplayer/ui/PrivateMessage.h"
#include "multiplayer/ui/ScoreCard.h"

namespace zandle::multiplayer {

SessionWindows::SessionWindows(SessionModel& session, lobby::ConnectionState& lobbyConnection,
                               platform::SoundBoard& sound, QWidget* owner, QObject* parent)
    : QObject(parent), m_session(session), m_sound(sound)
{
    RoundController& round = session.round();
    // The chat gets no owner widget here, so only this object's destructor deletes it.
    m_chat = new Chat(session.conversation(), session.roster(), round.isHost(), lobbyConnection, sound);
    m_chat->setWatching(round.isSpectator());
    connect(m_chat, &Chat::removePlayerRequested, this, [this](PlayerId id) { m_session.removePlayer(id); });
    m_wait = new PleaseWaitWindow(round.isHost() ? PleaseWaitWindow::Kind::Host : PleaseWaitWindow::Kind::Player,
                                  owner);
    m_gameOver = new GameOverNotice(owner);
    ScoreCard::Hooks hooks;
    // The hooks look up the session's round on each call instead of keeping the reference taken
    // above.
    hooks.closed = [this] { m_session.round().cardClosed(); };
    hooks.showAllWords = [this] { emit allWordsRequested(); };
    m_card = new ScoreCard(round.card(), sound, std::move(hooks), owner);

    connect(&round, &RoundController::phaseChanged, this, &SessionWindows::renderSoon);
    connect(&round, &RoundController::statusChanged, this, &SessionWindows::renderSoon);
    connect(&round, &RoundController::startLogChanged, this, &SessionWindows::renderSoon);
    connect(&round, &RoundController::cardReset, m_card, &ScoreCard::showColumns);
    connect(&round, &RoundController::cardChanged, m_card, &ScoreCard::showColumn);
    connect(&round, &RoundController::cardScored, this,
            [this] {
                const RoundController& round = m_session.round();
                // The geometry comes from the ledger's rules and the letters from the board the
                // card was scored on.
                m_card->showScored(round.ledger().rules().geometry, round.cardBoard());
            });
    connect(&session.conversation(), &Conversation::privateWindowWanted, this, &SessionWindows::showPrivateWindow);
    // Draws the first state at once; m_renderDue is still false afterwards, so the first
    // renderSoon() still queues a render.
    render();
}

SessionWindows::~SessionWindows()
{
    // A QPointer whose window is already gone reads as null, and deleting null does nothing.
    for (QWidget* window : std::initializer_list<QWidget*>{m_chat, m_card, m_gameOver, m_wait, m_private})
        delete window;
}

void SessionWindows::renderSoon()
{
    // Once the round's current step is over: the protocol goes first, and
    // several changes in one step are drawn once.
    if (m_renderDue)
        return;
    m_renderDue = true;
    QMetaObject::invokeMethod(this, &SessionWindows::render, Qt::QueuedConnection);
}

void SessionWindows::render()
{
    m_renderDue = false;
    const RoundController& round = m_session.round();
    const SessionScreen screen = screenOf(round);
    if (screen.waitingWindow) {
        m_wait->setMessage(QString::fromLatin1(screen.restarting ? kStoppingGameText : kSynchronizingText));
        m_wait->setStatusLines(round.startLog());
        if (!m_wait->isVisible())
            m_wait->showWaiting();
    } else {
        m_wait->hide();
    }
    if (screen.gameOverNotice) {
        if (!m_gameOver->isVisible())
            m_gameOver->showNotice();
    } else {
        m_gameOver->hide();
    }
    // A new round puts last round's card away.
    const RoundPhase phase = round.phase();
    // The card is put away only on the change into StartStep or Restarting, not on every render
    // within that phase. A card reopened with View Score Card during the phase therefore survives
    // the next status change.
    if (phase != m_shownPhase
        && (phase == RoundPhase::StartStep || phase == RoundPhase::Restarting))
        m_card->putAway();
    m_shownPhase = phase;
}

void SessionWindows::showScoreCard() { m_card->showCard(); }

void SessionWindows::showPrivateWindow()
{
    // The window deletes itself when closed, which clears the QPointer, so the next request builds
    // a fresh one.
    if (!m_private) {
        m_private = new PrivateMessageWindow(m_session.conversation(), m_sound);
        m_private->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_private->show();
}

void SessionWindows::hideAll()
{
    for (QWidget* window : std::initializer_list<QWidget*>{m_chat, m_gameOver, m_wait, m_private})
        if (window)
            window->hide();
    if (m_card)
        m_card->putAway();
}

}  // namespace zandle::multiplayer
