// The "All Words" window: its summary line, and lighting a chosen word's cubes
// one after the other in the order the word spells them.
#include "app/AllWordsWindow.h"
#include "MainWindowHandles.h"

#include "GameFixture.h"
#include "ReferenceSolver.h"
#include "app/AllWordsView.h"
#include "words/Definitions.h"
#include "words/DefinitionsBuilder.h"
#include "words/ui/DefinitionPane.h"
#include "words/Dictionary.h"
#include "words/DictionaryBuilder.h"
#include "round/BoardSolver.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QHelpEvent>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

using namespace zandle;

namespace {

//  Q I T E
//  X R A N
//  S O L M
//  B D E P
round::Letters gridBoard()
{
    round::Letters letters;
    const QString text = QStringLiteral("QITEXRANSOLMBDEP");
    for (int i = 0; i < text.size(); ++i)
        letters[std::size_t(i)] = text.mid(i, 1);
    round::widenFaces(letters);
    return letters;
}

round::BoardWords solveGrid()
{
    words::DictionaryBuilder builder;
    for (const char* w : {"ART", "EAR", "QUIT", "QUITE", "RAT", "SORT", "TAR"})
        builder.add(w);
    words::Dictionary dictionary;
    if (dictionary.openFromBytes(builder.build().bytes) != words::Dictionary::OpenStatus::Ok)
        qFatal("fixture dictionary did not open");
    return round::BoardSolver(dictionary, round::GameRules::standard()).solve(gridBoard());
}

QString names(const round::CubePath& path)
{
    // One character a cell, row by row: "a".."p" on the 4×4 board.
    QString text;
    for (int i = 0; i < path.length; ++i)
        text += QChar(u'a' + path[i] - 1);
    return text;
}

// Meanings for two of the grid's words: TAR (through its base form "tar")
// and QUITE; the others have none.
QString writeFixtureDefinitions(const QTemporaryDir& dir)
{
    words::DefinitionsBuilder b;
    const auto tar = *b.addBase("tar", words::PartOfSpeech::Noun,
                                {b.addMeaning("any of various dark heavy viscid substances", {}, {"pitch"})});
    const auto quite = *b.addBase("quite", words::PartOfSpeech::Adverb,
                                  {b.addMeaning("to the greatest extent; completely", {"\"you're quite right\""}, {})});
    b.addWord("TAR", {tar});
    b.addWord("QUITE", {quite});
    const QString path = dir.filePath(QStringLiteral("definitions.dat"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(b.build().bytes) <= 0)
        qFatal("cannot write the fixture definitions");
    return path;
}

// Every lighting the window asks for, as cell names ("" = board put back), with when.
struct Lights {
    QStringList paths;
    QList<qint64> at;
    QElapsedTimer clock;
    Lights() { clock.start(); }
    app::AllWordsWindow::LightPath callback()
    {
        return [this](const round::CubePath& path) {
            paths << names(path);
            at << clock.elapsed();
        };
    }
};

}  // namespace

class AllWordsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void choosingAWordLightsItsCubesInOrder();
    void closingPutsTheBoardBack();
    void choosingAWordShowsWhatItMeans();
    void anotherLanguageShowsNoEnglishMeanings();
    void afterASinglePlayerRound();
};

