// Whole single-player rounds played through the real main window, offscreen,
// with the clock driven by a manual time source and every message box and
// sound captured.
#include "app/BoardSurface.h"
#include "MainWindowHandles.h"
#include "app/CubeButton.h"
#include "app/GameCopy.h"
#include "app/MainWindow.h"
#include "platform/countdown/Countdown.h"
#include "scores/HighScoreTable.h"
#include "scores/ui/HighScoreWindow.h"
#include "scores/ui/NewHighScoreWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QPointer>
#include <QtTest>

#include "round/Rules.h"

using namespace zandle;
using platform::MsgResult;
using platform::SoundEvent;

#include "GameFixture.h"

using namespace zandle_test;

// Each slot builds its own Game fixture and calls start(). It then drives the real window through
// the handles accessors and checks three things: the widgets, the round model under game.copy, and
// the sounds and message boxes the fixture records. Each _data slot feeds rows to the slot of the
// same name.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startUpState();
    void timerMenuAndDeal();
    void leftPressesBuildAWord();
    void notConnectedIsRefused();
    void pressesOnPickedCubes_data();
    void pressesOnPickedCubes();
    void takingBackQu();
    void rightPressEntersOnlyLongWords();
    void middlePressStartsARound();
    void doubleClickCancels();
    void wordEntryAndScoring();
    void repeatedWordIsRefused();
    void sortedListShowsNewWordInPlace();
    void soundsWhenSwitchedOff();
    void wordButtonWorksOnlyWhileClockRuns();
    void clockRunsToTheEnd();
    void lateTicksCannotStretchARound();
    void noticesAgeAway();
    void pauseHidesTheBoard();
    void restartInMidRound();
    void endThisRoundWithoutHighScore();
    void qualifyingRoundReachesTheTable();
    void closeBoxRunsShutdown();
    void settingsSurviveARestart();
    void publicListingWithdrawnOnExit_data();
    void publicListingWithdrawnOnExit();
    void missingDictionaryStopsStartUp();
    void exitDuringTheEnd_data();
    void exitDuringTheEnd();
    void pressesDuringTheEnd_data();
    void pressesDuringTheEnd();
    void clockAfterPauses_data();
    void clockAfterPauses();
    void exitWhileAMultiPlayerWindowIsUp_data();
    void exitWhileAMultiPlayerWindowIsUp();
};

