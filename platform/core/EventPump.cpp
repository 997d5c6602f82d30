#include "platform/core/EventPump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace zandle::platform {

namespace {
// Longest single blocking slice while waiting: short enough that a wait notices
// its end condition promptly, long enough not to spin a core.
constexpr int kWaitSliceMs = 5;

bool shuttingDown()
{
    return QCoreApplication::instance() == nullptr || QCoreApplication::closingDown();
}

// Blocks until at least one event arrives or `sliceMs` pass, then handles what is pending.
void waitOneSlice(int sliceMs)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(std::max(sliceMs, 1));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
}  // namespace

void yieldToEvents()
{
    if (!shuttingDown())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool pauseResponsive(int ms, const std::function<bool()>& abandon)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (shuttingDown() || (abandon && abandon()))
            return false;
        waitOneSlice(int(std::min<qint64>(kWaitSliceMs, deadline.remainingTime())));
    }
    return true;
}

bool waitUntil(const std::function<bool()>& done, const std::function<bool()>& abandon)
{
    while (!done()) {
        if (shuttingDown() || (abandon && abandon()))
            return false;
        waitOneSlice(kWaitSliceMs);
    }
    return true;
}

}  // namespace zandle::platform