void AllWordsWindowTest::choosingAWordLightsItsCubesInOrder()
{
    // Guards the path display: the keyboard reaches the list, the chosen
    // word's cubes light one by one in spelling order at the real pace, and
    // choosing another word first puts the board back.
    Lights lights;
    app::AllWordsWindow window(lights.callback());
    window.setList(round::AllWordsList::forRound(solveGrid(), {"TAR", "QUIT"}), round::BoardGeometry{}, gridBoard());
    QCOMPARE(window.summaryText(), QStringLiteral("You found 2 of 7 words: 3 of 11 possible points (27%)"));
    window.show();  // opening it chooses the top row: QUITE, the most points
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.view()->currentIndex().data().toString(), QStringLiteral("QUITE"));
    QTRY_COMPARE(lights.paths, (QStringList{"a", "ab", "abc", "abcd"}));
    for (int i = 1; i < lights.at.size(); ++i)
        QVERIFY2(lights.at[i] - lights.at[i - 1] >= app::kPathStepMs - 20, "cubes lit too fast to follow");
    QCOMPARE(window.litRow(), 0);
    QCOMPARE(names(window.board()->path()), QStringLiteral("abcd"));  // the window's own picture too

    lights.paths.clear();
    QTest::keyClick(window.view(), Qt::Key_End);  // the last row: TAR, one point, last alphabetically
    QCOMPARE(window.view()->currentIndex().data().toString(), QStringLiteral("TAR"));
    QTRY_COMPARE(lights.paths, (QStringList{"", "c", "cg", "cgf"}));
    lights.paths.clear();
    QTest::keyClick(window.view(), Qt::Key_Up);  // RAT: the board is put back, then R, A, T
    QCOMPARE(window.view()->currentIndex().data().toString(), QStringLiteral("RAT"));
    QTRY_COMPARE(lights.paths, (QStringList{"", "f", "fg", "fgc"}));
}

void AllWordsWindowTest::closingPutsTheBoardBack()
{
    // Guards the board after the window goes: no path stays lit, and no
    // lighting step arrives after the close.
    Lights lights;
    app::AllWordsWindow window(lights.callback());
    window.setList(round::AllWordsList::forRound(solveGrid(), {}), round::BoardGeometry{}, gridBoard());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE(lights.paths.size(), 2);  // still lighting QUITE
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    QCOMPARE(lights.paths.last(), QString());
    const int count = int(lights.paths.size());
    QTest::qWait(3 * app::kPathStepMs);
    QCOMPARE(lights.paths.size(), count);
    QCOMPARE(window.litRow(), -1);
    QCOMPARE(window.board()->path().length, 0);
}

void AllWordsWindowTest::choosingAWordShowsWhatItMeans()
{
    // Guards the meanings beside the board: the chosen word's meaning comes
    // from the window's model and shows in the pane (which the keyboard
    // reaches and a screen reader reads), follows the arrow keys, and a word
    // without one says so.
    QTemporaryDir dir;
    words::Definitions definitions(writeFixtureDefinitions(dir));
    Lights lights;
    app::AllWordsWindow window(lights.callback());
    window.setDefinitions(&definitions);
    window.setList(round::AllWordsList::forRound(solveGrid(), {}), round::BoardGeometry{}, gridBoard());
    QVERIFY(!definitions.isLoaded());
    window.show();  // QUITE, the top row, is chosen
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const words::DefinitionPane* pane = window.definitionPane();
    QVERIFY(pane->isVisible());
    QCOMPARE(pane->word(), QStringLiteral("QUITE"));
    QCOMPARE(pane->plainMeaning(), QStringLiteral("quite, adverb. 1: to the greatest extent; completely. "
                                                  "\"you're quite right\""));
    QCOMPARE(window.table().definition(0).entry.readings[0].baseForm, QStringLiteral("quite"));

    QTest::keyClick(window.view(), Qt::Key_End);  // TAR
    QCOMPARE(pane->word(), QStringLiteral("TAR"));
    QCOMPARE(pane->plainMeaning(),
             QStringLiteral("tar, noun. 1: any of various dark heavy viscid substances. Also: pitch."));
    QCOMPARE(pane->accessibleName(), QStringLiteral("Meaning of TAR"));
    QCOMPARE(pane->accessibleDescription(), pane->plainMeaning());
    const int tarRow = window.view()->currentIndex().row();
    QVERIFY(window.table()
                .data(window.table().index(tarRow, app::AllWordsTable::WordColumn), Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("dark heavy viscid")));

    QTest::keyClick(window.view(), Qt::Key_Up);  // RAT: none
    QCOMPARE(pane->word(), QStringLiteral("RAT"));
    QCOMPARE(pane->plainMeaning(), QStringLiteral("No definition in the built-in dictionary"));
    QVERIFY(pane->toPlainText().contains(QStringLiteral("No definition in the built-in dictionary")));

    // Tab leaves the list for the pane, and the pane lets it go again.
    window.view()->setFocus();
    QTest::keyClick(window.view(), Qt::Key_Tab);
    QTRY_VERIFY(pane->hasFocus());
    QTest::keyClick(const_cast<words::DefinitionPane*>(pane), Qt::Key_Tab);
    QTRY_VERIFY(!pane->hasFocus());
}

