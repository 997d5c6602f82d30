// The main window under other rules than the standard ones: the board laid
// out from its geometry (5×5 and 6×6 with cube sets built here), presses and
// keyboard play on it, the Game menu's rule choices and what they save, and a
// Find Them All round from its deal to its end.
#include "GameFixture.h"

#include "words/DictionaryBuilder.h"
#include "round/BoardSolver.h"
#include "round/Language.h"
#include "scores/ui/HighScoreWindow.h"
#include "scores/ui/NewHighScoreWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QtTest>

using namespace zandle;
using namespace zandle_test;

namespace {

// A board of `side` cells a side whose every cube shows one letter on all six
// faces, so that the deal is known: the letters of `rows`, row by row.
round::GameRules fixedRules(int side, const QString& rows, int minWordLength)
{
    round::GameRules rules = round::GameRules::standard();
    rules.geometry = round::BoardGeometry::square(side);
    rules.minWordLength = minWordLength;
    rules.cubes.clear();
    for (QChar letter : rows)
        rules.cubes << QString(6, letter);
    return rules;
}

//   C A T S X
//   O B I E Y
//   D R N X Z
//   G U M P W
//   H J K L V
const QString kFive = QStringLiteral("CATSXOBIEYDRNXZGUMPWHJKLV");

// Lays `rows` over the dealt board (the deal shuffles the cubes), as the
// fixture does for 4×4.
void layBoard(Game& game, const QString& rows)
{
    round::Letters letters;
    for (int k = 0; k < rows.size(); ++k)
        letters[std::size_t(k)] = rows[k] == u'Q' ? QStringLiteral("QU") : QString(rows[k]);
    game.copy->round.setBoard(letters);
    for (int k = 1; k <= rows.size(); ++k)
        game.cube(k)->setText(letters[std::size_t(k - 1)]);
}

QAction* action(const app::MainWindow* w, const char* name)
{
    return w->findChild<QAction*>(QLatin1String(name));
}

}  // namespace

class BoardRulesTest : public QObject {
    Q_OBJECT
private slots:
    void boardFollowsTheGeometry_data();
    void boardFollowsTheGeometry();
    void pressesAndTypingOnFiveByFive();
    void ruleChoicesAreSavedAndLocked();
    void findThemAllRound();
    void highScoresKeptPerRules();
    void languageChosenSavedAndPlayed();
    void damagedLanguageAtStartUp();
};

void BoardRulesTest::boardFollowsTheGeometry_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("4x4") << 4;
    QTest::newRow("5x5") << 5;
    QTest::newRow("6x6") << 6;
}

