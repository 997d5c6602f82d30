// The rounds alone through the single-player controller, without a window:
// the deal, the clock and the pause, the player's end, the rules of a board
// played from a code or the history and the way back to the player's own,
// and what it refuses in a session, while a round's end runs or after the
// program's shutdown. A manual clock; boards dealt from a list.
#include "platform/countdown/Countdown.h"
#include "round/Rules.h"
#include "round/RoundClock.h"
#include "round/RoundEnd.h"
#include "round/RoundModel.h"
#include "round/RoundState.h"
#include "round/SinglePlayerController.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zandle;
using namespace zandle::round;

Q_DECLARE_METATYPE(zandle::round::GameLengthChoice)
Q_DECLARE_METATYPE(zandle::round::GameRules)

namespace {

// A board of the rules' size whose cells read A, B, C, ... with a "Q" face
// in cell 1 (the QU face, not yet widened); `mark` tells deals apart.
Letters boardOf(const GameRules& rules, QChar mark)
{
    Letters letters;
    for (int k = 0; k < rules.geometry.cellCount(); ++k)
        letters[std::size_t(k)] = QString(QChar(u'A' + k % 26));
    letters[0] = QStringLiteral("Q");
    letters[1] = QString(mark);
    return letters;
}

// The model, its clock on a manual time source, its end and the controller,
// with the boards the controller dealt.
struct Rig {
    RoundModel model;
    SessionFlags session;
    platform::ManualTickSource* time = new platform::ManualTickSource;
    RoundClock clock{model, time};
    RoundEnd end{model, clock, session};
    SinglePlayerController single{model, clock, end, session};
    QList<Letters> deals;
    QStringList events;  // "starting", "started", "open", "closed", "own" in order

    Rig()
    {
        model.setWordCheck([](const QString&) { return true; });
        single.setDeal([this](const GameRules& rules) {
            deals << boardOf(rules, QChar(char16_t(u'0' + deals.size())));
            return deals.back();
        });
        QObject::connect(&single, &SinglePlayerController::roundStarting, [this] { events << "starting"; });
        QObject::connect(&single, &SinglePlayerController::roundStarted, [this] { events << "started"; });
        QObject::connect(&single, &SinglePlayerController::choiceOpenChanged,
                         [this](bool open) { events << (open ? "open" : "closed"); });
    }

    void seconds(int n) { time->advance(qint64(n) * 1000); }
    // A round of `rules` under way, then over: the rules stay in force.
    void playAndEnd(const GameRules& rules, int seconds)
    {
        QVERIFY(single.playBoard(rules, seconds, boardOf(rules, u'x')));
        QVERIFY(single.end());
    }
};

Letters widened(Letters letters)
{
    widenFaces(letters);
    return letters;
}

GameRules fiveByFive() { return GameRules::chosen(5, 4, RoundMode::Timed); }
GameRules findThemAll() { return GameRules::chosen(4, 3, RoundMode::FindThemAll); }
GameRules sixByFiveLetters() { return GameRules::chosen(6, 5, RoundMode::Timed); }

}  // namespace

class SinglePlayerTest : public QObject {
    Q_OBJECT
private slots:
    void startDealsUnderTheChosenLength_data();
    void startDealsUnderTheChosenLength();
    void findThemAllDealsAgainForWords_data();
    void findThemAllDealsAgainForWords();
    void pauseKeepsTheSecondsOnDisplay_data();
    void pauseKeepsTheSecondsOnDisplay();
    void endStopsTheRoundOnce_data();
    void endStopsTheRoundOnce();
    void choiceOpensWhenPlayStops();
    void refusals_data();
    void refusals();
    void rulesOfAPlayedBoard_data();
    void rulesOfAPlayedBoard();
};

// Guards the deal of Start/ Restart: the chosen length under the rules in
// force (not the one of the round before), the QU face widened on the board,
// the clock running from the full length, the choice closed, and the signals
// in the order the window renders them.
void SinglePlayerTest::startDealsUnderTheChosenLength_data()
{
    QTest::addColumn<GameLengthChoice>("length");
    QTest::addColumn<GameRules>("rules");
    QTest::addColumn<int>("seconds");
    QTest::newRow("Normal, standard") << GameLengthChoice::Normal << GameRules::standard() << kNormalSeconds;
    QTest::newRow("Quickie, standard") << GameLengthChoice::Quickie << GameRules::standard() << kQuickieSeconds;
    QTest::newRow("Extended, 5×5") << GameLengthChoice::Extended << fiveByFive() << kExtendedSeconds;
}

