// Keyboard play through the real main window, offscreen: typed letters must
// pick a path of touching cubes that spells the word (rerouting when the path
// grown so far cannot take a letter), Q must stand for the QU cube, refused
// letters must give the same notice and sound as a refused press, and the
// words, scores and sounds must be those of mouse play. With the setting off
// (the default) typing must change nothing.
#include "app/CubeButton.h"
#include "MainWindowHandles.h"
#include "app/GameCopy.h"
#include "app/MainWindow.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "GameFixture.h"

using namespace zandle;
using namespace zandle_test;

namespace {

// Two of A, T, E and S, so most words have more than one path.
//   S  T  A  R
//   E  A  T  E
//   QU I  N  S
//   L  O  D  G
const std::array<const char*, 16> kTypingBoard = {"S", "T", "A", "R", "E", "A", "T", "E",
                                                  "QU", "I", "N", "S", "L", "O", "D", "G"};

void layBoard(Game& game)
{
    QTest::mouseClick(handles::startButton(game.w()), Qt::LeftButton);
    round::Letters letters;
    for (int k = 1; k <= 16; ++k) {
        letters[std::size_t(k - 1)] = QLatin1String(kTypingBoard[std::size_t(k - 1)]);
        game.cube(k)->setText(QLatin1String(kTypingBoard[std::size_t(k - 1)]));
    }
    game.copy->round.setBoard(letters);
    game.sounds.clear();
}

// '<' is Backspace, '>' Enter, '~' Escape; anything else is typed as text.
void typeKeys(QWidget* target, const QString& keys)
{
    for (QChar c : keys) {
        if (c == u'<')
            QTest::keyClick(target, Qt::Key_Backspace);
        else if (c == u'>')
            QTest::keyClick(target, Qt::Key_Return);
        else if (c == u'~')
            QTest::keyClick(target, Qt::Key_Escape);
        else
            QTest::keyClicks(target, QString(c));
    }
}

QList<int> pickedCubes(const Game& game)
{
    return game.copy->round.pickedCells();
}

}  // namespace

class KeyboardPlayTest : public QObject {
    Q_OBJECT
private slots:
    void typedSequences_data();
    void typedSequences();
    void pathFollowsTheTypedWord();
    void offByDefaultAndSaved();
};

void KeyboardPlayTest::typedSequences_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("words");      // the words list afterwards
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("building");       // the word button afterwards
    QTest::addColumn<QString>("notice");         // the message panel's text afterwards
    QTest::addColumn<QStringList>("sounds");

    const QString pick = QStringLiteral("Wave6.wav");
    QTest::newRow("straight path") << "star>" << QStringList{"STAR"} << 2 << "" << ""
                                   << QStringList{pick, pick, pick, pick, "Wave1.wav"};
    // T-E first grows from the top-left T, which has no N beside its E: the
    // path moves to the other T and E.
    QTest::newRow("path moves for a letter") << "ten>" << QStringList{"TEN"} << 1 << "" << ""
                                             << QStringList{pick, pick, pick, "Wave1.wav"};
    QTest::newRow("ambiguous letters") << "eat>" << QStringList{"EAT"} << 1 << "" << ""
                                       << QStringList{pick, pick, pick, "Wave1.wav"};
    QTest::newRow("Q then U is the QU cube") << "quit>" << QStringList{"QUIT"} << 2 << "" << ""
                                             << QStringList{pick, pick, pick, "Wave1.wav"};
    QTest::newRow("Q alone is the QU cube") << "QIT>" << QStringList{"QUIT"} << 2 << "" << ""
                                            << QStringList{pick, pick, pick, "Wave1.wav"};
    QTest::newRow("take-back") << "stare<<r>" << QStringList{"STAR"} << 2 << "" << ""
                               << QStringList{pick, pick, pick, pick, pick, "Wave9.wav", "Wave9.wav", pick,
                                              "Wave1.wav"};
    QTest::newRow("take back the QU cube") << "qu<eat>" << QStringList{"EAT"} << 1 << "" << ""
                                           << QStringList{pick, "Wave9.wav", pick, pick, pick, "Wave1.wav"};
    QTest::newRow("letter not on the board") << "eatz" << QStringList{} << 0 << "EAT"
                                             << "LETTER NOT CONNECTED!"
                                             << QStringList{pick, pick, pick, "Wave2.wav"};
    // Entering hides the notice; its text stays until the clock ages it, as with the mouse.
    QTest::newRow("refused letter, then enter") << "eatz>" << QStringList{"EAT"} << 1 << ""
                                                << "LETTER NOT CONNECTED!"
                                                << QStringList{pick, pick, pick, "Wave2.wav", "Wave1.wav"};
    // No S touches the only R.
    QTest::newRow("letter with no path") << "stars" << QStringList{} << 0 << "STAR" << "LETTER NOT CONNECTED!"
                                         << QStringList{pick, pick, pick, pick, "Wave2.wav"};
    QTest::newRow("escape drops the word") << "sta~eat>" << QStringList{"EAT"} << 1 << "" << ""
                                           << QStringList{pick, pick, pick, pick, pick, pick, pick, "Wave1.wav"};
    // Refused like a word the dictionary does not know, and dropped (it
    // stayed picked, silently, and spoiled the next word).
    QTest::newRow("two letters are refused") << "at>" << QStringList{} << 0 << "" << "TOO SHORT!"
                                             << QStringList{pick, pick, "Wave8.wav"};
    QTest::newRow("repeated word") << "eat>eat>" << QStringList{"EAT"} << 1 << "" << "WORD ALREADY IN LIST!"
                                   << QStringList{pick, pick, pick, "Wave1.wav", pick, pick, pick, "Wave3.wav"};
    QTest::newRow("not a word") << "dni>" << QStringList{} << 0 << "" << "? DNI ?"
                                << QStringList{pick, pick, pick, "Wave8.wav"};
    QTest::newRow("two words") << "star>qit>" << QStringList{"STAR", "QUIT"} << 4 << "" << ""
                               << QStringList{pick, pick, pick, pick, "Wave1.wav", pick, pick, pick, "Wave1.wav"};
    QTest::newRow("digits and marks are ignored") << "s1t-a" << QStringList{} << 0 << "STA" << ""
                                                  << QStringList{pick, pick, pick};
}

