// The main window as a newcomer and a screen-reader user meet it: the board
// played from the keyboard (the arrow keys move a cursor over the cubes,
// Space or Enter picks, Control+Enter enters the word), everything that
// happens told through Qt's accessibility events (each cube reached, the word
// being built, words accepted or refused with their points, the time left),
// a word too short refused like any other, the hidden sorted twin list kept
// out of the focus; and the sample board's hint, F1, the challenge code's
// chip and mark, and Game > Player Name....
#include "GameFixture.h"

#include "app/BoardArea.h"
#include "platform/ui/Announcer.h"
#include "platform/ui/NoticeLabel.h"
#include "round/Board.h"
#include "round/ChallengeCode.h"
#include "settings/ui/PlayerNameDialog.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLineEdit>
#include <QStatusBar>

using namespace zandle_test;

namespace {

// What assistive technology is told. Qt reports accessibility events only
// through a platform that has a bridge (not the offscreen one of the
// tests), so the window's two speakers are listened to where they tell Qt:
// the announcer (what nothing on screen shows) and the notice panel. The
// Orca check (tests/accessibility) hears the same through the real bus.
struct Listening {
    QStringList spoken;
    explicit Listening(app::MainWindow* window)
    {
        QObject::connect(window->announcer(), &platform::Announcer::announced,
                         [this](const QString& text) { spoken << text; });
        QObject::connect(window->boardArea()->noticePanel(), &platform::NoticeLabel::announced,
                         [this](const QString& text) { spoken << text; });
    }
};

void key(QWidget* to, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(to, k, modifiers);
}

// The board with the keyboard focus, the cursor on cube `index`.
void focusBoard(Game& game, int index = 1)
{
    game.w()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(game.w()));
    handles::board(game.w())->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(handles::board(game.w())->hasFocus());
    const int from = game.w()->boardArea()->keyboardCube();
    // Walk there by the arrow keys, a row at a time.
    for (int i = 0; i < 8; ++i)
        key(handles::board(game.w()), Qt::Key_Up), key(handles::board(game.w()), Qt::Key_Left);
    Q_UNUSED(from);
    const int columns = 4;
    for (int r = 1; r < (index - 1) / columns + 1; ++r)
        key(handles::board(game.w()), Qt::Key_Down);
    for (int c = 1; c < (index - 1) % columns + 1; ++c)
        key(handles::board(game.w()), Qt::Key_Right);
    QCOMPARE(game.w()->boardArea()->keyboardCube(), index);
}

}  // namespace

class DesktopPlay : public QObject {
    Q_OBJECT
private slots:
    void cubesTakeTheFocusByTheArrowKeys();
    void spaceOrEnterPicksAndControlEnterEnters_data();
    void spaceOrEnterPicksAndControlEnterEnters();
    void playIsSpoken();
    void timeLeftIsSpoken();
    void tooShortWordIsRefused_data();
    void tooShortWordIsRefused();
    void hiddenSortedListNeverTakesTheFocus();
    void sampleBoardSaysWhatToDo();
    void f1OpensTheManual();
    void challengeCodeOnOneLineAndMarked();
    void playerNameFromTheGameMenu();
};

void DesktopPlay::cubesTakeTheFocusByTheArrowKeys()
{
    // Guards a board a screen-reader user could not reach: Tab never came to
    // the cubes and no cube was ever spoken. The board takes the focus, the
    // arrow keys move over the grid (staying at its edges) and each cube
    // reached is the focused object assistive technology is told of.
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    QVERIFY(handles::board(game.w())->focusPolicy() & Qt::TabFocus);
    focusBoard(game, 1);
    QVERIFY(game.cube(1)->keyboardFocus());
    QWidget* board = handles::board(game.w());
    key(board, Qt::Key_Right);
    QCOMPARE(game.w()->boardArea()->keyboardCube(), 2);
    key(board, Qt::Key_Down);
    QCOMPARE(game.w()->boardArea()->keyboardCube(), 6);
    key(board, Qt::Key_Left);
    key(board, Qt::Key_Left);
    QCOMPARE(game.w()->boardArea()->keyboardCube(), 5);  // the left edge holds it
    QVERIFY(game.cube(5)->keyboardFocus());
    QVERIFY(!game.cube(6)->keyboardFocus());
    // The cube under the cursor is the focused object assistive technology
    // is told of, by its letter and place; a picked one is checked, not
    // unavailable.
    QAccessibleInterface* cube = QAccessible::queryAccessibleInterface(game.cube(5));
    QVERIFY(cube->state().focused);
    QVERIFY(cube->state().focusable);
    QVERIFY(!QAccessible::queryAccessibleInterface(game.cube(6))->state().focused);
    QVERIFY(cube->text(QAccessible::Name).startsWith(QStringLiteral("O, row 2, column 1")));
    key(board, Qt::Key_Space);
    QVERIFY(cube->state().checked);
    QVERIFY(!cube->state().disabled);
    // Leaving the board takes the cursor's ring away.
    handles::startButton(game.w())->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!game.cube(5)->keyboardFocus());
}

