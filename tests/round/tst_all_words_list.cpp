// The list behind the "All Words" window: order, found and missed, who found
// what in a session, and the summary line's figures.
#include "round/AllWordsList.h"

#include "words/Dictionary.h"
#include "words/DictionaryBuilder.h"

#include <QtTest>

using namespace zandle;
using namespace zandle::round;

namespace {

//  Q I T E
//  X R A N
//  S O L M
//  B D E P
Letters gridBoard()
{
    Letters letters;
    const QString text = QStringLiteral("QITEXRANSOLMBDEP");
    for (int i = 0; i < text.size(); ++i)
        letters[std::size_t(i)] = text.mid(i, 1);
    widenFaces(letters);
    return letters;
}

// The words of the grid board that a dictionary of `words` holds.
BoardWords solveGrid(const QStringList& words)
{
    words::DictionaryBuilder builder;
    for (const QString& w : words)
        builder.add(w.toStdString());
    words::Dictionary dictionary;
    if (dictionary.openFromBytes(builder.build().bytes) != words::Dictionary::OpenStatus::Ok)
        qFatal("fixture dictionary did not open");
    return BoardSolver(dictionary, GameRules::standard()).solve(gridBoard());
}

const QStringList kGridWords = {"ART", "DOLE", "EAR", "ELM", "LOAN", "QUIT", "QUITE",
                                "RAT", "RATE", "SOLD", "SORT", "TAR", "ZOO", "TAT"};

QStringList rowWords(const AllWordsList& list)
{
    QStringList out;
    for (const AllWordsRow& row : list.rows())
        out << row.word;
    return out;
}

}  // namespace

class AllWordsListTest : public QObject {
    Q_OBJECT
private slots:
    void mostPointsFirstThenAlphabetical();
    void summaryFigures_data();
    void summaryFigures();
    void sessionMarksFindersAndCancelledWords();
};

void AllWordsListTest::mostPointsFirstThenAlphabetical()
{
    // Guards the order the player reads: best words on top, ties alphabetical,
    // and found/missed marked on the right rows.
    const AllWordsList list = AllWordsList::forRound(solveGrid(kGridWords), {"TAR", "QUIT"});
    QCOMPARE(rowWords(list), (QStringList{"QUITE", "DOLE", "LOAN", "QUIT", "RATE", "SOLD", "SORT",
                                          "ART", "EAR", "ELM", "RAT", "TAR"}));
    QStringList found;
    for (const AllWordsRow& row : list.rows()) {
        if (row.found)
            found << row.word;
        QCOMPARE(row.points, row.word.size() - 2);
        QVERIFY(row.finders.isEmpty() && !row.cancelled);
    }
    QCOMPARE(found, (QStringList{"QUIT", "TAR"}));
    QVERIFY(!list.isSession());
}

void AllWordsListTest::summaryFigures_data()
{
    QTest::addColumn<QStringList>("dictionary");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("summary");

    QTest::newRow("two of twelve") << kGridWords << QStringList{"QUITE", "TAR"}
                                   << "You found 2 of 12 words: 4 of 20 possible points (20%)";
    QTest::newRow("none") << kGridWords << QStringList{} << "You found 0 of 12 words: 0 of 20 possible points (0%)";
    QTest::newRow("a word not on the board counts for nothing")
        << kGridWords << QStringList{"ZOO", "ART"} << "You found 1 of 12 words: 1 of 20 possible points (5%)";
    QTest::newRow("16.7% rounds up") << QStringList{"QUIT", "QUITE", "TAR"} << QStringList{"TAR"}
                                     << "You found 1 of 3 words: 1 of 6 possible points (17%)";
    QTest::newRow("33.3% rounds down") << QStringList{"QUIT", "QUITE", "TAR"} << QStringList{"QUIT"}
                                       << "You found 1 of 3 words: 2 of 6 possible points (33%)";
    QTest::newRow("all") << QStringList{"QUIT", "QUITE", "TAR"} << QStringList{"TAR", "QUITE", "QUIT"}
                         << "You found 3 of 3 words: 6 of 6 possible points (100%)";
    QTest::newRow("a board without words") << QStringList{"ZOO"} << QStringList{}
                                           << "You found 0 of 0 words: 0 of 0 possible points (0%)";
}

void AllWordsListTest::summaryFigures()
{
    // Guards the summary line's wording and arithmetic (counts, points, the
    // rounded share, no division by zero).
    QFETCH(QStringList, dictionary);
    QFETCH(QStringList, found);
    QFETCH(QString, summary);
    QCOMPARE(AllWordsList::forRound(solveGrid(dictionary), found).summary(), summary);
}

void AllWordsListTest::sessionMarksFindersAndCancelledWords()
{
    // Guards the multi-player marks: every finder named in score-card order, a
    // word found twice cancelled, and the player's points as the card gives them.
    const QList<PlayerWords> players = {
        {QStringLiteral("Ann"), {"QUITE", "TAR", "RAT"}},
        {QStringLiteral("Bob"), {"TAR", "SORT", "NOTAWORD"}},
        {QStringLiteral("Cy"), {}},
    };
    const AllWordsList list = AllWordsList::forSession(solveGrid(kGridWords), players, QStringLiteral("Bob"));
    QVERIFY(list.isSession());
    QHash<QString, AllWordsRow> byWord;
    for (const AllWordsRow& row : list.rows())
        byWord.insert(row.word, row);
    QCOMPARE(byWord.value("QUITE").finders, QStringList{"Ann"});
    QVERIFY(!byWord.value("QUITE").found && !byWord.value("QUITE").cancelled);
    QCOMPARE(byWord.value("TAR").finders, (QStringList{"Ann", "Bob"}));
    QVERIFY(byWord.value("TAR").found && byWord.value("TAR").cancelled);
    QCOMPARE(byWord.value("SORT").finders, QStringList{"Bob"});
    QVERIFY(byWord.value("SORT").found && !byWord.value("SORT").cancelled);
    QVERIFY(byWord.value("DOLE").finders.isEmpty() && !byWord.value("DOLE").found);
    QVERIFY(!byWord.contains("NOTAWORD"));
    // Bob found TAR and SORT, but TAR scores for nobody.
    QCOMPARE(list.summary(), QStringLiteral("You found 2 of 12 words: 2 of 20 possible points (10%)"));
}

QTEST_APPLESS_MAIN(AllWordsListTest)
#include "tst_all_words_list.moc"