// A fresh start, before any round is dealt: the sample board sits on disabled cubes, most buttons
// are off, the panels are hidden, the length is Normal at 3:00, sound is on, and a new high-score
// file is on disk.
void MainWindowTest::startUpState()
{
    Game game;
    QVERIFY(game.start());
    app::MainWindow* w = game.w();
    QCOMPARE(w->windowTitle(), QStringLiteral("Zandle Word Game  v4.6  (Single Player)"));
    // The board shown before the first deal, from cube 1 to cube 16. The fixture's cube(k) counts
    // from 1, hence sample[k - 1].
    const QStringList sample = {"QU", "O", "I", "N", "A", "B", "L", "E", "E", "X", "E", "P", "L", "D", "Z", "P"};
    for (int k = 1; k <= 16; ++k) {
        QCOMPARE(game.cube(k)->text(), sample[k - 1]);
        QVERIFY(!game.cube(k)->isEnabled());
    }
    QVERIFY(handles::startButton(w)->isEnabled());
    QVERIFY(handles::wordButton(w)->isEnabled());
    // Cancel, Back, Pause and End This Round all need a word or a running round, so none of them
    // may be live at start-up.
    for (QPushButton* b : {handles::cancelEntryButton(w), handles::backButton(w), handles::pauseButton(w), handles::endRoundButton(w)})
        QVERIFY(!b->isEnabled());
    QVERIFY(!handles::viewScoreButton(w)->isVisible());
    QVERIFY(!handles::noticePanel(w)->isVisible());
    QVERIFY(!handles::gameStatusPanel(w)->isVisible());
    QVERIFY(handles::wordList(w)->isVisible());
    QVERIFY(!handles::sortedWordList(w)->isVisible());
    QVERIFY(!handles::sortedCheck(w)->isChecked());
    QCOMPARE(handles::clockLabel(w)->text(), QStringLiteral("3:00"));
    QCOMPARE(handles::scoreLabel(w)->text(), QStringLiteral("0 Pts"));
    QCOMPARE(handles::wordCountLabel(w)->text(), QStringLiteral("0"));
    QVERIFY(handles::normalRoundAction(w)->isChecked());
    QVERIFY(!handles::shortRoundAction(w)->isChecked() && !handles::longRoundAction(w)->isChecked());
    QVERIFY(handles::enableSoundAction(w)->isChecked());
    // The first three Multi-Player items are enabled and item 3 is not; the later tests open items
    // 0 and 1 from this menu.
    QVERIFY(handles::multiPlayerAction(w, 0)->isEnabled() && handles::multiPlayerAction(w, 1)->isEnabled() && handles::multiPlayerAction(w, 2)->isEnabled());
    QVERIFY(!handles::multiPlayerAction(w, 3)->isEnabled());
    QCOMPARE(handles::shortRoundAction(w)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    QCOMPARE(handles::exitAction(w)->shortcut(), QKeySequence(QStringLiteral("Ctrl+X")));
    QCOMPARE(handles::shortRoundAction(w)->text(), QStringLiteral("&Quickie     1:30 "));
    QCOMPARE(handles::longRoundAction(w)->text(), QStringLiteral("&Extended  5:00"));

    // The high-score file was created with ten empty entries.
    QFile file(game.copy->highScoreFilePath());
    // The file at highScoreFilePath must already exist, because start() wrote it; opening it here
    // fails the test if it did not.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The file is written with CRLF line endings. The count and the exact opening bytes are both
    // compared, so any change to the written layout shows up here.
    QCOMPARE(content.count("\r\n"), 31);
    QVERIFY(content.startsWith("0\r\n-Empty-*00/00/00*---*0*0*\r\n"));
    // An empty table gives a lowest score of 0, so a round worth even 1 point qualifies.
    // scoreAndRunOut and soundsWhenSwitchedOff depend on this.
    QCOMPARE(game.copy->highScores()->lowestHighScore(), qint16(0));
    // game.boxes collects every message request the fixture intercepts; start-up must raise none.
    QVERIFY(game.boxes.isEmpty());
}

void MainWindowTest::timerMenuAndDeal()
{
    Game game;
    QVERIFY(game.start());
    app::MainWindow* w = game.w();
    // Choosing Extended before a round relabels the clock to 5:00 at once, with no round running.
    handles::longRoundAction(w)->trigger();
    QVERIFY(handles::longRoundAction(w)->isChecked() && !handles::normalRoundAction(w)->isChecked());
    QCOMPARE(handles::clockLabel(w)->text(), QStringLiteral("5:00"));
    QTest::mouseClick(handles::startButton(w), Qt::LeftButton);
    // The dealt round takes its length from the checked item: Extended gives 300 seconds, both as
    // the length and as the seconds left.
    QCOMPARE(game.copy->round.gameLength(), 300);
    QCOMPARE(game.copy->round.secondsLeft(), 300);
    QVERIFY(!handles::timerMenu(w)->isEnabled());
    QVERIFY(handles::roundClock(w)->isRunning());
    // The round clock's duration in milliseconds is compared as an exact value, so any change to
    // how it is derived from gameLength shows here.
    QCOMPARE(handles::roundClock(w)->duration(), qint64(306000));
    for (int k = 1; k <= 16; ++k) {
        const QString text = game.cube(k)->text();
        QVERIFY(game.cube(k)->isEnabled());
        // A dealt cube shows either QU or one letter other than Q, and round.letter(k) must agree
        // with the cube's text.
        QVERIFY(text == QLatin1String("QU") || (text.size() == 1 && text != QLatin1String("Q")));
        QCOMPARE(game.copy->round.letter(k), text);
    }
    QVERIFY(handles::pauseButton(w)->isEnabled() && handles::endRoundButton(w)->isEnabled());
    QCOMPARE(game.soundFiles(), QStringList{"Wave6.wav"});

    // game.seconds advances the manual time source, so two ticks run and the label below reads
    // 4:58.
    game.seconds(2);
    // Both the menu item and its Ctrl+Q shortcut reach a disabled action, so Extended stays
    // checked.
    handles::shortRoundAction(w)->trigger();  // disabled: the length cannot change mid-round
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(handles::longRoundAction(w)->isChecked());
    QCOMPARE(handles::clockLabel(w)->text(), QStringLiteral("4:58"));
    // Ending the round re-enables the timer menu. Quickie then takes effect, showing 1:30, and the
    // next deal lasts 90 seconds.
    QTest::mouseClick(handles::endRoundButton(w), Qt::LeftButton);
    QVERIFY(handles::timerMenu(w)->isEnabled());
    handles::shortRoundAction(w)->trigger();
    QCOMPARE(handles::clockLabel(w)->text(), QStringLiteral("1:30"));
    QTest::mouseClick(handles::startButton(w), Qt::LeftButton);
    QCOMPARE(game.copy->round.gameLength(), 90);
}

void MainWindowTest::leftPressesBuildAWord()
{
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    app::MainWindow* w = game.w();
    // pickedCells keeps the order of the presses (6, 7, 3), not the order of the cells on the
    // board.
    game.pick({6, 7, 3});  // QU I T
    QCOMPARE(handles::wordButton(w)->text(), QStringLiteral("QUIT"));
    QCOMPARE(game.copy->round.pickedCells(), (QList<int>{6, 7, 3}));
    for (int k : {6, 7, 3}) {
        QVERIFY(!game.cube(k)->isEnabled());
        QVERIFY(game.cube(k)->picked());
    }
    // Cube 4 is off the path and stays enabled and unpicked: only picked cubes are disabled.
    QVERIFY(game.cube(4)->isEnabled() && !game.cube(4)->picked());
    QVERIFY(handles::cancelEntryButton(w)->isEnabled() && handles::backButton(w)->isEnabled());
    // Each pick plays one Wave6.wav. The slot of the first event is compared as an exact value.
    QCOMPARE(game.soundFiles(), (QStringList{"Wave6.wav", "Wave6.wav", "Wave6.wav"}));
    QCOMPARE(game.sounds.first().slot, 3);

    // Back removes only the last cube, the T at 3. That re-enables cube 3 and plays Wave9.wav.
    QTest::mouseClick(handles::backButton(w), Qt::LeftButton);
    QCOMPARE(handles::wordButton(w)->text(), QStringLiteral("QUI"));
    QVERIFY(game.cube(3)->isEnabled());
    QCOMPARE(game.soundFiles().last(), QStringLiteral("Wave9.wav"));
    // Cancel empties the word, clears pickedCells, frees all sixteen cubes, and disables both of
    // the word-editing buttons.
    QTest::mouseClick(handles::cancelEntryButton(w), Qt::LeftButton);
    QCOMPARE(handles::wordButton(w)->text(), QString());
    QVERIFY(game.copy->round.pickedCells().isEmpty());
    for (int k = 1; k <= 16; ++k)
        QVERIFY(game.cube(k)->isEnabled() && !game.cube(k)->picked());
    QVERIFY(!handles::cancelEntryButton(w)->isEnabled() && !handles::backButton(w)->isEnabled());
}

// A press on a cube that does not touch the last one is refused. The word stays "C", cube 4 stays
// enabled and off the path, and the notice and Wave2.wav come at the level compared below.
void MainWindowTest::notConnectedIsRefused()
{
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    game.pick({1});
    game.press(4);  // S does not touch C
    app::MainWindow* w = game.w();
    QCOMPARE(handles::wordButton(w)->text(), QStringLiteral("C"));
    QCOMPARE(handles::noticePanel(w)->text(), QStringLiteral("LETTER NOT CONNECTED!"));
    QVERIFY(handles::noticePanel(w)->isVisible());
    QVERIFY(game.cube(4)->isEnabled());
    QCOMPARE(game.soundFiles().last(), QStringLiteral("Wave2.wav"));
    QCOMPARE(game.sounds.last().level, -200);
}

void MainWindowTest::pressesOnPickedCubes_data()
{
    // Two rows with CAT picked (cubes 1, 2, 3). Pressing cube 3, the last one, takes it back and
    // leaves "CA"; pressing cube 2, an earlier one, leaves "CAT".
    QTest::addColumn<int>("pressed");
    QTest::addColumn<QString>("wordAfter");
    QTest::newRow("the last picked cube takes it back") << 3 << "CA";
    QTest::newRow("an earlier picked cube does nothing") << 2 << "CAT";
}

void MainWindowTest::pressesOnPickedCubes()
{
    QFETCH(int, pressed);
    QFETCH(QString, wordAfter);
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    game.pick({1, 2, 3});
    // The cube is disabled: the press lands on the board surface behind it.
    game.press(pressed);
    QCOMPARE(handles::wordButton(game.w())->text(), wordAfter);
    // Cube 3 is enabled again only in the take-back row.
    QCOMPARE(game.cube(3)->isEnabled(), wordAfter == QLatin1String("CA"));

    // A press exactly on the border of the last cube is not inside it.
    const QRect last = game.cube(game.copy->round.lastCube())->geometry();
    const QString before = handles::wordButton(game.w())->text();
    game.pressSurface(QPoint(last.left(), last.center().y()));
    QCOMPARE(handles::wordButton(game.w())->text(), before);
}

void MainWindowTest::takingBackQu()
{
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    game.pick({7, 6});  // I QU
    QCOMPARE(handles::wordButton(game.w())->text(), QStringLiteral("IQU"));
    // Pressing the QU cube while it is last removes both of its letters at once: "IQU" becomes
    // "I".
    game.press(6);
    QCOMPARE(handles::wordButton(game.w())->text(), QStringLiteral("I"));
    // Cube 7 is now the last cube, so pressing it empties the word; then QU alone is picked.
    game.press(7);
    game.pick({6});
    QCOMPARE(handles::wordButton(game.w())->text(), QStringLiteral("QU"));
    // Back on a word of one cube leaves it empty, which turns both Back and Cancel off.
    QTest::mouseClick(handles::backButton(game.w()), Qt::LeftButton);
    QCOMPARE(handles::wordButton(game.w())->text(), QString());
    QVERIFY(!handles::backButton(game.w())->isEnabled() && !handles::cancelEntryButton(game.w())->isEnabled());
    QVERIFY(game.cube(6)->isEnabled());
}

void MainWindowTest::rightPressEntersOnlyLongWords()
{
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    app::MainWindow* w = game.w();
    // Two letters are never entered: refused with a notice and the
    // refusal's sound, and dropped as a refused word is; a right press with
    // no word does nothing.
    game.pick({6});  // QU: two letters
    game.sounds.clear();
    // Cube 1 is not on the path, yet the right press still acts as Enter; QU alone is refused as
    // two letters.
    game.press(1, Qt::RightButton);
    QCOMPARE(handles::noticePanel(w)->text(), QStringLiteral("TOO SHORT!"));
    QCOMPARE(game.soundFiles(), QStringList{QStringLiteral("Wave8.wav")});
    QCOMPARE(handles::wordButton(w)->text(), QString());
    // A right press with no word being built plays nothing, so the sound list still holds only the
    // one Wave8.wav.
    game.pressSurface(game.emptySurfacePoint(), Qt::RightButton);
    QCOMPARE(game.soundFiles(), QStringList{QStringLiteral("Wave8.wav")});
    QCOMPARE(handles::wordList(w)->count(), 0);

    game.pick({6, 7, 3});  // QUIT
    // A right press on the unpicked cube 16 enters QUIT without adding cube 16. Four letters, with
    // QU counting as two, score 2 points.
    game.press(16, Qt::RightButton);
    QCOMPARE(game.items(handles::wordList(w)), QStringList{"QUIT"});
    QCOMPARE(handles::scoreLabel(w)->text(), QStringLiteral("2 Pts"));

    game.pick({3, 7, 8});  // TIE
    // A right press on empty surface also enters, so TIE joins the list and the word button
    // clears.
    game.pressSurface(game.emptySurfacePoint(), Qt::RightButton);
    QCOMPARE(game.items(handles::wordList(w)), (QStringList{"QUIT", "TIE"}));
    QCOMPARE(handles::wordButton(w)->text(), QString());
}

void MainWindowTest::middlePressStartsARound()
{
    Game game;
    QVERIFY(game.start());
    app::MainWindow* w = game.w();
    // Cubes are disabled before the first deal: the press reaches the surface.
    game.press(5, Qt::MiddleButton);
    QVERIFY(handles::roundClock(w)->isRunning());
    QVERIFY(game.cube(5)->isEnabled());
    game.seconds(10);
    QCOMPARE(handles::clockLabel(w)->text(), QStringLiteral("2:50"));
    // After ten seconds (2:50), a middle press on an enabled cube deals a fresh round, and the
    // clock is back at 3:00.
    game.press(5, Qt::MiddleButton);  // on an enabled cube: a fresh round
    QCOMPARE(handles::clockLabel(w)->text(), QStringLiteral("3:00"));
    game.pressSurface(game.emptySurfacePoint(), Qt::MiddleButton);
    // Each round start plays one Wave6.wav. A count of 3 proves that the middle press on empty
    // surface dealt a third round.
    QCOMPARE(game.soundFiles().count(QStringLiteral("Wave6.wav")), 3);
}

void MainWindowTest::doubleClickCancels()
{
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    game.pressSurface(game.emptySurfacePoint());
    // A double-click with no word has nothing to cancel, so it is silent.
    QTest::mouseDClick(handles::board(game.w()), Qt::LeftButton, {}, game.emptySurfacePoint());
    QVERIFY(game.sounds.isEmpty());  // nothing to cancel
    game.pick({1, 2});
    // With C and A picked, a double-click on empty surface drops the word and frees both cubes, as
    // Cancel does.
    QTest::mouseDClick(handles::board(game.w()), Qt::LeftButton, {}, game.emptySurfacePoint());
    QCOMPARE(handles::wordButton(game.w())->text(), QString());
    QVERIFY(game.cube(1)->isEnabled() && game.cube(2)->isEnabled());
    QVERIFY(!handles::cancelEntryButton(game.w())->isEnabled());
}

void MainWindowTest::wordEntryAndScoring()
{
    Game game;
    QVERIFY(game.start());
    // The dictionary is asked directly first, so the refusal of XEN later comes from the
    // dictionary and not from the board.
    QVERIFY(game.copy->spell.isWordCorrect(QStringLiteral("QUITE")));
    QVERIFY(!game.copy->spell.isWordCorrect(QStringLiteral("XEN")));
    game.startRoundWithKnownBoard();
    app::MainWindow* w = game.w();

    game.pick({1, 2, 3});  // CAT
    QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);
    // One point reads "1 Pt", singular, while every other score reads "Pts". The new word is
    // current at row 0.
    QCOMPARE(handles::scoreLabel(w)->text(), QStringLiteral("1 Pt"));
    QCOMPARE(handles::wordCountLabel(w)->text(), QStringLiteral("1"));
    QCOMPARE(handles::wordList(w)->currentRow(), 0);
    // The whole SoundEvent is compared: kind, full path under ZANDLE_DATA_DIR, and the two
    // numbers, each as an exact value.
    QCOMPARE(game.sounds.last(), (SoundEvent{SoundEvent::Kind::Wave, QStringLiteral(ZANDLE_DATA_DIR "Wave1.wav"), 1, -600}));

    game.pick({6, 7, 3, 8});  // QUITE: five letters, three points
    // A right press on cube 8, the picked last cube, enters the word instead of taking E back.
    // QUITE's 3 points plus CAT's 1 give 4.
    game.press(8, Qt::RightButton);  // a right press on a picked cube still enters
    QCOMPARE(handles::scoreLabel(w)->text(), QStringLiteral("4 Pts"));
    QCOMPARE(handles::wordCountLabel(w)->text(), QStringLiteral("2"));

    game.pick({12, 8, 11});  // XEN: not a word
    // A word the dictionary lacks shows "? XEN ?", plays Wave8.wav at the level compared, leaves
    // both lists and the score alone, and frees every cube.
    game.press(11, Qt::RightButton);
    QCOMPARE(handles::noticePanel(w)->text(), QStringLiteral("? XEN ?"));
    QVERIFY(handles::noticePanel(w)->isVisible());
    QCOMPARE(handles::scoreLabel(w)->text(), QStringLiteral("4 Pts"));
    QCOMPARE(game.soundFiles().last(), QStringLiteral("Wave8.wav"));
    QCOMPARE(game.sounds.last().level, -1600);
    QCOMPARE(game.items(handles::wordList(w)), (QStringList{"CAT", "QUITE"}));
    QCOMPARE(game.items(handles::sortedWordList(w)), (QStringList{"CAT", "QUITE"}));
    for (int k = 1; k <= 16; ++k)
        QVERIFY(game.cube(k)->isEnabled());
}