void SinglePlayerTest::startDealsUnderTheChosenLength()
{
    QFETCH(GameLengthChoice, length);
    QFETCH(GameRules, rules);
    QFETCH(int, seconds);
    Rig rig;
    QVERIFY(rig.single.chooseRules(rules));
    QSignalSpy chosen(&rig.single, &SinglePlayerController::lengthChosen);
    rig.single.chooseLength(length);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(rig.single.lengthSeconds(), seconds);
    rig.events.clear();
    QVERIFY(rig.single.start());
    QCOMPARE(rig.events, (QStringList{"starting", "closed", "started"}));
    QCOMPARE(rig.deals.size(), 1);
    QCOMPARE(rig.model.board(), widened(rig.deals.front()));
    QCOMPARE(rig.model.letter(1), QStringLiteral("QU"));
    QCOMPARE(rig.model.gameLength(), seconds);
    QCOMPARE(rig.model.secondsLeft(), seconds);
    QCOMPARE(rig.model.phase(), Phase::Running);
    QVERIFY(rig.clock.isRunning());
    QCOMPARE(rig.clock.countdown().duration(), RoundClock::countdownMs(seconds));
    QVERIFY(!rig.single.choiceOpen());
    QVERIFY(!rig.single.canChooseRules());
    // A restart in mid-round deals afresh and forgets the words found.
    rig.model.pick(1);
    rig.model.pick(2);
    rig.model.pick(3);
    QCOMPARE(rig.model.enterWord().outcome, WordOutcome::Accepted);
    rig.seconds(10);
    QVERIFY(rig.single.start());
    QCOMPARE(rig.deals.size(), 2);
    QCOMPARE(rig.model.board(), widened(rig.deals.back()));
    QCOMPARE(rig.model.wordCount(), 0);
    QCOMPARE(rig.model.secondsLeft(), seconds);
}

// Guards the Find Them All deal: a board with nothing to find is dealt
// again, up to the limit, and the round counts down the words of the board
// it plays (not of a board thrown away).
void SinglePlayerTest::findThemAllDealsAgainForWords_data()
{
    QTest::addColumn<int>("emptyBoards");
    QTest::addColumn<int>("deals");
    QTest::addColumn<int>("wordsLeft");
    QTest::newRow("words on the first board") << 0 << 1 << 2;
    QTest::newRow("words on the third") << 2 << 3 << 2;
    QTest::newRow("none on any: the last dealt is played")
        << kRedealsForWords + 5 << kRedealsForWords + 1 << 0;
}

void SinglePlayerTest::findThemAllDealsAgainForWords()
{
    QFETCH(int, emptyBoards);
    QFETCH(int, deals);
    QFETCH(int, wordsLeft);
    Rig rig;
    QList<Letters> asked;
    rig.single.setWordsOnBoard([&](const GameRules& rules, const Letters& board) {
        asked << board;
        return asked.size() > emptyBoards && !rules.isTimed() ? QStringList{"ABC", "BCD"} : QStringList();
    });
    QVERIFY(rig.single.chooseRules(findThemAll()));
    QVERIFY(rig.single.start());
    QCOMPARE(rig.deals.size(), deals);
    QCOMPARE(asked, rig.deals);
    QCOMPARE(rig.model.board(), widened(rig.deals.back()));
    QCOMPARE(rig.model.wordsToFind(), wordsLeft);
    QCOMPARE(rig.model.wordsLeft(), wordsLeft);
    // Find Them All plays the chosen length, for the notices' seconds.
    QCOMPARE(rig.model.gameLength(), kNormalSeconds);
}

// Guards the pause: nothing counts while paused, however long, and play
// carries on from the second on display, a whole second before the next step.
void SinglePlayerTest::pauseKeepsTheSecondsOnDisplay_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("paused");
    QTest::newRow("at once, a minute") << 0 << 60;
    QTest::newRow("after 40 s, ten minutes") << 40 << 600;
    QTest::newRow("in the last seconds") << 175 << 30;
}

void SinglePlayerTest::pauseKeepsTheSecondsOnDisplay()
{
    QFETCH(int, before);
    QFETCH(int, paused);
    Rig rig;
    QVERIFY(rig.single.start());
    rig.seconds(before);
    const int left = rig.model.secondsLeft();
    QCOMPARE(left, kNormalSeconds - before);
    QVERIFY(rig.single.pause());
    QVERIFY(!rig.single.pause());  // once
    QCOMPARE(rig.model.phase(), Phase::Paused);
    QVERIFY(!rig.clock.isRunning());
    QVERIFY(rig.single.canEnd());  // a paused round can still be ended
    rig.seconds(paused);
    QCOMPARE(rig.model.secondsLeft(), left);
    QVERIFY(rig.single.resume());
    QVERIFY(!rig.single.resume());
    QCOMPARE(rig.model.phase(), Phase::Running);
    rig.seconds(1);
    QCOMPARE(rig.model.secondsLeft(), left - 1);
}

