// Waits that keep the window thread responsive and always end.
#include "platform/core/AppPaths.h"
#include "platform/core/EventPump.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace zandle::platform;

class EventPumpTest : public QObject {
    Q_OBJECT
private slots:
    void yieldRunsQueuedWork();
    void pauseKeepsEventsFlowing();
    void pauseEndsEarlyWhenAbandoned();
    void waitEndsWhenDoneOrAbandoned();
    void paths();
};

void EventPumpTest::yieldRunsQueuedWork()
{
    bool ran = false;
    // A queued call runs only when the event loop processes events, so ran turns true only if
    // yieldToEvents() processes them before it returns.
    QMetaObject::invokeMethod(this, [&] { ran = true; }, Qt::QueuedConnection);
    yieldToEvents();
    QVERIFY(ran);
}

void EventPumpTest::pauseKeepsEventsFlowing()
{
    int fired = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] { ++fired; });
    timer.start(5);
    // A 5 ms timer must fire at least twice during the 200 ms pause, which shows events keep being
    // handled. A pause that runs its full length returns true.
    QVERIFY(pauseResponsive(200));
    QVERIFY(fired >= 2);
}

void EventPumpTest::pauseEndsEarlyWhenAbandoned()
{
    bool quit = false;
    QTimer::singleShot(10, this, [&] { quit = true; });
    QElapsedTimer clock;
    clock.start();
    // The abandon check turns true after 10 ms. pauseResponsive() then returns false, well short
    // of its 60000 ms.
    QVERIFY(!pauseResponsive(60000, [&] { return quit; }));
    QVERIFY(clock.elapsed() < 30000);
}

void EventPumpTest::waitEndsWhenDoneOrAbandoned()
{
    bool done = false;
    QTimer::singleShot(10, this, [&] { done = true; });
    QVERIFY(waitUntil([&] { return done; }));

    bool gone = false;
    QTimer::singleShot(10, this, [&] { gone = true; });
    // The condition never holds here, so waitUntil() ends only through the second callable
    // becoming true, and then it returns false.
    QVERIFY(!waitUntil([] { return false; }, [&] { return gone; }));
}

void EventPumpTest::paths()
{
    // A separator is appended only when the path lacks one.
    QCOMPARE(withTrailingSeparator(QStringLiteral("/opt/zandle")), QStringLiteral("/opt/zandle/"));
    QCOMPARE(withTrailingSeparator(QStringLiteral("/opt/zandle/")), QStringLiteral("/opt/zandle/"));
    QTemporaryDir dir;
    QVERIFY(folderIsWritable(dir.path()));
    QVERIFY(!fileExists(dir.filePath(QStringLiteral("nothing"))));
    // An empty path counts as not existing, while a directory counts as existing.
    QVERIFY(!fileExists(QString()));
    QVERIFY(fileExists(dir.path()));
    QVERIFY(!folderIsWritable(dir.filePath(QStringLiteral("missing"))));
    QVERIFY(userDataFolder().endsWith(QLatin1Char('/')));
}

QTEST_GUILESS_MAIN(EventPumpTest)
#include "tst_event_pump.moc"
