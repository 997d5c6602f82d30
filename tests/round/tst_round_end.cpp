// The clock, the end of a single-player round and the high-score decision,
// through their models alone: no window, a manual clock, a real high-score
// file.
#include "platform/countdown/Countdown.h"
#include "round/RoundClock.h"
#include "round/RoundEnd.h"
#include "round/RoundModel.h"
#include "round/RoundState.h"
#include "scores/HighScoreTable.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace zandle;
using namespace zandle::round;
using platform::GameSound;

Q_DECLARE_METATYPE(zandle::round::RoundResult)

namespace {

// A round model, its clock on a manual time source and its end, with every
// step and sound written down in order.
struct Rig {
    RoundModel model;
    SessionFlags session;
    platform::ManualTickSource* time = new platform::ManualTickSource;
    RoundClock clock{model, time};
    RoundEnd end{model, clock, session};
    QStringList steps;  // "ending", "stopped", "over", "result:question", "result:sound", sounds by name
    QStringList texts;  // the clock's texts, in order

    Rig()
    {
        // Cells A..P: every word is a word, so a path of n cubes scores n - 2.
        Letters letters;
        for (int k = 0; k < 16; ++k)
            letters[std::size_t(k)] = QString(QChar(u'A' + k));
        model.setBoard(letters);
        model.setWordCheck([](const QString&) { return true; });
        QObject::connect(&clock, &RoundClock::textChanged, [this](const QString& t) { texts << t; });
        QObject::connect(&clock, &RoundClock::soundRequested, [this](GameSound s) { steps << soundName(s); });
        QObject::connect(&end, &RoundEnd::soundRequested, [this](GameSound s) { steps << soundName(s); });
        QObject::connect(&end, &RoundEnd::ending, [this] { steps << QStringLiteral("ending"); });
        QObject::connect(&end, &RoundEnd::playStopped, [this] { steps << QStringLiteral("stopped"); });
        QObject::connect(&end, &RoundEnd::roundOver, [this] { steps << QStringLiteral("over"); });
        QObject::connect(&end, &RoundEnd::finished, [this](RoundResult r) {
            steps << (r == RoundResult::HighScoreQuestion ? QStringLiteral("result:question") : QStringLiteral("result:sound"));
        });
    }

    static QString soundName(GameSound s)
    {
        switch (s) {
        case GameSound::ClockWarning: return QStringLiteral("warning");
        case GameSound::RoundEnded: return QStringLiteral("end-sound");
        default: return QStringLiteral("other");
        }
    }

    void startRound(int seconds)
    {
        model.clearRound();
        model.setGameLength(seconds);
        model.start();
        clock.start();
    }

    // Enters words along the snake a b c d h g f e i ... until the score is `points`.
    void score(int points)
    {
        static const int snake[] = {1, 2, 3, 4, 8, 7, 6, 5, 9, 10, 11, 12, 16, 15, 14, 13};
        int offset = 0;
        while (model.score() < points) {
            const int length = std::min(points - model.score() + 2, 16 - offset);
            QVERIFY(length >= 3);
            for (int i = 0; i < length; ++i)
                QCOMPARE(model.pick(snake[offset + i]), PickOutcome::Picked);
            QCOMPARE(model.enterWord().outcome, WordOutcome::Accepted);
            offset = (offset + 1) % 4;
        }
        QCOMPARE(model.score(), points);
    }

    void seconds(int n) { time->advance(qint64(n) * 1000); }
    int count(const QString& step) const { return int(steps.count(step)); }
};

}  // namespace

