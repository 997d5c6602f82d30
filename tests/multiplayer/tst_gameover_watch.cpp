// The wait between the end of a multi-player round and the score card, run
// against a recorded round bookkeeping instead of a network. Ticks and the
// 30-second limit are driven by calling their slots, never by waiting.

#include "multiplayer/GameOverWatch.h"
#include "multiplayer/MultiPlayerState.h"
#include "round/RoundState.h"

#include <QTest>

#include <functional>

using zandle::multiplayer::GameOverWatch;

namespace {

// The bookkeeping the watch reads and writes, and a log of what it did.
struct FakeRound {
    bool host = true;
    bool hostRoundOver = false;
    bool scoresReady = false;
    int playerCount = 1;
    int doneCount = 0;
    QStringList log;
    std::function<void()> onBuild;  // runs inside the card build

    GameOverWatch::Hooks hooks()
    {
        GameOverWatch::Hooks h;
        h.sendToAll = [this](const QString& text) { log << "send " + text; };
        h.isHost = [this] { return host; };
        h.hostRoundOver = [this] { return hostRoundOver; };
        h.scoresReady = [this] { return scoresReady; };
        h.playerCount = [this] { return playerCount; };
        h.doneCount = [this] { return doneCount; };
        h.setDoneCount = [this](int n) { doneCount = n; };
        h.hideNotice = [this] { log << "hide"; };
        h.buildScoreCard = [this] {
            log << "build";
            if (onBuild)
                std::exchange(onBuild, nullptr)();
        };
        return h;
    }
    int count(const QString& entry) const { return int(log.count(entry)); }
};

const QStringList kHostScores = {"send <~~~>SCORE", "hide", "build"};

}  // namespace

class TestGameOverWatch : public QObject {
    Q_OBJECT
private slots:
    void timersAreSetUp();
    void hostTick_data();
    void hostTick();
    void limitForcesScoreOnTheNextTick();
    void lateDoneAfterTheLimitStillScores();
    void playerBuildsWhenScoresReady();
    void playerNeverSendsScore();
    void stoppedWatchDoesNothing();
    void nestedTickDoesNotScoreTwice();
    void wiredToTheSessionState();
};

void TestGameOverWatch::timersAreSetUp()
{
    FakeRound round;
    GameOverWatch watch(round.hooks());
    QCOMPARE(watch.tickTimer().interval(), 1000);
    QVERIFY(!watch.tickTimer().isSingleShot());
    QCOMPARE(watch.limitTimer().interval(), 30000);
    QVERIFY(watch.limitTimer().isSingleShot());
    QVERIFY(!watch.isRunning());
    watch.start();
    QVERIFY(watch.isRunning());
    QVERIFY(!watch.limitRunning());
}

// One host tick for a given round state: does SCORE go out, and is the
// limit running afterwards?
void TestGameOverWatch::hostTick_data()
{
    QTest::addColumn<int>("players");
    QTest::addColumn<int>("done");
    QTest::addColumn<bool>("roundOver");
    QTest::addColumn<bool>("scores");
    QTest::addColumn<bool>("limitRunning");

    QTest::newRow("host alone, round over") << 1 << 0 << true << true << false;
    QTest::newRow("host alone, still playing") << 1 << 0 << false << false << false;
    QTest::newRow("three players, one done") << 3 << 1 << true << false << true;
    QTest::newRow("three players, none done") << 3 << 0 << true << false << true;
    QTest::newRow("three players, both done") << 3 << 2 << true << true << false;
    QTest::newRow("others done, host still playing") << 3 << 2 << false << false << false;
    QTest::newRow("count overshot") << 3 << 3 << true << true << false;
    QTest::newRow("ten players, nine done") << 10 << 9 << true << true << false;
}

void TestGameOverWatch::hostTick()
{
    QFETCH(int, players);
    QFETCH(int, done);
    QFETCH(bool, roundOver);
    QFETCH(bool, scores);
    QFETCH(bool, limitRunning);

    FakeRound round;
    round.playerCount = players;
    round.doneCount = done;
    round.hostRoundOver = roundOver;
    GameOverWatch watch(round.hooks());
    watch.start();
    watch.tick();

    if (scores)
        QCOMPARE(round.log, kHostScores);
    else
        QVERIFY(round.log.isEmpty());
    QCOMPARE(watch.isRunning(), !scores);
    QCOMPARE(watch.limitRunning(), limitRunning);
}