void BoardRulesTest::boardFollowsTheGeometry()
{
    // Guards cubes laid out for 4×4 whatever the board (cells placed by /4 and
    // %4, a notice or tray sized by cell 16, screen readers told the wrong
    // row), a window too small for a 6×6 board, and a 4×4 window that changed.
    QFETCH(int, side);
    Game game;
    QVERIFY(game.start());
    app::MainWindow* w = game.w();
    const QSize standardSize = w->size();
    QString letters;
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPRSTUVWXYZ");   // no Q: one letter a cube
    for (int k = 0; k < side * side; ++k)
        letters += alphabet[k % alphabet.size()];
    game.copy->round.setRules(fixedRules(side, letters, side == 4 ? 3 : 4));
    QCOMPARE(w->cubeCount(), side * side);
    QTest::mouseClick(handles::startButton(w), Qt::LeftButton);
    QVERIFY(game.copy->round.isRunning());
    // Dealt from the rules' cubes: every cell has its letter.
    for (int k = 1; k <= side * side; ++k)
        QVERIFY(letters.contains(game.cube(k)->text()));
    layBoard(game, letters);
    QApplication::processEvents();
    for (int k = 1; k <= side * side; ++k) {
        app::CubeButton* c = game.cube(k);
        const int row = (k - 1) / side + 1;
        const int column = (k - 1) % side + 1;
        QCOMPARE(c->text(), QString(letters[k - 1]));
        QCOMPARE(c->accessibleName(), QStringLiteral("%1, row %2, column %3").arg(letters[k - 1]).arg(row).arg(column));
        QVERIFY(c->isEnabled());
        if (column > 1) {
            QCOMPARE(c->geometry().top(), game.cube(k - 1)->geometry().top());
            QVERIFY(c->geometry().left() > game.cube(k - 1)->geometry().right());
        }
        if (row > 1) {
            QCOMPARE(c->geometry().left(), game.cube(k - side)->geometry().left());
            QVERIFY(c->geometry().top() > game.cube(k - side)->geometry().bottom());
        }
        // Every cube is big enough to press.
        QVERIFY2(c->width() >= 56 && c->height() >= 56, qPrintable(QString::number(c->width())));
    }
    if (side == 4)
        QCOMPARE(w->size(), standardSize);
    else
        QVERIFY(w->height() >= standardSize.height() && w->width() >= standardSize.width());
    // The whole window fits a 1280×1024 screen.
    QVERIFY2(w->width() <= 1280 && w->height() <= 1000, qPrintable(QStringLiteral("%1x%2").arg(w->width()).arg(w->height())));
    // The notice lies across the whole board, last row included.
    w->postNotice(QStringLiteral("LETTER NOT CONNECTED!"));
    const QRect notice = handles::noticePanel(w)->geometry();
    QCOMPARE(notice.left(), game.cube(1)->geometry().left());
    QCOMPARE(notice.right(), game.cube(side * side)->geometry().right());
}

void BoardRulesTest::pressesAndTypingOnFiveByFive()
{
    // Guards adjacency taken from a 4-wide board on a 5×5 one: the last cube
    // of a row is not next to the first of the next row, the cube below is;
    // and keyboard play that finds a path by the wrong neighbours.
    Game game;
    QVERIFY(game.start());
    app::MainWindow* w = game.w();
    game.copy->round.setRules(fixedRules(5, kFive, 3));
    QTest::mouseClick(handles::startButton(w), Qt::LeftButton);
    layBoard(game, kFive);
    game.press(5);   // X, row 1 column 5
    game.press(6);   // O, row 2 column 1: not touching
    QCOMPARE(game.copy->round.word(), QStringLiteral("X"));
    QCOMPARE(handles::noticePanel(w)->text(), QStringLiteral("LETTER NOT CONNECTED!"));
    game.press(10);  // Y, right below
    QCOMPARE(game.copy->round.word(), QStringLiteral("XY"));
    QTest::mouseClick(handles::cancelEntryButton(w), Qt::LeftButton);

    handles::typeWithKeyboardAction(w)->setChecked(true);
    QTest::keyClicks(w, QStringLiteral("bin"));   // B(7) I(8) N(13): diagonal on 5×5
    QCOMPARE(game.copy->round.word(), QStringLiteral("BIN"));
    QCOMPARE(game.copy->round.pickedCells(), (QList<int>{7, 8, 13}));
    QVERIFY(game.cube(13)->picked());
    QTest::keyClick(w, Qt::Key_Return);
    QCOMPARE(game.copy->round.wordCount(), 1);
    QCOMPARE(game.copy->round.words().front().word, QStringLiteral("BIN"));
}

