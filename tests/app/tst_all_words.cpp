// The "All Words" window: its summary line, and lighting a chosen word's cubes
// one after the other in the order the word spells them.
#include "app/AllWordsWindow.h"

#include "platform/dictionary/Dictionary.h"
#include "platform/dictionary/DictionaryBuilder.h"
#include "round/BoardSolver.h"

#include <QElapsedTimer>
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
    for (int i = 0; i < round::kCellCount; ++i)
        letters[std::size_t(i)] = text.mid(i, 1);
    round::widenQu(letters);
    return letters;
}

round::BoardWords solveGrid()
{
    platform::DictionaryBuilder builder;
    for (const char* w : {"ART", "EAR", "QUIT", "QUITE", "RAT", "SORT", "TAR"})
        builder.add(w);
    platform::Dictionary dictionary;
    if (dictionary.openFromBytes(builder.build().bytes) != platform::Dictionary::OpenStatus::Ok)
        qFatal("fixture dictionary did not open");
    return round::BoardSolver(dictionary).solve(gridBoard());
}

QString names(const round::CubePath& path)
{
    QString text;
    for (int i = 0; i < path.length; ++i)
        text += round::cellName(path[i]);
    return text;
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
};

void AllWordsWindowTest::choosingAWordLightsItsCubesInOrder()
{
    // Guards the path display: the keyboard reaches the list, the chosen
    // word's cubes light one by one in spelling order at the real pace, and
    // choosing another word first puts the board back.
    Lights lights;
    app::AllWordsWindow window(lights.callback());
    window.setList(round::AllWordsList::forRound(solveGrid(), {"TAR", "QUIT"}));
    QCOMPARE(window.summaryText(), QStringLiteral("You found 2 of 7 words: 3 of 11 possible points (27%)"));
    window.show();  // opening it chooses the top row: QUITE, the most points
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.view()->currentIndex().data().toString(), QStringLiteral("QUITE"));
    QTRY_COMPARE(lights.paths, (QStringList{"a", "ab", "abc", "abcd"}));
    for (int i = 1; i < lights.at.size(); ++i)
        QVERIFY2(lights.at[i] - lights.at[i - 1] >= app::kPathStepMs - 20, "cubes lit too fast to follow");
    QCOMPARE(window.litRow(), 0);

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
    window.setList(round::AllWordsList::forRound(solveGrid(), {}));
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
}

QTEST_MAIN(AllWordsWindowTest)
#include "tst_all_words.moc"
