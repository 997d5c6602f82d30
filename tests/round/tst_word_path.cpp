// Finding the cubes that spell a word: the check every copy makes on a word
// it files, the path lit for a typed word, and the solver's reference.
#include "round/WordPath.h"

#include <QtTest>

using namespace zandle::round;

namespace {

Letters boardFrom(const char* sixteen)
{
    Letters letters;
    for (int i = 0; i < kCellCount; ++i)
        letters[std::size_t(i)] = QString(QChar(sixteen[i]));
    widenQu(letters);
    return letters;
}

// Cell names "a".."p" of a path, e.g. "abc".
QString names(const std::optional<CubePath>& path)
{
    QString text;
    if (path)
        for (int i = 0; i < path->length; ++i)
            text += cellName((*path)[i]);
    return text;
}

}  // namespace

class WordPathTest : public QObject {
    Q_OBJECT
private slots:
    void findsThePath_data();
    void findsThePath();
    void aPlainQCellStillSpellsQu();
    void preferredPathIsKept();
    void touchingCells();
};

void WordPathTest::findsThePath_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("path");  // empty: cannot be spelled

    //  Q I T E
    //  X R A N
    //  S O L M
    //  B D E P
    const QString grid = QStringLiteral("QITEXRANSOLMBDEP");
    QTest::newRow("QU cube gives two letters") << grid << "QUIT" << "abc";
    QTest::newRow("QU word of five letters") << grid << "QUITE" << "abcd";
    QTest::newRow("Q without U is not spelled") << grid << "QIT" << "";
    QTest::newRow("straight across") << grid << "TAR" << "cgf";
    QTest::newRow("needs a diagonal") << grid << "EAR" << "dgf";
    QTest::newRow("the other E of two") << grid << "ELM" << "okl";
    QTest::newRow("would need a cube twice") << grid << "TAT" << "";
    QTest::newRow("letters not touching") << grid << "RAIN" << "";
    QTest::newRow("letter not on the board") << grid << "ZOO" << "";
    QTest::newRow("lower case is not matched") << grid << "tar" << "";
    QTest::newRow("empty word") << grid << "" << "";

    //  Q B C D
    //  H G F E
    //  I J K L
    //  P O N M      a snake through all sixteen cubes spells 17 letters
    const QString snake = QStringLiteral("QBCDHGFEIJKLPONM");
    QTest::newRow("17 letters over all sixteen cubes") << snake << "QUBCDEFGHIJKLMNOP" << "abcdhgfeijklponm";
    QTest::newRow("one letter more than the board holds") << snake << "QUBCDEFGHIJKLMNOPA" << "";
}

void WordPathTest::findsThePath()
{
    QFETCH(QString, board);
    QFETCH(QString, word);
    QFETCH(QString, path);
    const auto found = findWordPath(boardFrom(qPrintable(board)), word);
    QCOMPARE(names(found), path);
    QCOMPARE(found.has_value(), !path.isEmpty());
}

void WordPathTest::aPlainQCellStillSpellsQu()
{
    // A board as the host sends it keeps the plain "Q" letter.
    Letters letters;
    const char* raw = "QITEXRANSOLMBDEP";
    for (int i = 0; i < kCellCount; ++i)
        letters[std::size_t(i)] = QString(QChar(raw[i]));
    QCOMPARE(names(findWordPath(letters, u"QUIT")), QStringLiteral("abc"));
    QVERIFY(!findWordPath(letters, u"QIT"));
}

void WordPathTest::preferredPathIsKept()
{
    //  A T . .      two ways to spell "AT": a-b and k-l... the first in
    //  . . . .      cell order wins unless the path already grown is preferred.
    //  . . A T
    //  . . . .
    const Letters board = boardFrom("ATXXXXXXXXATXXXX");
    QCOMPARE(names(findWordPath(board, u"AT")), QStringLiteral("ab"));
    const auto started = findWordPath(board, u"A", *findWordPath(board, u"A"));
    QCOMPARE(names(started), QStringLiteral("a"));
    CubePath lower;
    lower.cells[0] = 11;
    lower.length = 1;
    QCOMPARE(names(findWordPath(board, u"AT", lower)), QStringLiteral("kl"));
    // A preference that no longer fits gives way to any path that does.
    CubePath stale;
    stale.cells[0] = 2;
    stale.length = 1;
    QCOMPARE(names(findWordPath(board, u"AT", stale)), QStringLiteral("ab"));
}

void WordPathTest::touchingCells()
{
    QVERIFY(cellsTouch(1, 2));
    QVERIFY(cellsTouch(1, 6));
    QVERIFY(cellsTouch(16, 11));
    QVERIFY(!cellsTouch(4, 5));   // end of one row, start of the next
    QVERIFY(!cellsTouch(1, 3));
    QVERIFY(!cellsTouch(7, 7));
    QVERIFY(!cellsTouch(0, 1));
    QVERIFY(!cellsTouch(16, 17));
}

QTEST_APPLESS_MAIN(WordPathTest)
#include "tst_word_path.moc"
