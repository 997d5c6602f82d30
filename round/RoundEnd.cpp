#include "round/RoundEnd.h"

#include "round/RoundClock.h"
#include "round/RoundModel.h"
#include "round/RoundState.h"

namespace zandle::round {

RoundEnd::RoundEnd(RoundModel& round, RoundClock& clock, const SessionFlags& session, QObject* parent)
    : QObject(parent), m_round(round), m_clock(clock), m_session(session)
{
    m_step.setSingleShot(true);
    m_step.setObjectName(QStringLiteral("endStep"));
    connect(&m_clock, &RoundClock::ranOut, this, &RoundEnd::clockRanOut);
    // Find Them All: the last word found ends the round as the clock's end
    // does, once the entry that found it has been dealt with.
    connect(&m_round, &RoundModel::allWordsFound, this, &RoundEnd::clockRanOut, Qt::QueuedConnection);
}

RoundResult RoundEnd::resultFor(int score) const
{
    if (!m_session.multiPlayer && m_qualifies && m_qualifies(score))
        return RoundResult::HighScoreQuestion;
    return RoundResult::EndSound;
}

void RoundEnd::after(int ms, void (RoundEnd::*step)())
{
    m_step.disconnect();
    connect(&m_step, &QTimer::timeout, this, step);
    m_step.start(ms);
}

void RoundEnd::clockRanOut()
{
    // From here the round is ending: presses, Pause, End and Start wait for it.
    if (!m_round.beginEnd())
        return;
    emit ending();
    after(kClockEndPauseMs, &RoundEnd::stopPlay);
}

bool RoundEnd::endForSession()
{
    // A second end (the clock's own, already under way, or another message)
    // does nothing. A session's round may end before its play has begun.
    if (!m_round.beginEnd(m_session.multiPlayer))
        return false;
    stopPlay();
    return true;
}

bool RoundEnd::endByPlayer()
{
    // Pressed while the round's end already runs (the clock just reached
    // 0:00): that end is the one end of this round.
    if (!m_round.beginEnd())
        return false;
    m_step.stop();
    m_clock.stop();
    emit playStopped();
    // No pauses here: the player asked for the end.
    conclude();
    return true;
}

void RoundEnd::stopPlay()
{
    m_clock.stop();
    emit playStopped();
    after(kEndRoundPauseMs, &RoundEnd::conclude);
}

void RoundEnd::conclude()
{
    const RoundResult result = resultFor(m_round.score());
    if (!m_session.multiPlayer)
        emit roundOver();
    if (result == RoundResult::EndSound)
        emit soundRequested(platform::GameSound::RoundEnded);
    m_round.finishEnd();
    emit finished(result);
}

void RoundEnd::halt() { m_step.stop(); }

}  // namespace zandle::round