void MainWindowTest::repeatedWordIsRefused()
{
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    app::MainWindow* w = game.w();
    game.pick({3, 7, 8});  // TIE
    QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);
    game.pick({1, 2, 3});  // CAT
    QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);
    // TIE is entered a second time. It is refused with Wave3.wav, the score stays at 1 + 1, the
    // list keeps 2 items, row 0 (the first TIE) is highlighted, and the word is dropped.
    game.pick({3, 7, 8});
    QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);
    QCOMPARE(handles::noticePanel(w)->text(), QStringLiteral("WORD ALREADY IN LIST!"));
    QCOMPARE(game.soundFiles().last(), QStringLiteral("Wave3.wav"));
    QCOMPARE(handles::scoreLabel(w)->text(), QStringLiteral("2 Pts"));
    QCOMPARE(handles::wordList(w)->count(), 2);
    QCOMPARE(handles::wordList(w)->currentRow(), 0);  // the earlier TIE is highlighted
    QCOMPARE(handles::wordButton(w)->text(), QString());
}

void MainWindowTest::sortedListShowsNewWordInPlace()
{
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    app::MainWindow* w = game.w();
    // Clicking the check box near its left edge swaps in the sorted list, hiding the list that
    // keeps entry order.
    QTest::mouseClick(handles::sortedCheck(w), Qt::LeftButton, {}, QPoint(8, handles::sortedCheck(w)->height() / 2));
    QVERIFY(handles::sortedWordList(w)->isVisible() && !handles::wordList(w)->isVisible());
    for (auto cells : {std::initializer_list<int>{3, 7, 8}, {1, 2, 3, 4}, {4, 7, 3}}) {  // TIE CATS SIT
        game.pick(cells);
        QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);
    }
    // Both lists hold the same words: the sorted one in alphabetical order, the other in the order
    // they were entered. The newest, SIT, is current.
    QCOMPARE(game.items(handles::sortedWordList(w)), (QStringList{"CATS", "SIT", "TIE"}));
    QCOMPARE(game.items(handles::wordList(w)), (QStringList{"TIE", "CATS", "SIT"}));
    QCOMPARE(handles::sortedWordList(w)->currentItem()->text(), QStringLiteral("SIT"));
    // The repeat is found in the sorted list and highlighted there.
    game.pick({1, 2, 3, 4});
    QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);
    QCOMPARE(handles::sortedWordList(w)->currentItem()->text(), QStringLiteral("CATS"));
    // A second click on the check box brings back the entry-order list.
    QTest::mouseClick(handles::sortedCheck(w), Qt::LeftButton, {}, QPoint(8, handles::sortedCheck(w)->height() / 2));
    QVERIFY(handles::wordList(w)->isVisible() && !handles::sortedWordList(w)->isVisible());
}

