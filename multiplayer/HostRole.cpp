#include "multiplayer/HostRole.h"

#include "multiplayer/Roster.h"
#include "multiplayer/RoundController.h"
#include "multiplayer/SessionScreen.h"
#include "platform/countdown/Countdown.h"
#include "round/RoundClock.h"
#include "round/RoundEnd.h"
#include "round/RoundModel.h"
#include "round/RoundState.h"

#include <algorithm>

namespace zandle::multiplayer {

bool HostRole::canPlayRules(PlayerId id) const
{
    const round::GameRules& rules = c.models().round.rules();
    if (RoundController::olderCopiesCanPlay(rules))
        return true;
    if (!m_speaksRules.contains(id))
        return false;
    if (rules.language.isEmpty())
        return true;
    const auto named = m_languages.constFind(id);
    return named != m_languages.constEnd() && named->contains(rules.language);
}

// A player who is away and awaited plays from the next round on, as does one
// left out of the restart before this start.
QList<RoundPlayer> HostRole::roundPlayers() const
{
    QList<RoundPlayer> players;
    for (const RosterPlayer& p : c.roster().players()) {
        if (p.id == c.self()
            || (!m_away.contains(p.id) && !m_leftOut.contains(p.id) && !m_refused.contains(p.id)
                && canPlayRules(p.id)))
            players << RoundPlayer{p.id, p.name};
    }
    return players;
}

void HostRole::announceRules()
{
    // Rules in another language than English go only to copies that read
    // the language field; a copy of the last version would take them for a
    // malformed message.
    const round::GameRules& rules = c.models().round.rules();
    const protocol::Rules message = RoundController::messageOf(rules);
    for (PlayerId id : std::as_const(m_speaksRules))
        if (rules.language.isEmpty() || (m_languages.contains(id) && !m_refused.contains(id)))
            c.sendTo(id, message);
}

void HostRole::refuse(PlayerId id, bool olderCopy)
{
    if (m_refused.contains(id))
        return;
    m_refused.insert(id);
    const round::GameRules& rules = c.models().round.rules();
    const QString name = c.nameOf(id);
    if (olderCopy)
        c.sendTo(id, protocol::PrivateLine{olderCopyRefusal(rules)});
    c.note(refusedPlayerNote(name, rules, olderCopy, c.isSpectator(id)));
}

void HostRole::on(PlayerId from, const protocol::Languages& m)
{
    // Said just before the state request, by every copy of this version.
    m_languages.insert(from, m.codes);
}

void HostRole::on(PlayerId from, const protocol::Features& m)
{
    // Said first of all, by every copy of this version.
    m_features.insert(from, m.names);
}

bool HostRole::reads(PlayerId id, QStringView feature) const
{
    const auto named = m_features.constFind(id);
    return named != m_features.constEnd() && named->contains(feature.toString());
}

HostRole::HostRole(RoundContext& round)
    : RoundRole(round),
      m_timeOut(c.makeTimer(QStringLiteral("handshakeTimeout"))),
      m_scoreLimit(c.makeTimer(QStringLiteral("scoreLimit"))),
      m_settle(c.makeTimer(QStringLiteral("restartSettle")))
{
    QObject::connect(m_timeOut, &QTimer::timeout, m_timeOut, [this] { timedOut(); });
    QObject::connect(m_scoreLimit, &QTimer::timeout, m_scoreLimit, [this] { callScores(); });
    QObject::connect(m_settle, &QTimer::timeout, m_settle, [this] {
        if (c.phase() == RoundPhase::Restarting)
            startRound();
    });
}

void HostRole::stop()
{
    m_timeOut->stop();
    m_scoreLimit->stop();
    m_settle->stop();
}

void HostRole::enter()
{
    c.setInGame(true);
    c.setPhase(RoundPhase::NoRound);
    c.tellStatus();
}

void HostRole::startPressed()
{
    switch (c.phase()) {
    case RoundPhase::NoRound:
    case RoundPhase::Scored:
    case RoundPhase::Aborted:
        beginStart();
        break;
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Countdown:
    case RoundPhase::Playing:
        restartRound();
        break;
    case RoundPhase::AskingState:
    case RoundPhase::Spectating:
    case RoundPhase::Restarting:
    case RoundPhase::Ending:
    case RoundPhase::AwaitingScores:
        break;   // the button is off: this round's end or restart finishes first
    }
}

void HostRole::beginStart()
{
    m_leftOut.clear();
    c.note(QString());
    startRound();
}

void HostRole::startRound()
{
    stop();
    m_scoring = false;
    m_scoreDue = false;
    c.freshRound();
    m_letters = c.deal();
    m_seconds = c.nextRoundSeconds();

    // No clock runs and nothing of the last round stays until play begins.
    c.models().clock.stop();
    c.models().round.clearRound();

    // The players of this round head the card's columns in this order on
    // every copy: START names them by player id.
    c.ledger().begin(roundPlayers());
    QList<PlayerId> ids;
    for (const RoundPlayer& p : c.ledger().players())
        ids << p.id;
    m_startHadOthers = ids.size() > 1;

    c.clearStartLog();
    c.addStartLog(QStringLiteral("Number of players: %1").arg(ids.size()));
    c.addStartLog(QStringLiteral("Sending Game Start Notification..."));
    // The rules, then START: the players wait for them, the windows do not.
    announceRules();
    c.send(protocol::Start{ids});
    tellLeftOutOfStart(ids);
    c.setPhase(RoundPhase::StartStep);
    c.ledger().beginStep();
    startStepClock();
    stepIfAcknowledged();
}

void HostRole::startStepClock()
{
    // Each step has its own limit, so one silent player holds the others
    // only this long before it is left out.
    m_timeOut->start(c.timings().handshakeTimeoutMs);
}

void HostRole::tellLeftOutOfStart(const QList<PlayerId>& named)
{
    for (const RosterPlayer& p : c.roster().players()) {
        if (p.id == c.self() || named.contains(p.id) || m_refused.contains(p.id) || !canPlayRules(p.id))
            continue;
        const bool away = m_away.contains(p.id);
        const LeftOutReason reason = away ? LeftOutReason::Away : m_leftOut.value(p.id, LeftOutReason::None);
        if (reason == LeftOutReason::None)
            continue;
        // Kept for it while it is away: it reads why once it is back.
        if (reads(p.id, protocol::kLeftOutFeature))
            c.sendTo(p.id, protocol::LeftOut{p.id, reason == LeftOutReason::Away});
        if (away && !m_leftOut.contains(p.id))
            c.note(leftOutNote(p.name, LeftOutReason::Away));
    }
}

bool HostRole::leaveOut(PlayerId id, LeftOutReason reason)
{
    if (id == c.self() || !c.ledger().inRound(id))
        return true;
    m_leftOut.insert(id, reason);
    const QString name = c.nameOf(id);
    const bool restarting = c.phase() == RoundPhase::Restarting;
    c.leaveOut(id);
    // Its column goes on every copy that reads it, and it reads why itself
    // (when it is back); after a restart the START that follows tells it.
    if (!restarting) {
        const protocol::LeftOut message{id, reason == LeftOutReason::Away};
        for (const RosterPlayer& p : c.roster().players())
            if (p.id != c.self() && reads(p.id, protocol::kLeftOutFeature))
                c.sendTo(p.id, message);
    }
    c.addStartLog(name + (reason == LeftOutReason::Away ? QStringLiteral(": connection lost, left out")
                                                        : QStringLiteral(": no answer, left out")));
    c.note(leftOutNote(name, reason));
    if (reason == LeftOutReason::NoAnswer && ++m_unanswered[id] >= protocol::kUnansweredStartsToMark
        && !m_marked.contains(id)) {
        m_marked.insert(id);
        c.markUnanswering(id, true);
        c.note(unansweringNote(name));
    }
    if (m_startHadOthers && c.ledger().players().size() <= 1) {
        callOff(AbortReason::NoAnswer);
        return false;
    }
    return true;
}

void HostRole::answered(PlayerId id)
{
    m_unanswered.remove(id);
    if (m_marked.remove(id))
        c.markUnanswering(id, false);
}

void HostRole::stepIfAcknowledged()
{
    if (!c.ledger().allReady(c.self()))
        return;
    switch (c.phase()) {
    case RoundPhase::StartStep:
        c.addStartLog(QStringLiteral("Okay!"));
        c.addStartLog(QStringLiteral("Sending Game Timer Info..."));
        // Copies of this version begin play on PLAY; older ones 1.5 s after
        // they have the board.
        c.send(protocol::RoundLength{m_seconds, true});
        c.setPhase(RoundPhase::LengthStep);
        c.ledger().beginStep();
        startStepClock();
        stepIfAcknowledged();
        break;
    case RoundPhase::LengthStep:
        c.addStartLog(QStringLiteral("Okay!"));
        c.addStartLog(QStringLiteral("Sending Dice Data..."));
        // Received words are checked against the board as dealt.
        c.ledger().setBoard(m_letters);
        c.send(protocol::Board{m_letters});
        c.setPhase(RoundPhase::BoardStep);
        c.ledger().beginStep();
        startStepClock();
        stepIfAcknowledged();
        break;
    case RoundPhase::BoardStep:
        m_timeOut->stop();
        c.addStartLog(QStringLiteral("Okay!"));
        // Everybody has the board: play begins on every copy after the same pause.
        c.send(protocol::Play{});
        c.prepareBoard(m_letters, m_seconds);
        break;
    case RoundPhase::Restarting:
        m_timeOut->stop();
        // The players finish resetting before the new board goes out.
        m_settle->start(c.timings().restartSettleMs);
        break;
    default:
        break;
    }
}

void HostRole::restartRound()
{
    stop();
    m_scoring = false;
    m_scoreDue = false;
    c.freshRound();
    c.models().end.halt();
    c.models().clock.stop();
    c.models().round.abandon();
    c.models().round.clearRound();
    m_leftOut.clear();
    c.note(QString());
    // Everybody in the session answers a restart; the START that follows
    // names the players of the new round.
    c.ledger().begin(roundPlayers());
    m_startHadOthers = c.ledger().players().size() > 1;
    c.clearStartLog();
    c.send(protocol::Restart{});
    c.setPhase(RoundPhase::Restarting);
    c.ledger().beginStep();
    startStepClock();
    stepIfAcknowledged();
}

void HostRole::timedOut()
{
    switch (c.phase()) {
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Restarting: {
        // Whoever has not answered this step is left out; the others go on.
        QList<PlayerId> silent;
        for (const RoundPlayer& p : c.ledger().players())
            if (p.id != c.self() && !c.ledger().isReady(p.id))
                silent << p.id;
        for (const PlayerId id : std::as_const(silent))
            if (!leaveOut(id, LeftOutReason::NoAnswer))
                return;   // nobody left: called off
        stepIfAcknowledged();
        break;
    }
    default:
        break;
    }
}

void HostRole::callOff(AbortReason reason)
{
    stop();
    if (reason == AbortReason::TimeOut)
        c.addStartLog(QStringLiteral("Game was aborted due to a time-out"));
    else if (reason == AbortReason::NoAnswer)
        c.addStartLog(QStringLiteral("Game was called off: no player answered"));
    // The players are told first, so none of them waits on for a board.
    c.send(protocol::Abort{reason == AbortReason::EndedBeforePlay});
    c.abortRound(reason);
}

void HostRole::endPressed()
{
    switch (c.phase()) {
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Restarting:
    case RoundPhase::Countdown:
        // Nobody has played yet: the round is called off everywhere.
        callOff(AbortReason::EndedBeforePlay);
        break;
    case RoundPhase::Playing:
        c.send(protocol::EndGame{});
        // Comes back through the round's end: Ending, then ownRoundOver().
        c.models().end.endForSession();
        break;
    default:
        break;
    }
}

void HostRole::beginPlayDue()
{
    c.beginPlay();
    sendViews();
}

void HostRole::sendViews()
{
    for (const PlayerId id : std::as_const(m_watchers))
        sendView(id);
}

void HostRole::sendView(PlayerId to)
{
    protocol::Watch view;
    view.seconds = m_seconds;
    // The time the host's round has left; none once its own round is over.
    if (c.phase() == RoundPhase::Playing)
        view.remainingMs = qint32(std::clamp<qint64>(
            c.models().clock.countdown().remainingMs() - qint64(round::kClockMarginSeconds) * 1000, 0,
            protocol::kMaxWatchRemainingMs));
    view.letters = m_letters;
    for (const RoundPlayer& p : c.ledger().players()) {
        view.players << p.id;
        if (c.ledger().isDone(p.id))
            view.done << p.id;
    }
    // In the order they were entered, as a spectator who watched from the
    // start saw them come (a copy of the last version files them so too).
    view.words = c.ledger().filedInOrder();
    c.sendTo(to, view);
}

void HostRole::spectatorLeft(PlayerId id)
{
    m_watchers.remove(id);
    m_speaksRules.remove(id);
    m_languages.remove(id);
    m_features.remove(id);
    m_refused.remove(id);
}

void HostRole::removing(PlayerId id)
{
    // Every copy that reads it learns who was removed, the removed one too;
    // a copy of the last version is told in a private line.
    const protocol::Removed message{id};
    for (auto it = m_features.cbegin(); it != m_features.cend(); ++it)
        if (it.key() != c.self() && it->contains(protocol::kRemovedFeature.toString()))
            c.sendTo(it.key(), message);
    if (!reads(id, protocol::kRemovedFeature))
        c.sendTo(id, protocol::PrivateLine{QString::fromLatin1(status::kRemovedLine)});
}

void HostRole::ownRoundOver()
{
    c.setPhase(RoundPhase::AwaitingScores);
    // A player that never ends its round holds the card back this long at most.
    m_scoreLimit->start(c.timings().scoreLimitMs);
    scoreIfAllDone();
}

void HostRole::scoreIfAllDone()
{
    if (c.phase() == RoundPhase::AwaitingScores && c.ledger().allDone(c.self()))
        callScores();
}

void HostRole::playerAway(PlayerId id)
{
    m_away.insert(id);
    // A player of a start under way whose connection is lost is left out of
    // it now: the others do not wait for its answers.
    switch (c.phase()) {
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Restarting:
        if (c.ledger().inRound(id) && leaveOut(id, LeftOutReason::Away))
            stepIfAcknowledged();
        break;
    default:
        break;
    }
}

void HostRole::playerBack(PlayerId id)
{
    m_away.remove(id);
    // Back while SCORE waited for it: what it played while cut off comes now,
    // its end with it; the limit counts again from here.
    if (m_scoreDue && c.phase() == RoundPhase::AwaitingScores) {
        m_scoreDue = false;
        m_scoreLimit->start(c.timings().scoreLimitMs);
    }
}

void HostRole::callScores()
{
    if (c.phase() != RoundPhase::AwaitingScores || m_scoring)
        return;
    // A player of the round who is away and not done keeps its words until
    // it is back or its seat is released (which counts as done).
    for (const PlayerId id : std::as_const(m_away)) {
        if (c.ledger().inRound(id) && !c.ledger().isDone(id)) {
            m_scoreDue = true;
            m_scoreLimit->stop();
            return;
        }
    }
    m_scoreDue = false;
    m_scoring = true;
    m_scoreLimit->stop();
    // Everything relayed before SCORE belongs to the round on every other
    // copy: it is taken here too before the words close.
    c.whenDelivered([this] {
        m_scoring = false;
        if (c.phase() != RoundPhase::AwaitingScores)
            return;
        c.ledger().closeWords();
        // With it, how many words of each player are in: a player's own words
        // still on their way to us stay off its card too.
        c.send(protocol::Score{c.ledger().wordCounts()});
        c.buildCard();
    });
}

void HostRole::playerLeft(PlayerId id)
{
    m_speaksRules.remove(id);
    m_languages.remove(id);
    m_features.remove(id);
    m_refused.remove(id);
    m_away.remove(id);
    m_leftOut.remove(id);
    m_unanswered.remove(id);
    m_marked.remove(id);
    // Nothing more comes from a player who has left: the host waits for
    // none of its answers or its end.
    if (!c.ledger().inRound(id))
        return;
    c.ledger().playerLeft(id);
    switch (c.phase()) {
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Restarting:
        stepIfAcknowledged();
        break;
    case RoundPhase::AwaitingScores:
        scoreIfAllDone();
        break;
    default:
        break;
    }
}

void HostRole::on(PlayerId from, const protocol::StateRequest& m)
{
    if (c.isSpectator(from)) {
        // A spectator plays no round: it gets the rules, and the round in
        // play as it stands (or when play begins), when it can watch them:
        // a language needs its dictionary on the spectator's copy too.
        m_speaksRules.insert(from);
        c.sendTo(from, protocol::StateAnswer{c.localName(), c.roundUnderWay()});
        const round::GameRules& rules = c.models().round.rules();
        if (!rules.language.isEmpty() && !m_languages.contains(from)) {
            refuse(from, true);
            return;
        }
        c.sendTo(from, RoundController::messageOf(rules));
        if (!canPlayRules(from)) {
            refuse(from, false);   // the rules told it why
            return;
        }
        m_watchers.insert(from);
        switch (c.phase()) {
        case RoundPhase::Playing:
        case RoundPhase::Ending:
        case RoundPhase::AwaitingScores:
            sendView(from);
            break;
        default:
            break;
        }
        return;
    }
    // The answer goes to the asker alone.
    c.sendTo(from, protocol::StateAnswer{c.localName(), c.roundUnderWay()});
    const round::GameRules& rules = c.models().round.rules();
    if (m.speaksRules) {
        m_speaksRules.insert(from);
        // Rules in a language go only to a copy that reads the language
        // field (it said LANGUAGES); a copy that did not is of the last
        // version and plays English alone.
        if (!rules.language.isEmpty() && !m_languages.contains(from)) {
            refuse(from, true);
            return;
        }
        c.sendTo(from, RoundController::messageOf(rules));
        // A copy without the language's dictionary reads in the rules why it
        // cannot play (its own box says so); it is named in no START.
        if (!canPlayRules(from))
            refuse(from, false);
        return;
    }
    // An older copy knows only the standard rules: under others it would
    // play another board than everybody else. It is told why and never
    // named in a START; it may stay and chat.
    if (RoundController::olderCopiesCanPlay(rules))
        return;
    refuse(from, true);
}

void HostRole::on(PlayerId from, const protocol::Ready&)
{
    switch (c.phase()) {
    case RoundPhase::StartStep:
    case RoundPhase::LengthStep:
    case RoundPhase::BoardStep:
    case RoundPhase::Restarting:
        // Once per player of the round and step.
        if (c.ledger().countReady(from)) {
            answered(from);
            stepIfAcknowledged();
        }
        break;
    default:
        break;
    }
}

void HostRole::on(PlayerId, const protocol::Done&) { scoreIfAllDone(); }

}  // namespace zandle::multiplayer
