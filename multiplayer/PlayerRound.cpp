#include "multiplayer/PlayerRound.h"

#include "round/Board.h"

#include "multiplayer/MessageLayer.h"
#include "multiplayer/RoundDisplay.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"

#include <QScopeGuard>

namespace zandle::multiplayer {

QString hostLeftText(const QString& hostName)
{
    const QChar cr(13);
    return hostName + QStringLiteral(", the Session Host, has left the session.") + cr
        + QStringLiteral("This session can no longer continue without a host.") + cr
        + QStringLiteral("Please leave the session.");
}

PlayerRound::PlayerRound(RoundServices services, RoundLinks links, QObject* parent)
    : QObject(parent), m_s(services), m_links(std::move(links))
{
}

PlayerRound::~PlayerRound()
{
    *m_alive = false;
    delete m_window.data();
}

PleaseWaitWindow* PlayerRound::waitWindow()
{
    if (!m_window) {
        m_window = new PleaseWaitWindow(PleaseWaitWindow::Kind::Player, m_s.display.mainWindow());
        connect(m_window, &PleaseWaitWindow::beginPlayDue, this, &PlayerRound::beginPlayNow);
    }
    return m_window;
}

QPointer<PleaseWaitWindow> PlayerRound::releaseWaitWindow()
{
    QPointer<PleaseWaitWindow> window = m_window;
    m_window = nullptr;
    if (window)
        window->detachFrom(this);
    return window;
}

void PlayerRound::stop()
{
    ++m_round;
    m_wait.cancel();
    m_roundOpen = false;
    if (m_window)
        m_window->stopBeginPlayTimer();
}

void PlayerRound::putWaitWindowAway()
{
    if (m_window) {
        m_window->stopBeginPlayTimer();
        m_window->hide();
    }
}

void PlayerRound::send(const QString& text)
{
    if (m_links.send)
        m_links.send(kKindEverybody, text);
}

void PlayerRound::notice(const QString& text)
{
    m_s.display.setGameStatus(text);
    m_s.display.postNotice(text);
}

bool PlayerRound::ended(quint64 round) const
{
    return round != m_round || m_s.state.hostLeft || sessionGone(m_s);
}

void PlayerRound::awaitArrival(quint64 round, std::function<bool()> arrived, std::function<void()> next)
{
    if (arrived()) {
        next();
        return;
    }
    m_wait.start(
        [this, round, arrived]() {
            if (ended(round))
                return WaitStep::Drop;
            return arrived() ? WaitStep::Done : WaitStep::Continue;
        },
        std::move(next));
}

void PlayerRound::requestGameState()
{
    m_s.display.setGameStatus(QString::fromLatin1(kRequestingStateStatus));
    m_s.state.awaitingStateAnswer = true;
    send(QString::fromLatin1(kStateRequestTag));
}

void PlayerRound::onStateReply(const QString& senderName, const QString& text)
{
    if (m_s.flags.isHost || !text.startsWith(QLatin1String(kStateAnswerTag)))
        return;
    const qsizetype prefix = qsizetype(qstrlen(kStateAnswerTag));
    MultiPlayerState& st = m_s.state;
    // The name the session holds for the host's player; the one in the text
    // only when the session cannot tell.
    st.hostName = !senderName.isEmpty() ? senderName
                                        : text.mid(prefix, std::max<qsizetype>(0, text.size() - prefix - 1));
    m_s.display.setHostLine(QString::fromLatin1(kSessionHostPrefix) + st.hostName);
    if (text.size() > prefix && text.endsWith(QLatin1Char('1'))) {
        m_s.display.setGameStatus(QString::fromLatin1(kGameInProgressStatus));
        st.inGame = false;
    } else {
        m_s.display.setGameStatus(QString::fromLatin1(kNoGameStatus));
        st.inGame = true;
    }
}

void PlayerRound::onStart()
{
    const quint64 round = ++m_round;
    m_wait.cancel();
    MultiPlayerState& st = m_s.state;
    RoundDisplay& display = m_s.display;
    if (st.hostLeft)
        return;
    m_roundOpen = true;

    // The round is on; the display starts from nothing.
    m_s.flags.roundInProgress = true;
    display.resetRoundDisplay(true);
    display.clearNotice();

    // Last round's card away, the waiting window up, the clock stopped.
    display.setViewScoreVisible(false);
    if (m_links.hideScoreCard)
        m_links.hideScoreCard();
    if (m_links.stopGameOverWatch)
        m_links.stopGameOverWatch();
    PleaseWaitWindow* window = waitWindow();
    window->stopBeginPlayTimer();
    window->showWaiting();
    display.stopClock();

    // Last round's letters go; the host's letters fill the board again.
    st.scoresReady = false;
    st.announcedLength = 0;
    m_s.round.clearBoard();

    // The players the host named at START.
    st.playerCount = int(st.ledger.players().size());

    // A restart has already said so in its own words.
    if (display.noticeText() != QLatin1String(kGameRestartedNotice))
        notice(QString::fromLatin1(kGameStartedNotice));

    // From here a second START is ignored.
    send(QString::fromLatin1(kReadyTag));
    st.startReceived = true;
    st.timeReceived = false;
    st.diceReceived = false;

    // Next the round length.
    awaitArrival(
        round, [st = &st] { return st->announcedLength != 0; }, [this, round] { lengthArrived(round); });
}

void PlayerRound::lengthArrived(quint64 round)
{
    if (ended(round))
        return;
    send(QString::fromLatin1(kReadyTag));
    m_s.state.timeReceived = true;

    // Then the letters: the last cell is filled last.
    awaitArrival(
        round, [this] { return !m_s.round.letter(round::kCellCount).isEmpty(); },
        [this, round] { lettersArrived(round); });
}

void PlayerRound::lettersArrived(quint64 round)
{
    if (ended(round))
        return;
    MultiPlayerState& st = m_s.state;
    RoundDisplay& display = m_s.display;
    send(QString::fromLatin1(kReadyTag));
    st.diceReceived = true;

    // The board goes on this copy's own, with the Qu face widened back; the
    // clock shows the host's length and the card gets its columns.
    round::Letters letters = m_s.round.board();
    round::widenQu(letters);
    m_s.round.setBoard(letters);
    m_s.round.setGameLength(st.announcedLength);
    const QString label = roundLengthLabel(st.announcedLength);
    if (!label.isEmpty())
        display.setClockText(label);
    if (m_links.resetScoreCard)
        m_links.resetScoreCard(st.ledger.names());

    // Play begins when the window's timer fires.
    if (m_window)
        m_window->startBeginPlayTimer();
}

void PlayerRound::onRestart()
{
    const quint64 round = ++m_round;
    m_wait.cancel();
    MultiPlayerState& st = m_s.state;
    RoundDisplay& display = m_s.display;
    m_roundOpen = true;

    // The restart begins a fresh handshake.
    m_s.flags.roundInProgress = true;
    st.startReceived = false;
    st.timeReceived = false;
    st.diceReceived = false;
    st.scoresReady = false;
    st.doneCount = 0;
    st.announcedLength = 0;
    // A countdown to the old board must not begin play any more.
    if (m_window)
        m_window->stopBeginPlayTimer();
    if (m_links.stopGameOverWatch)
        m_links.stopGameOverWatch();

    display.stopClock();
    notice(QString::fromLatin1(kGameRestartedNotice));

    // The letters go one cell per round of messages, then the reset is
    // acknowledged.
    emptyBoardTakingMessages(round, true, [this, round] {
        if (ended(round))
            return;
        m_s.display.resetRoundDisplay(true);
        m_s.sound.play(platform::GameSound::HostRestartedRound);
        send(QString::fromLatin1(kReadyTag));
    });
}

void PlayerRound::emptyBoardTakingMessages(quint64 round, bool untilHostLeaves, std::function<void()> next)
{
    auto cell = std::make_shared<int>(0);
    auto over = [this, round, untilHostLeaves] {
        return round != m_round || sessionGone(m_s) || (untilHostLeaves && m_s.state.hostLeft);
    };
    m_wait.start(
        [this, cell, over]() {
            if (over())
                return WaitStep::Drop;
            round::Letters letters = m_s.round.board();
            letters[std::size_t((*cell)++)].clear();
            m_s.round.setBoard(letters);
            if (over())
                return WaitStep::Drop;
            return *cell >= round::kCellCount ? WaitStep::Done : WaitStep::Continue;
        },
        std::move(next));
}

void PlayerRound::onEndGame()
{
    // A round whose end has already been sent here ends only once.
    if (!m_roundOpen || m_inEndGame)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    m_inEndGame = true;
    const auto done = qScopeGuard([this, alive] {
        if (*alive)
            m_inEndGame = false;
    });
    putWaitWindowAway();
    m_s.display.stopClock();
    notice(QString::fromLatin1(kGameEndedNotice));
    m_s.display.endRound();
}

void PlayerRound::onAbort()
{
    RoundDisplay& display = m_s.display;
    if (m_links.stopHandshakeTimeout)
        m_links.stopHandshakeTimeout();
    display.stopClock();
    display.setClockText(QStringLiteral("0:00"));
    display.clearWord();
    display.setGameStatus(QString::fromLatin1(kTimeOutStatus));
    display.postNotice(QString::fromLatin1(kGameAbortedNotice));
    display.disableRoundControls();
    m_s.flags.roundInProgress = false;
}

void PlayerRound::onHostLeft()
{
    RoundDisplay& display = m_s.display;
    MultiPlayerState& st = m_s.state;
    st.hostLeft = true;
    // Nothing is coming from the host any more: no countdown to play.
    putWaitWindowAway();
    if (m_s.flags.roundInProgress) {
        m_s.flags.roundInProgress = false;
        if (m_links.stopHandshakeTimeout)
            m_links.stopHandshakeTimeout();
        display.stopClock();
        display.setClockText(QStringLiteral("0:00"));
        display.clearWord();
        display.setGameStatus(QString::fromLatin1(kHostLeftAbortStatus));
        display.postNotice(QString::fromLatin1(kGameAbortedNotice));
        display.disableRoundControls();
        // A player waiting for the scores gets its card from what has arrived.
        if (m_links.gameOverWatchRunning && m_links.gameOverWatchRunning())
            st.scoresReady = true;
    }
    display.setGameStatus(QString::fromLatin1(kHostLeftStatus));
    m_s.dialogs.messageBox(display.mainWindow(),
                           {hostLeftText(st.hostName), QString::fromLatin1(kHostLeftTitle), platform::MsgIcon::Warning,
                            platform::MsgButtons::Ok});
}

void PlayerRound::roundOver()
{
    // A round that is over here never begins play, even if its start was
    // still being synchronised.
    const quint64 round = ++m_round;
    m_wait.cancel();
    putWaitWindowAway();
    MultiPlayerState& st = m_s.state;
    m_roundOpen = false;
    send(QString::fromLatin1(kDoneTag));
    st.startReceived = false;
    st.timeReceived = false;
    st.diceReceived = false;
    st.announcedLength = 0;
    // A new round that begins meanwhile ends this wait and keeps its letters.
    emptyBoardTakingMessages(round, false, {});
}

void PlayerRound::beginPlayNow()
{
    beginPlay(m_s, m_links, m_window, true);
}

}  // namespace zandle::multiplayer