void BoardRulesTest::ruleChoicesAreSavedAndLocked()
{
    // Guards choices that do not reach the next round or the settings, a
    // board size offered without its usual shortest word, choices that
    // change the rules of a round under way, and a board offered that this
    // copy has no cubes for.
    QTemporaryDir config;
    {
        Game game(config.path());
        QVERIFY(game.start());
        app::MainWindow* w = game.w();
        QVERIFY(action(w, "board4")->isChecked() && action(w, "minLength3")->isChecked()
                && action(w, "modeTimed")->isChecked());
        for (int side : {5, 6})
            QCOMPARE(action(w, qPrintable(QStringLiteral("board%1").arg(side)))->isEnabled(),
                     round::GameRules::forBoard(side).canDeal());
        action(w, "minLength5")->trigger();
        QCOMPARE(game.copy->round.rules().minWordLength, 5);
        QVERIFY(action(w, "minLength5")->isChecked());
        action(w, "modeFindAll")->trigger();
        QVERIFY(!game.copy->round.rules().isTimed());
        QCOMPARE(handles::clockLabel(w)->parentWidget()->property("title").toString(), QStringLiteral(" Words Left"));
        // No clock: no round length to choose.
        QVERIFY(!handles::timerMenu(w)->isEnabled());
        if (round::GameRules::forBoard(5).canDeal()) {
            action(w, "board5")->trigger();
            QCOMPARE(game.copy->round.rules().geometry, round::BoardGeometry::square(5));
            QCOMPARE(game.copy->round.rules().minWordLength, 4);   // the size's usual one
            QCOMPARE(w->cubeCount(), 25);
            action(w, "board4")->trigger();
            QCOMPARE(game.copy->round.rules().minWordLength, 3);
            action(w, "minLength5")->trigger();
        }
        // While a round is under way the rules stay as they are.
        QTest::mouseClick(handles::startButton(w), Qt::LeftButton);
        QVERIFY(game.copy->round.isRunning());
        QVERIFY(!action(w, "minLength3")->isEnabled());
        action(w, "minLength3")->trigger();
        QCOMPARE(game.copy->round.rules().minWordLength, 5);
        QTest::mouseClick(handles::endRoundButton(w), Qt::LeftButton);
        QTRY_VERIFY(action(w, "minLength3")->isEnabled());
        game.copy->exitProgram();
    }
    Game again(config.path());
    QVERIFY(again.start());
    QCOMPARE(again.copy->round.rules().minWordLength, 5);
    QVERIFY(!again.copy->round.rules().isTimed());
    QVERIFY(action(again.w(), "minLength5")->isChecked() && action(again.w(), "modeFindAll")->isChecked());
}

void BoardRulesTest::findThemAllRound()
{
    // Guards a Find Them All round that counts down the wrong words, runs a
    // clock, ends before the last word or never ends, and a Pause that
    // leaves the board in view.
    Game game;
    QVERIFY(game.start());
    app::MainWindow* w = game.w();
    round::GameRules rules = fixedRules(4, QStringLiteral("CATSOQIEDRNXGUMP"), 4);
    rules.mode = round::RoundMode::FindThemAll;
    game.copy->round.setRules(rules);
    // The high-score question is another test's.
    game.copy->roundEnd()->setHighScoreCheck([](int) { return false; });
    QTest::mouseClick(handles::startButton(w), Qt::LeftButton);
    // What the solver finds on the board is what is left to find.
    const round::BoardSolver solver(*game.copy->spell.dictionary(), rules);
    const round::BoardWords words = solver.solve(game.copy->round.board());
    QVERIFY(words.count() >= 2);
    QCOMPARE(game.copy->round.wordsToFind(), words.count());
    QCOMPARE(handles::clockLabel(w)->text(), QString::number(words.count()));
    // No clock runs the round down.
    game.seconds(3600);
    QVERIFY(game.copy->round.isRunning());
    QCOMPARE(handles::clockLabel(w)->text(), QString::number(words.count()));

    // Pause hides the board.
    QTest::mouseClick(handles::pauseButton(w), Qt::LeftButton);
    QVERIFY(game.windowHiddenDuringBox);
    QVERIFY(game.boxes.back().text.contains(QStringLiteral("Words left: %1").arg(words.count())));
    QVERIFY(w->isVisible() && game.copy->round.isRunning());

    // Every word but the last: the round goes on, the count follows.
    const auto enter = [&](const round::BoardWord& word) {
        for (int i = 0; i < word.path.length; ++i)
            game.press(word.path[i]);
        QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);
    };
    for (int i = 0; i + 1 < words.count(); ++i)
        enter(words.words()[std::size_t(i)]);
    QCOMPARE(game.copy->round.wordCount(), words.count() - 1);
    QCOMPARE(handles::clockLabel(w)->text(), QStringLiteral("1"));
    QApplication::processEvents();
    QVERIFY(game.copy->round.isRunning());
    // The last one ends it, as the clock's end would.
    enter(words.words().back());
    QTRY_COMPARE(game.copy->round.phase(), round::Phase::Ended);
    QCOMPARE(game.copy->round.score(), words.totalPoints());

    // Giving up is End This Round.
    QTest::mouseClick(handles::startButton(w), Qt::LeftButton);
    QVERIFY(game.copy->round.isRunning());
    QTest::mouseClick(handles::endRoundButton(w), Qt::LeftButton);
    QTRY_COMPARE(game.copy->round.phase(), round::Phase::Ended);
    // The panel still says how many were left (all of this new board's), not a clock's 0:00.
    QVERIFY(game.copy->round.wordsToFind() > 0);
    QCOMPARE(handles::clockLabel(w)->text(), QString::number(game.copy->round.wordsToFind()));
}

