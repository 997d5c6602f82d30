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
    if (!services.flags.MultiPlayer)
        return true;
    const auto& service = services.directPlay.DPlay;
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
        window->Timer1->stop();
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
    s.flags.RoundInProgress = true;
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
    m_timeOut.setObjectName(QStringLiteral("TimeOut"));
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
        connect(m_window->Timer1, &QTimer::timeout, this, &HostRound::beginPlayNow);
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
        m_window->Timer1->stop();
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
    if (st.ReadyCount == st.PlayerCount - 1) {
        next();
        return;
    }
    m_wait.start(
        [this, round]() {
            if (ended(round))
                return WaitStep::Drop;
            if (m_links.receiveOne)
                m_links.receiveOne();
            if (ended(round))
                return WaitStep::Drop;
            if (m_s.state.StartTimedOut) {
                AbortOnTimeout();
                return WaitStep::Done;
            }
            return m_s.state.ReadyCount == m_s.state.PlayerCount - 1 ? WaitStep::Done : WaitStep::Continue;
        },
        std::move(next));
}

void HostRound::StartRound()
{
    const quint64 round = ++m_round;
    m_wait.cancel();
    MultiPlayerState& st = m_s.state;
    RoundDisplay& display = m_s.display;

    // 1. The round is on; last round's card is put away.
    m_s.flags.RoundInProgress = true;
    display.setViewScoreVisible(false);
    if (m_links.hideScoreCard)
        m_links.hideScoreCard();
    if (m_links.stopGameOverWatch)
        m_links.stopGameOverWatch();

    // 2. The waiting window, with an empty status list.
    PleaseWaitWindow* window = waitWindow();
    window->Timer1->stop();
    window->clearStatus();
    st.ScoresReady = false;
    window->showWaiting();

    // 3.
    st.HostRoundOver = false;
    st.DoneCount = 0;
    display.stopClock();

    // 4. The round length from the Timer menu.
    st.AnnouncedLength = qint16(display.checkedLengthSeconds());

    // 5. The players of this round.
    // They head the score card's columns in this order on every copy: START
    // names them by player id.
    st.Ledger.begin(m_links.rosterPlayers ? m_links.rosterPlayers() : QList<RoundPlayer>());
    m_players = st.Ledger.names();
    st.PlayerCount = qint16(m_players.size());
    addStatus(QStringLiteral("Number of players: %1").arg(st.PlayerCount));

    // 6. Step 1: the start notice. One time-out covers all three steps.
    st.ReadyCount = 0;
    addStatus(QStringLiteral("Sending Game Start Notification..."));
    send(QString::fromLatin1(kStartTag) + encodePlayerIds(st.Ledger.players()));
    StartHandshakeTimeout();
    awaitAcknowledgements(round, [this, round] {
        addStatus(QStringLiteral("Okay!"));
        sendTimerInfo(round);
    });
}

void HostRound::sendTimerInfo(quint64 round)
{
    if (ended(round))
        return;
    // 7. Step 2: the round length.
    m_s.state.ReadyCount = 0;
    addStatus(QStringLiteral("Sending Game Timer Info..."));
    send(QString::fromLatin1(kTimeTag) + QString::number(m_s.state.AnnouncedLength));
    awaitAcknowledgements(round, [this, round] {
        addStatus(QStringLiteral("Okay!"));
        sendDiceData(round);
    });
}

void HostRound::sendDiceData(quint64 round)
{
    if (ended(round))
        return;
    // 8. Step 3: the letters, each cell one character ("Q" for the Qu face).
    m_s.state.ReadyCount = 0;
    QString dice = QString::fromLatin1(kDiceTag);
    for (const QString& letter : m_s.round.board())
        dice += letter;
    dice += QString::fromLatin1(kTagClose);
    m_s.state.Ledger.setBoard(m_s.round.board());
    addStatus(QStringLiteral("Sending Dice Data..."));
    send(dice);
    awaitAcknowledgements(round, [this, round] {
        m_s.state.StartTimedOut = false;
        StopHandshakeTimeout();
        addStatus(QStringLiteral("Okay!"));
        finishStart(round);
    });
}

