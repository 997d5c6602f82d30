// The rules of typing a word, without a window: each key must keep the path
// already lit while it still fits, move to another path only when it must,
// refuse a letter no path can take without touching the path, treat Q as the
// QU cube and swallow the U typed after it (but only right after it).
#include "round/TypedWord.h"

#include <QtTest>

using namespace zandle::round;

namespace {

//   S  T  A  R
//   E  A  T  E
//   QU I  N  S
//   L  O  D  G
Letters typingBoard()
{
    const char* cells[] = {"S", "T", "A", "R", "E", "A", "T", "E", "QU", "I", "N", "S", "L", "O", "D", "G"};
    Letters board;
    for (int i = 0; i < 16; ++i)
        board[std::size_t(i)] = QLatin1String(cells[i]);
    return board;
}

QList<int> cellsOf(const CubePath& path)
{
    QList<int> cells;
    for (int i = 0; i < path.length; ++i)
        cells << path[i];
    return cells;
}

}  // namespace

class TypedWordTest : public QObject {
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
};

void TypedWordTest::keys_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("outcomes");  // one per key: + extended, u absorbed, ! refused, . ignored
    QTest::addColumn<QList<int>>("path");

    QTest::newRow("first cell in order") << "ST" << "++" << QList<int>{1, 2};
    QTest::newRow("moves only when it must") << "TEN" << "+++" << QList<int>{7, 8, 11};
    QTest::newRow("refusal keeps the path") << "STARS" << "++++!" << QList<int>{1, 2, 3, 4};
    QTest::newRow("Q is the QU cube, U after it is its own") << "QUIT" << "+u++" << QList<int>{9, 10, 7};
    QTest::newRow("Q alone") << "QIT" << "+++" << QList<int>{9, 10, 7};
    QTest::newRow("a second U is a letter") << "QUU" << "+u!" << QList<int>{9};
    QTest::newRow("U without Q is a letter") << "U" << "!" << QList<int>{};
    QTest::newRow("lower case") << "eat" << "+++" << QList<int>{5, 6, 2};
    QTest::newRow("not letters") << "1-E" << "..+" << QList<int>{5};
    QTest::newRow("letter not on the board") << "Z" << "!" << QList<int>{};
}

void TypedWordTest::keys()
{
    QFETCH(QString, keys);
    QFETCH(QString, outcomes);
    QFETCH(QList<int>, path);

    const Letters board = typingBoard();
    TypedWord typed;
    CubePath current;
    QString seen;
    for (QChar key : keys) {
        const TypedWord::Step step = typed.type(BoardGeometry{}, board, current, key);
        switch (step.outcome) {
        case TypedWord::Outcome::Extended:
            seen += u'+';
            QVERIFY(step.path.length > current.length);
            current = step.path;
            break;
        case TypedWord::Outcome::Absorbed:
            seen += u'u';
            QCOMPARE(step.path, current);
            break;
        case TypedWord::Outcome::NotConnected:
            seen += u'!';
            QCOMPARE(step.path, current);
            break;
        case TypedWord::Outcome::Ignored:
            seen += u'.';
            break;
        }
    }
    QCOMPARE(seen, outcomes);
    QCOMPARE(cellsOf(current), path);
    // Whatever was typed, the path is a chain of touching cubes.
    for (int i = 1; i < current.length; ++i)
        QVERIFY(BoardGeometry{}.touches(current[i - 1], current[i]));
}

QTEST_GUILESS_MAIN(TypedWordTest)
#include "tst_typed_word.moc"
