#pragma once

// Turns a finished single-player round into a RoundRecord for the history:
// it follows the round model from the start of play, notes the second of
// play each word was entered at (pauses left out), and hands the record over
// when the round's end says the round is over. Nothing is written here; the
// program connects roundFinished() to the history store.

#include "scores/RoundRecord.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <functional>

namespace zandle::round {
class RoundEnd;
class RoundModel;
enum class Phase;
}  // namespace zandle::round

namespace zandle::scores {

// Every word a board holds under the rules, alphabetical, and their points.
struct PossibleWords {
    QStringList words;
    int points = 0;
};
using PossibleWordsFinder = std::function<PossibleWords(const round::GameRules&, const round::Letters&)>;

// Seconds of play since a round began, pauses left out.
class PlayTimeline {
public:
    // Play begins now; `startedUtc` is when.
    void start(const QDateTime& startedUtc);
    void pause();
    void resume();
    // Play is over: the seconds stay where they are.
    void stop() { pause(); }
    void reset();

    bool hasStarted() const { return m_started.isValid(); }
    QDateTime started() const { return m_started; }
    // Whole seconds of play so far (0 before the start).
    int seconds() const;

private:
    QElapsedTimer m_running;
    qint64 m_beforeMs = 0;  // play before the last pause
    QDateTime m_started;
};

class SingleRoundRecorder : public QObject {
    Q_OBJECT
public:
    SingleRoundRecorder(const round::RoundModel& round, round::RoundEnd& end, QObject* parent = nullptr);

    // The name the player goes by in the history.
    void setPlayerName(std::function<QString()> name) { m_name = std::move(name); }
    // Finds the board's words; unset: none are recorded.
    void setPossibleWords(PossibleWordsFinder finder) { m_finder = std::move(finder); }

    // The record of the round as it stands (the words so far).
    RoundRecord currentRecord() const;

signals:
    // A single-player round is over: its record, ready to be kept.
    void roundFinished(const zandle::scores::RoundRecord& record);

private:
    void phaseChanged(round::Phase phase);
    void wordAdded(int index);

    const round::RoundModel& m_round;
    std::function<QString()> m_name;
    PossibleWordsFinder m_finder;
    PlayTimeline m_timeline;
    QList<int> m_seconds;  // the second each word of the round's list was entered at
    round::Phase m_phase;
};

}  // namespace zandle::scores