void MainWindowTest::soundsWhenSwitchedOff()
{
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    app::MainWindow* w = game.w();
    // With sound switched off, accepted words make no sound, and each of the three refusals
    // records "beep" instead of its wave.
    handles::enableSoundAction(w)->trigger();
    QVERIFY(!handles::enableSoundAction(w)->isChecked());
    game.pick({1, 2, 3});
    QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);  // accepted: silent
    QVERIFY(game.sounds.isEmpty());
    game.pick({1});
    game.press(4);  // not connected: beep
    QTest::mouseClick(handles::cancelEntryButton(w), Qt::LeftButton);
    game.pick({1, 2, 3});
    QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);  // repeated: beep
    game.pick({12, 8, 11});
    QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);  // not a word: beep
    QCOMPARE(game.soundFiles(), (QStringList{"beep", "beep", "beep"}));
    // The last ten seconds stay silent; the score of 1 beats the empty table,
    // so the end-of-round window opens with a beep instead of its tune.
    whenShown(game.copy->newHighScoreWindow(), [](QWidget* window) {
        window->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    });
    // 200 seconds run well past the 180-second round. QTRY waits out the end's pauses, and exactly
    // one more beep may appear.
    game.seconds(200);
    QTRY_COMPARE(game.soundFiles(), (QStringList{"beep", "beep", "beep", "beep"}));
    // Triggering the action again turns sound back on in copy.sound(), so the setting does not
    // stick at off.
    handles::enableSoundAction(w)->trigger();
    QVERIFY(game.copy->sound().enabled());
}

void MainWindowTest::wordButtonWorksOnlyWhileClockRuns()
{
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    app::MainWindow* w = game.w();
    game.pick({1, 2, 3});
    // Stopping roundClock directly, with CAT picked, makes the word button do nothing: the list
    // stays empty and CAT stays built.
    game.copy->roundClock()->stop();
    QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);
    QCOMPARE(handles::wordList(w)->count(), 0);
    QCOMPARE(handles::wordButton(w)->text(), QStringLiteral("CAT"));
}

void MainWindowTest::clockRunsToTheEnd()
{
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    app::MainWindow* w = game.w();
    QCOMPARE(handles::clockLabel(w)->text(), QStringLiteral("3:00"));
    // Elapsed seconds paired with the label expected then. Each step advances only the difference;
    // for example 60 - 1 = 59 seconds to reach 2:00.
    const QList<QPair<int, QString>> checks = {{1, "2:59"}, {60, "2:00"}, {115, "1:05"}, {171, "0:09"}};
    int elapsed = 0;
    for (const auto& [at, text] : checks) {
        game.seconds(at - elapsed);
        elapsed = at;
        QCOMPARE(handles::clockLabel(w)->text(), text);
    }
    QCOMPARE(game.soundFiles().count(QStringLiteral("Wave5.wav")), 2);  // 0:10 and 0:09
    // A CA word is left picked as the clock runs out. The extra 9 seconds make 171 + 9 = 180, so
    // the clock reads 0:00. Wave5.wav ticks from 0:10 through 0:00 make 11.
    game.pick({1, 2});
    game.seconds(9);
    QCOMPARE(handles::clockLabel(w)->text(), QStringLiteral("0:00"));
    QCOMPARE(game.soundFiles().count(QStringLiteral("Wave5.wav")), 11);
    // The end's two pauses run, then the end sound: no high score with 0 points.
    QTRY_COMPARE(game.soundFiles().last(), QStringLiteral("Wave4.wav"));
    QVERIFY(!handles::roundClock(w)->isRunning());
    for (int k = 1; k <= 16; ++k)
        QVERIFY(!game.cube(k)->isEnabled());
    // After the end every control that edits or pauses a round is off, the timer menu is back, and
    // the unfinished word is dropped.
    QVERIFY(!handles::pauseButton(w)->isEnabled() && !handles::endRoundButton(w)->isEnabled() && !handles::backButton(w)->isEnabled());
    QVERIFY(handles::timerMenu(w)->isEnabled());
    QCOMPARE(handles::wordButton(w)->text(), QString());
    QCOMPARE(game.cube(1)->text(), QStringLiteral("C"));  // the board stays on display
    QVERIFY(game.boxes.isEmpty());
}

