#include "multiplayer/SpectatorRole.h"

#include "multiplayer/Roster.h"
#include "multiplayer/SessionLink.h"
#include "round/RoundClock.h"
#include "round/RoundEnd.h"
#include "round/RoundModel.h"

namespace zandle::multiplayer {

namespace {
// Words kept for a view that has not come yet: more than a round's players
// can enter while one message crosses the host.
constexpr int kMaxEarlyWords = 4096;
}  // namespace

void SpectatorRole::enter()
{
    c.m_inGame = false;
    c.m_hostName = c.m_link.nameOf(c.m_roster.hostId());
    setPhase(RoundPhase::AskingState);
    emit c.statusChanged();
    // The languages this copy can watch first, then the request; the host
    // answers, and sends the view of the round in play.
    c.sendTo(c.m_roster.hostId(), protocol::Languages{c.m_languages});
    c.send(protocol::StateRequest{true});
}

bool SpectatorRole::awaitingView() const
{
    return c.m_phase == RoundPhase::AskingState || c.m_phase == RoundPhase::Spectating;
}

void SpectatorRole::waitForNextRound()
{
    m_scoresCalled = false;
    m_earlyWords.clear();
    m_earlyDone.clear();
    c.m_endedByHost = false;
    c.m_abortReason = AbortReason::None;
    c.m_models.end.halt();
    c.m_models.clock.stop();
    c.m_models.round.abandon();
    c.m_models.round.clearRound();
    c.m_models.round.clearBoard();
    setPhase(RoundPhase::Spectating);
}

void SpectatorRole::on(PlayerId from, const protocol::StateAnswer& m)
{
    if (!c.fromHost(from))
        return;
    const QString held = c.m_link.nameOf(from);
    c.m_hostName = held.isEmpty() ? m.hostName : held;
    if (c.m_phase == RoundPhase::AskingState)
        setPhase(m.roundInProgress ? RoundPhase::Spectating : RoundPhase::NoRound);
    emit c.statusChanged();
}

void SpectatorRole::on(PlayerId from, const protocol::Rules& m)
{
    if (!c.fromHost(from) || c.roundUnderWay())
        return;
    // A language without its dictionary here cannot be watched: a box says so.
    c.acceptRules(m);
}

void SpectatorRole::on(PlayerId from, const protocol::Start&)
{
    // A new round: its view comes when play begins.
    if (!c.fromHost(from) || c.m_hostGone)
        return;
    waitForNextRound();
    emit c.noticePosted(QStringLiteral("GAME STARTED BY HOST!"));
}

void SpectatorRole::on(PlayerId from, const protocol::Restart&)
{
    if (!c.fromHost(from) || c.m_hostGone)
        return;
    waitForNextRound();
    emit c.noticePosted(QStringLiteral("GAME RESTARTED BY HOST!"));
}

bool SpectatorRole::keepForView(PlayerId from, const protocol::Word& m)
{
    if (!awaitingView())
        return false;
    if (m_earlyWords.size() < kMaxEarlyWords)
        m_earlyWords.append({from, m.word});
    return true;
}

bool SpectatorRole::keepForView(PlayerId from, const protocol::Done&)
{
    if (!awaitingView())
        return false;
    if (!m_earlyDone.contains(from))
        m_earlyDone.append(from);
    return true;
}

void SpectatorRole::on(PlayerId from, const protocol::Watch& m)
{
    if (!c.fromHost(from) || c.m_hostGone || !awaitingView())
        return;
    round::RoundModel& model = c.m_models.round;
    // Only a board of the shape this copy was told to watch, in its language.
    if (!c.m_refusedLanguage.isEmpty() || protocol::Board{m.letters}.cellCount() != model.geometry().cellCount())
        return;
    if (!RoundController::boardOfLanguage(m.letters, model.rules().language)) {
        c.rejectMessage(from, {protocol::Fault::BadWatch, protocol::textOf(m)});
        return;
    }
    QList<RoundPlayer> players;
    for (const PlayerId id : m.players)
        players << RoundPlayer{id, c.m_link.nameOf(id)};
    c.m_ledger.begin(players);
    c.m_ledger.setRules(model.rules());
    c.m_ledger.setBoard(m.letters);
    c.m_cardBoard = m.letters;
    round::widenFaces(c.m_cardBoard);
    model.clearRound();
    model.setBoard(c.m_cardBoard);
    model.setGameLength(m.seconds);
    c.m_card.reset(c.m_ledger.names());
    emit c.cardReset();

    // The round is in play: the clock goes where the host's is.
    model.start();
    c.m_models.clock.startWithMsLeft(m.remainingMs);
    setPhase(RoundPhase::Playing);

    // What was filed before, then what came meanwhile (filed once each).
    for (const protocol::FiledWord& w : m.words)
        c.fileWord(w.player, w.word);
    for (const protocol::FiledWord& w : std::as_const(m_earlyWords))
        c.fileWord(w.player, w.word);
    for (const PlayerId id : m.done)
        c.m_ledger.countDone(id);
    for (const PlayerId id : std::as_const(m_earlyDone))
        c.m_ledger.countDone(id);
    m_earlyWords.clear();
    m_earlyDone.clear();
}

void SpectatorRole::on(PlayerId from, const protocol::EndGame&)
{
    if (!c.fromHost(from) || c.m_phase != RoundPhase::Playing)
        return;
    c.m_endedByHost = true;
    c.m_models.end.endForSession();
    emit c.noticePosted(QStringLiteral("GAME ENDED BY HOST!"));
}

void SpectatorRole::ownRoundOver()
{
    if (m_scoresCalled || c.m_hostGone)
        c.buildCard();
    else
        setPhase(RoundPhase::AwaitingScores);
}

void SpectatorRole::on(PlayerId from, const protocol::Score& m)
{
    if (!c.fromHost(from))
        return;
    switch (c.m_phase) {
    case RoundPhase::AskingState:
    case RoundPhase::Spectating:
        // The round ended before this copy saw it played.
        m_earlyWords.clear();
        m_earlyDone.clear();
        c.m_between = BetweenRounds::GameJustEnded;
        setPhase(RoundPhase::NoRound);
        emit c.statusChanged();
        break;
    case RoundPhase::Playing:
        c.applyScoreCounts(m);
        m_scoresCalled = true;
        c.m_models.end.endForSession();
        break;
    case RoundPhase::Ending:
        c.applyScoreCounts(m);
        m_scoresCalled = true;
        break;
    case RoundPhase::AwaitingScores:
        c.applyScoreCounts(m);
        c.buildCard();
        break;
    default:
        break;
    }
}

void SpectatorRole::on(PlayerId from, const protocol::Abort&)
{
    if (!c.fromHost(from))
        return;
    if (c.roundUnderWay() || awaitingView()) {
        c.m_models.end.halt();
        c.abortRound(AbortReason::TimeOut);
    }
}

void SpectatorRole::playerLeft(PlayerId id)
{
    c.m_ledger.playerLeft(id);
    if (id == c.m_roster.hostId())
        hostHasLeft();
}

void SpectatorRole::sessionLost() { hostHasLeft(); }

void SpectatorRole::hostHasLeft()
{
    if (c.m_hostGone)
        return;
    c.m_hostGone = true;
    switch (c.m_phase) {
    case RoundPhase::Playing:
        c.m_models.end.halt();
        c.abortRound(AbortReason::HostLeft);
        break;
    case RoundPhase::AwaitingScores:
        c.buildCard();
        break;
    case RoundPhase::NoRound:
    case RoundPhase::AskingState:
    case RoundPhase::Spectating:
        emit c.noticePosted(QString());
        break;
    default:
        break;
    }
    emit c.statusChanged();
    emit c.hostLeft(c.m_hostName);
}

}  // namespace zandle::multiplayer
