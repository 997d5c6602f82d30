#include "multiplayer/HostRound.h"

#include "round/Board.h"

#include "multiplayer/MessageLayer.h"
#include "multiplayer/RoundDisplay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>

namespace zandle::multiplayer {

bool sessionGone(const RoundServices& services)
{
    if (!QCoreApplication::instance() || QCoreApplication::closingDown())
        return true;
    if (!services.flags.multiPlayer)
        return true;
    const auto& service = services.directPlay.service;
    return !service || !service->isOpen();
}

QString roundLengthLabel(int seconds)
{
    switch (seconds) {
    case round::kExtendedSeconds: return QStringLiteral("5:00");
    case round::kNormalSeconds: return QStringLiteral("3:00");
    case round::kQuickieSeconds: return QStringLiteral("1:30");
    default: return {};
    }
}

void beginPlay(const RoundServices& s, const RoundLinks& links, PleaseWaitWindow* window, bool blankClockFirst)
{
    if (window) {
        window->stopBeginPlayTimer();
        window->hide();
    }
    if (sessionGone(s))
        return;
    s.display.showBoard();
    s.display.setGameStatus(QString::fromLatin1(kPlayingStatus));
    s.round.start();
    s.display.setTimerMenuEnabled(false);
    if (blankClockFirst)
        s.display.setClockText(QString());
    const QString label = roundLengthLabel(s.round.gameLength());
    if (!label.isEmpty())
        s.display.setClockText(label);
    s.display.startClock();
    if (links.startGameOverWatch)
        links.startGameOverWatch();
    s.flags.roundInProgress = true;
    s.display.focusMain();
}

ProtocolWait::ProtocolWait(QObject* parent) : QObject(parent)
{
    m_pump.setInterval(kWaitRoundMs);
    connect(&m_pump, &QTimer::timeout, this, &ProtocolWait::round);
}

ProtocolWait::~ProtocolWait()
{
    *m_alive = false;
}

void ProtocolWait::start(std::function<WaitStep()> step, std::function<void()> next)
{
    ++m_generation;
    m_step = std::move(step);
    m_next = std::move(next);
    m_pump.start();
}

void ProtocolWait::cancel()
{
    ++m_generation;
    m_pump.stop();
    m_step = {};
    m_next = {};
}

void ProtocolWait::round()
{
    if (m_inRound || !m_step)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    const quint64 generation = m_generation;
    // A copy: the step may cancel or replace this wait while it runs.
    const std::function<WaitStep()> step = m_step;
    m_inRound = true;
    const WaitStep found = step();
    if (!*alive)
        return;
    m_inRound = false;
    if (generation != m_generation || found == WaitStep::Continue)
        return;
    const std::function<void()> next = std::move(m_next);
    cancel();
    if (found == WaitStep::Done && next)
        next();
}

HostRound::HostRound(RoundServices services, RoundLinks links, QObject* parent)
    : QObject(parent), m_s(services), m_links(std::move(links))
{
    m_timeOut.setObjectName(QStringLiteral("handshakeTimeout"));
    m_timeOut.setSingleShot(true);
    m_timeOut.setInterval(m_timeoutMs);
    connect(&m_timeOut, &QTimer::timeout, this, &HostRound::timeOutFired);
}

HostRound::~HostRound()
{
    m_wait.cancel();
    delete m_window.data();
}

PleaseWaitWindow* HostRound::waitWindow()
{
    if (!m_window) {
        m_window = new PleaseWaitWindow(PleaseWaitWindow::Kind::Host, m_s.display.mainWindow());
        connect(m_window, &PleaseWaitWindow::beginPlayDue, this, &HostRound::beginPlayNow);
    }
    return m_window;
}

QPointer<PleaseWaitWindow> HostRound::releaseWaitWindow()
{
    QPointer<PleaseWaitWindow> window = m_window;
    m_window = nullptr;
    if (window)
        window->detachFrom(this);
    return window;
}

void HostRound::stop()
{
    ++m_round;
    m_wait.cancel();
    m_timeOut.stop();
    if (m_window)
        m_window->stopBeginPlayTimer();
}

void HostRound::addStatus(const QString& line)
{
    if (m_window)
        m_window->addStatus(line);
}

void HostRound::send(const QString& text)
{
    if (m_links.send)
        m_links.send(kKindEverybody, text);
}

bool HostRound::ended(quint64 round) const
{
    return round != m_round || sessionGone(m_s);
}

void HostRound::awaitAcknowledgements(quint64 round, std::function<void()> next)
{
    const MultiPlayerState& st = m_s.state;
    if (st.readyCount == st.playerCount - 1) {
        next();
        return;
    }
    m_wait.start(
        [this, round]() {
            if (ended(round))
                return WaitStep::Drop;
            if (m_s.state.startTimedOut) {
                abortOnTimeout();
                return WaitStep::Done;
            }
            return m_s.state.readyCount == m_s.state.playerCount - 1 ? WaitStep::Done : WaitStep::Continue;
        },
        std::move(next));
}

void HostRound::startRound()
{
    const quint64 round = ++m_round;
    m_wait.cancel();
    MultiPlayerState& st = m_s.state;
    RoundDisplay& display = m_s.display;

    // The round is on; last round's card is put away.
    m_s.flags.roundInProgress = true;
    display.setViewScoreVisible(false);
    if (m_links.hideScoreCard)
        m_links.hideScoreCard();
    if (m_links.stopGameOverWatch)
        m_links.stopGameOverWatch();

    // The waiting window, with an empty status list.
    PleaseWaitWindow* window = waitWindow();
    window->stopBeginPlayTimer();
    window->clearStatus();
    st.scoresReady = false;
    window->showWaiting();

    // Nobody has finished the new round yet, and no clock runs until play begins.
    st.hostRoundOver = false;
    st.doneCount = 0;
    display.stopClock();

    // The round length from the Timer menu.
    st.announcedLength = display.checkedLengthSeconds();

    // The players of this round. They head the score card's columns in this order on every copy: START
    // names them by player id.
    st.ledger.begin(m_links.rosterPlayers ? m_links.rosterPlayers() : QList<RoundPlayer>());
    m_players = st.ledger.names();
    st.playerCount = int(m_players.size());
    addStatus(QStringLiteral("Number of players: %1").arg(st.playerCount));

    // The handshake's first step, the start notice. One time-out covers all
    // three steps, so one silent player cannot hold the others for long.
    st.readyCount = st.ledger.beginStep();
    addStatus(QStringLiteral("Sending Game Start Notification..."));
    send(QString::fromLatin1(kStartTag) + encodePlayerIds(st.ledger.players()));
    startHandshakeTimeout();
    awaitAcknowledgements(round, [this, round] {
        addStatus(QStringLiteral("Okay!"));
        sendTimerInfo(round);
    });
}

void HostRound::sendTimerInfo(quint64 round)
{
    if (ended(round))
        return;
    // The handshake's second step: the round length.
    m_s.state.readyCount = m_s.state.ledger.beginStep();
    addStatus(QStringLiteral("Sending Game Timer Info..."));
    send(QString::fromLatin1(kTimeTag) + QString::number(m_s.state.announcedLength));
    awaitAcknowledgements(round, [this, round] {
        addStatus(QStringLiteral("Okay!"));
        sendDiceData(round);
    });
}

void HostRound::sendDiceData(quint64 round)
{
    if (ended(round))
        return;
    // The third step: the letters, each cell one character ("Q" for the Qu face).
    m_s.state.readyCount = m_s.state.ledger.beginStep();
    QString dice = QString::fromLatin1(kDiceTag);
    for (const QString& letter : m_s.round.board())
        dice += letter;
    dice += QString::fromLatin1(kTagClose);
    m_s.state.ledger.setBoard(m_s.round.board());
    addStatus(QStringLiteral("Sending Dice Data..."));
    send(dice);
    awaitAcknowledgements(round, [this, round] {
        m_s.state.startTimedOut = false;
        stopHandshakeTimeout();
        addStatus(QStringLiteral("Okay!"));
        finishStart(round);
    });
}

void HostRound::finishStart(quint64 round)
{
    if (ended(round))
        return;
    // Everybody has the board: it goes on this copy's own, with the Qu face
    // widened back, and the card gets its columns.
    round::Letters letters = m_s.round.board();
    round::widenQu(letters);
    m_s.round.setBoard(letters);
    m_s.round.setGameLength(m_s.state.announcedLength);
    if (m_links.resetScoreCard)
        m_links.resetScoreCard(m_players.mid(0, m_s.state.playerCount));
    // Play begins when the window's timer fires, on every copy at about the
    // same moment.
    if (m_window)
        m_window->startBeginPlayTimer();
}

void HostRound::restartRound()
{
    const quint64 round = ++m_round;
    m_wait.cancel();
    MultiPlayerState& st = m_s.state;

    m_s.flags.roundInProgress = true;
    // Everybody in the session answers a restart; the START that follows names
    // the players of the new round.
    st.ledger.begin(m_links.rosterPlayers ? m_links.rosterPlayers() : QList<RoundPlayer>());
    st.playerCount = int(st.ledger.players().size());
    st.doneCount = 0;
    st.readyCount = st.ledger.beginStep();
    st.scoresReady = false;

    m_s.display.resetRoundDisplay(false);

    // A countdown to the old board must not begin play any more.
    PleaseWaitWindow* window = waitWindow();
    window->stopBeginPlayTimer();
    window->clearStatus();
    window->setMessage(QString::fromLatin1(kStoppingGameText));
    window->showWaiting();

    startHandshakeTimeout();
    send(QString::fromLatin1(kRestartTag));
    awaitAcknowledgements(round, [this, round] {
        if (ended(round))
            return;
        // Keep taking messages for a moment while the players finish resetting.
        const QDeadlineTimer settle(m_restartSettleMs);
        m_wait.start(
            [this, round, settle]() {
                if (ended(round))
                    return WaitStep::Drop;
                return settle.hasExpired() ? WaitStep::Done : WaitStep::Continue;
            },
            [this, round] { restartSettled(round); });
    });
}

void HostRound::restartSettled(quint64 round)
{
    if (ended(round))
        return;
    // A new board; the deal comes back through startRound.
    if (m_window)
        m_window->setMessage(QString::fromLatin1(kSynchronizingText));
    m_s.display.dealNewBoard();
}

void HostRound::endRoundForAll()
{
    // Ended before play began: the handshake and the countdown go no further.
    if (m_wait.active() || (m_window && m_window->beginPlayTimer().isActive())) {
        stop();
        if (m_window)
            m_window->hide();
    }
    send(QString::fromLatin1(kEndGameTag));
    m_s.display.endRound();
}

void HostRound::abortOnTimeout()
{
    RoundDisplay& display = m_s.display;
    // The players are told first, so none of them waits on for a board.
    stopHandshakeTimeout();
    addStatus(QString::fromLatin1(kTimeOutLine));
    send(QString::fromLatin1(kAbortTag));
    // Nothing of the aborted round stays on the board.
    display.stopClock();
    display.setClockText(QStringLiteral("0:00"));
    display.clearWord();
    display.clearNotice();
    // The host may start again at once.
    display.disableRoundControls();
    display.setTimerMenuEnabled(true);
    display.setStartEnabled(true);
    m_s.flags.roundInProgress = false;
}

void HostRound::startHandshakeTimeout()
{
    m_timeOut.stop();
    m_s.state.startTimedOut = false;
    m_timeOut.setInterval(m_timeoutMs);
    m_timeOut.start();
}

void HostRound::stopHandshakeTimeout()
{
    m_timeOut.stop();
}

void HostRound::timeOutFired()
{
    m_s.state.startTimedOut = true;
    m_timeOut.stop();
}

void HostRound::showHostCaption()
{
    m_s.display.setHostLine(QString::fromLatin1(kHostCaption));
}

void HostRound::beginPlayNow()
{
    beginPlay(m_s, m_links, m_window, false);
}

}  // namespace zandle::multiplayer