void AllWordsWindowTest::anotherLanguageShowsNoEnglishMeanings()
{
    // Guards against English meanings shown for another language's words:
    // German RAT is advice, not the animal. A list of another language hides
    // the pane and gives no tooltip, and an English list after it shows them
    // again.
    QTemporaryDir dir;
    words::Definitions definitions(writeFixtureDefinitions(dir));
    Lights lights;
    app::AllWordsWindow window(lights.callback());
    window.setDefinitions(&definitions);
    window.setList(round::AllWordsList::forRound(solveGrid(), {}, QStringLiteral("de")), round::BoardGeometry{},
                   gridBoard());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const words::DefinitionPane* pane = window.definitionPane();
    QVERIFY(!pane->isVisible());
    QVERIFY(!window.table().hasDefinitions());
    for (int row = 0; row < window.table().rowCount(); ++row) {
        QVERIFY(window.table().definition(row).entry.readings.isEmpty());
        QVERIFY(window.table().data(window.table().index(row, app::AllWordsTable::WordColumn), Qt::ToolTipRole).isNull());
    }
    QVERIFY(!definitions.isLoaded());

    window.setList(round::AllWordsList::forRound(solveGrid(), {}), round::BoardGeometry{}, gridBoard());
    QVERIFY(pane->isVisible());
    QVERIFY(window.table().hasDefinitions());
}

