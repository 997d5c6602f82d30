// The 5×5 and 6×6 cube sets: made by tools/mkcubes from the dictionary, kept
// in data/cubes/ and compiled into the rules. Guards that the shipped sets are
// exactly what the tool makes, that they keep the rules of their design, and
// that boards dealt from them hold enough words.
#include "tools/mkcubes/CubeDesign.h"

#include "platform/dictionary/Dictionary.h"
#include "round/Board.h"
#include "round/BoardSolver.h"
#include "round/GameRules.h"

#include <QtTest>

#include <algorithm>
#include <memory>

using namespace zandle;
using namespace zandle::round;

namespace {

bool isVowel(QChar c)
{
    return QStringLiteral("AEIOU").contains(c);
}

}  // namespace

class CubeDesignTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sizes_data();
    void toolMakesTheShippedSets_data() { sizes_data(); }
    void toolMakesTheShippedSets();
    void setsKeepTheirDesign_data() { sizes_data(); }
    void setsKeepTheirDesign();
    void dealtBoardsHoldTwentyWordsOrMore_data() { sizes_data(); }
    void dealtBoardsHoldTwentyWordsOrMore();
    void standardCubesUnchanged();

private:
    platform::Dictionary m_shipped;
};

void CubeDesignTest::initTestCase()
{
    QCOMPARE(m_shipped.open(QStringLiteral(ZANDLE_DATA_DIR "spellcheck.dct")), platform::Dictionary::OpenStatus::Ok);
}

void CubeDesignTest::sizes_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("5x5") << 5;
    QTest::newRow("6x6") << 6;
}

void CubeDesignTest::toolMakesTheShippedSets()
{
    // A set edited by hand, a change to the design or the dictionary left
    // without running the tool again, or a design that depends on something
    // other than its settings (the order of a hash, a library's random
    // distributions) shows here as a set that differs.
    QFETCH(int, side);
    const tools::CubeDesign design = tools::designCubes(m_shipped, tools::shippedSettings(side));
    QCOMPARE(design.cubes, GameRules::forBoard(side).cubes);
    QVERIFY2(design.fifthPercentile >= 20, qPrintable(QString::number(design.fifthPercentile)));
}

void CubeDesignTest::setsKeepTheirDesign()
{
    // Each cube six capitals, one or more vowels and one or more consonants,
    // never three of one letter; one QU face in the set; every letter on some
    // cube, as many faces of each as its share from the dictionary.
    QFETCH(int, side);
    const GameRules rules = GameRules::forBoard(side);
    QVERIFY(rules.canDeal());
    QCOMPARE(int(rules.cubes.size()), side * side);
    std::array<int, 26> faces{};
    for (const QString& cube : rules.cubes) {
        QCOMPARE(cube.size(), kCubeFaces);
        const auto vowels = std::count_if(cube.begin(), cube.end(), isVowel);
        QVERIFY2(vowels >= 1 && vowels <= kCubeFaces - 1, qPrintable(cube));
        for (const QChar c : cube) {
            QVERIFY2(cube.count(c) <= 2, qPrintable(cube));
            ++faces[std::size_t(c.unicode() - u'A')];
        }
    }
    QCOMPARE(faces['Q' - 'A'], 1);
    QVERIFY(std::all_of(faces.begin(), faces.end(), [](int n) { return n >= 1; }));
    QCOMPARE(faces, tools::faceShares(m_shipped, side * side * kCubeFaces, rules.minWordLength));
}

void CubeDesignTest::dealtBoardsHoldTwentyWordsOrMore()
{
    // No family of near-empty boards: of 2,000 boards the game deals from the
    // set (other boards than the tool judged it on), the 5th percentile of
    // words of the size's shortest length is 20 or more.
    QFETCH(int, side);
    const GameRules rules = GameRules::forBoard(side);
    const BoardSolver solver(m_shipped, rules);
    auto tick = std::make_shared<std::uint64_t>(977);
    BoardRandom random([tick] { return *tick += 104729; });
    BoardWords found;
    std::vector<int> counts;
    for (int i = 0; i < 2000; ++i) {
        Letters board = dealBoard(rules, random);
        widenFaces(board);
        solver.solve(board, found);
        counts.push_back(found.count());
    }
    std::sort(counts.begin(), counts.end());
    const int fifth = counts[counts.size() / 20];
    qInfo("%s: words per board, 5th percentile %d, median %d", qPrintable(rules.geometry.name()), fifth,
          counts[counts.size() / 2]);
    QVERIFY2(fifth >= 20, qPrintable(QString::number(fifth)));
}

void CubeDesignTest::standardCubesUnchanged()
{
    // The 4×4 rules keep their sixteen cubes, whatever the larger sets.
    const GameRules rules = GameRules::forBoard(4);
    QCOMPARE(rules, GameRules::standard());
    QCOMPARE(int(rules.cubes.size()), 16);
    for (std::size_t i = 0; i < kStandardCubes.size(); ++i)
        QCOMPARE(rules.cubes.at(qsizetype(i)), QString::fromLatin1(kStandardCubes[i]));
    QCOMPARE(rules.cubes.first(), QStringLiteral("GTNVEI"));
    QCOMPARE(rules.cubes.last(), QStringLiteral("YLTBAI"));
}

QTEST_APPLESS_MAIN(CubeDesignTest)
#include "tst_cube_design.moc"