void KeyboardPlayTest::typedSequences()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, words);
    QFETCH(int, score);
    QFETCH(QString, building);
    QFETCH(QString, notice);
    QFETCH(QStringList, sounds);

    Game game;
    QVERIFY(game.start());
    handles::typeWithKeyboardAction(game.w())->setChecked(true);
    layBoard(game);
    // Keys reach the window whichever control has the focus.
    handles::wordList(game.w())->setFocus();
    typeKeys(handles::wordList(game.w()), keys);

    QCOMPARE(game.items(handles::wordList(game.w())), words);
    QCOMPARE(game.copy->round.score(), score);
    QCOMPARE(handles::wordButton(game.w())->text(), building);
    QCOMPARE(game.copy->round.word(), building);
    QCOMPARE(handles::noticePanel(game.w())->text(), notice);
    QCOMPARE(game.soundFiles(), sounds);
    // The cubes shown picked are the path, and they spell the word.
    QString spelled;
    for (int k : pickedCubes(game)) {
        QVERIFY(game.cube(k)->picked());
        QVERIFY(!game.cube(k)->isEnabled());
        spelled += game.cube(k)->text();
    }
    QCOMPARE(spelled, building);
    QCOMPARE(handles::backButton(game.w())->isEnabled(), !building.isEmpty());
    QCOMPARE(handles::cancelEntryButton(game.w())->isEnabled(), !building.isEmpty());
}

void KeyboardPlayTest::pathFollowsTheTypedWord()
{
    Game game;
    QVERIFY(game.start());
    handles::typeWithKeyboardAction(game.w())->setChecked(true);
    layBoard(game);
    typeKeys(game.w(), QStringLiteral("te"));
    QCOMPARE(pickedCubes(game), (QList<int>{2, 5}));
    typeKeys(game.w(), QStringLiteral("n"));
    QCOMPARE(pickedCubes(game), (QList<int>{7, 8, 11}));
    for (int k : {2, 5}) {
        QVERIFY(!game.cube(k)->picked());
        QVERIFY(game.cube(k)->isEnabled());
    }
    // Backspace takes back one cube; the path keeps its place.
    typeKeys(game.w(), QStringLiteral("<"));
    QCOMPARE(pickedCubes(game), (QList<int>{7, 8}));
    QVERIFY(game.cube(11)->isEnabled());
}

void KeyboardPlayTest::offByDefaultAndSaved()
{
    QTemporaryDir config;
    {
        Game game(config.path());
        QVERIFY(game.start());
        QVERIFY(!handles::typeWithKeyboardAction(game.w())->isChecked());
        layBoard(game);
        typeKeys(game.w(), QStringLiteral("star>"));
        QCOMPARE(game.copy->round.word(), QString());
        QVERIFY(game.items(handles::wordList(game.w())).isEmpty());
        QVERIFY(game.sounds.isEmpty());
        handles::typeWithKeyboardAction(game.w())->trigger();
        handles::exitAction(game.w())->trigger();
        QVERIFY(game.copy->hasExited());
    }
    Game again(config.path());
    QVERIFY(again.start());
    QVERIFY(handles::typeWithKeyboardAction(again.w())->isChecked());
}

QTEST_MAIN(KeyboardPlayTest)
#include "tst_keyboard_play.moc"