class RoundEndTest : public QObject {
    Q_OBJECT
private slots:
    // Guards the clock's arithmetic: the first second after a start, whole
    // minutes, the last seconds, and the warning on exactly the last eleven steps.
    void clockCountsDown_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("warnings");
        QTest::newRow("first second") << 90 << 1 << "1:29" << 0;
        QTest::newRow("half a second is no second") << 90 << 0 << "" << 0;
        QTest::newRow("a minute gone") << 180 << 60 << "2:00" << 0;
        QTest::newRow("five minutes, one gone") << 300 << 1 << "4:59" << 0;
        QTest::newRow("0:11 is quiet") << 90 << 79 << "0:11" << 0;
        QTest::newRow("0:10 warns") << 90 << 80 << "0:10" << 1;
        QTest::newRow("0:01") << 90 << 89 << "0:01" << 10;
        QTest::newRow("0:00") << 90 << 90 << "0:00" << 11;
        QTest::newRow("nothing after the end") << 90 << 120 << "0:00" << 11;
    }
    void clockCountsDown()
    {
        QFETCH(int, length);
        QFETCH(int, after);
        QFETCH(QString, shown);
        QFETCH(int, warnings);
        Rig rig;
        rig.startRound(length);
        QCOMPARE(rig.clock.countdown().duration(), qint64(length + kClockMarginSeconds) * 1000);
        rig.seconds(after);
        QCOMPARE(rig.texts.isEmpty() ? QString() : rig.texts.last(), shown);
        QCOMPARE(rig.count(QStringLiteral("warning")), warnings);
        QCOMPARE(rig.model.secondsLeft(), std::max(0, length - after));
    }

    // Guards the clock against time that passes without ticks (a stalled
    // window thread, a stopped process, a suspended machine): the next tick
    // shows what the round really has left instead of carrying on from where
    // the ticks stopped, and a round whose length has passed ends at once, so
    // nothing can stretch a round. (Before, a stall left the clock behind by
    // its length until the margin ran out.)
    void timeWithoutTicksCounts_data()
    {
        QTest::addColumn<qint64>("stall");   // ms without ticks, after the first (skipped) tick
        QTest::addColumn<QString>("shown");  // after the next tick
        QTest::addColumn<int>("left");       // the round's seconds left then
        QTest::newRow("no stall") << qint64(0) << "2:59" << 179;
        QTest::newRow("a stall of 4.3 s") << qint64(4300) << "2:55" << 175;
        QTest::newRow("a stall of 100 s") << qint64(100000) << "1:19" << 79;
        QTest::newRow("a stall up to 1 ms before the end") << qint64(178999) << "0:01" << 1;
        QTest::newRow("a stall up to the end") << qint64(179000) << "0:00" << 0;
        QTest::newRow("far past the end") << qint64(400000) << "0:00" << 0;
    }
    void timeWithoutTicksCounts()
    {
        QFETCH(qint64, stall);
        QFETCH(QString, shown);
        QFETCH(int, left);
        Rig rig;
        QSignalSpy ran(&rig.clock, &RoundClock::ranOut);
        rig.startRound(180);
        rig.time->advance(500);  // the first tick is skipped
        rig.time->jump(stall);
        rig.time->advance(500);
        QCOMPARE(rig.texts.last(), shown);
        QCOMPARE(rig.model.secondsLeft(), left);
        QCOMPARE(ran.count(), left == 0 ? 1 : 0);
        QCOMPARE(rig.clock.isRunning(), left > 0);
        // From there it counts on as ever, a second every second.
        if (left > 1) {
            rig.time->advance(1000);
            QCOMPARE(rig.model.secondsLeft(), left - 1);
        }
    }

    // Guards the pause: time spent paused does not count, and carrying on
    // starts a countdown of the seconds left plus the margin, so a long
    // pause cannot trip the margin either.
    void pauseCarriesOnFromTheSecondShown()
    {
        Rig rig;
        rig.startRound(180);
        rig.seconds(45);
        QVERIFY(rig.clock.pause());
        QVERIFY(!rig.clock.pause());
        QVERIFY(!rig.clock.isRunning());
        rig.seconds(1000);
        QCOMPARE(rig.texts.last(), QStringLiteral("2:15"));
        QVERIFY(rig.clock.resume());
        QCOMPARE(rig.clock.countdown().duration(), qint64(135 + kClockMarginSeconds) * 1000);
        rig.seconds(1);
        QCOMPARE(rig.texts.last(), QStringLiteral("2:14"));
        rig.seconds(134);
        QCOMPARE(rig.texts.last(), QStringLiteral("0:00"));
        QVERIFY(rig.steps.contains(QStringLiteral("ending")));
    }

    // Guards the end of a single-player round: the clock's end comes in its
    // two pauses, in order, once; the result is the end sound or the
    // high-score question, never both; the phase is Ended afterwards.
    void endOfSinglePlayerRound_data()
    {
        QTest::addColumn<QString>("how");  // "clock" or "player"
        QTest::addColumn<int>("score");
        QTest::addColumn<QStringList>("steps");  // after the clock warnings
        const QStringList sound{"ending", "stopped", "over", "end-sound", "result:sound"};
        const QStringList question{"ending", "stopped", "over", "result:question"};
        QTest::newRow("clock, no score") << "clock" << 0 << sound;
        QTest::newRow("clock, score below the table") << "clock" << 3 << sound;
        QTest::newRow("clock, score in the table") << "clock" << 9 << question;
        QTest::newRow("player, no score") << "player" << 0 << sound.mid(1);
        QTest::newRow("player, score in the table") << "player" << 9 << question.mid(1);
    }
    void endOfSinglePlayerRound()
    {
        QFETCH(QString, how);
        QFETCH(int, score);
        QFETCH(QStringList, steps);
        Rig rig;
        rig.end.setHighScoreCheck([](int s) { return s > 5; });
        rig.startRound(90);
        rig.score(score);
        rig.seconds(30);
        if (how == QLatin1String("clock")) {
            rig.seconds(60);
            rig.steps.removeAll(QStringLiteral("warning"));
            QCOMPARE(rig.steps, QStringList{"ending"});  // the first pause runs
            QCOMPARE(rig.model.phase(), Phase::Ending);
            QVERIFY(!rig.end.endByPlayer());  // the end already under way is the one end
            QTRY_COMPARE(rig.steps.size(), steps.size());
        } else {
            QVERIFY(rig.end.endByPlayer());  // all at once
            QVERIFY(!rig.clock.isRunning());
        }
        QCOMPARE(rig.steps, steps);
        QCOMPARE(rig.model.phase(), Phase::Ended);
        QCOMPARE(rig.model.score(), score);
        // Nothing more comes, from the player or from the clock.
        QVERIFY(!rig.end.endByPlayer());
        rig.seconds(20);
        QTest::qWait(kClockEndPauseMs + kEndRoundPauseMs);
        QCOMPARE(rig.steps, steps);
    }

    // Guards the shutdown in the middle of the end: a halted end shows and
    // sounds nothing more.
    void haltedEndStops()
    {
        Rig rig;
        rig.startRound(90);
        rig.seconds(90);
        QVERIFY(rig.end.isPending());
        rig.end.halt();
        QTest::qWait(kClockEndPauseMs + kEndRoundPauseMs + 100);
        rig.steps.removeAll(QStringLiteral("warning"));
        QCOMPARE(rig.steps, QStringList{"ending"});
    }

    // Guards the session's end: the round stops at once, the result follows
    // the second pause, and it is never the high-score question however high
    // the score; a round set up but not yet in play can be ended too.
    void sessionEndNeverAsks()
    {
        Rig rig;
        rig.session.multiPlayer = true;
        rig.end.setHighScoreCheck([](int) { return true; });
        rig.startRound(90);
        rig.score(12);
        QVERIFY(rig.end.endForSession());
        QVERIFY(!rig.end.endForSession());
        QCOMPARE(rig.steps, QStringList{"stopped"});
        QTRY_COMPARE(rig.steps, (QStringList{"stopped", "end-sound", "result:sound"}));

        Rig idle;
        idle.session.multiPlayer = true;
        QVERIFY(idle.end.endForSession());
    }

    // Guards the high-score decision against the real table: a score enters
    // only when strictly above the tenth entry; an empty table takes any
    // score above nothing; a session round never asks.
    void highScoreDecision_data()
    {
        QTest::addColumn<QList<int>>("table");  // points already in the table, best first
        QTest::addColumn<int>("score");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("asks");
        const QList<int> full{40, 30, 22, 18, 15, 12, 10, 9, 7, 5};
        QTest::newRow("empty table, zero score") << QList<int>{} << 0 << false << false;
        QTest::newRow("empty table, one point") << QList<int>{} << 1 << false << true;
        QTest::newRow("three entries, zero score") << QList<int>{9, 4, 2} << 0 << false << false;
        QTest::newRow("three entries, below them all") << QList<int>{9, 4, 2} << 1 << false << true;
        QTest::newRow("full, above the tenth") << full << 6 << false << true;
        QTest::newRow("full, equal to the tenth") << full << 5 << false << false;
        QTest::newRow("full, below the tenth") << full << 4 << false << false;
        QTest::newRow("full, zero score") << full << 0 << false << false;
        QTest::newRow("full, above the first") << full << 41 << false << true;
        QTest::newRow("full, in a session") << full << 41 << true << false;
    }
    void highScoreDecision()
    {
        QFETCH(QList<int>, table);
        QFETCH(int, score);
        QFETCH(bool, session);
        QFETCH(bool, asks);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        scores::HighScoreTable scores(dir.filePath(QStringLiteral("hscores")));
        QVERIFY(scores.createHighScoreFile());
        for (int points : table)
            QVERIFY(scores.addHighScore(QStringLiteral("Ann"), {QStringLiteral("Normal"), 1, points, {}}, QDate(2024, 5, 1)));
        // As at start-up: the lowest score comes from the file.
        scores::HighScoreTable reread(scores.filePath());
        QVERIFY(reread.readLowestHighScore());

        Rig rig;
        rig.session.multiPlayer = session;
        rig.end.setHighScoreCheck([&reread](int s) { return reread.qualifies(s); });
        QCOMPARE(rig.end.resultFor(score) == RoundResult::HighScoreQuestion, asks);

        // The same decision at the end of a round with that score.
        if (score <= 14) {
            rig.startRound(90);
            rig.score(score);
            QVERIFY(session ? rig.end.endForSession() : rig.end.endByPlayer());
            QTRY_VERIFY(rig.model.phase() == Phase::Ended);
            QCOMPARE(rig.steps.contains(QStringLiteral("result:question")), asks);
            QCOMPARE(rig.steps.contains(QStringLiteral("end-sound")), !asks);
        }
    }
};

QTEST_GUILESS_MAIN(RoundEndTest)
#include "tst_round_end.moc"
