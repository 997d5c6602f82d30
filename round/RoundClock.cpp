#include "round/RoundClock.h"

#include "platform/countdown/Countdown.h"
#include "round/RoundModel.h"
#include "round/Rules.h"

#include <algorithm>

namespace zandle::round {

namespace {
// Before the first round the countdown is set for a round of normal length.
constexpr qint64 kInitialDurationMs = 180000;
// A round without a clock (Find Them All) still counts seconds, for the
// notices; its countdown is this long and starts afresh when it runs out.
constexpr qint64 kUntimedStretchMs = 3600 * 1000;
}  // namespace

RoundClock::RoundClock(RoundModel& round, platform::TickSource* source, QObject* parent)
    : QObject(parent), m_round(round), m_countdown(new platform::Countdown(source, this))
{
    m_countdown->setObjectName(QStringLiteral("roundClock"));
    m_countdown->setDuration(kInitialDurationMs);
    m_countdown->setInterval(kClockTickMs);
    connect(m_countdown, &platform::Countdown::tick, this, &RoundClock::tick);
}

RoundClock::~RoundClock() = default;

void RoundClock::start()
{
    m_countdown->setDuration(m_round.rules().isTimed() ? countdownMs(m_round.secondsLeft()) : kUntimedStretchMs);
    m_halfTick = false;
    m_countdown->start();
}

void RoundClock::startWithMsLeft(qint64 msLeft)
{
    msLeft = std::max<qint64>(0, msLeft);
    m_round.setSecondsLeft(int((msLeft + 999) / 1000));
    m_countdown->setDuration(msLeft + qint64(kClockMarginSeconds) * 1000);
    m_halfTick = false;
    m_countdown->start();
    emit textChanged(clockText(m_round.secondsLeft()));
}

void RoundClock::stop() { m_countdown->stop(); }

bool RoundClock::isRunning() const { return m_countdown->isRunning(); }

bool RoundClock::pause()
{
    if (!m_round.pause())
        return false;
    stop();
    return true;
}

bool RoundClock::resume()
{
    if (!m_round.resume())
        return false;
    start();
    return true;
}

void RoundClock::tick(qint32 remainingMs)
{
    if (!m_round.rules().isTimed()) {
        // No clock to show and no end: only the seconds pass.
        m_halfTick = !m_halfTick;
        if (!m_halfTick)
            emit secondCounted();
        if (remainingMs <= kClockTickMs)
            start();
        return;
    }
    QString text;
    int secondsShown = 0;
    if (m_round.secondsLeft() > 0) {
        // The clock shows what the countdown has really left of the round
        // (rounded up): on time the steps fall on every second tick, and
        // time that passed without ticks (a stalled window thread, a process
        // stopped or a machine suspended) counts as well, so the clock never
        // carries on from where the ticks stopped.
        const qint64 roundMsLeft = qint64(remainingMs) - qint64(kClockMarginSeconds) * 1000;
        const int byTime = roundMsLeft <= 0 ? 0 : int((roundMsLeft + 999) / 1000);
        if (byTime >= m_round.secondsLeft())
            return;
        m_round.setSecondsLeft(byTime);
        emit secondCounted();
        text = clockText(m_round.secondsLeft());
        secondsShown = clockSecondsPart(m_round.secondsLeft());
    }
    // The margin: less of it left than it holds means the round's length has
    // passed since the countdown started, whatever the seconds say.
    if (m_round.secondsLeft() <= 0 || remainingMs < kClockMarginSeconds * 1000) {
        text = QStringLiteral("0:00");
        m_round.setSecondsLeft(0);
    }
    emit textChanged(text);
    if (m_round.secondsLeft() < 60 && secondsShown <= kClockWarningSeconds)
        emit soundRequested(platform::GameSound::ClockWarning);
    if (m_round.secondsLeft() <= 0) {
        stop();
        emit ranOut();
    }
}

}  // namespace zandle::round
