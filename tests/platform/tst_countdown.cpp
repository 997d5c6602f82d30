// The round clock's countdown, driven by a manual time source.
#include "platform/countdown/Countdown.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zandle::platform;

class CountdownTest : public QObject {
    Q_OBJECT
private slots:
    void ticksReportRemainingTime();
    void startAlwaysBeginsAfresh();
    void stopSilencesAndResumeContinues();
    void lateTicksSeeRealTime();
    void expiresOnce();
    void systemSourceTicks();
};

namespace {
// Builds a Countdown on a ManualTickSource so time passes only when a test calls advance() or
// jump(). Each tick's remaining milliseconds are recorded in firing order.
struct Rig {
    ManualTickSource* source = new ManualTickSource;
    Countdown countdown{source};
    QList<qint32> ticks;
    Rig(qint64 duration, int interval)
    {
        countdown.setDuration(duration);
        countdown.setInterval(interval);
        QObject::connect(&countdown, &Countdown::tick, &countdown, [this](qint32 r) { ticks << r; });
    }
};
}  // namespace

void CountdownTest::ticksReportRemainingTime()
{
    Rig rig(3000, 500);
    // Time that passes before start() is not counted, so no tick fires here.
    rig.source->advance(2000);
    QVERIFY(rig.ticks.isEmpty());  // not started
    rig.countdown.start();
    QVERIFY(rig.countdown.isRunning());
    // With a 500 ms interval, 1600 ms fire ticks at 500, 1000 and 1500 elapsed, reporting 2500,
    // 2000 and 1500. remainingMs() reads the source's current time instead: 3000 - 1600 = 1400.
    rig.source->advance(1600);
    QCOMPARE(rig.ticks, (QList<qint32>{2500, 2000, 1500}));
    QCOMPARE(rig.countdown.remainingMs(), 1400);
}

void CountdownTest::startAlwaysBeginsAfresh()
{
    Rig rig(2000, 500);
    rig.countdown.start();
    rig.source->advance(1500);
    // Restarting at 1500 elapsed resets to the full 2000, so the tick 500 ms later reports 1500,
    // not 0.
    rig.countdown.start();  // while running
    rig.source->advance(500);
    QCOMPARE(rig.ticks.last(), 1500);
    rig.countdown.stop();
    // A duration set while stopped applies at the next start: 10000 - 500 = 9500.
    rig.countdown.setDuration(10000);
    rig.countdown.start();
    rig.source->advance(500);
    QCOMPARE(rig.ticks.last(), 9500);
}

void CountdownTest::stopSilencesAndResumeContinues()
{
    Rig rig(5000, 500);
    rig.countdown.start();
    rig.source->advance(1000);
    rig.countdown.stop();
    QVERIFY(!rig.countdown.isRunning());
    const int before = int(rig.ticks.size());
    // While stopped, 60000 ms add no ticks and remaining stays at 5000 - 1000 = 4000. resume()
    // then counts on from there, so the next tick reports 3500.
    rig.source->advance(60000);
    QCOMPARE(int(rig.ticks.size()), before);
    QCOMPARE(rig.countdown.remainingMs(), 4000);
    rig.countdown.resume();
    rig.source->advance(500);
    QCOMPARE(rig.ticks.last(), 3500);
}

void CountdownTest::lateTicksSeeRealTime()
{
    Rig rig(4000, 500);
    rig.countdown.start();
    rig.source->advance(500);
    // jump() moves the clock without a tick. The next tick therefore reports real elapsed time
    // (500 + 2700 + 500 = 3700, leaving 300), not a count of intervals.
    rig.source->jump(2700);  // the window thread was busy
    rig.source->advance(500);
    QCOMPARE(rig.ticks, (QList<qint32>{3500, 300}));
    rig.source->jump(10000);
    rig.source->advance(1000);
    QCOMPARE(rig.ticks.last(), 0);  // never below zero
}

void CountdownTest::expiresOnce()
{
    Rig rig(1000, 250);
    QSignalSpy expired(&rig.countdown, &Countdown::expired);
    rig.countdown.start();
    // Three times the duration still gives a single expired signal. A fresh start() arms it again.
    rig.source->advance(3000);
    QCOMPARE(expired.count(), 1);
    rig.countdown.start();
    rig.source->advance(3000);
    QCOMPARE(expired.count(), 2);
}

void CountdownTest::systemSourceTicks()
{
    // With no source given, a real one drives the ticks. The test waits up to 5 s for a 20 ms tick
    // and checks its value lies strictly between 0 and the duration.
    Countdown countdown;
    countdown.setDuration(60000);
    countdown.setInterval(20);
    QSignalSpy ticks(&countdown, &Countdown::tick);
    countdown.start();
    QVERIFY(ticks.wait(5000));
    const qint32 remaining = ticks.first().first().toInt();
    QVERIFY(remaining > 0 && remaining < 60000);
    countdown.stop();
}

QTEST_GUILESS_MAIN(CountdownTest)
#include "tst_countdown.moc"