void AllWordsWindowTest::afterASinglePlayerRound()
{
    // Guards the whole road in the running game: two words found, the round
    // ended; the button and the Game menu item appear; the summary's figures
    // match trying every dictionary word on the board; clicking a word lights
    // exactly its cubes on the main board, one after the other in spelling
    // order; the next round takes the view away and puts the board back.
    zandle_test::Game game;
    QVERIFY(game.start());
    app::MainWindow* w = game.w();
    QVERIFY(!handles::allWordsButton(w)->isVisibleTo(w) && !handles::allWordsAction(w)->isEnabled());
    game.startRoundWithKnownBoard();
    for (auto cells : {std::initializer_list<int>{3, 7, 8}, std::initializer_list<int>{1, 2, 3}}) {  // TIE, CAT
        game.pick(cells);
        QTest::mouseClick(handles::wordButton(w), Qt::LeftButton);
    }
    QCOMPARE(handles::scoreLabel(w)->text(), QStringLiteral("2 Pts"));
    QVERIFY(!handles::allWordsButton(w)->isVisibleTo(w));
    zandle_test::whenShown(game.copy->newHighScoreWindow(), [](QWidget* question) {
        question->findChild<QPushButton*>(QStringLiteral("Command2"))->click();  // No
    });
    QTest::mouseClick(handles::endRoundButton(w), Qt::LeftButton);  // End This Round
    QTRY_VERIFY(handles::allWordsButton(w)->isVisibleTo(w));
    QVERIFY(handles::allWordsAction(w)->isEnabled());

    words::Dictionary dictionary;
    QCOMPARE(dictionary.open(QStringLiteral(ZANDLE_DATA_DIR "spellcheck.dct")), words::Dictionary::OpenStatus::Ok);
    int possible = 0;
    round::Letters board;
    for (std::size_t k = 0; k < zandle_test::kBoard.size(); ++k)
        board[k] = QLatin1String(zandle_test::kBoard[k]);
    const auto expected = testing::ReferenceSolver(dictionary.words()).solve(round::GameRules::standard(), board);
    for (const auto& word : expected)
        possible += word.word.size() - 2;
    QVERIFY(expected.size() > 10);

    QVERIFY(!game.copy->definitions().isLoaded());  // start-up and the round read no meanings

    // The word lists tell what their words mean: the first in the order
    // entered (TIE first), the sorted one alphabetically (CAT first).
    auto tooltipOfFirstRow = [](QListWidget* list) {
        const QRect rect = list->visualItemRect(list->item(0));
        QHelpEvent help(QEvent::ToolTip, rect.center(), list->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::text();
    };
    QVERIFY(tooltipOfFirstRow(handles::wordList(w)).contains(QStringLiteral("<b>tie</b>")));
    QVERIFY(tooltipOfFirstRow(handles::sortedWordList(w)).contains(QStringLiteral("feline mammal")));
    QToolTip::hideText();
    // From the keyboard: the current word's meaning is its description for a
    // screen reader, and Shift+F1 shows the tooltip.
    QListWidget* entered = handles::wordList(w);
    w->activateWindow();
    entered->setFocus();
    QTRY_VERIFY(entered->hasFocus());
    entered->setCurrentRow(1);  // CAT
    QVERIFY(entered->item(1)->data(Qt::AccessibleDescriptionRole).toString().startsWith(QStringLiteral("cat, noun. 1: ")));
    QTest::keyClick(entered, Qt::Key_F1, Qt::ShiftModifier);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().contains(QStringLiteral("<b>CAT</b>")));
    QToolTip::hideText();
    QTest::mouseClick(handles::allWordsButton(w), Qt::LeftButton);
    app::AllWordsWindow* view = game.copy->allWords()->window();
    QVERIFY(view && view->isVisible());
    QCOMPARE(view->summaryText(), QStringLiteral("You found 2 of %1 words: 2 of %2 possible points (%3%)")
                                      .arg(expected.size())
                                      .arg(possible)
                                      .arg(qRound(200.0 / possible)));

    // Click TIE: T, I, E are cubes 3, 7 and 8.
    int row = 0;
    while (row < int(view->list().rows().size()) && view->list().rows()[row].word != QLatin1String("TIE"))
        ++row;
    QVERIFY(row < int(view->list().rows().size()));
    QVERIFY(view->list().rows()[row].found);
    QTest::qWait(4 * app::kPathStepMs);  // let the word chosen on opening finish
    const QModelIndex tie = view->view()->model()->index(row, 0);
    view->view()->scrollTo(tie);
    QTest::mouseClick(view->view()->viewport(), Qt::LeftButton, {}, view->view()->visualRect(tie).center());
    QVERIFY(game.cube(3)->picked());
    QVERIFY(!game.cube(7)->picked());  // one cube at a time
    QTRY_VERIFY(game.cube(7)->picked());
    QVERIFY(!game.cube(8)->picked());
    QTRY_VERIFY(game.cube(8)->picked());
    QCOMPARE(names(view->board()->path()), QStringLiteral("cgh"));  // in spelling order
    // Its meanings, from the shipped file, beside the board.
    QCOMPARE(view->definitionPane()->word(), QStringLiteral("TIE"));
    QVERIFY2(view->definitionPane()->plainMeaning().contains(QStringLiteral("tie, verb. 1: ")),
             qPrintable(view->definitionPane()->plainMeaning()));
    for (int k = 1; k <= 16; ++k)
        if (k != 3 && k != 7 && k != 8)
            QVERIFY(!game.cube(k)->picked());

    // ZANDLE_SHOTS_DIR=<folder> keeps pictures for a look by eye.
    if (const QString shots = qEnvironmentVariable("ZANDLE_SHOTS_DIR"); !shots.isEmpty()) {
        view->grab().save(shots + QStringLiteral("/single-all-words.png"));
        w->grab().save(shots + QStringLiteral("/single-main-lit.png"));
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(shots + QStringLiteral("/single-screen.png"));
    }

    // Closed, and opened again from the keyboard.
    view->close();
    QVERIFY(!game.cube(3)->picked());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(view->isVisible());

    // The next round: the view goes, nothing stays lit.
    zandle_test::whenShown(game.copy->newHighScoreWindow(), [](QWidget* question) {
        question->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    });
    QTest::mouseClick(handles::startButton(w), Qt::LeftButton);
    QVERIFY(!view->isVisible());
    QVERIFY(!handles::allWordsButton(w)->isVisibleTo(w) && !handles::allWordsAction(w)->isEnabled());
    for (int k = 1; k <= 16; ++k)
        QVERIFY(!game.cube(k)->picked());
}

QTEST_MAIN(AllWordsWindowTest)
#include "tst_all_words.moc"
