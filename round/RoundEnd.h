#pragma once

// The end of a round as a model: how it stops (the clock running out, the
// player's "End This Round", the session's end), the short pauses on the way,
// and what it leads to: in single-player play the high-score question when
// the score enters the table, otherwise the end sound. Windows render the
// steps; nothing here shows anything.

#include "platform/sound/GameSound.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace zandle::round {

class RoundClock;
class RoundModel;
struct SessionFlags;

// The end of a round comes in two short pauses, so the last second and the
// stopped board are seen before the result: after the clock's last step, and
// again before the high-score question or the end sound. They are timer
// continuations; nothing else of the round can start while they run.
inline constexpr int kClockEndPauseMs = 150;
inline constexpr int kEndRoundPauseMs = 250;

// What the end of a round leads to.
enum class RoundResult {
    HighScoreQuestion,  // single player, a score that enters the table: the question, no end sound
    EndSound,           // the end sound (or the beep); in a session the session's wrap-up follows
};

class RoundEnd : public QObject {
    Q_OBJECT
public:
    // Follows `clock`: its running out ends the round.
    RoundEnd(RoundModel& round, RoundClock& clock, const SessionFlags& session, QObject* parent = nullptr);

    // Whether a single-player score enters the high-score table (it must be
    // above the table's lowest entry). Unset: no score does.
    void setHighScoreCheck(std::function<bool(int score)> qualifies) { m_qualifies = std::move(qualifies); }

    // The high-score decision for a finished round with `score`.
    RoundResult resultFor(int score) const;

    // The player ends a single-player round ("End This Round"): everything at
    // once, without the pauses. False, and nothing happens, unless the round
    // is under way (already ending, ended or never started).
    bool endByPlayer();
    // A session ends the round (the host's end for everybody, or a player's
    // end from the host); also a round set up but not yet in play. The round
    // stops at once, the result follows after the second pause. False when
    // this round's end has already begun.
    bool endForSession();

    // True while a pause of the end runs.
    bool isPending() const { return m_step.isActive(); }
    // Pending steps stop for good (the program's shutdown).
    void halt();

signals:
    // The clock ran out: the round takes no more play (first step).
    void ending();
    // The round has stopped: the clock shows 0:00, the board is dead.
    void playStopped();
    // A single-player round is over, before any high-score question.
    void roundOver();
    void soundRequested(zandle::platform::GameSound sound);
    // The end has run its course, with what it leads to.
    void finished(zandle::round::RoundResult result);

private:
    void clockRanOut();
    void stopPlay();
    void conclude();
    void after(int ms, void (RoundEnd::*step)());

    RoundModel& m_round;
    RoundClock& m_clock;
    const SessionFlags& m_session;
    std::function<bool(int)> m_qualifies;
    QTimer m_step;
};

}  // namespace zandle::round
