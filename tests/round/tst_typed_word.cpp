// The rules of typing a word, without a window: each key must keep the path
// already lit while it still fits, move to another path only when it must,
// refuse a letter no path can take without touching the path, treat Q as the
// QU cube and swallow the U typed after it (but only right after it); in
// other languages, read a key as the language writes it (own letters, marks
// folded away, ß as two letters) and treat the Dutch Ĳ cube as the QU cube.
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

Letters boardOf(const QString& sixteen)
{
    Letters board;
    for (int i = 0; i < sixteen.size(); ++i)
        board[std::size_t(i)] = sixteen.mid(i, 1);
    widenFaces(board);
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
    void languageKeys_data();
    void languageKeys();

private:
    static QString typeAll(const GameRules& rules, const Letters& board, const QString& keys, CubePath& current);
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

    CubePath current;
    QCOMPARE(typeAll(GameRules::standard(), typingBoard(), keys, current), outcomes);
    QCOMPARE(cellsOf(current), path);
}

QString TypedWordTest::typeAll(const GameRules& rules, const Letters& board, const QString& keys, CubePath& current)
{
    TypedWord typed;
    QString seen;
    for (QChar key : keys) {
        const TypedWord::Step step = typed.type(rules, board, current, key);
        switch (step.outcome) {
        case TypedWord::Outcome::Extended:
            seen += u'+';
            if (step.path.length <= current.length)
                seen += u'?';
            current = step.path;
            break;
        case TypedWord::Outcome::Absorbed:
            seen += u'u';
            if (!(step.path == current))
                seen += u'?';
            break;
        case TypedWord::Outcome::NotConnected:
            seen += u'!';
            if (!(step.path == current))
                seen += u'?';
            break;
        case TypedWord::Outcome::Ignored:
            seen += u'.';
            break;
        }
    }
    // Whatever was typed, the path is a chain of touching cubes.
    for (int i = 1; i < current.length; ++i)
        if (!rules.geometry.touches(current[i - 1], current[i]))
            seen += QStringLiteral("(not touching)");
    return seen;
}

void TypedWordTest::languageKeys_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("board");     // row by row, a two-letter face as its one character
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("outcomes");  // as keys(); a key of two letters has one outcome
    QTest::addColumn<QList<int>>("path");

    //  M Ä D X
    //  X X C X
    //  X X H S
    //  X N E S
    const QString german = QStringLiteral("MÄDXXXCXXXHSXNES");
    QTest::newRow("German own letter, lower case") << "de" << german << "mädchen" << "+++++++" << QList<int>{1, 2, 3, 7, 11, 15, 14};
    QTest::newRow("German Ä is not A") << "de" << german << "ma" << "+!" << QList<int>{1};
    QTest::newRow("German ß is two S cubes") << "de" << german << "ß" << "+" << QList<int>{12, 16};
    QTest::newRow("German ß with one S: both or neither") << "de" << german << "nß" << "+!" << QList<int>{14};
    QTest::newRow("English keeps ß out") << "" << german << "ß" << "." << QList<int>{};

    //  C A F E
    //  X X X X ...
    const QString french = QStringLiteral("CAFEXXXXXXXXXXXX");
    QTest::newRow("French É is E") << "fr" << french << "CAFÉ" << "++++" << QList<int>{1, 2, 3, 4};
    QTest::newRow("French ä is A") << "fr" << french << "cä" << "++" << QList<int>{1, 2};
    QTest::newRow("French: not letters") << "fr" << french << "c'1" << "+.." << QList<int>{1};

    //  N Ñ A X
    const QString spanish = QStringLiteral("NÑAXXXXXXXXXXXXX");
    QTest::newRow("Spanish ñ is its own cube") << "es" << spanish << "ña" << "++" << QList<int>{2, 3};
    QTest::newRow("Spanish n is not ñ") << "es" << spanish << "na" << "+!" << QList<int>{1};
    QTest::newRow("French ñ is N") << "fr" << spanish << "ñ" << "+" << QList<int>{1};

    //  Ĳ S X X
    //  X X X X ...   no I or J cube but the IJ cube
    const QString ijOnly = QStringLiteral("ĲSXXXXXXXXXXXXXX");
    QTest::newRow("Dutch I J typed for the IJ cube") << "nl" << ijOnly << "ijs" << "+u+" << QList<int>{1, 2};
    QTest::newRow("Dutch I alone is the IJ cube, as Q is QU") << "nl" << ijOnly << "is" << "++" << QList<int>{1, 2};
    QTest::newRow("Dutch the IJ key") << "nl" << ijOnly << "ĳs" << "++" << QList<int>{1, 2};
    QTest::newRow("Dutch a second J is a letter") << "nl" << ijOnly << "ijj" << "+u!" << QList<int>{1};
    QTest::newRow("the IJ cube is no face in German") << "de" << ijOnly << "i" << "!" << QList<int>{};

    //  Ĳ S X X
    //  X X X X
    //  I X X X
    //  J S X X      an I cube and a J cube beside the IJ cube
    const QString both = QStringLiteral("ĲSXXXXXXIXXXJSXX");
    QTest::newRow("Dutch I then J: the I and J cubes first") << "nl" << both << "ij" << "++" << QList<int>{9, 13};
    QTest::newRow("Dutch S I J: moves to the I and J cubes") << "nl" << both << "sij" << "+++" << QList<int>{14, 9, 13};
}

void TypedWordTest::languageKeys()
{
    QFETCH(QString, language);
    QFETCH(QString, board);
    QFETCH(QString, keys);
    QFETCH(QString, outcomes);
    QFETCH(QList<int>, path);

    GameRules rules = GameRules::standard();
    rules.language = language;
    CubePath current;
    QCOMPARE(typeAll(rules, boardOf(board), keys, current), outcomes);
    QCOMPARE(cellsOf(current), path);
}

QTEST_GUILESS_MAIN(TypedWordTest)
#include "tst_typed_word.moc"