// Guards the player's end: at once, the clock stopped, the board dead and
// the choice of rules open again; a second end (or one after the clock's
// own) does nothing; a round never started cannot be ended.
void SinglePlayerTest::endStopsTheRoundOnce_data()
{
    QTest::addColumn<bool>("paused");
    QTest::newRow("while running") << false;
    QTest::newRow("while paused") << true;
}

void SinglePlayerTest::endStopsTheRoundOnce()
{
    QFETCH(bool, paused);
    Rig rig;
    QVERIFY(!rig.single.canEnd());
    QVERIFY(!rig.single.end());
    QVERIFY(rig.single.start());
    rig.seconds(5);
    if (paused)
        QVERIFY(rig.single.pause());
    QSignalSpy stopped(&rig.end, &RoundEnd::playStopped);
    QSignalSpy finished(&rig.end, &RoundEnd::finished);
    QVERIFY(rig.single.end());
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rig.model.phase(), Phase::Ended);
    QVERIFY(!rig.clock.isRunning());
    QVERIFY(rig.single.choiceOpen());
    QVERIFY(rig.single.canChooseRules());
    QVERIFY(rig.single.canStart());
    QVERIFY(!rig.single.end());
    QCOMPARE(finished.count(), 1);
}

// Guards when the Game menu's choice comes back after the clock runs out:
// not while the end's first pause runs (the board still shows the last
// second), only once play has stopped, and Start/ Restart waits for the end.
void SinglePlayerTest::choiceOpensWhenPlayStops()
{
    Rig rig;
    rig.single.chooseLength(GameLengthChoice::Quickie);
    QVERIFY(rig.single.start());
    rig.events.clear();
    rig.seconds(kQuickieSeconds);
    QCOMPARE(rig.model.phase(), Phase::Ending);
    QVERIFY(!rig.single.choiceOpen());
    QVERIFY(!rig.single.canStart());
    QVERIFY(!rig.single.start());
    QVERIFY(!rig.single.canEnd());
    QVERIFY(!rig.single.end());
    QVERIFY(!rig.single.pause());
    QSignalSpy stopped(&rig.end, &RoundEnd::playStopped);
    QVERIFY(stopped.wait());
    QVERIFY(rig.single.choiceOpen());
    QCOMPARE(rig.events, QStringList{"open"});
    QVERIFY(!rig.single.canStart());  // the result is still to come
    QSignalSpy finished(&rig.end, &RoundEnd::finished);
    QVERIFY(finished.wait());
    QVERIFY(rig.single.canStart());
    QCOMPARE(rig.deals.size(), 1);
}

// Guards the rounds alone against a session and against the shutdown: in a
// session the session's round is the only one (no deal, no pause, no end, no
// board played, no rules chosen); after the shutdown nothing starts again,
// not even the round a pause box was holding.
void SinglePlayerTest::refusals_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("paused");
    QTest::newRow("in a session, a round running") << "session" << false;
    QTest::newRow("in a session, a round paused") << "session" << true;
    QTest::newRow("after the shutdown, a round running") << "halted" << false;
    QTest::newRow("after the shutdown, a round paused") << "halted" << true;
}

void SinglePlayerTest::refusals()
{
    QFETCH(QString, state);
    QFETCH(bool, paused);
    Rig rig;
    QVERIFY(rig.single.start());
    if (paused)
        QVERIFY(rig.single.pause());
    if (state == QLatin1String("session"))
        rig.session.multiPlayer = true;
    else
        rig.single.halt();
    if (paused)
        QVERIFY(!rig.single.resume());
    else
        QVERIFY(!rig.single.pause());
    QCOMPARE(rig.model.phase(), paused ? Phase::Paused : Phase::Running);
    QVERIFY(!rig.single.canStart());
    QVERIFY(!rig.single.start());
    QVERIFY(!rig.single.canEnd());
    QVERIFY(!rig.single.end());
    QVERIFY(!rig.single.canPlayBoard(fiveByFive()));
    QVERIFY(!rig.single.playBoard(fiveByFive(), kNormalSeconds, boardOf(fiveByFive(), u'x')));
    QVERIFY(!rig.single.canChooseRules());
    QVERIFY(!rig.single.chooseRules(fiveByFive()));
    QCOMPARE(rig.model.rules(), GameRules::standard());
    QCOMPARE(rig.deals.size(), 1);
    if (state == QLatin1String("halted")) {
        QVERIFY(!rig.clock.isRunning());
        rig.seconds(kNormalSeconds + 10);
        // No end runs on a program that has shut down.
        QCOMPARE(rig.model.phase(), paused ? Phase::Paused : Phase::Running);
    }
}