void TestGameOverWatch::limitForcesScoreOnTheNextTick()
{
    FakeRound round;
    round.playerCount = 4;
    round.doneCount = 1;
    round.hostRoundOver = true;
    GameOverWatch watch(round.hooks());
    watch.start();

    watch.tick();
    watch.tick();
    QVERIFY(watch.limitRunning());
    QCOMPARE(round.count("send <~~~>SCORE"), 0);

    watch.limitExpired();  // 30 seconds after the first tick with the round over
    QVERIFY(!watch.limitRunning());
    QCOMPARE(round.doneCount, 3);
    QCOMPARE(round.count("send <~~~>SCORE"), 0);

    round.log.clear();
    watch.tick();
    QCOMPARE(round.log, kHostScores);
    QVERIFY(!watch.isRunning());
}

// A DONE counted after the limit forced the count must not hold SCORE back
// for another 30 seconds.
void TestGameOverWatch::lateDoneAfterTheLimitStillScores()
{
    FakeRound round;
    round.playerCount = 3;
    round.hostRoundOver = true;
    GameOverWatch watch(round.hooks());
    watch.start();
    watch.tick();
    watch.limitExpired();
    ++round.doneCount;  // the slow player's DONE
    round.log.clear();
    watch.tick();
    QCOMPARE(round.doneCount, 3);
    QCOMPARE(round.log, kHostScores);
}

void TestGameOverWatch::playerBuildsWhenScoresReady()
{
    FakeRound round;
    round.host = false;
    round.playerCount = 3;
    GameOverWatch watch(round.hooks());
    watch.start();

    watch.tick();
    watch.tick();
    QVERIFY(round.log.isEmpty());
    QVERIFY(watch.isRunning());

    round.scoresReady = true;  // SCORE arrives
    watch.tick();
    QCOMPARE(round.log, (QStringList{"hide", "build"}));
    QVERIFY(!watch.isRunning());
    QVERIFY(!watch.limitRunning());

    watch.tick();  // the timer is stopped: nothing more happens
    QCOMPARE(round.count("build"), 1);
}

// A player never sends SCORE nor starts the host's limit, whatever the counts say.
void TestGameOverWatch::playerNeverSendsScore()
{
    FakeRound round;
    round.host = false;
    round.hostRoundOver = true;
    round.playerCount = 1;
    GameOverWatch watch(round.hooks());
    watch.start();
    for (int i = 0; i < 3; ++i)
        watch.tick();
    QVERIFY(round.log.isEmpty());
    QVERIFY(!watch.limitRunning());
}

void TestGameOverWatch::stoppedWatchDoesNothing()
{
    FakeRound round;
    round.hostRoundOver = true;
    GameOverWatch watch(round.hooks());
    watch.tick();  // never started
    QVERIFY(round.log.isEmpty());

    round.playerCount = 2;
    watch.start();
    watch.tick();
    QVERIFY(watch.limitRunning());
    watch.stop();  // leaving the session
    QVERIFY(!watch.isRunning());
    QVERIFY(!watch.limitRunning());
    round.log.clear();
    round.doneCount = 1;
    watch.tick();
    QVERIFY(round.log.isEmpty());
}

// A box opened while the card is built lets the timers run; a tick delivered
// then must not send SCORE or build the card a second time.
void TestGameOverWatch::nestedTickDoesNotScoreTwice()
{
    FakeRound round;
    round.hostRoundOver = true;
    GameOverWatch watch(round.hooks());
    round.onBuild = [&] { watch.tick(); };
    watch.start();
    watch.tick();
    QCOMPARE(round.count("send <~~~>SCORE"), 1);
    QCOMPARE(round.count("build"), 1);
}

// The same steps on the copy's real bookkeeping: the limit writes doneCount
// there, and the host / player switch follows isHost.
void TestGameOverWatch::wiredToTheSessionState()
{
    zandle::round::SessionFlags flags{true, true, true};
    zandle::multiplayer::MultiPlayerState state;
    state.playerCount = 3;
    state.doneCount = 1;
    FakeRound log;
    GameOverWatch watch(zandle::multiplayer::withRoundBookkeeping(log.hooks(), flags, state));
    watch.start();

    watch.tick();
    QVERIFY(!watch.limitRunning());  // the host's own round is not over yet
    state.hostRoundOver = true;
    watch.tick();
    QVERIFY(watch.limitRunning());
    watch.limitExpired();
    QCOMPARE(state.doneCount, 2);
    watch.tick();
    QCOMPARE(log.count("send <~~~>SCORE"), 1);

    flags.isHost = false;
    watch.start();
    log.log.clear();
    watch.tick();
    QVERIFY(log.log.isEmpty());
    state.scoresReady = true;
    watch.tick();
    QCOMPARE(log.count("build"), 1);
    QCOMPARE(log.count("send <~~~>SCORE"), 0);
}

QTEST_GUILESS_MAIN(TestGameOverWatch)
#include "tst_gameover_watch.moc"