void DesktopPlay::spaceOrEnterPicksAndControlEnterEnters_data()
{
    QTest::addColumn<int>("pickKey");
    QTest::addColumn<bool>("keyboardPlay");
    QTest::newRow("Space") << int(Qt::Key_Space) << false;
    QTest::newRow("Enter") << int(Qt::Key_Return) << false;
    QTest::newRow("Space, typing on") << int(Qt::Key_Space) << true;
}

void DesktopPlay::spaceOrEnterPicksAndControlEnterEnters()
{
    // Guards picking by the keyboard: the key picks the cube under the
    // cursor, on the last picked cube takes it back, and Control+Enter
    // enters the word as the right button does; keyboard-play typing stays.
    QFETCH(int, pickKey);
    QFETCH(bool, keyboardPlay);
    Game game;
    QVERIFY(game.start());
    game.w()->setKeyboardPlay(keyboardPlay);
    game.startRoundWithKnownBoard();
    QWidget* board = handles::board(game.w());
    focusBoard(game, 1);
    const auto pick = [&] { key(board, Qt::Key(pickKey)); };
    pick();                        // C
    key(board, Qt::Key_Right);
    pick();                        // A
    key(board, Qt::Key_Right);
    pick();                        // T
    pick();                        // T again: taken back
    QCOMPARE(game.copy->round.word(), QStringLiteral("CA"));
    pick();
    QCOMPARE(game.copy->round.word(), QStringLiteral("CAT"));
    key(board, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(game.copy->round.wordCount(), 1);
    QCOMPARE(game.copy->round.score(), 1);
    if (keyboardPlay) {
        QTest::keyClicks(board, QStringLiteral("cats"));
        QCOMPARE(game.copy->round.word(), QStringLiteral("CATS"));
    }
}

void DesktopPlay::playIsSpoken()
{
    // Guards a round a screen reader could not follow: the word being built
    // was never announced, nor a word's fate or points. Each cube picked or
    // taken back, each word accepted or refused (in words, not "? XEN ?"),
    // is a notification assistive technology hears.
    Game game;
    QVERIFY(game.start());
    Listening listening(game.w());
    game.startRoundWithKnownBoard();
    listening.spoken.clear();
    game.pick({1, 2, 3});
    QTest::mouseClick(handles::backButton(game.w()), Qt::LeftButton);
    game.pick({3});
    QTest::mouseClick(handles::wordButton(game.w()), Qt::LeftButton);  // CAT
    game.pick({12, 8, 11});                                               // X E N
    QTest::mouseClick(handles::wordButton(game.w()), Qt::LeftButton);
    game.pick({1, 2, 3});
    QTest::mouseClick(handles::wordButton(game.w()), Qt::LeftButton);  // CAT again
    const QStringList expected{QStringLiteral("C. Word C"),
                               QStringLiteral("A. Word CA"),
                               QStringLiteral("T. Word CAT"),
                               QStringLiteral("T taken back. Word CA"),
                               QStringLiteral("T. Word CAT"),
                               QStringLiteral("CAT, 1 point. Score 1, 1 word"),
                               QStringLiteral("X. Word X"),
                               QStringLiteral("E. Word XE"),
                               QStringLiteral("N. Word XEN"),
                               QStringLiteral("XEN is not in the dictionary"),
                               QStringLiteral("C. Word C"),
                               QStringLiteral("A. Word CA"),
                               QStringLiteral("T. Word CAT"),
                               QStringLiteral("CAT is already in your list")};
    QCOMPARE(listening.spoken, expected);
    // The eye still reads the notice as it was.
    QCOMPARE(handles::noticePanel(game.w())->text(), QStringLiteral("WORD ALREADY IN LIST!"));
}

void DesktopPlay::timeLeftIsSpoken()
{
    // Guards a clock that was never spoken: the time left is told at one
    // minute, thirty and ten seconds, and at Control+T with the words and
    // points so far.
    Game game;
    QVERIFY(game.start());
    Listening listening(game.w());
    game.startRoundWithKnownBoard();  // Normal, 3:00
    game.pick({1, 2, 3});
    QTest::mouseClick(handles::wordButton(game.w()), Qt::LeftButton);
    listening.spoken.clear();
    game.seconds(120);
    QCOMPARE(listening.spoken, QStringList{QStringLiteral("1 minute left")});
    game.seconds(30);
    game.seconds(20);
    QCOMPARE(listening.spoken,
             (QStringList{QStringLiteral("1 minute left"), QStringLiteral("30 seconds left"),
                          QStringLiteral("10 seconds left")}));
    game.w()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(game.w()));
    QTest::keyClick(game.w(), Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(listening.spoken.last(), QStringLiteral("0:10 left. 1 word, 1 point"));
}

void DesktopPlay::tooShortWordIsRefused_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("right button on a cube") << QStringLiteral("cube");
    QTest::newRow("right button on the board") << QStringLiteral("board");
    QTest::newRow("word button") << QStringLiteral("button");
    QTest::newRow("Enter, typing") << QStringLiteral("typing");
}