void BoardRulesTest::highScoresKeptPerRules()
{
    // Guards the standard table `hscores` touched by a round of other rules
    // (it must stay byte for byte what it was), a round entered in the
    // wrong table, and a chooser that does not offer the tables there are.
    Game game;
    QVERIFY(game.start());
    app::MainWindow* w = game.w();
    QFile standard(game.copy->highScoreFilePath());
    QVERIFY(standard.open(QIODevice::ReadOnly));
    const QByteArray before = standard.readAll();
    standard.close();
    QVERIFY(!before.isEmpty());

    game.copy->round.setRules(fixedRules(5, kFive, 3));
    QTest::mouseClick(handles::startButton(w), Qt::LeftButton);
    layBoard(game, kFive);
    game.pick({7, 8, 13});   // BIN
    QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);
    QCOMPARE(game.copy->round.score(), 1);

    scores::NewHighScoreWindow* entry = game.copy->newHighScoreWindow();
    bool added = false;
    QStringList offered;
    whenShown(entry, [&](QWidget*) {
        QTest::mouseClick(entry->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        QTest::keyClicks(entry->findChild<QLineEdit*>(QStringLiteral("Text1")), QStringLiteral("Ada"));
        whenShown(game.copy->highScoresWindow(), [&](QWidget* table) {
            added = true;
            auto* chooser = table->findChild<QComboBox*>(QStringLiteral("ruleSetChooser"));
            for (int i = 0; i < chooser->count(); ++i)
                offered << chooser->itemText(i);
            table->findChild<QPushButton*>(QStringLiteral("Command11"))->click();
        });
        QTest::mouseClick(entry->findChild<QPushButton*>(QStringLiteral("Command3")), Qt::LeftButton);
    });
    QTest::mouseClick(handles::endRoundButton(w), Qt::LeftButton);
    QTRY_VERIFY(added);

    // The round went into a table of its own, in the same format ...
    scores::HighScoreTable other(game.copy->highScoreFilePath() + QStringLiteral("-5x5-3-timed"));
    QVERIFY(other.fileExists());
    QVERIFY(other.loadHighScores());
    QVERIFY(other.record(1).startsWith(QStringLiteral("Ada*")));
    QVERIFY(other.record(1).endsWith(QStringLiteral("*Normal*1*1*")));
    QCOMPARE(other.words(1), QStringLiteral("BIN*"));
    // ... and `hscores` is as it was, byte for byte.
    QVERIFY(standard.open(QIODevice::ReadOnly));
    QCOMPARE(standard.readAll(), before);
    QCOMPARE(game.copy->highScores()->record(1), QStringLiteral("-Empty-*00/00/00*---*0*0*"));
    // The chooser offers the standard table and this one.
    QVERIFY2(offered.contains(QStringLiteral("4\u00d74, 3 letters, Timed"))
                 && offered.contains(QStringLiteral("5\u00d75, 3 letters, Timed")),
             qPrintable(offered.join(u'|')));

    // Choosing the standard rules' table shows its rows.
    scores::HighScoreWindow* table = game.copy->highScoresWindow();
    QCOMPARE(&table->table(), &game.copy->highScoresFor(QStringLiteral("5x5-3-timed")));
    auto* chooser = table->findChild<QComboBox*>(QStringLiteral("ruleSetChooser"));
    const int standardIndex = chooser->findData(QStringLiteral("4x4-3-timed"));
    QVERIFY(standardIndex >= 0);
    emit chooser->activated(standardIndex);
    QCOMPARE(&table->table(), game.copy->highScores());
}

