// The score card's rules: filing words by name, cancelling shared words,
// points, totals, the winner and the sentence.

#include "multiplayer/Scoring.h"
#include "round/GameRules.h"

#include <QTest>

using namespace zandle::multiplayer;

namespace {

// Three players of the round used throughout.
const QStringList kNames = {"Ann", "Bob", "Cy"};

// Precondition: words has no more lists than names, because words[i] is filed under names[i].
ScoreSheet sheetWith(const QStringList& names, const QList<QStringList>& words)
{
    ScoreSheet sheet;
    sheet.reset(names);
    for (int i = 0; i < words.size(); ++i)
        for (const QString& word : words[i])
            sheet.addPlayerWord(names[i], word);
    return sheet;
}

// Builds long words for large totals: at length - 2 points each, 502 letters make 500 points.
QString repeated(char letter, int count)
{
    return QString(count, QLatin1Char(letter));
}

}  // namespace

class TestScoring : public QObject {
    Q_OBJECT
private slots:
    void wordPoints_data();
    void wordPoints();
    void rowTexts();

    void resetHeadsColumnsFromRoster_data();
    void resetHeadsColumnsFromRoster();
    void resetForgetsTheLastRound();

    void wordsAreFiledByExactName_data();
    void wordsAreFiledByExactName();
    void columnListsStaySorted();

    void card_data();
    void card();
    void exampleRoundRowsInOrder();

    void totalsOfAThousandAndMoreRankNumerically();
    void lateWordLeavesTotalsAlone();
    void emptyRosterScoresNothing();
};

// The rows fit points = length - 2 from three characters up and 0 below: CAT 1, RABBIT 4,
// CONSTELLATIONS 12.
void TestScoring::wordPoints_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("points");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("two letters") << "AX" << 0;
    QTest::newRow("three letters") << "CAT" << 1;
    QTest::newRow("six letters") << "RABBIT" << 4;
    // QUIT is counted as four characters, Q and U each counting, so it scores 2.
    QTest::newRow("Qu face counts as shown") << "QUIT" << 2;
    QTest::newRow("Qu alone is two characters") << "QU" << 0;
    QTest::newRow("long") << "CONSTELLATIONS" << 12;
}

void TestScoring::wordPoints()
{
    QFETCH(QString, word);
    QFETCH(int, points);
    QCOMPARE(zandle::round::GameRules::points(word), points);
}

void TestScoring::rowTexts()
{
    // Cancelled rows end in four spaces and "*"; scored rows end in three spaces and the points in
    // brackets.
    QCOMPARE(cancelledRow("CAT"), QString("CAT    *"));
    QCOMPARE(scoredRow("RABBIT", 4), QString("RABBIT   (4)"));
    // A zero score is still shown in brackets.
    QCOMPARE(scoredRow("AX", 0), QString("AX   (0)"));
}

void TestScoring::resetHeadsColumnsFromRoster_data()
{
    QTest::addColumn<QStringList>("roster");
    QTest::addColumn<int>("used");
    QTest::newRow("host alone") << QStringList{"Host"} << 1;
    QTest::newRow("three") << kNames << 3;
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QString("P%1").arg(i);
    const QStringList ten = twelve.mid(0, 10);
    QTest::newRow("ten") << ten << 10;
    // Names past the tenth get no column.
    QTest::newRow("more than ten keep the first ten") << twelve << 10;
}

void TestScoring::resetHeadsColumnsFromRoster()
{
    QFETCH(QStringList, roster);
    QFETCH(int, used);
    ScoreSheet sheet;
    sheet.reset(roster);
    QCOMPARE(sheet.playerCount(), used);
    for (int i = 0; i < kScoreColumns; ++i) {
        QCOMPARE(sheet.isUsed(i), i < used);
        // Unused columns carry the "<NO PLAYER>" heading and no words.
        QCOMPARE(sheet.columnName(i), i < used ? roster[i] : QString("<NO PLAYER>"));
        QVERIFY(sheet.words(i).isEmpty());
    }
}