void MainWindowTest::lateTicksCannotStretchARound()
{
    Game game;
    QVERIFY(game.start());

    game.startRoundWithKnownBoard();
    game.seconds(10);
    QCOMPARE(handles::clockLabel(game.w())->text(), QStringLiteral("2:50"));
    // The time source moves on 175 s in one step. With 10 s already played that makes 185 s, past
    // the 180-second round, so the next tick must show 0:00 and stop the clock, not 2:49.
    game.clock->jump(175000);  // the window thread stalled for almost three minutes
    game.seconds(1);
    QCOMPARE(handles::clockLabel(game.w())->text(), QStringLiteral("0:00"));
    QVERIFY(!handles::roundClock(game.w())->isRunning());
    QVERIFY(!game.cube(1)->isEnabled());
}

void MainWindowTest::noticesAgeAway()
{
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    // C then cube 16, which does not touch it, raises the not-connected notice.
    game.pick({1});
    game.press(16);
    app::MainWindow* w = game.w();
    QVERIFY(handles::noticePanel(w)->isVisible());
    // The notice lasts through one tick. The second tick hides it and clears its text.
    game.seconds(1);
    QVERIFY(handles::noticePanel(w)->isVisible());
    game.seconds(1);
    QVERIFY(!handles::noticePanel(w)->isVisible());
    QCOMPARE(handles::noticePanel(w)->text(), QString());
}

void MainWindowTest::pauseHidesTheBoard()
{
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    app::MainWindow* w = game.w();
    for (auto cells : {std::initializer_list<int>{1, 2, 3}, {6, 7, 3, 8}})  // CAT, QUITE
        game.pick(cells), QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);
    // After 45 s of play, 135 s remain, which the box shows as 2:15. The answer callback runs
    // while the box is up and pushes the clock on 30 s.
    game.seconds(45);
    game.answer = [&](const platform::MessageRequest&) {
        game.seconds(30);  // time passing while paused does not count
        return MsgResult::Ok;
    };
    game.sounds.clear();
    QTest::mouseClick(handles::pauseButton(w), Qt::LeftButton);
    QCOMPARE(game.boxes.size(), 1);
    const platform::MessageRequest& box = game.boxes.first();
    // The box text puts its parts on separate lines with bare \r, and it must match exactly, words
    // and points included.
    QCOMPARE(box.text, QStringLiteral("Game Paused... Click OK To Continue\r\rTime remaining: 2:15\r2 Words, 4 Pts"));
    QCOMPARE(box.icon, platform::MsgIcon::Information);
    QCOMPARE(box.title, QStringLiteral("Zandle Word Game"));
    // The fixture notes whether the window was hidden while the box was up; once the box is
    // answered the window must be visible again.
    QVERIFY(game.windowHiddenDuringBox);
    QVERIFY(w->isVisible());
    // The sound list was cleared just before Pause, so exactly two Wave6.wav events come from
    // pausing and resuming.
    QCOMPARE(game.soundFiles(), (QStringList{"Wave6.wav", "Wave6.wav"}));
    // One second after resuming the clock reads 2:14, that is 2:15 minus 1, so the 30 s spent
    // paused are not counted.
    game.seconds(1);
    QCOMPARE(handles::clockLabel(w)->text(), QStringLiteral("2:14"));
}

void MainWindowTest::restartInMidRound()
{
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    app::MainWindow* w = game.w();
    game.pick({1, 2, 3});
    QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);
    game.pick({6, 7});
    game.seconds(40);
    QTest::mouseClick(handles::startButton(w), Qt::LeftButton);
    QCOMPARE(handles::scoreLabel(w)->text(), QStringLiteral("0 Pts"));
    QCOMPARE(handles::wordCountLabel(w)->text(), QStringLiteral("0"));
    QCOMPARE(handles::wordList(w)->count(), 0);
    QCOMPARE(handles::sortedWordList(w)->count(), 0);
    QCOMPARE(handles::wordButton(w)->text(), QString());
    QVERIFY(game.copy->round.pickedCells().isEmpty());
    QCOMPARE(handles::clockLabel(w)->text(), QStringLiteral("3:00"));
    for (int k = 1; k <= 16; ++k)
        QVERIFY(game.cube(k)->isEnabled() && !game.cube(k)->picked());
    // The restarted round counts down from its full length again.
    game.seconds(1);
    QCOMPARE(handles::clockLabel(w)->text(), QStringLiteral("2:59"));
}

void MainWindowTest::endThisRoundWithoutHighScore()
{
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    app::MainWindow* w = game.w();
    // Only C and A are picked and no word is entered, so the round scores 0 and cannot reach the
    // table.
    game.pick({1, 2});
    QTest::mouseClick(handles::endRoundButton(w), Qt::LeftButton);
    QCOMPARE(handles::clockLabel(w)->text(), QStringLiteral("0:00"));
    QVERIFY(!handles::roundClock(w)->isRunning());
    // Wave4.wav, the end sound with no high score, is already present when the click returns, with
    // no QTRY needed.
    QCOMPARE(game.soundFiles().last(), QStringLiteral("Wave4.wav"));
    QVERIFY(!game.cube(1)->isEnabled());
    QVERIFY(handles::timerMenu(w)->isEnabled());
    QVERIFY(handles::startButton(w)->isEnabled());
}

