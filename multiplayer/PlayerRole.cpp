#include "multiplayer/PlayerRole.h"

#include "multiplayer/Roster.h"
#include "multiplayer/SessionLink.h"
#include "round/RoundClock.h"
#include "round/RoundEnd.h"
#include "round/RoundModel.h"

namespace zandle::multiplayer {

void PlayerRole::enter()
{
    // inGame stays unset until the host says whether a round runs.
    c.m_hostName = c.m_link.nameOf(c.m_roster.hostId());
    m_awaitingAnswer = true;
    setPhase(RoundPhase::AskingState);
    emit c.statusChanged();
    // The languages this copy can play go to the host first (an older host
    // counts them as a tag it does not know); then the request, which says
    // this copy plays whatever rules the host announces.
    c.sendTo(c.m_roster.hostId(), protocol::Languages{c.m_languages});
    c.send(protocol::StateRequest{true});
}

void PlayerRole::on(PlayerId from, const protocol::Rules& m)
{
    if (!c.fromHost(from) || c.m_hostGone)
        return;
    // The rules change between rounds only: the host sends them before START.
    switch (c.m_phase) {
    case RoundPhase::NoRound:
    case RoundPhase::AskingState:
    case RoundPhase::Spectating:
    case RoundPhase::Restarting:
    case RoundPhase::AwaitingScores:
    case RoundPhase::Scored:
    case RoundPhase::Aborted:
        // Rules in a language this copy has no dictionary for are refused
        // here, with a box; the host names this copy in no START.
        c.acceptRules(m);
        break;
    default:
        break;
    }
}

void PlayerRole::sendReady() { c.send(protocol::Ready{}); }

// What START and RESTART both do first: this copy is in the host's new round,
// nothing of the last one is pending, its clock and timers are stopped.
void PlayerRole::enterNewRound()
{
    m_awaitingAnswer = false;
    c.m_inGame = true;
    m_seconds = 0;
    m_holdsPlay = false;
    m_playSaid = false;
    m_pauseOver = false;
    m_scoresCalled = false;
    c.m_endedByHost = false;
    c.m_abortReason = AbortReason::None;
    c.m_beginPlay.stop();
    c.m_models.end.halt();
    c.m_models.clock.stop();
}

void PlayerRole::on(PlayerId from, const protocol::StateAnswer& m)
{
    // The answer comes from the host and nobody else, and only once for the
    // request this copy made.
    if (!m_awaitingAnswer || !c.fromHost(from))
        return;
    m_awaitingAnswer = false;
    // The name the session holds for the host's player; the one in the text
    // only when the session cannot tell.
    const QString held = c.m_link.nameOf(from);
    c.m_hostName = held.isEmpty() ? m.hostName : held;
    emit c.statusChanged();
    if (c.m_phase != RoundPhase::AskingState)
        return;   // a START naming this player came first
    if (m.roundInProgress) {
        c.m_inGame = false;
        setPhase(RoundPhase::Spectating);
    } else {
        c.m_inGame = true;
        c.m_between = BetweenRounds::Joined;
        setPhase(RoundPhase::NoRound);
    }
}

void PlayerRole::on(PlayerId from, const protocol::Start& m)
{
    if (!c.fromHost(from) || c.m_hostGone)
        return;
    switch (c.m_phase) {
    case RoundPhase::NoRound:
    case RoundPhase::AskingState:
    case RoundPhase::Spectating:
    case RoundPhase::Restarting:
    case RoundPhase::AwaitingScores:
    case RoundPhase::Scored:
    case RoundPhase::Aborted:
        break;
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Countdown:
    case RoundPhase::Playing:
    case RoundPhase::Ending:
        return;   // this round's START has been answered already
    }

    // The players the host named, in column order; an older host names
    // nobody and means everybody in the session.
    QList<RoundPlayer> players;
    if (m.players) {
        // A player who joined after the host named the players waits for the next round.
        if (!m.players->contains(c.self())) {
            m_awaitingAnswer = false;
            c.m_inGame = false;
            setPhase(RoundPhase::Spectating);
            return;
        }
        for (PlayerId id : *m.players)
            players << RoundPlayer{id, c.m_link.nameOf(id)};
    } else {
        for (const RosterPlayer& p : c.m_roster.players())
            players << RoundPlayer{p.id, p.name};
    }
    // The display starts from nothing; last round's letters go.
    enterNewRound();
    c.m_models.round.clearRound();
    c.m_models.round.clearBoard();
    c.m_ledger.begin(players);
    // The answer first: the host waits for it, the windows do not.
    sendReady();
    setPhase(RoundPhase::StartStep);
    emit c.noticePosted(QStringLiteral("GAME STARTED BY HOST!"));
}

void PlayerRole::on(PlayerId from, const protocol::RoundLength& m)
{
    if (!c.fromHost(from) || c.m_phase != RoundPhase::StartStep)
        return;
    m_seconds = m.seconds;
    m_holdsPlay = m.holdsPlay;
    sendReady();
    setPhase(RoundPhase::LengthStep);
}

void PlayerRole::on(PlayerId from, const protocol::Board& m)
{
    if (!c.fromHost(from) || c.m_phase != RoundPhase::LengthStep)
        return;
    // A board of another shape than this copy plays is no board for it.
    if (m.cellCount() != c.m_models.round.geometry().cellCount())
        return;
    // Nor is one with faces no cube of the round's language shows.
    if (!RoundController::boardOfLanguage(m.letters, c.m_models.round.rules().language)) {
        c.rejectMessage(from, {protocol::Fault::BadBoard, protocol::textOf(m)});
        return;
    }
    c.m_ledger.setBoard(m.letters);
    sendReady();
    c.prepareBoard(m.letters, m_seconds);
}

void PlayerRole::beginPlayDue()
{
    m_pauseOver = true;
    // A host of this version says when every player has the board; an older
    // one does not, and play begins after the pause.
    if (!m_holdsPlay || m_playSaid)
        c.beginPlay();
}

void PlayerRole::on(PlayerId from, const protocol::Play&)
{
    if (!c.fromHost(from) || c.m_phase != RoundPhase::Countdown)
        return;
    m_playSaid = true;
    if (m_pauseOver)
        c.beginPlay();
}

void PlayerRole::endPressed()
{
    if (c.m_phase == RoundPhase::Playing)
        c.m_models.end.endByPlayer();
}

void PlayerRole::on(PlayerId from, const protocol::EndGame&)
{
    if (!c.fromHost(from))
        return;
    switch (c.m_phase) {
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Countdown:
    case RoundPhase::Playing:
        c.m_endedByHost = true;
        // The round stops at once (Ending), its end follows after a pause.
        c.m_models.end.endForSession();
        emit c.noticePosted(QStringLiteral("GAME ENDED BY HOST!"));
        break;
    default:
        break;
    }
}

void PlayerRole::ownRoundOver()
{
    c.send(protocol::Done{});
    // Scores that came while this copy still played, or a host that is gone:
    // the card is built from what has arrived.
    if (m_scoresCalled || c.m_hostGone)
        c.buildCard();
    else
        setPhase(RoundPhase::AwaitingScores);
}

void PlayerRole::on(PlayerId from, const protocol::Score& m)
{
    if (!c.fromHost(from))
        return;
    switch (c.m_phase) {
    case RoundPhase::AskingState:
    case RoundPhase::Spectating:
        // The round this copy watched is over: it is in the next one.
        m_awaitingAnswer = false;
        c.m_inGame = true;
        c.m_between = BetweenRounds::GameJustEnded;
        setPhase(RoundPhase::NoRound);
        emit c.statusChanged();
        break;
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Countdown:
    case RoundPhase::Playing:
        // The host waited for this copy as long as it does: the round is
        // over everywhere, and words from now on count nowhere. It ends here
        // too, and the card follows its end.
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
    case RoundPhase::NoRound:
    case RoundPhase::Restarting:
    case RoundPhase::Scored:
    case RoundPhase::Aborted:
        break;   // no round to score: an aborted one has no card
    }
}

void PlayerRole::on(PlayerId from, const protocol::Restart&)
{
    if (!c.fromHost(from) || c.m_hostGone)
        return;
    enterNewRound();
    c.m_models.round.abandon();
    c.m_models.round.clearRound();
    c.m_models.round.clearBoard();
    sendReady();
    setPhase(RoundPhase::Restarting);
    emit c.noticePosted(QStringLiteral("GAME RESTARTED BY HOST!"));
    emit c.soundRequested(platform::GameSound::HostRestartedRound);
}

void PlayerRole::on(PlayerId from, const protocol::Abort& m)
{
    if (!c.fromHost(from))
        return;
    switch (c.m_phase) {
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Restarting:
    case RoundPhase::Countdown:
    case RoundPhase::Playing:
    case RoundPhase::Ending:
        c.m_models.end.halt();
        c.abortRound(m.endedBeforePlay ? AbortReason::EndedBeforePlay : AbortReason::TimeOut);
        break;
    default:
        break;
    }
}

void PlayerRole::playerLeft(PlayerId id)
{
    // Nothing more comes from a player who has left: no copy files words of
    // its any more.
    c.m_ledger.playerLeft(id);
    if (id == c.m_roster.hostId())
        hostHasLeft();
}

void PlayerRole::sessionLost() { hostHasLeft(); }

void PlayerRole::hostHasLeft()
{
    if (c.m_hostGone)
        return;
    c.m_hostGone = true;
    m_awaitingAnswer = false;
    switch (c.m_phase) {
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Restarting:
    case RoundPhase::Countdown:
    case RoundPhase::Playing:
        // Nobody can finish this round: it is called off here.
        c.m_models.end.halt();
        c.abortRound(AbortReason::HostLeft);
        break;
    case RoundPhase::AwaitingScores:
        // This copy's round was over: its card is built from what has arrived.
        c.buildCard();
        break;
    case RoundPhase::NoRound:
    case RoundPhase::AskingState:
    case RoundPhase::Spectating:
        // No new round is coming: the waiting notice goes.
        emit c.noticePosted(QString());
        break;
    case RoundPhase::Ending:   // the card follows at the end (ownRoundOver)
    case RoundPhase::Scored:
    case RoundPhase::Aborted:
        break;
    }
    emit c.statusChanged();
    emit c.hostLeft(c.m_hostName);
}

}  // namespace zandle::multiplayer
