/*
 * Supplies time and ticks to Countdown through a TickSource: either the system clock with a
 * QTimer, or a clock advanced by hand. Countdown keeps no decrementing counter. It stores when the
 * current run began and how much earlier runs used, and works out the remainder from the source's
 * clock on each tick, so late or missed ticks do not skew it.
 */
#include "platform/countdown/Countdown.h"

#include <algorithm>

#include <time.h>

namespace zandle::platform {

SystemTickSource::SystemTickSource(QObject* parent) : TickSource(parent)
{
    m_clock.start();
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TickSource::ticked);
}

qint64 SystemTickSource::nowMs() const
{
#ifdef CLOCK_BOOTTIME
    // Unlike the monotonic clock, it goes on while the machine is suspended:
    // a round's time passes for a laptop whose lid was closed as for everybody else.
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) == 0)
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
    // Where the boot-time clock is missing or fails, the elapsed timer started in the constructor
    // is used instead.
    return m_clock.elapsed();
}

void SystemTickSource::startTicking(int intervalMs) { m_timer.start(intervalMs); }

void SystemTickSource::stopTicking() { m_timer.stop(); }

void ManualTickSource::startTicking(int intervalMs)
{
    // An interval of at least 1 ms keeps advance() from looping forever at one instant.
    m_interval = std::max(intervalMs, 1);
    m_nextTick = m_now + m_interval;
    m_ticking = true;
}

void ManualTickSource::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    // For example, with the clock at 0, an interval of 1000 and advance(2500), ticks fire at 1000
    // and 2000 and the clock ends at 2500. m_ticking is re-checked before each tick.
    while (m_ticking && m_nextTick <= target) {
        m_now = m_nextTick;
        m_nextTick += m_interval;
        emit ticked();  // a handler may stop or restart ticking
    }
    m_now = std::max(m_now, target);
}

Countdown::Countdown(TickSource* source, QObject* parent)
    : QObject(parent), m_source(source ? source : new SystemTickSource)
{
    // Reparenting makes the countdown own the source, including a source the caller passed in.
    m_source->setParent(this);
    connect(m_source, &TickSource::ticked, this, &Countdown::onTicked);
}

void Countdown::start()
{
    m_usedBefore = 0;
    m_expiredSent = false;
    m_startedAt = m_source->nowMs();
    m_running = true;
    m_source->startTicking(m_interval);
}

void Countdown::stop()
{
    if (!m_running)
        return;
    // Time used so far is banked, so a later resume() continues from it instead of from the full
    // duration.
    m_usedBefore += m_source->nowMs() - m_startedAt;
    m_running = false;
    m_source->stopTicking();
}

void Countdown::resume()
{
    if (m_running)
        return;
    m_startedAt = m_source->nowMs();
    m_running = true;
    m_source->startTicking(m_interval);
}

qint64 Countdown::remainingMs() const
{
    qint64 used = m_usedBefore;
    if (m_running)
        used += m_source->nowMs() - m_startedAt;
    // For example, a duration of 60000 with 20000 used before a stop and 5000 since the resume
    // leaves 35000.
    return std::max<qint64>(0, m_duration - used);
}

void Countdown::onTicked()
{
    if (!m_running)
        return;
    const qint64 remaining = remainingMs();
    emit tick(qint32(remaining));
    // Re-checks m_running because a tick() handler may have stopped the countdown; m_expiredSent
    // limits expired() to one emission per start().
    if (remaining == 0 && m_running && !m_expiredSent) {
        m_expiredSent = true;
        emit expired();
    }
}

}  // namespace zandle::platform
