// The round's clock of a copy whose process is stopped mid-round, as a
// machine that is suspended or a program whose event loop stalls: a host and
// a player (and a spectator) in processes of their own on loopback, with the
// real system clock and the production time-outs. The player's process is
// stopped (SIGSTOP) for a while, then let go on (SIGCONT); a second later its
// clock must be where the host's is.

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <memory>

#include <signal.h>

namespace {

// RoundPhase::Playing, as round_peer prints it.
constexpr int kPlayingPhase = 8;

struct Copy {
    explicit Copy(const QStringList& args)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            while (process.canReadLine())
                lines << QString::fromUtf8(process.readLine()).trimmed();
        });
        process.start(QStringLiteral(ZANDLE_ROUND_PEER), args);
    }
    ~Copy()
    {
        ::kill(pid_t(process.processId()), SIGCONT);
        process.kill();
        process.waitForFinished(5000);
    }

    // The first line from `from` on that starts with `prefix`.
    QString waitFor(const QString& prefix, qsizetype from = 0, int ms = 30000)
    {
        QString found;
        // Empty when no such line came in time; the caller checks.
        (void)QTest::qWaitFor(
            [&] {
                for (qsizetype i = from; i < lines.size(); ++i)
                    if (lines.at(i).startsWith(prefix)) {
                        found = lines.at(i);
                        return true;
                    }
                return false;
            },
            ms);
        return found;
    }
    void tell(const char* line) { process.write(QByteArray(line) + '\n'); }
    // Seconds shown and ms left, asked now.
    std::pair<int, qint64> clock()
    {
        const qsizetype from = lines.size();
        tell("CLOCK");
        const QStringList parts = waitFor(QStringLiteral("CLOCK "), from, 10000).split(u' ');
        return {parts.value(1).toInt(), parts.value(2).toLongLong()};
    }

    QProcess process;
    QStringList lines;
};

}  // namespace

class ClockResyncTest : public QObject {
    Q_OBJECT
private slots:
    // Guards against a clock that carries on from where its ticks stopped
    // (counting ticks, not time): after the stop the player's clock would
    // lag the host's by the stop's length, and the round would end there
    // later than everywhere else. Stopped for less than the peer time-out
    // (the connection holds), and for longer (its seat is taken back).
    void aStoppedCopyComesBackToTheHostsClock_data()
    {
        QTest::addColumn<int>("stoppedMs");
        QTest::newRow("stopped 4 s") << 4000;
        QTest::newRow("stopped 9 s, past the peer time-out") << 9000;
    }
    void aStoppedCopyComesBackToTheHostsClock()
    {
        QFETCH(int, stoppedMs);
        Copy host({QStringLiteral("host"), QStringLiteral("Hank")});
        const QStringList hosted = host.waitFor(QStringLiteral("HOSTED ")).split(u' ');
        QCOMPARE(hosted.size(), 3);
        Copy ann({QStringLiteral("join"), hosted.at(1), hosted.at(2), QStringLiteral("Ann")});
        QVERIFY(!ann.waitFor(QStringLiteral("JOINED")).isEmpty());
        Copy eye({QStringLiteral("join"), hosted.at(1), hosted.at(2), QStringLiteral("Eye"), QStringLiteral("watch")});
        QVERIFY(!eye.waitFor(QStringLiteral("WATCHING")).isEmpty());
        // Everybody is in before the round starts.
        QTest::qWait(500);

        host.tell("START");
        const QString playing = QStringLiteral("PHASE %1").arg(kPlayingPhase);
        QVERIFY(!host.waitFor(playing).isEmpty());
        QVERIFY(!ann.waitFor(playing).isEmpty());
        QVERIFY(!eye.waitFor(playing).isEmpty());
        QTest::qWait(1500);

        QCOMPARE(::kill(pid_t(ann.process.processId()), SIGSTOP), 0);
        QTest::qWait(stoppedMs);
        QCOMPARE(::kill(pid_t(ann.process.processId()), SIGCONT), 0);
        QTest::qWait(1000);

        const auto [hostShown, hostLeft] = host.clock();
        const auto [annShown, annLeft] = ann.clock();
        const auto [eyeShown, eyeLeft] = eye.clock();
        qInfo("stopped %d ms: host %d s (%lld ms), player %d s (%lld ms), spectator %d s (%lld ms)", stoppedMs,
              hostShown, hostLeft, annShown, annLeft, eyeShown, eyeLeft);
        QVERIFY(hostLeft > 0 && hostLeft < 180000 - stoppedMs);
        QVERIFY2(std::abs(annLeft - hostLeft) <= 1000, "the player's clock is not where the host's is");
        QVERIFY2(std::abs(annShown - hostShown) <= 1, "the player's clock does not show the host's time");
        QVERIFY2(std::abs(eyeLeft - hostLeft) <= 1000, "the spectator's clock is not where the host's is");
    }
};

QTEST_MAIN(ClockResyncTest)
#include "tst_clock_resync.moc"
