#include "app/SessionMainView.h"

#include "app/MainWindow.h"
#include "multiplayer/RoundController.h"
#include "multiplayer/SessionScreen.h"
#include "platform/ui/Dialogs.h"
#include "round/RoundModel.h"
#include "round/Rules.h"

namespace zandle::app {

using multiplayer::RoundPhase;

SessionMainView::SessionMainView(MainWindow& window, multiplayer::RoundController& round,
                                 platform::Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_window(&window), m_round(round), m_dialogs(dialogs)
{
    // The round buttons act on the session's round: the host's Start/
    // Restart, and End This Round (the host's for everybody, a player's its own).
    connect(&window, &MainWindow::startRequested, &round, &multiplayer::RoundController::startPressed);
    connect(&window, &MainWindow::endRequested, &round, &multiplayer::RoundController::endPressed);
    connect(&round, &multiplayer::RoundController::phaseChanged, this, [this](RoundPhase phase) {
        phaseEntered(phase);
        render();
    });
    connect(&round, &multiplayer::RoundController::statusChanged, this, &SessionMainView::render);
    // A spectator's live list: every player's words as they are filed.
    connect(&round, &multiplayer::RoundController::wordFiled, this,
            [this](multiplayer::PlayerId, const QString& player, const QString& word) {
                if (m_window && m_round.isSpectator())
                    m_window->addWatchedWord(player, word, m_round.ledger().rules().points(word));
            });
    connect(&round, &multiplayer::RoundController::noticePosted, this, [this](const QString& text) {
        if (!m_window)
            return;
        if (text.isEmpty())
            m_window->hideNotice();
        else
            m_window->postNotice(text);
    });
    // The box comes from the event loop, not from inside the round's steps:
    // whatever the player does while it is up (leaving the session, ending
    // the program) finds no step of the session half done under it. Neither
    // comes over a live board: the host's is gone or its round is over, and
    // a copy that cannot play the host's language plays no round. What the
    // host must know during a round is in the chat and its status line.
    connect(&round, &multiplayer::RoundController::hostLeft, this, &SessionMainView::showHostLeftBox,
            Qt::QueuedConnection);
    connect(&round, &multiplayer::RoundController::languageRefused, this, &SessionMainView::showLanguageRefusedBox,
            Qt::QueuedConnection);
}

void SessionMainView::phaseEntered(RoundPhase phase)
{
    if (!m_window)
        return;
    MainWindow& w = *m_window;
    switch (phase) {
    case RoundPhase::StartStep:
    case RoundPhase::Restarting:
        // A new round (or a restart): the display starts from nothing.
        w.resetRoundDisplay(true);
        break;
    case RoundPhase::Countdown:
        // The round's length, as the clock will start from it.
        w.setClockText(round::clockText(m_round.roundSeconds()));
        break;
    case RoundPhase::Spectating:
        // A spectator waits for the next round's view, a player left out of
        // a start for the next round: what was set out goes.
        if (m_round.isSpectator() || m_round.leftOut() != multiplayer::LeftOutReason::None)
            w.resetRoundDisplay(true);
        break;
    case RoundPhase::Playing:
        // A spectator's board is shown, with no cube to press.
        if (m_round.isSpectator())
            w.setBoardLive(false);
        else
            w.focusMain();
        break;
    default:
        break;
    }
}

void SessionMainView::render()
{
    if (!m_window)
        return;
    MainWindow& w = *m_window;
    const multiplayer::SessionScreen screen = multiplayer::screenOf(m_round);
    w.setGameStatus(screen.status);
    w.setHostLine(screen.hostLine);
    w.setStartEnabled(screen.startEnabled);
    w.setEndRoundEnabled(screen.endEnabled);
    w.setPauseEnabled(false);
    w.setTimerMenuEnabled(screen.timerMenuEnabled);
    w.setViewScoreVisible(screen.viewScoreVisible);
    if (screen.boardLive != m_boardLive) {
        m_boardLive = screen.boardLive;
        if (screen.boardLive)
            w.setBoardLive(true);
        else
            w.disableRoundControls();
    }
    if (screen.clockBlank)
        w.setClockText(QStringLiteral("0:00"));
}

void SessionMainView::showLanguageRefusedBox(const QString& code)
{
    m_dialogs.messageBox(m_window, {multiplayer::languageRefusedText(code, m_round.isSpectator()),
                                    QString::fromLatin1(multiplayer::status::kLanguageRefusedTitle),
                                    platform::MsgIcon::Warning, platform::MsgButtons::Ok});
}

void SessionMainView::showHostLeftBox(const QString& hostName)
{
    const multiplayer::LossNotice loss = multiplayer::lossNotice(m_round.hostLoss(), hostName, m_round.isSpectator());
    m_dialogs.messageBox(m_window, {loss.text, loss.title, platform::MsgIcon::Warning, platform::MsgButtons::Ok});
}

}  // namespace zandle::app