// Guards the rules of a board played from a challenge code or the history:
// they are in force for that round only; the next Start/ Restart deals under
// the player's own again, unless the player chose rules since (even the
// board's own) or a session began. The Game menu always shows the player's own.
void SinglePlayerTest::rulesOfAPlayedBoard_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<GameRules>("own");        // what ownRules() answers after the steps
    QTest::addColumn<GameRules>("nextDeal");   // the rules the next start deals under
    QTest::addColumn<bool>("given");           // the board on show is a given one (the window's Challenge mark)
    const GameRules standard = GameRules::standard();
    QTest::newRow("a played board, then start") << QStringList{"play 5x5"} << standard << standard << true;
    QTest::newRow("two played boards: back to the first own")
        << QStringList{"play 5x5", "play find"} << standard << standard << true;
    QTest::newRow("own rules 6×6, a 5×5 board") << QStringList{"choose 6x6", "play 5x5"} << sixByFiveLetters()
                                               << sixByFiveLetters() << true;
    QTest::newRow("chosen since: the choice stays")
        << QStringList{"play 5x5", "choose find"} << findThemAll() << findThemAll() << true;
    QTest::newRow("the board's own rules chosen: they stay")
        << QStringList{"play 5x5", "choose 5x5"} << fiveByFive() << fiveByFive() << true;
    QTest::newRow("a session in between: the session's rules are the last")
        << QStringList{"play 5x5", "session"} << fiveByFive() << fiveByFive() << false;
    QTest::newRow("a board of the player's own rules") << QStringList{"play standard"} << standard << standard
                                                      << true;
    QTest::newRow("rules chosen, no board played") << QStringList{"choose 6x6"} << sixByFiveLetters()
                                                  << sixByFiveLetters() << false;
}

void SinglePlayerTest::rulesOfAPlayedBoard()
{
    QFETCH(QStringList, steps);
    QFETCH(GameRules, own);
    QFETCH(GameRules, nextDeal);
    QFETCH(bool, given);
    Rig rig;
    QSignalSpy ownChanged(&rig.single, &SinglePlayerController::ownRulesChanged);
    QSignalSpy givenChanged(&rig.single, &SinglePlayerController::givenBoardChanged);
    for (const QString& step : steps) {
        const QString what = step.section(u' ', 1);
        const GameRules rules = what == QLatin1String("5x5")    ? fiveByFive()
                                : what == QLatin1String("6x6")  ? sixByFiveLetters()
                                : what == QLatin1String("find") ? findThemAll()
                                                                : GameRules::standard();
        if (step.startsWith(QLatin1String("play"))) {
            const GameRules before = rig.single.ownRules();
            rig.playAndEnd(rules, kQuickieSeconds);
            QCOMPARE(rig.model.rules(), rules);               // the board's rules in force
            QCOMPARE(rig.model.gameLength(), rules.isTimed() ? kQuickieSeconds : kNormalSeconds);
            QCOMPARE(rig.model.board(), widened(boardOf(rules, u'x')));
            QCOMPARE(rig.single.ownRules(), before);          // the menu shows the player's own
        } else if (step.startsWith(QLatin1String("choose"))) {
            QVERIFY(rig.single.chooseRules(rules));
        } else if (step == QLatin1String("session")) {
            rig.session.multiPlayer = true;
            rig.single.sessionEntered();
            rig.session.multiPlayer = false;
            rig.single.sessionLeft();
        }
    }
    QVERIFY(ownChanged.count() > 0);
    QCOMPARE(rig.single.ownRules(), own);
    // Guards the board of a code or the history that nothing marked as
    // such: given from its play until the next start or session, and told.
    QCOMPARE(rig.single.isGivenBoard(), given);
    QCOMPARE(givenChanged.isEmpty() ? false : givenChanged.last().at(0).toBool(), given);
    QVERIFY(rig.single.start());
    QVERIFY(!rig.single.isGivenBoard());
    QCOMPARE(rig.model.rules(), nextDeal);
    QCOMPARE(rig.model.geometry(), nextDeal.geometry);
    QCOMPARE(rig.model.board(), widened(rig.deals.back()));
    QCOMPARE(rig.single.ownRules(), nextDeal);
}

QTEST_MAIN(SinglePlayerTest)
#include "tst_single_player.moc"
