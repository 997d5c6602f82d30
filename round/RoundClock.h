#pragma once

// The round's clock as a model: a countdown of the round's seconds plus a
// margin, ticking every half second; a tick that finds a second less of the
// round on the countdown counts it off the round model and says what the
// clock shows. Time that passes without ticks (a stalled thread, a stopped
// process, a suspended machine) is counted at the next tick: the clock never
// falls behind the countdown.

#include "platform/sound/GameSound.h"

#include <QObject>
#include <QString>

#include <functional>

namespace zandle::platform {
class Countdown;
class TickSource;
}  // namespace zandle::platform

namespace zandle::round {

class RoundModel;

// The countdown runs this much longer than the round. A tick that finds less
// than this left on it ends the round whatever the clock shows, so ticks that
// come late (a busy window thread) cannot stretch a round beyond its length.
inline constexpr int kClockMarginSeconds = 6;
// The countdown ticks every half second; on time, every second tick is a clock second.
inline constexpr int kClockTickMs = 500;
// The steps that show this many seconds or fewer in the last minute
// (0:10 ... 0:00) sound the clock's warning.
inline constexpr int kClockWarningSeconds = 10;

class RoundClock : public QObject {
    Q_OBJECT
public:
    // `source` (owned) gives the time and the ticks; null = the system clock.
    explicit RoundClock(RoundModel& round, platform::TickSource* source = nullptr, QObject* parent = nullptr);
    ~RoundClock() override;

    // The countdown's length for a round with `secondsLeft` to run.
    static qint64 countdownMs(int secondsLeft) { return (qint64(secondsLeft) + kClockMarginSeconds) * 1000; }

    // A fresh countdown from the round's seconds left (the full length at a
    // round's start, the second shown when carrying on after a pause). The
    // first tick after it is skipped: the first second passes a whole
    // second later.
    void start();
    // A countdown that joins a round under way elsewhere: `msLeft` of the
    // round remain (the clock shows them at once).
    void startWithMsLeft(qint64 msLeft);
    void stop();
    bool isRunning() const;

    // The single-player pause: the round stops (false, and nothing changes,
    // unless it runs) ...
    bool pause();
    // ... and carries on from the second on display.
    bool resume();

    platform::Countdown& countdown() const { return *m_countdown; }

signals:
    // A clock second was counted (notices age by it).
    void secondCounted();
    // What the clock shows after a step.
    void textChanged(const QString& text);
    // The warning of the last ten seconds.
    void soundRequested(zandle::platform::GameSound sound);
    // The round's time is up: the clock shows 0:00 and has stopped.
    void ranOut();

private:
    void tick(qint32 remainingMs);

    RoundModel& m_round;
    platform::Countdown* m_countdown = nullptr;
    // A round without a clock: alternates on every tick, a second passes on every second one.
    bool m_halfTick = false;
};

}  // namespace zandle::round
