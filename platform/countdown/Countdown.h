#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

namespace zandle::platform {

// Where a countdown gets its time and its ticks from. The real source is a
// monotonic clock and a QTimer; tests drive a manual one.
class TickSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual qint64 nowMs() const = 0;
    virtual void startTicking(int intervalMs) = 0;
    virtual void stopTicking() = 0;
signals:
    void ticked();
};

// Monotonic time that goes on while the machine is suspended (Linux's boot
// time), and a precise repeating QTimer.
class SystemTickSource final : public TickSource {
    Q_OBJECT
public:
    explicit SystemTickSource(QObject* parent = nullptr);
    qint64 nowMs() const override;
    void startTicking(int intervalMs) override;
    void stopTicking() override;

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// Time that moves only when told to: advance(ms) moves the clock forward and
// fires one tick for every whole interval passed while ticking.
class ManualTickSource final : public TickSource {
    Q_OBJECT
public:
    using TickSource::TickSource;
    qint64 nowMs() const override { return m_now; }
    void startTicking(int intervalMs) override;
    void stopTicking() override { m_ticking = false; }
    void advance(qint64 ms);
    // Moves the clock without firing ticks, as when the window thread is busy:
    // the pending tick arrives that much later.
    void jump(qint64 ms)
    {
        m_now += ms;
        m_nextTick += ms;
    }
    bool ticking() const { return m_ticking; }

private:
    qint64 m_now = 0;
    qint64 m_nextTick = 0;
    int m_interval = 0;
    bool m_ticking = false;
};

// A countdown: a total duration and a tick interval in milliseconds. While
// running it raises tick() every interval with the time remaining of the
// duration (never below 0) and expired() once when the duration has run out.
// start() always begins a fresh countdown of the current duration.
class Countdown : public QObject {
    Q_OBJECT
public:
    // Takes ownership of `source`; null means the system clock.
    explicit Countdown(TickSource* source = nullptr, QObject* parent = nullptr);

    void setDuration(qint64 ms) { m_duration = ms; }
    qint64 duration() const { return m_duration; }
    void setInterval(int ms) { m_interval = ms; }
    int interval() const { return m_interval; }

    void start();
    void stop();
    // Carries on after stop() from where it stopped (no fresh countdown).
    void resume();
    bool isRunning() const { return m_running; }
    qint64 remainingMs() const;

    TickSource* source() const { return m_source; }

signals:
    void tick(qint32 remainingMs);
    void expired();

private:
    void onTicked();

    TickSource* m_source;
    qint64 m_duration = 0;
    int m_interval = 1000;
    bool m_running = false;
    bool m_expiredSent = false;
    qint64 m_startedAt = 0;   // clock value when the current run (re)started
    qint64 m_usedBefore = 0;  // time consumed before the last stop
};

}  // namespace zandle::platform