namespace {

QByteArray dictionaryOf(std::initializer_list<const char*> words, const words::Alphabet& alphabet = {})
{
    words::DictionaryBuilder builder(alphabet);
    for (const char* word : words)
        builder.add(word);
    return builder.build().bytes;
}

}  // namespace

void BoardRulesTest::languageChosenSavedAndPlayed()
{
    // Guards a language offered without its dictionary, a choice that does
    // not reach the next round or the settings, words of a German round
    // checked with the English list, a choice made mid-round, and German
    // rounds entered in an English table.
    DataFolder data;
    QVERIFY(data.write(QStringLiteral("spellcheck-de.dct"),
                       dictionaryOf({"HUND", "TIER", "BIER", "B\xC4R"}, round::languageByCode(u"de")->alphabet())));
    QTemporaryDir config;
    {
        Game game(config.path(), data.path());
        QVERIFY(game.start());
        app::MainWindow* w = game.w();
        auto* menu = w->findChild<QMenu*>(QStringLiteral("languageMenu"));
        QVERIFY(menu);
        const QList<QAction*> items = menu->actions();
        QCOMPARE(items.size(), qsizetype(round::languages().size()));
        QCOMPARE(items.front()->text(), QStringLiteral("&English"));
        QVERIFY(items.front()->isChecked() && items.front()->isEnabled());
        QCOMPARE(action(w, "languagede")->text(), QStringLiteral("&Deutsch"));
        QVERIFY(action(w, "languagede")->isEnabled());
        // No French dictionary here: offered, but not to be chosen, and the tooltip says why.
        QAction* french = action(w, "languagefr");
        QCOMPARE(french->text(), QStringLiteral("&Français"));
        QVERIFY(!french->isEnabled());
        QVERIFY2(french->toolTip().contains(QStringLiteral("spellcheck-fr.dct")), qPrintable(french->toolTip()));

        action(w, "languagede")->trigger();
        QCOMPARE(game.copy->round.rules().language, QStringLiteral("de"));
        QVERIFY(action(w, "languagede")->isChecked());
        QCOMPARE(game.copy->round.rules().key(), QStringLiteral("4x4-3-timed-de"));
        // The other choices keep the language.
        action(w, "minLength4")->trigger();
        QCOMPARE(game.copy->round.rules().language, QStringLiteral("de"));
        action(w, "minLength3")->trigger();

        // Words are checked with the German list.
        QTest::mouseClick(handles::startButton(w), Qt::LeftButton);
        //   H U N D
        //   T I E R
        //   B Ä R X
        //   A C A T
        layBoard(game, QStringLiteral("HUNDTIERBÄRXACAT"));
        for (std::initializer_list<int> word : {std::initializer_list<int>{1, 2, 3, 4}, {9, 6, 7, 8}, {9, 10, 11}}) {
            game.pick(word);   // HUND, BIER, BÄR
            QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);
        }
        QCOMPARE(game.copy->round.wordCount(), 3);
        game.pick({14, 15, 16});   // CAT: English, not German
        QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);
        QCOMPARE(game.copy->round.wordCount(), 3);
        QTest::mouseClick(handles::cancelEntryButton(w), Qt::LeftButton);
        // Sorted as German sorts: Ä beside A, not after Z.
        QCOMPARE(game.items(w->findChild<QListWidget*>(QStringLiteral("List2"))),
                 QStringList({"BÄR", "BIER", "HUND"}));
        // Mid-round the language stays.
        QVERIFY(!action(w, "languageEnglish")->isEnabled());
        action(w, "languageEnglish")->trigger();
        QCOMPARE(game.copy->round.rules().language, QStringLiteral("de"));
        // The high score goes into the German table; the chooser names it.
        QStringList offered;
        whenShown(game.copy->newHighScoreWindow(), [&](QWidget* entry) {
            whenShown(game.copy->highScoresWindow(), [&](QWidget* table) {
                auto* chooser = table->findChild<QComboBox*>(QStringLiteral("ruleSetChooser"));
                for (int i = 0; i < chooser->count(); ++i)
                    offered << chooser->itemText(i);
                table->findChild<QPushButton*>(QStringLiteral("Command11"))->click();
            });
            QTest::mouseClick(entry->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
            QTest::keyClicks(entry->findChild<QLineEdit*>(QStringLiteral("Text1")), QStringLiteral("Ute"));
            QTest::mouseClick(entry->findChild<QPushButton*>(QStringLiteral("Command3")), Qt::LeftButton);
        });
        QTest::mouseClick(handles::endRoundButton(w), Qt::LeftButton);
        QTRY_VERIFY(!offered.isEmpty());
        QVERIFY2(offered.contains(QStringLiteral("4\u00d74, 3 letters, Timed, Deutsch"))
                     && offered.contains(QStringLiteral("4\u00d74, 3 letters, Timed")),
                 qPrintable(offered.join(u'|')));
        QVERIFY(QFileInfo::exists(game.copy->highScoreFilePath() + QStringLiteral("-4x4-3-timed-de")));
        game.copy->exitProgram();
    }
    // Saved: the next start plays German again.
    Game again(config.path(), data.path());
    QVERIFY(again.start());
    QCOMPARE(again.copy->round.rules().language, QStringLiteral("de"));
    QVERIFY(action(again.w(), "languagede")->isChecked());
    QVERIFY(again.boxes.isEmpty());
}

