#include "multiplayer/SpectatorRole.h"

#include "multiplayer/Roster.h"
#include "multiplayer/RoundController.h"
#include "multiplayer/SessionScreen.h"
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
    c.setInGame(false);
    c.setHostName(c.nameOf(c.roster().hostId()));
    c.setPhase(RoundPhase::AskingState);
    c.tellStatus();
    c.note(QString::fromLatin1(status::kWatchingHelp));
    // What it reads and the languages this copy can watch first, then the request; the host
    // answers, and sends the view of the round in play.
    c.sendTo(c.roster().hostId(), protocol::Features{protocol::featuresRead()});
    c.sendTo(c.roster().hostId(), protocol::Languages{c.languages()});
    c.send(protocol::StateRequest{true});
}

bool SpectatorRole::awaitingView() const
{
    return c.phase() == RoundPhase::AskingState || c.phase() == RoundPhase::Spectating;
}

void SpectatorRole::waitForNextRound()
{
    m_scoresCalled = false;
    m_earlyWords.clear();
    m_earlyDone.clear();
    c.freshRound();
    c.models().end.halt();
    c.models().clock.stop();
    c.models().round.abandon();
    c.models().round.clearRound();
    c.models().round.clearBoard();
    c.setPhase(RoundPhase::Spectating);
}

void SpectatorRole::on(PlayerId from, const protocol::StateAnswer& m)
{
    if (!c.fromHost(from))
        return;
    const QString held = c.nameOf(from);
    c.setHostName(held.isEmpty() ? m.hostName : held);
    if (c.phase() == RoundPhase::AskingState)
        c.setPhase(m.roundInProgress ? RoundPhase::Spectating : RoundPhase::NoRound);
    c.tellStatus();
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
    if (!c.fromHost(from) || c.hostGone())
        return;
    waitForNextRound();
    c.postNotice(QStringLiteral("GAME STARTED BY HOST!"));
}

void SpectatorRole::on(PlayerId from, const protocol::Restart&)
{
    if (!c.fromHost(from) || c.hostGone())
        return;
    waitForNextRound();
    c.postNotice(QStringLiteral("GAME RESTARTED BY HOST!"));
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
    if (!c.fromHost(from) || c.hostGone() || !awaitingView())
        return;
    round::RoundModel& model = c.models().round;
    // Only a board of the shape this copy was told to watch, in its language.
    if (!c.refusedLanguage().isEmpty() || protocol::Board{m.letters}.cellCount() != model.geometry().cellCount())
        return;
    if (!RoundController::boardOfLanguage(m.letters, model.rules().language)) {
        c.rejectMessage(from, {protocol::Fault::BadWatch, protocol::textOf(m)});
        return;
    }
    QList<RoundPlayer> players;
    for (const PlayerId id : m.players)
        players << RoundPlayer{id, c.nameOf(id)};
    c.ledger().begin(players);
    c.ledger().setBoard(m.letters);
    model.clearRound();
    c.showBoard(m.letters, m.seconds);

    // The round is in play: the clock goes where the host's is.
    model.start();
    c.models().clock.startWithMsLeft(m.remainingMs);
    c.setPhase(RoundPhase::Playing);

    // What was filed before, then what came meanwhile (filed once each).
    for (const protocol::FiledWord& w : m.words)
        c.fileWord(w.player, w.word);
    for (const protocol::FiledWord& w : std::as_const(m_earlyWords))
        c.fileWord(w.player, w.word);
    for (const PlayerId id : m.done)
        c.ledger().countDone(id);
    for (const PlayerId id : std::as_const(m_earlyDone))
        c.ledger().countDone(id);
    m_earlyWords.clear();
    m_earlyDone.clear();
}

void SpectatorRole::on(PlayerId from, const protocol::EndGame&)
{
    if (!c.fromHost(from) || c.phase() != RoundPhase::Playing)
        return;
    c.endByHost();
}

void SpectatorRole::ownRoundOver()
{
    if (m_scoresCalled || c.hostGone())
        c.buildCard();
    else
        c.setPhase(RoundPhase::AwaitingScores);
}

void SpectatorRole::on(PlayerId from, const protocol::Score& m)
{
    if (!c.fromHost(from))
        return;
    switch (c.phase()) {
    case RoundPhase::AskingState:
    case RoundPhase::Spectating:
        // The round ended before this copy saw it played.
        m_earlyWords.clear();
        m_earlyDone.clear();
        c.setBetweenRounds(BetweenRounds::GameJustEnded);
        c.setPhase(RoundPhase::NoRound);
        c.tellStatus();
        break;
    case RoundPhase::Playing:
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
    default:
        break;
    }
}

void SpectatorRole::on(PlayerId from, const protocol::Abort&)
{
    if (!c.fromHost(from))
        return;
    if (c.roundUnderWay() || awaitingView()) {
        c.models().end.halt();
        c.abortRound(AbortReason::TimeOut);
    }
}

void SpectatorRole::playerLeft(PlayerId id)
{
    c.ledger().playerLeft(id);
    if (id == c.roster().hostId())
        hostHasLeft();
}

void SpectatorRole::sessionLost() { hostHasLeft(); }

void SpectatorRole::hostHasLeft()
{
    if (!c.markHostGone())
        return;
    switch (c.phase()) {
    case RoundPhase::Playing:
        c.models().end.halt();
        c.abortRound(AbortReason::HostLeft);
        break;
    case RoundPhase::AwaitingScores:
        c.buildCard();
        break;
    case RoundPhase::NoRound:
    case RoundPhase::AskingState:
    case RoundPhase::Spectating:
        c.postNotice(QString());
        break;
    default:
        break;
    }
    c.tellHostLeft();
}

}  // namespace zandle::multiplayer
