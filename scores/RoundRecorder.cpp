/*
 * Keeps a play clock that leaves out pauses and notes the second of play at which each word was
 * entered. SingleRoundRecorder drives this from the round model's phase and word signals. When the
 * round's end reports the round over, it builds a RoundRecord from the model's current state.
 * PlayTimeline adds each running stretch into a total when it pauses, so seconds() counts only
 * play. The recorder restarts the timeline on a fresh Running phase, resumes it after Paused and
 * resets it on Idle. The per-word seconds are kept by index, in step with the model's word list.
 */
#include "scores/RoundRecorder.h"

#include "round/RoundEnd.h"
#include "round/RoundModel.h"

namespace zandle::scores {

void PlayTimeline::start(const QDateTime& startedUtc)
{
    // Starting again drops any play counted before, so a restarted round counts from zero.
    m_started = startedUtc;
    m_beforeMs = 0;
    m_running.start();
}

void PlayTimeline::pause()
{
    // A second pause, or a pause before any start, leaves the total unchanged: only a running
    // timer adds its elapsed time.
    if (!m_running.isValid())
        return;
    m_beforeMs += m_running.elapsed();
    m_running.invalidate();
}

void PlayTimeline::resume()
{
    // Does nothing before start() or while already running, so a stray resume cannot start the
    // clock.
    if (hasStarted() && !m_running.isValid())
        m_running.start();
}

void PlayTimeline::reset()
{
    m_started = QDateTime();
    m_beforeMs = 0;
    m_running.invalidate();
}

int PlayTimeline::seconds() const
{
    // Milliseconds are summed before dividing: stretches of 600 ms and 700 ms count as 1 second,
    // not 0.
    const qint64 ms = m_beforeMs + (m_running.isValid() ? m_running.elapsed() : 0);
    return int(ms / 1000);
}

SingleRoundRecorder::SingleRoundRecorder(const round::RoundModel& round, round::RoundEnd& end, QObject* parent)
    : QObject(parent), m_round(round), m_phase(round.phase())
{
    connect(&round, &round::RoundModel::phaseChanged, this, &SingleRoundRecorder::phaseChanged);
    connect(&round, &round::RoundModel::wordAdded, this,
            [this](const round::FoundWord&, int index) { wordAdded(index); });
    connect(&round, &round::RoundModel::wordsCleared, this, [this] { m_seconds.clear(); });
    connect(&end, &round::RoundEnd::roundOver, this, [this] { emit roundFinished(currentRecord()); });
}

void SingleRoundRecorder::phaseChanged(round::Phase phase)
{
    const round::Phase before = m_phase;
    m_phase = phase;
    switch (phase) {
    case round::Phase::Running:
        // Only a change from Paused resumes. Any other way into Running is a new round, so the
        // word seconds are dropped and the clock starts over.
        if (before == round::Phase::Paused) {
            m_timeline.resume();
        } else {
            m_seconds.clear();
            m_timeline.start(QDateTime::currentDateTimeUtc());
        }
        break;
    case round::Phase::Paused:
    case round::Phase::Ending:
    case round::Phase::Ended:
        m_timeline.pause();
        break;
    case round::Phase::Idle:
        m_timeline.reset();
        m_seconds.clear();
        break;
    }
}

void SingleRoundRecorder::wordAdded(int index)
{
    // Fills any gap below `index` with the current second so the list lines up with the model's
    // indices; index 3 into an empty list appends four entries, the last then set again.
    while (m_seconds.size() <= index)
        m_seconds.append(m_timeline.seconds());
    m_seconds[index] = m_timeline.seconds();
}

RoundRecord SingleRoundRecorder::currentRecord() const
{
    RoundRecord r;
    r.rules = m_round.rules();
    r.board = m_round.board();
    r.started = m_timeline.hasStarted() ? m_timeline.started() : QDateTime::currentDateTimeUtc();
    r.lengthSeconds = r.rules.isTimed() ? m_round.gameLength() : 0;
    r.playedSeconds = m_timeline.seconds();
    r.multiPlayer = false;
    RecordedPlayer player;
    player.name = m_name ? m_name() : QString();
    player.self = true;
    player.score = m_round.score();
    const QList<round::FoundWord>& words = m_round.words();
    for (int i = 0; i < words.size(); ++i)
        player.words.append({words[i].word, m_seconds.value(i, r.playedSeconds), words[i].points, false});
    r.players = {player};
    if (m_finder) {
        PossibleWords possible = m_finder(r.rules, r.board);
        r.possibleWords = std::move(possible.words);
        r.possiblePoints = possible.points;
    }
    return r;
}

}  // namespace zandle::scores