void TestScoring::resetForgetsTheLastRound()
{
    // Cy gets no words; his column is still used.
    ScoreSheet sheet = sheetWith(kNames, {{"CAT"}, {"DOG"}});
    sheet.build();
    QVERIFY(sheet.isScored());
    sheet.reset({"Dee", "Ann"});
    // Reset drops the scored state, so later words count again until the next build.
    QVERIFY(!sheet.isScored());
    QCOMPARE(sheet.playerCount(), 2);
    QCOMPARE(sheet.columnName(2), QString("<NO PLAYER>"));
    for (int i = 0; i < kScoreColumns; ++i)
        QVERIFY(sheet.rows(i).isEmpty());
    // Filed by the new headings: Ann is now column 2.
    QCOMPARE(sheet.addPlayerWord("Ann", "EMU"), 1);
}

void TestScoring::wordsAreFiledByExactName_data()
{
    QTest::addColumn<QStringList>("roster");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("column");
    QTest::newRow("second player") << kNames << "Bob" << 1;
    // -1 means the word went into no column.
    QTest::newRow("unknown name is dropped") << kNames << "Dee" << -1;
    QTest::newRow("case matters") << kNames << "bob" << -1;
    QTest::newRow("no trimming") << kNames << "Bob " << -1;
    // With two equal names every word goes to the first of them, so the second column stays empty.
    QTest::newRow("same name twice: first column") << QStringList{"Ann", "Bob", "Ann"} << "Ann" << 0;
    // Unused columns carry this heading, yet a word sent under it is still dropped.
    QTest::newRow("unused heading never matches") << kNames << "<NO PLAYER>" << -1;
}

void TestScoring::wordsAreFiledByExactName()
{
    QFETCH(QStringList, roster);
    QFETCH(QString, sender);
    QFETCH(int, column);
    ScoreSheet sheet;
    sheet.reset(roster);
    QCOMPARE(sheet.addPlayerWord(sender, "TOAD"), column);
    // A dropped word appears nowhere; a filed one only in its column.
    for (int i = 0; i < kScoreColumns; ++i)
        QCOMPARE(sheet.words(i), i == column ? QStringList{"TOAD"} : QStringList{});
}

void TestScoring::columnListsStaySorted()
{
    ScoreSheet sheet = sheetWith(kNames, {{"MOUSE", "CAT", "RABBIT", "BIRD", "DOG"}});
    QCOMPARE(sheet.words(0), (QStringList{"BIRD", "CAT", "DOG", "MOUSE", "RABBIT"}));
}