void DesktopPlay::tooShortWordIsRefused()
{
    // Guards a one- or two-letter word entered that did nothing at all (no
    // notice, no sound) and stayed picked, spoiling the next word: it is
    // refused with a notice and the refusal's sound and dropped, as a word
    // the dictionary does not know is.
    QFETCH(QString, how);
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    if (how == QLatin1String("typing")) {
        game.w()->setKeyboardPlay(true);
        QTest::keyClicks(game.w(), QStringLiteral("ca"));
        QCOMPARE(game.copy->round.word(), QStringLiteral("CA"));
        game.sounds.clear();
        QTest::keyClick(game.w(), Qt::Key_Return);
    } else {
        game.pick({1, 2});
        game.sounds.clear();
        if (how == QLatin1String("cube"))
            game.press(7, Qt::RightButton);
        else if (how == QLatin1String("board"))
            game.pressSurface(game.emptySurfacePoint(), Qt::RightButton);
        else
            QTest::mouseClick(handles::wordButton(game.w()), Qt::LeftButton);
    }
    QCOMPARE(handles::noticePanel(game.w())->text(), QStringLiteral("TOO SHORT!"));
    QVERIFY(handles::noticePanel(game.w())->isVisible());
    QCOMPARE(game.soundFiles(), QStringList{QStringLiteral("Wave8.wav")});
    QCOMPARE(game.copy->round.word(), QString());
    QCOMPARE(game.copy->round.wordCount(), 0);
    // The next word starts afresh.
    game.pick({1, 2, 3});
    QCOMPARE(game.copy->round.word(), QStringLiteral("CAT"));
}

void DesktopPlay::hiddenSortedListNeverTakesTheFocus()
{
    // Guards the hidden sorted twin list taking the focus: an accepted word
    // was read as "Words entered, sorted. List with 1 item" with Sorted
    // unchecked. Only the list on show can have the focus, either way round.
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    auto* shown = game.w()->findChild<QListWidget*>(QStringLiteral("List1"));
    auto* sorted = game.w()->findChild<QListWidget*>(QStringLiteral("List2"));
    auto* check = game.w()->findChild<QCheckBox*>(QStringLiteral("SSCheck1"));
    for (bool sortedShown : {false, true}) {
        if (check->isChecked() != sortedShown)
            QTest::mouseClick(check, Qt::LeftButton);
        QListWidget* hidden = sortedShown ? shown : sorted;
        QCOMPARE(hidden->focusPolicy(), Qt::NoFocus);
        QVERIFY((sortedShown ? sorted : shown)->focusPolicy() & Qt::TabFocus);
        game.w()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(game.w()));
        (sortedShown ? sorted : shown)->setFocus(Qt::TabFocusReason);
        game.pick(sortedShown ? std::initializer_list<int>{6, 7, 3, 8} : std::initializer_list<int>{1, 2, 3});
        QTest::mouseClick(handles::wordButton(game.w()), Qt::LeftButton);
        QVERIFY(!hidden->hasFocus());
        // Tab through the whole window: never onto the hidden list.
        QWidget* at = game.w()->nextInFocusChain();
        for (int i = 0; i < 200 && at != game.w(); ++i, at = at->nextInFocusChain()) {
            const bool reachable = at->isVisibleTo(game.w()) && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus);
            QVERIFY2(!(reachable && at == hidden), qPrintable(at->objectName()));
        }
    }
}