void MainWindowTest::qualifyingRoundReachesTheTable()
{
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    app::MainWindow* w = game.w();
    // QUITE is worth 3 points and CAT 1, so the round ends with 2 words and 4 points.
    for (auto cells : {std::initializer_list<int>{6, 7, 3, 8}, {1, 2, 3}})  // QUITE, CAT
        game.pick(cells), QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);
    game.sounds.clear();

    // The high-score window exists before the round ends, so handlers can be attached to it in
    // advance.
    scores::NewHighScoreWindow* entry = game.copy->newHighScoreWindow();
    QVERIFY(entry);
    bool sawTable = false;
    int highlighted = 0;
    // When the window shows, the handler clicks Command1, types Ada into Text1, arms a second
    // handler for the table that Add opens modally, then clicks Command3.
    whenShown(entry, [&](QWidget*) {
        auto* yes = entry->findChild<QPushButton*>(QStringLiteral("Command1"));
        auto* name = entry->findChild<QLineEdit*>(QStringLiteral("Text1"));
        auto* add = entry->findChild<QPushButton*>(QStringLiteral("Command3"));
        QVERIFY(yes && name && add);
        QTest::mouseClick(yes, Qt::LeftButton);
        QTest::keyClicks(name, QStringLiteral("Ada"));
        // The table opens modally from "Add Me!": close it once it is up.
        whenShown(game.copy->highScoresWindow(), [&](QWidget* table) {
            sawTable = true;
            highlighted = game.copy->highScoresWindow()->highlightedSlot();
            table->findChild<QPushButton*>(QStringLiteral("Command11"))->click();
        });
        QTest::mouseClick(add, Qt::LeftButton);
    });
    // 181 seconds is one more than the 180-second round, so the clock surely runs out.
    game.seconds(181);  // the clock runs out with 4 points
    QTRY_VERIFY(sawTable);
    // The new entry of 4 points lands in slot 1 of the table, which is the slot the table window
    // highlights.
    QCOMPARE(highlighted, 1);
    // For a qualifying round Wave7.wav plays, and Wave4.wav does not.
    QVERIFY(!game.soundFiles().contains(QStringLiteral("Wave4.wav")));
    QVERIFY(game.soundFiles().contains(QStringLiteral("Wave7.wav")));
    // One entry of 4 in a table that was empty still leaves its lowest score at 0.
    QCOMPARE(game.copy->highScores()->lowestHighScore(), qint16(0));
    QVERIFY(game.copy->highScores()->record(1).startsWith(QStringLiteral("Ada*")));
    // The stored record starts with the name and ends with the length name, the word count 2 and
    // the points 4, separated by '*'. The words field joins the words in entry order.
    QVERIFY(game.copy->highScores()->record(1).endsWith(QStringLiteral("*Normal*2*4*")));
    QCOMPARE(game.copy->highScores()->points(1), QStringLiteral("4"));
    QCOMPARE(game.copy->highScores()->words(1), QStringLiteral("QUITE*CAT*"));
}

void MainWindowTest::closeBoxRunsShutdown()
{
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    // The host name is set on the settings directly, then closing the window must save it to the
    // config file.
    game.copy->settings.hostPlayerName = QStringLiteral("Bea");
    QSignalSpy exited(game.copy.get(), &app::GameCopy::exited);
    game.w()->close();
    // Closing the window runs the shutdown exactly once. It also closes the dictionary and writes
    // the conf file under the fixture's configDir.
    QCOMPARE(exited.count(), 1);
    QVERIFY(game.copy->hasExited());
    QVERIFY(!game.copy->spell.isOpen());
    QFile conf(game.configDir.filePath(QStringLiteral("TolvaneSoftware/Zandle.conf")));
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QVERIFY(conf.readAll().contains("Host_Player_Name=Bea"));
}

void MainWindowTest::settingsSurviveARestart()
{
    // The temporary directory outlives both games. The inner scope destroys the first game before
    // the second one reads the same config folder.
    QTemporaryDir config;
    {
        Game game(config.path());
        QVERIFY(game.start());
        QCOMPARE(game.copy->portDialog()->portText(), QStringLiteral("0"));
        // When item 0 opens the port dialog, the handler replaces the text in txtPortNum with
        // 27660 and confirms with Command1.
        whenShown(game.copy->portDialog(), [](QWidget* dialog) {
            auto* port = dialog->findChild<QLineEdit*>(QStringLiteral("txtPortNum"));
            port->selectAll();
            QTest::keyClicks(port, QStringLiteral("27660"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        });
        handles::multiPlayerAction(game.w(), 0)->trigger();
        QCOMPARE(game.copy->settings.portSetting, QStringLiteral("27660"));
        // joinPlayerName is set directly and saved by Exit; hostSessionName, never set, must come
        // back as its default.
        game.copy->settings.joinPlayerName = QStringLiteral("Cleo");
        handles::exitAction(game.w())->trigger();
        QVERIFY(game.copy->hasExited());
    }
    Game again(config.path());
    QVERIFY(again.start());
    QCOMPARE(again.copy->portDialog()->portText(), QStringLiteral("27660"));
    QCOMPARE(again.copy->settings.portSetting, QStringLiteral("27660"));
    QCOMPARE(again.copy->settings.joinPlayerName, QStringLiteral("Cleo"));
    QCOMPARE(again.copy->settings.hostSessionName, QStringLiteral("Zandle Game"));
}

void MainWindowTest::publicListingWithdrawnOnExit_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<int>("stops");
    QTest::newRow("close box") << true << 1;
    QTest::newRow("Exit menu") << false << 2;  // once by the exit, once by the service release
}

void MainWindowTest::publicListingWithdrawnOnExit()
{
    QFETCH(bool, closeBox);
    QFETCH(int, stops);
    Game game;
    QVERIFY(game.start());
    int sent = 0;
    // The copy is marked as listed publicly, and withdrawListing is replaced by a counter. The
    // row's expected count is then compared after the exit.
    game.copy->lobbyConnection.onPublicList = true;
    game.copy->lobbyConnection.withdrawListing = [&sent] { ++sent; };
    if (closeBox)
        game.w()->close();
    else
        handles::exitAction(game.w())->trigger();
    QVERIFY(game.copy->hasExited());
    QCOMPARE(sent, stops);
}

void MainWindowTest::missingDictionaryStopsStartUp()
{
    QTemporaryDir empty;
    // A GameCopy is built by hand, without the fixture, with every folder pointing at an empty
    // directory, so the dictionary file cannot be found.
    app::GameCopyOptions options;
    options.appFolder = empty.path();
    options.highScoreFolder = empty.path();
    options.configFolder = empty.path();
    app::GameCopy copy(options);
    QList<platform::MessageRequest> boxes;
    // The interceptor records each box and answers Ok, so no modal window blocks the test.
    copy.dialogs.setInterceptor([&](const platform::MessageRequest& r) {
        boxes << r;
        return MsgResult::Ok;
    });
    copy.sound().setListener([](const SoundEvent&) {});
    // start() returns false after exactly one Critical box, and that box names the full path of
    // spellcheck.dct it looked for.
    QVERIFY(!copy.start());
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first().text.contains(empty.filePath(QStringLiteral("spellcheck.dct"))));
    QCOMPARE(boxes.first().icon, platform::MsgIcon::Critical);
}