// The whole card for a set of columns: rows, totals, shared words, winners
// and the sentence.
void TestScoring::card_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QStringList>>("words");
    QTest::addColumn<QStringList>("dups");
    QTest::addColumn<QList<int>>("totals");
    QTest::addColumn<QStringList>("winners");
    QTest::addColumn<QString>("sentence");

    // Ann keeps only RABBIT (4), Bob DUCK and FROG (2 + 2), and all of Cy's words are shared.
    QTest::newRow("three players, two tie")
        << kNames
        << QList<QStringList>{{"CAT", "DOG", "MOUSE", "RABBIT", "BIRD"}, {"CAT", "DOG", "FROG", "DUCK"},
                              {"DOG", "BIRD", "MOUSE"}}
        << QStringList{"BIRD", "CAT", "DOG", "MOUSE"} << QList<int>{4, 4, 0} << QStringList{"Ann", "Bob"}
        << "ANN & BOB TIED WITH 4 POINTS!";
    // One point takes the singular "POINT".
    QTest::newRow("one three-letter word wins with 1 point")
        << kNames << QList<QStringList>{{}, {"CAT"}, {}} << QStringList{} << QList<int>{0, 1, 0}
        << QStringList{"Bob"} << "BOB WON WITH 1 POINT!";
    // Cy, with no words, ties at zero with the two whose CAT cancelled.
    QTest::newRow("all zero: everybody ties")
        << kNames << QList<QStringList>{{"CAT"}, {"CAT"}, {}} << QStringList{"CAT"} << QList<int>{0, 0, 0}
        << kNames << "ANN & BOB & CY TIED WITH 0 POINTS!";
    QTest::newRow("shared by two, third lacks it")
        << kNames << QList<QStringList>{{"TOAD", "NEWT"}, {}, {"TOAD"}} << QStringList{"TOAD"}
        << QList<int>{2, 0, 0} << QStringList{"Ann"} << "ANN WON WITH 2 POINTS!";
    // A word shared by any two columns cancels in both, whichever they are; Cy keeps QUIT (2).
    QTest::newRow("shared by the later two only")
        << kNames << QList<QStringList>{{"EMU"}, {"TOAD"}, {"TOAD", "QUIT"}} << QStringList{"TOAD"}
        << QList<int>{1, 0, 2} << QStringList{"Cy"} << "CY WON WITH 2 POINTS!";
    // The same word twice in one column is not a duplicate and scores twice: 2 + 2 = 4.
    QTest::newRow("twice in one column is not shared")
        << kNames << QList<QStringList>{{"TOAD", "TOAD"}, {"EMU"}, {}} << QStringList{} << QList<int>{4, 1, 0}
        << QStringList{"Ann"} << "ANN WON WITH 4 POINTS!";
    // Toad and TOAD are different words, so neither cancels.
    QTest::newRow("comparison is case-sensitive")
        << kNames << QList<QStringList>{{"Toad"}, {"TOAD"}, {}} << QStringList{} << QList<int>{2, 2, 0}
        << QStringList{"Ann", "Bob"} << "ANN & BOB TIED WITH 2 POINTS!";
    // AX scores 0 but is still a row; one player is always the winner.
    QTest::newRow("host alone")
        << QStringList{"Solo"} << QList<QStringList>{{"QUIT", "AX"}} << QStringList{} << QList<int>{2}
        << QStringList{"Solo"} << "SOLO WON WITH 2 POINTS!";
    // A "&" inside a name is kept, and upper-casing also covers letters such as ë.
    QTest::newRow("names upper-cased after joining")
        << QStringList{"Zoë", "al & co"} << QList<QStringList>{{"EMU"}, {"GNU"}} << QStringList{}
        << QList<int>{1, 1} << QStringList{"Zoë", "al & co"} << "ZOË & AL & CO TIED WITH 1 POINT!";
}

void TestScoring::card()
{
    QFETCH(QStringList, names);
    QFETCH(QList<QStringList>, words);
    QFETCH(QStringList, dups);
    QFETCH(QList<int>, totals);
    QFETCH(QStringList, winners);
    QFETCH(QString, sentence);

    ScoreSheet sheet = sheetWith(names, words);
    const ScoreCardResult result = sheet.build();
    QCOMPARE(result.dups, dups);
    QCOMPARE(result.totals, totals);
    QCOMPARE(result.winners, winners);
    QCOMPARE(result.sentence, sentence);
    // highestTotal is the largest of the totals, including when they are all zero.
    QCOMPARE(result.highestTotal, *std::max_element(totals.cbegin(), totals.cend()));

    // Every row carries exactly one mark, cancelled when shared, and the
    // column's sum of points is its total.
    for (int i = 0; i < names.size(); ++i) {
        const QStringList rows = sheet.rows(i);
        const QStringList list = sheet.words(i);
        QCOMPARE(rows.size(), list.size());
        int sum = 0;
        for (int r = 0; r < rows.size(); ++r) {
            // A word in the duplicate list is cancelled in every column that has it.
            if (dups.contains(list[r])) {
                QCOMPARE(rows[r], list[r] + "    *");
            } else {
                const int points = zandle::round::GameRules::points(list[r]);
                QCOMPARE(rows[r], list[r] + "   (" + QString::number(points) + ")");
                sum += points;
            }
        }
        QCOMPARE(sum, totals[i]);
        // total() has a value for every used column and matches the sum of its scored rows.
        QCOMPARE(*sheet.total(i), totals[i]);
    }
}