void HostRound::finishStart(quint64 round)
{
    if (ended(round))
        return;
    // 9-11.
    round::Letters letters = m_s.round.board();
    round::widenQu(letters);
    m_s.round.setBoard(letters);
    m_s.round.setGameLength(m_s.state.AnnouncedLength);
    if (m_links.resetScoreCard)
        m_links.resetScoreCard(m_players.mid(0, m_s.state.PlayerCount));
    // 12. Play begins when the window's timer fires.
    if (m_window)
        m_window->Timer1->start(kBeginPlayDelayMs);
}

void HostRound::RestartRound()
{
    const quint64 round = ++m_round;
    m_wait.cancel();
    MultiPlayerState& st = m_s.state;

    // 1.
    m_s.flags.RoundInProgress = true;
    // Everybody in the session answers a restart; the START that follows names
    // the players of the new round.
    st.Ledger.begin(m_links.rosterPlayers ? m_links.rosterPlayers() : QList<RoundPlayer>());
    st.PlayerCount = qint16(st.Ledger.players().size());
    st.DoneCount = 0;
    st.ReadyCount = 0;
    st.ScoresReady = false;

    // 2.
    m_s.display.resetRoundDisplay(false);

    // 3. A countdown to the old board must not begin play any more.
    PleaseWaitWindow* window = waitWindow();
    window->Timer1->stop();
    window->clearStatus();
    window->Label1->setText(QString::fromLatin1(kStoppingGameText));
    window->showWaiting();

    // 4.
    StartHandshakeTimeout();
    send(QString::fromLatin1(kRestartTag));
    awaitAcknowledgements(round, [this, round] {
        if (ended(round))
            return;
        // 5. Keep taking messages for a moment while the players finish resetting.
        const QDeadlineTimer settle(m_restartSettleMs);
        m_wait.start(
            [this, round, settle]() {
                if (ended(round))
                    return WaitStep::Drop;
                if (m_links.receiveOne)
                    m_links.receiveOne();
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
    // 6. A new board; the deal comes back through StartRound.
    if (m_window)
        m_window->Label1->setText(QString::fromLatin1(kSynchronizingText));
    m_s.display.dealNewBoard();
}

void HostRound::EndRoundForAll()
{
    // Ended before play began: the handshake and the countdown go no further.
    if (m_wait.active() || (m_window && m_window->Timer1->isActive())) {
        stop();
        if (m_window)
            m_window->hide();
    }
    send(QString::fromLatin1(kEndGameTag));
    m_s.display.endRound();
}

void HostRound::AbortOnTimeout()
{
    RoundDisplay& display = m_s.display;
    // 1.
    StopHandshakeTimeout();
    addStatus(QString::fromLatin1(kTimeOutLine));
    send(QString::fromLatin1(kAbortTag));
    // 2.
    display.stopClock();
    display.setClockText(QStringLiteral("0:00"));
    display.clearWord();
    display.clearNotice();
    // 3.
    display.disableRoundControls();
    display.setTimerMenuEnabled(true);
    display.setStartEnabled(true);
    // 4.
    m_s.flags.RoundInProgress = false;
}

void HostRound::StartHandshakeTimeout()
{
    m_timeOut.stop();
    m_s.state.StartTimedOut = false;
    m_timeOut.setInterval(m_timeoutMs);
    m_timeOut.start();
}

void HostRound::StopHandshakeTimeout()
{
    m_timeOut.stop();
}

void HostRound::timeOutFired()
{
    m_s.state.StartTimedOut = true;
    m_timeOut.stop();
}

void HostRound::ShowHostCaption()
{
    m_s.display.setHostLine(QString::fromLatin1(kHostCaption));
}

void HostRound::beginPlayNow()
{
    beginPlay(m_s, m_links, m_window, false);
}

}  // namespace zandle::multiplayer