namespace {

// Where in a round's end the exit comes.
enum class EndStep { ClockPause, EndPause, Question };
// How the exit is asked for.
enum class ExitBy { Menu, Shortcut, CloseBox, Signal };

// Plays CAT (1 point, above the empty table) and runs the clock to 0:00.
void scoreAndRunOut(Game& game)
{
    // CAT gives 1 point, enough for the empty table, and 180 s is the whole Normal round, so the
    // end that follows will ask the high-score question.
    game.startRoundWithKnownBoard();
    game.pick({1, 2, 3});
    QTest::mouseClick(handles::wordButton(game.w()), Qt::LeftButton);
    QCOMPARE(game.copy->round.score(), 1);
    game.seconds(180);
    QCOMPARE(handles::clockLabel(game.w())->text(), QStringLiteral("0:00"));
}

void askToExit(Game& game, ExitBy by)
{
    // Four routes to one shutdown: the menu item, its Ctrl+X shortcut, closing the window, and
    // exitProgram called directly.
    switch (by) {
    case ExitBy::Menu: handles::exitAction(game.w())->trigger(); break;
    case ExitBy::Shortcut: QTest::keyClick(game.w(), Qt::Key_X, Qt::ControlModifier); break;
    case ExitBy::CloseBox: game.w()->close(); break;
    case ExitBy::Signal: game.copy->exitProgram(); break;  // what the signal watcher and the session end call
    }
}

}  // namespace

void MainWindowTest::exitDuringTheEnd_data()
{
    QTest::addColumn<EndStep>("step");
    QTest::addColumn<ExitBy>("by");
    const QList<QPair<const char*, EndStep>> steps = {{"pause after 0:00", EndStep::ClockPause},
                                                      {"pause before the result", EndStep::EndPause}};
    const QList<QPair<const char*, ExitBy>> ways = {{"Exit menu", ExitBy::Menu}, {"Ctrl+X", ExitBy::Shortcut},
                                                    {"close box", ExitBy::CloseBox}, {"signal", ExitBy::Signal}};
    // Two steps times four routes make eight rows, each named "step, route" through addRow's
    // format.
    for (const auto& [stepName, step] : steps) {
        for (const auto& [wayName, by] : ways)
            QTest::addRow("%s, %s", stepName, wayName) << step << by;
    }
    // While the high-score question is up only the signal or the session's end can reach the program.
    QTest::newRow("high-score question, signal") << EndStep::Question << ExitBy::Signal;
}

void MainWindowTest::exitDuringTheEnd()
{
    // Guards the crash on exiting the moment the clock reaches 0:00: the
    // end's remaining steps must never run on a program that has shut down
    // (no question, no end sound, nothing written to a window), and the
    // shutdown runs once.
    QFETCH(EndStep, step);
    QFETCH(ExitBy, by);
    Game game;
    QVERIFY(game.start());
    QSignalSpy exited(game.copy.get(), &app::GameCopy::exited);
    int questions = 0;
    // Only Question rows arm this handler. It counts each showing of the high-score window and
    // exits from inside that window.
    if (step == EndStep::Question) {
        whenShown(game.copy->newHighScoreWindow(), [&](QWidget*) {
            ++questions;
            askToExit(game, by);
        });
    }
    scoreAndRunOut(game);
    switch (step) {
    case EndStep::ClockPause:
        // Straight after 0:00 the timer menu is still off, which marks the end's first pause as
        // still running.
        QVERIFY(!handles::timerMenu(game.w())->isEnabled());  // the end's first pause is running
        askToExit(game, by);
        break;
    case EndStep::EndPause:
        // QTRY waits until the timer menu is back on while the high-score window is still hidden,
        // which is the pause before the result.
        QTRY_VERIFY(handles::timerMenu(game.w())->isEnabled());  // the board is stopped; the result is pending
        QVERIFY(!game.copy->newHighScoreWindow()->isVisible());
        askToExit(game, by);
        break;
    case EndStep::Question:
        QTRY_COMPARE(questions, 1);
        break;
    }
    // QTRY allows for the exit arriving from a timer or a modal window; exactly one shutdown
    // signal must come.
    QTRY_COMPARE(exited.count(), 1);
    QVERIFY(game.copy->hasExited());
    // Longer than both pauses: whatever was pending had its chance to misbehave.
    QTest::qWait(round::kClockEndPauseMs + round::kEndRoundPauseMs + 200);
    QCOMPARE(exited.count(), 1);
    // After the wait nothing from the end may have run: the question came only in the Question
    // row, the window is hidden or gone, no Wave4.wav played, the main window is hidden, and the
    // conf file was written.
    QCOMPARE(questions, step == EndStep::Question ? 1 : 0);
    QVERIFY(!game.copy->newHighScoreWindow() || !game.copy->newHighScoreWindow()->isVisible());
    QVERIFY(!game.soundFiles().contains(QStringLiteral("Wave4.wav")));
    QVERIFY(!game.w()->isVisible());
    QVERIFY(QFile::exists(game.configDir.filePath(QStringLiteral("TolvaneSoftware/Zandle.conf"))));
}

void MainWindowTest::exitWhileAMultiPlayerWindowIsUp_data()
{
    QTest::addColumn<int>("item");
    QTest::newRow("Port Setting") << 0;
    QTest::newRow("Host") << 1;
}

void MainWindowTest::exitWhileAMultiPlayerWindowIsUp()
{
    // Guards the shutdown that a logout or a signal starts while a modal
    // window of the Multi-Player menu is up: the window closes, the menu's
    // handler returns into a program that has shut down, and nothing it
    // touches afterwards may be gone (run under ASan this is a use after free).
    QFETCH(int, item);
    Game game;
    QVERIFY(game.start());
    QSignalSpy exited(game.copy.get(), &app::GameCopy::exited);
    // QPointer becomes null if the modal window deletes itself, so the later check stays valid
    // either way.
    QPointer<QWidget> seen;
    bool sawWindow = false;
    // The poll timer is a child of the copy and fires every 5 ms. It runs inside the modal loop
    // that the menu item enters.
    auto* poll = new QTimer(game.copy.get());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        // The first time a visible modal window is found, the timer stops itself, records the
        // window, and starts the shutdown from inside that modal loop.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        poll->stop();
        seen = modal;
        sawWindow = true;
        game.copy->exitProgram();  // what the signal watcher and the session end call
    });
    poll->start();
    handles::multiPlayerAction(game.w(), item)->trigger();  // returns once the modal window has closed
    QVERIFY(sawWindow);
    QVERIFY(!seen || !seen->isVisible());  // closed (the hosting window deletes itself)
    QTRY_COMPARE(exited.count(), 1);
    QVERIFY(game.copy->hasExited());
    QVERIFY(!game.w()->isVisible());
    QVERIFY(QFile::exists(game.configDir.filePath(QStringLiteral("TolvaneSoftware/Zandle.conf"))));
    // Destroys the copy, along with the poll timer it owns, while the locals its lambda refers to
    // still exist.
    game.copy.reset();
}