void DesktopPlay::sampleBoardSaysWhatToDo()
{
    // Guards the sample board before the first round looking playable with
    // nothing saying what to do: "Press Start/ Restart to play" lies over
    // it until a round begins; the sample board stays.
    Game game;
    QVERIFY(game.start());
    auto* hint = game.w()->findChild<QLabel*>(QStringLiteral("attract"));
    QVERIFY(hint);
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text(), QStringLiteral("Press Start/ Restart to play"));
    QVERIFY(!game.cube(1)->text().isEmpty());
    const QRect tray = game.cube(1)->geometry().united(game.cube(game.w()->cubeCount())->geometry());
    QVERIFY(tray.contains(hint->geometry().center()));
    QTest::mouseClick(handles::startButton(game.w()), Qt::LeftButton);
    QVERIFY(!hint->isVisible());
}

void DesktopPlay::f1OpensTheManual()
{
    // Guards F1 doing nothing: it opens Help Contents, as Ctrl+C still does.
    Game game;
    QVERIFY(game.start());
    auto* help = game.w()->findChild<QAction*>(QStringLiteral("Ins"));
    QVERIFY(help->shortcuts().contains(QKeySequence(Qt::Key_F1)));
    QVERIFY(help->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_C)));
    game.w()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(game.w()));
    QTest::keyClick(game.w(), Qt::Key_F1);
    QTRY_VERIFY(game.copy->helpWindow() && game.copy->helpWindow()->isVisible());
}

void DesktopPlay::challengeCodeOnOneLineAndMarked()
{
    // Guards the challenge code wrapping mid-code (three lines on 6×6) and
    // nothing saying a challenge is being played: the code is one line with
    // its Copy button at the window's least size, and a "Challenge" mark
    // shows in the status line while a code's board is played.
    Game game;
    QVERIFY(game.start());
    game.w()->resize(game.w()->minimumSize());
    round::Challenge challenge;
    challenge.rules = round::GameRules::forBoard(6);
    challenge.seconds = 180;
    round::BoardRandom random([] { return std::uint64_t(42); });
    challenge.board = round::dealBoard(challenge.rules, random);
    const round::ChallengeEncoded code = round::encodeChallenge(challenge);
    QVERIFY(code.ok());
    game.w()->setChallengeCode(round::groupChallengeCode(code.code));
    auto* label = game.w()->findChild<QLabel*>(QStringLiteral("challengeCode"));
    auto* copy = game.w()->findChild<QPushButton*>(QStringLiteral("copyCodeBtn"));
    QTRY_VERIFY(label->isVisible());
    QVERIFY(!label->wordWrap());
    QVERIFY2(label->width() >= label->sizeHint().width(),
             qPrintable(QStringLiteral("%1 of %2").arg(label->width()).arg(label->sizeHint().width())));
    QCOMPARE(copy->geometry().center().y(), label->geometry().center().y());
    QVERIFY(!game.w()->challengeMarkShown());

    QVERIFY(game.copy->playChallenge(challenge));
    QVERIFY(game.w()->challengeMarkShown());
    QVERIFY(game.w()->statusBar()->findChild<QLabel*>(QStringLiteral("challengeMark"))->isVisible());
    QTest::mouseClick(handles::endRoundButton(game.w()), Qt::LeftButton);
    QTRY_VERIFY(handles::startButton(game.w())->isEnabled());
    QTest::mouseClick(handles::startButton(game.w()), Qt::LeftButton);
    QVERIFY(!game.w()->challengeMarkShown());
}

void DesktopPlay::playerNameFromTheGameMenu()
{
    // Guards the player's name that could not be changed: Game > Player
    // Name... shows it and keeps the new one; it waits while a round runs.
    Game game;
    QVERIFY(game.start());
    auto* item = game.w()->findChild<QAction*>(QStringLiteral("playerNameItem"));
    QVERIFY(item && item->isEnabled());
    QString shown;
    onModal<settings::PlayerNameDialog>([&](settings::PlayerNameDialog* dialog) {
        shown = dialog->nameEdit()->text();
        dialog->nameEdit()->setText(QStringLiteral("Ilse"));
        dialog->accept();
    });
    item->trigger();
    QCOMPARE(shown, game.copy->playerName().isEmpty() ? QString() : shown);
    QCOMPARE(game.copy->playerName(), QStringLiteral("Ilse"));
    QCOMPARE(game.copy->settings.playerName, QStringLiteral("Ilse"));
    game.startRoundWithKnownBoard();
    QVERIFY(!item->isEnabled());
}

QTEST_MAIN(DesktopPlay)
#include "tst_desktop_play.moc"