void TestScoring::exampleRoundRowsInOrder()
{
    ScoreSheet sheet = sheetWith(kNames, {{"CAT", "DOG", "MOUSE", "RABBIT", "BIRD"},
                                          {"CAT", "DOG", "FROG", "DUCK"},
                                          {"DOG", "BIRD", "MOUSE"}});
    sheet.build();
    QCOMPARE(sheet.rows(0),
             (QStringList{"BIRD    *", "CAT    *", "DOG    *", "MOUSE    *", "RABBIT   (4)"}));
    QCOMPARE(sheet.rows(1), (QStringList{"CAT    *", "DOG    *", "DUCK   (2)", "FROG   (2)"}));
    QCOMPARE(sheet.rows(2), (QStringList{"BIRD    *", "DOG    *", "MOUSE    *"}));
    // Column 3 has no player, so it has no total at all, not even zero.
    QVERIFY(!sheet.total(3).has_value());
}

// A zero-padded three-digit sort would put "1000" before "999".
void TestScoring::totalsOfAThousandAndMoreRankNumerically()
{
    // 502 letters give 500 points, so Ann's two words make 1000 against Bob's 1001 letters for
    // 999.
    const QString fiveHundredA = repeated('A', 502);
    const QString fiveHundredB = repeated('B', 502);
    ScoreSheet sheet = sheetWith(kNames, {{fiveHundredA, fiveHundredB}, {repeated('C', 1001)}, {"EMU"}});
    const ScoreCardResult result = sheet.build();
    QCOMPARE(result.totals, (QList<int>{1000, 999, 1}));
    QCOMPARE(result.winners, QStringList{"Ann"});
    QCOMPARE(result.sentence, QString("ANN WON WITH 1000 POINTS!"));
}

// A WORD= still in flight when the card was built lands in a scored column:
// it shows as it came and counts for nothing, even when built again.
void TestScoring::lateWordLeavesTotalsAlone()
{
    ScoreSheet sheet = sheetWith(kNames, {{"CAT", "RABBIT"}, {"CAT"}, {}});
    const ScoreCardResult first = sheet.build();
    // Ann's CAT is cancelled by Bob's, so only RABBIT (4) counts.
    QCOMPARE(first.totals, (QList<int>{4, 0, 0}));

    QCOMPARE(sheet.addPlayerWord("Bob", "ZEBRA"), 1);
    // Cy's late CAT shows plain in his column and leaves Ann's and Bob's cancelled CAT rows as
    // they were.
    QCOMPARE(sheet.addPlayerWord("Cy", "CAT"), 2);
    QCOMPARE(sheet.rows(1), (QStringList{"CAT    *", "ZEBRA"}));
    QCOMPARE(sheet.rows(2), QStringList{"CAT"});
    QCOMPARE(sheet.rows(0), (QStringList{"CAT    *", "RABBIT   (4)"}));
    // Bob's total stays 0: ZEBRA came after the build.
    QCOMPARE(*sheet.total(1), 0);

    // Building again changes nothing: the late words still neither score nor cancel.
    const ScoreCardResult again = sheet.build();
    QCOMPARE(again, first);
    QCOMPARE(sheet.rows(1), (QStringList{"CAT    *", "ZEBRA"}));
}

void TestScoring::emptyRosterScoresNothing()
{
    ScoreSheet sheet;
    sheet.reset({});
    // With no headings every word is dropped.
    QCOMPARE(sheet.addPlayerWord("Ann", "CAT"), -1);
    const ScoreCardResult result = sheet.build();
    QVERIFY(result.totals.isEmpty());
    QVERIFY(result.winners.isEmpty());
    // No players gives no totals, no winner and no sentence, rather than a zero tie.
    QVERIFY(result.sentence.isEmpty());
}

QTEST_GUILESS_MAIN(TestScoring)
#include "tst_scoring.moc"