void MainWindowTest::pressesDuringTheEnd_data()
{
    QTest::addColumn<QString>("press");
    QTest::newRow("End This Round at 0:00") << "end";
    QTest::newRow("Start/ Restart at 0:00") << "start";
    QTest::newRow("middle press at 0:00") << "middle";
    QTest::newRow("a second end from the round control") << "end-round";
    QTest::newRow("Pause at 0:00") << "pause";
}

void MainWindowTest::pressesDuringTheEnd()
{
    // Guards one end per round: whatever is pressed while the end runs, the
    // high-score question comes once, the round enters the table once, and
    // the next round starts and runs normally afterwards.
    QFETCH(QString, press);
    Game game;
    QVERIFY(game.start());
    app::MainWindow* w = game.w();
    int questions = 0;
    // A std::function, so the lambda can re-arm itself by name. Despite its name it answers yes,
    // types Ada and adds the entry, closing the table with Command11.
    std::function<void(QWidget*)> answerNo = [&](QWidget* window) {
        ++questions;
        auto* yes = window->findChild<QPushButton*>(QStringLiteral("Command1"));
        auto* name = window->findChild<QLineEdit*>(QStringLiteral("Text1"));
        auto* add = window->findChild<QPushButton*>(QStringLiteral("Command3"));
        QTest::mouseClick(yes, Qt::LeftButton);
        QTest::keyClicks(name, QStringLiteral("Ada"));
        whenShown(game.copy->highScoresWindow(), [](QWidget* table) {
            table->findChild<QPushButton*>(QStringLiteral("Command11"))->click();
        });
        QTest::mouseClick(add, Qt::LeftButton);
        whenShown(window, answerNo);  // counts any second question
    };
    whenShown(game.copy->newHighScoreWindow(), answerNo);
    scoreAndRunOut(game);
    // The chosen press is made twice, half a clock-end pause apart. The first lands in the end's
    // first pause and the second in a later step.
    for (int twice = 0; twice < 2; ++twice) {
        if (press == QLatin1String("end"))
            QTest::mouseClick(handles::endRoundButton(w), Qt::LeftButton);
        else if (press == QLatin1String("start"))
            QTest::mouseClick(handles::startButton(w), Qt::LeftButton);
        else if (press == QLatin1String("middle"))
            game.pressSurface(game.emptySurfacePoint(), Qt::MiddleButton);
        else if (press == QLatin1String("end-round"))
            game.copy->roundEnd()->endForSession();
        else if (press == QLatin1String("pause"))
            QTest::mouseClick(handles::pauseButton(w), Qt::LeftButton);
        QTest::qWait(round::kClockEndPauseMs / 2 + 10);  // the second press lands in the next step of the end
    }
    // After the start button is live again, the wait covers both pauses and more, so any late
    // second end would have run by then.
    QTRY_VERIFY(handles::startButton(w)->isEnabled());
    QTest::qWait(round::kClockEndPauseMs + round::kEndRoundPauseMs + 100);
    QCOMPARE(questions, 1);
    // No message box at all, so a Pause pressed during the end never showed its box.
    QVERIFY(game.boxes.isEmpty());  // no pause box
    int rounds = 0;
    // Counts the entries named Ada in all ten slots; the round must be in the table once.
    for (int slot = 1; slot <= 10; ++slot)
        rounds += game.copy->highScores()->record(slot).startsWith(QStringLiteral("Ada*")) ? 1 : 0;
    QCOMPARE(rounds, 1);

    // A new round runs: a live board and a running clock.
    QTest::mouseClick(handles::startButton(w), Qt::LeftButton);
    QVERIFY(game.cube(1)->isEnabled());
    QCOMPARE(game.copy->round.phase(), round::Phase::Running);
    game.seconds(1);
    QCOMPARE(handles::clockLabel(w)->text(), QStringLiteral("2:59"));
    QVERIFY(handles::roundClock(w)->isRunning());
}

void MainWindowTest::clockAfterPauses_data()
{
    QTest::addColumn<int>("pauses");
    QTest::newRow("no pause") << 0;
    QTest::newRow("one pause") << 1;
    QTest::newRow("three pauses") << 3;
    QTest::newRow("six pauses") << 6;
}

void MainWindowTest::clockAfterPauses()
{
    // Guards the clock that lost its last seconds after pauses: paused just
    // before a step, the clock must still show every second from 1:30 down to
    // 0:00 once each, and the round must last at least its length of play.
    QFETCH(int, pauses);
    Game game;
    QVERIFY(game.start());
    app::MainWindow* w = game.w();
    // Quickie gives a 90-second round. Every pause box then pushes the time source on 20 s before
    // it is answered.
    handles::shortRoundAction(w)->trigger();
    game.answer = [&](const platform::MessageRequest&) {
        game.clock->advance(20000);  // time spent paused does not count
        return MsgResult::Ok;
    };
    QTest::mouseClick(handles::startButton(w), Qt::LeftButton);
    // Records each label the clock shows, starting with the one right after the deal.
    QStringList shown{handles::clockLabel(w)->text()};
    qint64 played = 0;
    qint64 lastStepAt = 0;
    int paused = 0;
    constexpr int kSliceMs = 100;
    // The 200000 ms cap ends the loop even if the clock never stops.
    while (handles::roundClock(w)->isRunning() && played < 200000) {
        // Every ten seconds of play or so, 900 ms after the last step: just
        // before the next one.
        if (paused < pauses && played >= qint64(paused + 1) * 10000 && played - lastStepAt == 900) {
            QTest::mouseClick(handles::pauseButton(w), Qt::LeftButton);
            ++paused;
        }
        // The time source advances in 100 ms slices. When the label changes, it is recorded and
        // the time of that step noted, which the pause condition uses.
        game.clock->advance(kSliceMs);
        played += kSliceMs;
        if (handles::clockLabel(w)->text() != shown.last()) {
            shown << handles::clockLabel(w)->text();
            lastStepAt = played;
        }
    }
    QCOMPARE(paused, pauses);
    // The expected list runs from 90 down to 0 seconds through round::clockText, 91 labels. The
    // shown list must equal it, with no label missing or repeated.
    QStringList expected;
    for (int s = 90; s >= 0; --s)
        expected << round::clockText(s);
    QCOMPARE(shown, expected);
    // Played time excludes the 20 s added in each pause box, so at least 90000 ms of play proves
    // the round was not cut short.
    QVERIFY2(played >= 90000, qPrintable(QString::number(played)));
}

// QTEST_MAIN provides main() for this test class, and the .moc include builds its Q_OBJECT code in
// this file.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