void BoardRulesTest::damagedLanguageAtStartUp()
{
    // Guards a saved language whose dictionary was damaged since: the game
    // starts in English and a box names the language and the file, instead
    // of rounds where no word is ever accepted.
    DataFolder data;
    QVERIFY(data.write(QStringLiteral("spellcheck-nl.dct"), QByteArray("no dictionary here")));
    QTemporaryDir config;
    {
        QSettings raw(config.path() + QStringLiteral("/TolvaneSoftware/Zandle.conf"), QSettings::IniFormat);
        raw.setValue(QStringLiteral("Language"), QStringLiteral("nl"));
    }
    Game game(config.path(), data.path());
    QVERIFY(game.start());
    QCOMPARE(game.boxes.size(), 1);
    const QString text = game.boxes.front().text;
    QVERIFY2(text.contains(QStringLiteral("Dutch (Nederlands)")) && text.contains(QStringLiteral("spellcheck-nl.dct"))
                 && text.contains(QStringLiteral("damaged")),
             qPrintable(text));
    QVERIFY(game.copy->round.rules().language.isEmpty());
    QVERIFY(action(game.w(), "languageEnglish")->isChecked());
    // A damaged file is there: the item stays, and choosing it says so again.
    action(game.w(), "languagenl")->trigger();
    QCOMPARE(game.boxes.size(), 2);
    QVERIFY(game.copy->round.rules().language.isEmpty());
    QVERIFY(action(game.w(), "languageEnglish")->isChecked());
}

QTEST_MAIN(BoardRulesTest)
#include "tst_board_rules.moc"
