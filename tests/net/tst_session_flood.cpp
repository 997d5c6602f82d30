// One member floods the session with the largest chat messages while the
// others play on: the host's memory stays bounded, the others stay connected,
// and a state request to the host is answered within a second throughout.

#include "NetTestSupport.h"
#include "RawPeer.h"
#include "platform/session/Wire.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace zandle::nettest;
namespace wire = zandle::platform::session::wire;

namespace {

constexpr int kFloodMessages = 2000;
constexpr int kFloodTextChars = 60 * 1000;
constexpr qint64 kMaxRssGrowthKb = 100 * 1024;
constexpr int kAnswerWithinMs = 1000;
constexpr int kAskEveryMs = 200;
constexpr qint32 kKindPrivate = 68;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer holds freed memory in quarantine (256 MB by default): the
// resident size says nothing about the service there.
constexpr bool kRssTellsGrowth = false;
#else
constexpr bool kRssTellsGrowth = true;
#endif

qint64 rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

}  // namespace

class SessionFloodTest : public QObject {
    Q_OBJECT

private slots:
    // Guards against one member's flood of 60 KB chat messages growing the
    // host without bound (an unbounded receive queue, no rate limit), starving
    // its answers (a state request unanswered for minutes) and knocking the
    // other members out.
    void floodFromOneMemberHarmsNobody()
    {
        Net net(loopbackOptions());   // production allowance and time-outs
        net.hostPort = freePort();
        SessionData session;
        SessionService* host = net.host(session, QStringLiteral("Hank"));
        SessionService* ann = net.join(session, QStringLiteral("Ann"));
        SessionService* bob = net.join(session, QStringLiteral("Bob"));
        QVERIFY(host && ann && bob);
        RawPeer mallory(session.hostPort);
        QVERIFY(mallory.joinAs(session, QStringLiteral("Mallory")));
        QTRY_COMPARE(host->enumPlayers()->count(), 4);
        QTRY_COMPARE(bob->enumPlayers()->count(), 4);
        for (SessionService* s : {host, ann, bob})
            drain(*s);

        // Each copy's program reacts to what its service hands out; the host
        // answers state requests.
        QElapsedTimer clock;
        clock.start();
        qint64 askedAt = -1;
        qint64 slowestAnswer = 0;
        int answers = 0;
        int floodSeenByAnn = 0;
        connect(host, &SessionService::messageReceived, this, [&](PlayerId from, PlayerId, const Message& in) {
            Message body = in;
            if (body.readLong().valueOr(0) == kKindPrivate && body.readString().valueOr({}) == "state?")
                QCOMPARE(host->send(host->localPlayerId(), from, textMessage(kKindPrivate, "state!")), kOk);
        });
        connect(ann, &SessionService::messageReceived, this, [&](PlayerId from, PlayerId, const Message& in) {
            Message body = in;
            if (from == host->localPlayerId() && askedAt >= 0 && body.readLong().valueOr(0) == kKindPrivate
                && body.readString().valueOr({}) == "state!") {
                slowestAnswer = std::max(slowestAnswer, clock.elapsed() - askedAt);
                askedAt = -1;
                ++answers;
            } else if (in.size() > kFloodTextChars) {
                ++floodSeenByAnn;
            }
        });
        QTimer ask;
        ask.setInterval(kAskEveryMs);
        connect(&ask, &QTimer::timeout, this, [&] {
            if (askedAt >= 0) {
                slowestAnswer = std::max(slowestAnswer, clock.elapsed() - askedAt);   // still waiting
                return;
            }
            askedAt = clock.elapsed();
            QCOMPARE(ann->send(ann->localPlayerId(), host->localPlayerId(), textMessage(kKindPrivate, "state?")), kOk);
        });
        const qint64 rssBefore = rssKb();
        qint64 rssPeak = rssBefore;
        QTimer sample;
        sample.setInterval(50);
        connect(&sample, &QTimer::timeout, this, [&] { rssPeak = std::max(rssPeak, rssKb()); });
        ask.start();
        sample.start();

        Message chat;
        chat.writeLong(3);
        chat.writeString(QString(kFloodTextChars, QLatin1Char('f')));
        const QByteArray frame = RawPeer::data(kAllPlayers, chat.bytes());
        std::atomic<int> sent{0};
        std::atomic<bool> done{false};
        std::thread flood([&] {
            for (int i = 0; i < kFloodMessages && mallory.write(frame); ++i)
                ++sent;
            done = true;
        });
        const bool finished = QTest::qWaitFor([&] { return done.load(); }, 100000);
        settle(1000);   // whatever was let through arrives
        ask.stop();
        sample.stop();
        flood.join();
        QVERIFY(finished);

        qInfo("flood: %d of %d messages sent in %lld ms; host RSS %lld MB before, peak +%lld MB; "
              "%d state answers, slowest %lld ms; %d flood messages reached Ann",
              sent.load(), kFloodMessages, clock.elapsed(), rssBefore / 1024, (rssPeak - rssBefore) / 1024, answers,
              slowestAnswer, floodSeenByAnn);
        QCOMPARE(sent.load(), kFloodMessages);
        if (kRssTellsGrowth)
            QVERIFY(rssPeak - rssBefore < kMaxRssGrowthKb);
        QVERIFY(answers >= 3);
        QVERIFY(slowestAnswer < kAnswerWithinMs);
        // The excess was dropped at the host: only what the allowance lets through reached Ann.
        QVERIFY(floodSeenByAnn < 20);
        QVERIFY(!ann->connectionLost() && !bob->connectionLost());
        QCOMPARE(host->enumPlayers()->count(), 4);
        QCOMPARE(ann->enumPlayers()->count(), 4);
    }
};

QTEST_GUILESS_MAIN(SessionFloodTest)
#include "tst_session_flood.moc"
