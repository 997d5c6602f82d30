#include "multiplayer/PlayerRole.h"

#include "multiplayer/Roster.h"
#include "multiplayer/RoundController.h"
#include "multiplayer/SessionScreen.h"
#include "round/RoundClock.h"
#include "round/RoundEnd.h"
#include "round/RoundModel.h"

namespace zandle::multiplayer {

void PlayerRole::enter()
{
    // inGame stays unset until the host says whether a round runs.
    c.setHostName(c.nameOf(c.roster().hostId()));
    m_awaitingAnswer = true;
    c.setPhase(RoundPhase::AskingState);
    c.tellStatus();
    // The languages this copy can play go to the host first (an older host
    // counts them as a tag it does not know), after what it reads beyond the
    // last version; then the request, which says this copy plays whatever
    // rules the host announces.
    c.sendTo(c.roster().hostId(), protocol::Features{protocol::featuresRead()});
    c.sendTo(c.roster().hostId(), protocol::Languages{c.languages()});
    c.send(protocol::StateRequest{true});
}

void PlayerRole::on(PlayerId from, const protocol::Rules& m)
{
    if (!c.fromHost(from) || c.hostGone())
        return;
    // The rules change between rounds only: the host sends them before START.
    switch (c.phase()) {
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

void PlayerRole::on(PlayerId from, const protocol::LeftOut& m)
{
    if (!c.fromHost(from) || c.hostGone())
        return;
    if (m.player != c.self()) {
        // Another player's column goes, before play begins (the host says
        // PLAY only after it).
        switch (c.phase()) {
        case RoundPhase::StartStep:
        case RoundPhase::LengthStep:
        case RoundPhase::BoardStep:
        case RoundPhase::Countdown:
            c.leaveOut(m.player);
            c.note(leftOutNote(c.nameOf(m.player), m.away ? LeftOutReason::Away : LeftOutReason::NoAnswer));
            break;
        default:
            break;
        }
        return;
    }
    // This copy is out of the round being started (it may read so only now,
    // back from a lost connection): what it had of it goes, and it plays the
    // next one.
    const LeftOutReason reason = m.away ? LeftOutReason::Away : LeftOutReason::NoAnswer;
    switch (c.phase()) {
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Countdown:
    case RoundPhase::Restarting:
        enterNewRound();
        c.models().round.clearRound();
        c.models().round.clearBoard();
        c.ledger().clear();
        c.setInGame(false);
        c.postNotice(QString());
        c.setLeftOut(reason);
        c.setPhase(RoundPhase::Spectating);
        break;
    case RoundPhase::AskingState:
    case RoundPhase::Spectating:
        c.setLeftOut(reason);
        break;
    default:
        return;   // a round it plays: not this one
    }
    c.note(leftOutOwnNote(reason));
}

// What START and RESTART both do first: this copy is in the host's new round,
// nothing of the last one is pending, its clock and timers are stopped.
void PlayerRole::enterNewRound()
{
    m_awaitingAnswer = false;
    c.setInGame(true);
    m_seconds = 0;
    m_holdsPlay = false;
    m_playSaid = false;
    m_pauseOver = false;
    m_scoresCalled = false;
    c.freshRound();
    c.models().end.halt();
    c.models().clock.stop();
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
    const QString held = c.nameOf(from);
    c.setHostName(held.isEmpty() ? m.hostName : held);
    c.tellStatus();
    if (c.phase() != RoundPhase::AskingState)
        return;   // a START naming this player came first
    if (m.roundInProgress) {
        c.setInGame(false);
        c.setPhase(RoundPhase::Spectating);
    } else {
        c.setInGame(true);
        c.setBetweenRounds(BetweenRounds::Joined);
        c.setPhase(RoundPhase::NoRound);
    }
}

void PlayerRole::on(PlayerId from, const protocol::Start& m)
{
    if (!c.fromHost(from) || c.hostGone())
        return;
    switch (c.phase()) {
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
            c.setInGame(false);
            c.setPhase(RoundPhase::Spectating);
            return;
        }
        for (PlayerId id : *m.players)
            players << RoundPlayer{id, c.nameOf(id)};
    } else {
        for (const RosterPlayer& p : c.roster().players())
            players << RoundPlayer{p.id, p.name};
    }
    // The display starts from nothing; last round's letters go.
    enterNewRound();
    c.models().round.clearRound();
    c.models().round.clearBoard();
    c.ledger().begin(players);
    // The answer first: the host waits for it, the windows do not.
    sendReady();
    c.setPhase(RoundPhase::StartStep);
    c.postNotice(QStringLiteral("GAME STARTED BY HOST!"));
}

void PlayerRole::on(PlayerId from, const protocol::RoundLength& m)
{
    if (!c.fromHost(from) || c.phase() != RoundPhase::StartStep)
        return;
    m_seconds = m.seconds;
    m_holdsPlay = m.holdsPlay;
    sendReady();
    c.setPhase(RoundPhase::LengthStep);
}

void PlayerRole::on(PlayerId from, const protocol::Board& m)
{
    if (!c.fromHost(from) || c.phase() != RoundPhase::LengthStep)
        return;
    // A board of another shape than this copy plays is no board for it.
    if (m.cellCount() != c.models().round.geometry().cellCount())
        return;
    // Nor is one with faces no cube of the round's language shows.
    if (!RoundController::boardOfLanguage(m.letters, c.models().round.rules().language)) {
        c.rejectMessage(from, {protocol::Fault::BadBoard, protocol::textOf(m)});
        return;
    }
    c.ledger().setBoard(m.letters);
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
    if (!c.fromHost(from) || c.phase() != RoundPhase::Countdown)
        return;
    m_playSaid = true;
    if (m_pauseOver)
        c.beginPlay();
}

void PlayerRole::endPressed()
{
    if (c.phase() == RoundPhase::Playing)
        c.models().end.endByPlayer();
}

void PlayerRole::on(PlayerId from, const protocol::EndGame&)
{
    if (!c.fromHost(from))
        return;
    switch (c.phase()) {
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Countdown:
    case RoundPhase::Playing:
        c.endByHost();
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
    if (m_scoresCalled || c.hostGone())
        c.buildCard();
    else
        c.setPhase(RoundPhase::AwaitingScores);
}

void PlayerRole::on(PlayerId from, const protocol::Score& m)
{
    if (!c.fromHost(from))
        return;
    switch (c.phase()) {
    case RoundPhase::AskingState:
    case RoundPhase::Spectating:
        // The round this copy watched is over: it is in the next one.
        m_awaitingAnswer = false;
        c.setInGame(true);
        c.setBetweenRounds(BetweenRounds::GameJustEnded);
        c.setPhase(RoundPhase::NoRound);
        c.tellStatus();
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
        c.models().end.endForSession();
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
    if (!c.fromHost(from) || c.hostGone())
        return;
    enterNewRound();
    c.models().round.abandon();
    c.models().round.clearRound();
    c.models().round.clearBoard();
    sendReady();
    c.setPhase(RoundPhase::Restarting);
    c.postNotice(QStringLiteral("GAME RESTARTED BY HOST!"));
    c.playSound(platform::GameSound::HostRestartedRound);
}

void PlayerRole::on(PlayerId from, const protocol::Abort& m)
{
    if (!c.fromHost(from))
        return;
    switch (c.phase()) {
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Restarting:
    case RoundPhase::Countdown:
    case RoundPhase::Playing:
    case RoundPhase::Ending:
        c.models().end.halt();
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
    c.ledger().playerLeft(id);
    if (id == c.roster().hostId())
        hostHasLeft();
}

void PlayerRole::sessionLost() { hostHasLeft(); }

void PlayerRole::hostHasLeft()
{
    if (!c.markHostGone())
        return;
    m_awaitingAnswer = false;
    switch (c.phase()) {
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Restarting:
    case RoundPhase::Countdown:
    case RoundPhase::Playing:
        // Nobody can finish this round: it is called off here.
        c.models().end.halt();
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
        c.postNotice(QString());
        break;
    case RoundPhase::Ending:   // the card follows at the end (ownRoundOver)
    case RoundPhase::Scored:
    case RoundPhase::Aborted:
        break;
    }
    c.tellHostLeft();
}

}  // namespace zandle::multiplayer
