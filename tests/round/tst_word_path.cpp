// Finding the cubes that spell a word: the check every copy makes on a word
// it files, the path lit for a typed word, and the solver's reference.
#include "round/WordPath.h"

#include <QtTest>

using namespace zandle::round;

namespace {

// The square board a row-by-row text of 16, 25 or 36 letters shows.
BoardGeometry geometryOf(const QString& text)
{
    return BoardGeometry::square(text.size() == 36 ? 6 : text.size() == 25 ? 5 : 4);
}

Letters boardFrom(const QString& text, bool widen = true)
{
    Letters letters;
    for (int i = 0; i < text.size(); ++i)
        letters[std::size_t(i)] = QString(text.at(i));
    if (widen)
        widenFaces(letters);
    return letters;
}

// A path as one character a cell, row by row: "a".."z", then "0".."9"
// (the 4×4 board's cells are "a".."p"), e.g. "abc".
QString names(const std::optional<CubePath>& path)
{
    static const QString kNames = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString text;
    if (path)
        for (int i = 0; i < path->length; ++i)
            text += kNames.at((*path)[i] - 1);
    return text;
}

const BoardGeometry kFour;

}  // namespace

class WordPathTest : public QObject {
    Q_OBJECT
private slots:
    void findsThePath_data();
    void findsThePath();
    void aPlainQCellStillSpellsQu();
    void preferredPathIsKept();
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

    //  X X X X T
    //  O X X X P    on a 5×5 board the fifth cell ends the row: it does not
    //  X X X X X    touch the sixth, which a 4×4 reading of the cells would
    //  X X X X X    place beside it
    //  X X X X X
    const QString five = QStringLiteral("XXXXTOXXXPXXXXXXXXXXXXXXX");
    QTest::newRow("5x5 straight down at the right edge") << five << "TP" << "ej";
    QTest::newRow("5x5 row end to next row start") << five << "TO" << "";

    // The last cells of a 6×6 board: C A T across the bottom row, S above T.
    const QString six = QStringLiteral("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXSXXXCAT");
    QTest::newRow("6x6 across the bottom row") << six << "CAT" << "789";
    QTest::newRow("6x6 up from the last cell") << six << "CATS" << "7893";

    //  Ĳ S K A
    //  I J S T      the Dutch Ĳ cube gives IJ, as the Q cube gives QU
    //  Ä Ö Ü N
    //  M E L P
    const QString dutch = QStringLiteral("ĲSKAIJSTÄÖÜNMELP");
    QTest::newRow("IJ cube gives two letters") << dutch << "IJSKAST" << "abcdgh";
    QTest::newRow("first way in cell order: the IJ cube before I and J") << dutch << "IJS" << "ab";
    QTest::newRow("I and J cubes where the IJ cube cannot go on") << dutch << "SIJS" << "befg";
    QTest::newRow("IJ cube alone is two letters") << dutch << "IJ" << "a";
    QTest::newRow("letters with marks are letters") << dutch << "ÄÖÜ" << "ijk";
    QTest::newRow("the IJ cube is not read backwards") << QStringLiteral("ĲSXXXXXXXXXXXXXX") << "JIS" << "";
    QTest::newRow("nor as its first letter alone") << QStringLiteral("ĲSXXXXXXXXXXXXXX") << "IS" << "";
    QTest::newRow("a letter is not its folded form") << dutch << "AOU" << "";
}

void WordPathTest::findsThePath()
{
    QFETCH(QString, board);
    QFETCH(QString, word);
    QFETCH(QString, path);
    const auto found = findWordPath(geometryOf(board), boardFrom(board), word);
    QCOMPARE(names(found), path);
    QCOMPARE(found.has_value(), !path.isEmpty());
}

void WordPathTest::aPlainQCellStillSpellsQu()
{
    // A board as the host sends it keeps the plain "Q" letter.
    const Letters letters = boardFrom(QStringLiteral("QITEXRANSOLMBDEP"), false);
    QCOMPARE(names(findWordPath(kFour, letters, u"QUIT")), QStringLiteral("abc"));
    QVERIFY(!findWordPath(kFour, letters, u"QIT"));
}

void WordPathTest::preferredPathIsKept()
{
    //  A T . .      two ways to spell "AT": a-b and k-l... the first in
    //  . . . .      cell order wins unless the path already grown is preferred.
    //  . . A T
    //  . . . .
    const Letters board = boardFrom(QStringLiteral("ATXXXXXXXXATXXXX"));
    QCOMPARE(names(findWordPath(kFour, board, u"AT")), QStringLiteral("ab"));
    const auto started = findWordPath(kFour, board, u"A", *findWordPath(kFour, board, u"A"));
    QCOMPARE(names(started), QStringLiteral("a"));
    CubePath lower;
    lower.cells[0] = 11;
    lower.length = 1;
    QCOMPARE(names(findWordPath(kFour, board, u"AT", lower)), QStringLiteral("kl"));
    // A preference that no longer fits gives way to any path that does.
    CubePath stale;
    stale.cells[0] = 2;
    stale.length = 1;
    QCOMPARE(names(findWordPath(kFour, board, u"AT", stale)), QStringLiteral("ab"));
}

QTEST_APPLESS_MAIN(WordPathTest)
#include "tst_word_path.moc"
