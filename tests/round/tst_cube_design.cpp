// The cube sets of every language and board size: made by tools/mkcubes from
// the language's dictionary, kept in data/cubes/ and compiled into the rules.
// Guards that the shipped sets are exactly what the tool makes, that they keep
// the rules of their design, that every language with a dictionary has them,
// and that boards dealt from them hold a fair number of words.
#include "tools/mkcubes/CubeDesign.h"

#include "words/Dictionary.h"
#include "round/Board.h"
#include "round/BoardSolver.h"
#include "round/GameRules.h"
#include "round/Language.h"

#include <QFileInfo>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>

using namespace zandle;
using namespace zandle::round;

namespace {

QString dictionaryPath(const Language& language)
{
    return QStringLiteral(ZANDLE_DATA_DIR) + language.dictionaryFile;
}

QString rowName(const Language& language, int side)
{
    return QStringLiteral("%1 %2x%2").arg(language.isEnglish() ? QStringLiteral("en") : language.code).arg(side);
}

// The fewest words a board should hold, mean and 5th percentile over dealt
// boards, of the size's shortest length (3 letters on 4×4, 4 on the larger
// boards). The English sets give 4×4 (the standard cubes) mean 58.7 and 5th
// percentile 19, 5×5 mean 114-124 and 42-54, 6×6 mean 210-216 and 95-109 (the
// tool's boards and these). A language's round should offer at least half of
// the English figures: below it a player meets a board or two
// in a few rounds with hardly a word to find, and the mean falls into the
// range where a round feels empty. The 5th percentile guards against a set
// that is good on average but deals a family of near-empty boards (too few
// vowels on some cubes, a rare letter on too many faces).
struct Fair {
    int mean;
    int fifthPercentile;
};
Fair fairWords(int side)
{
    switch (side) {
    case 4: return {29, 9};
    case 5: return {62, 27};
    default: return {105, 47};
    }
}

}  // namespace

class CubeDesignTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sets_data();
    void toolMakesTheShippedSets_data() { sets_data(); }
    void toolMakesTheShippedSets();
    void setsKeepTheirDesign_data() { sets_data(); }
    void setsKeepTheirDesign();
    void dealtBoardsHoldAFairNumberOfWords_data() { sets_data(); }
    void dealtBoardsHoldAFairNumberOfWords();
    void everyLanguageWithADictionaryHasItsSets();
    void standardCubesUnchanged();

private:
    // Every language's dictionary the build made, by code.
    std::map<QString, std::unique_ptr<words::Dictionary>> m_dictionaries;
};

void CubeDesignTest::initTestCase()
{
    for (const Language& language : languages()) {
        if (!QFileInfo::exists(dictionaryPath(language)))
            continue;
        auto dictionary = std::make_unique<words::Dictionary>();
        QCOMPARE(dictionary->open(dictionaryPath(language)), words::Dictionary::OpenStatus::Ok);
        m_dictionaries[language.code] = std::move(dictionary);
    }
    QVERIFY(m_dictionaries.count(QString()) == 1);  // English is always built
}

void CubeDesignTest::sets_data()
{
    // Every language whose dictionary is built; a language without its sets
    // fails everyLanguageWithADictionaryHasItsSets().
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("side");
    for (const Language& language : languages()) {
        if (!m_dictionaries.count(language.code) || GameRules::forBoard(5, language.code).cubes.isEmpty())
            continue;
        for (const int side : tools::designedSides(language))
            QTest::newRow(qPrintable(rowName(language, side))) << language.code << side;
    }
}

void CubeDesignTest::toolMakesTheShippedSets()
{
    // A set edited by hand, a change to the design or the dictionary left
    // without running the tool again, or a design that depends on something
    // other than its settings (the order of a hash, a library's random
    // distributions) shows here as a set that differs.
    QFETCH(QString, code);
    QFETCH(int, side);
    const tools::CubeDesign design = tools::designCubes(*m_dictionaries.at(code), tools::shippedSettings(side, code));
    const GameRules rules = GameRules::forBoard(side, code);
    QCOMPARE(design.cubes, rules.cubes);
    QCOMPARE(rules.language, code);
    QCOMPARE(rules.minWordLength, GameRules::defaultMinWordLength(side));
}

void CubeDesignTest::setsKeepTheirDesign()
{
    // Each cube six faces of its language, one or more vowels and one or more
    // consonants, never three of one face; the language's faces on the cubes
    // (own letters like Ä or Ñ, the QU face, the Dutch IJ face), as many of
    // each as its share from the dictionary.
    QFETCH(QString, code);
    QFETCH(int, side);
    const Language& language = *languageByCode(code);
    const GameRules rules = GameRules::forBoard(side, code);
    QCOMPARE(int(rules.cubes.size()), side * side);
    const QString kinds = tools::faceKinds(language);
    std::vector<int> faces(std::size_t(kinds.size()), 0);
    for (const QString& cube : rules.cubes) {
        QCOMPARE(cube.size(), kCubeFaces);
        const auto vowels = std::count_if(cube.begin(), cube.end(),
                                          [&](QChar c) { return tools::isVowelFace(language, c); });
        QVERIFY2(vowels >= 1 && vowels <= kCubeFaces - 1, qPrintable(cube));
        for (const QChar c : cube) {
            QVERIFY2(language.isFace(c), qPrintable(cube));
            QVERIFY2(cube.count(c) <= 2, qPrintable(cube));
            ++faces[std::size_t(kinds.indexOf(c))];
        }
    }
    // Every two-letter face is there; a letter goes without a face only when
    // the language hardly uses it, a few letters at most.
    int faceless = 0;
    for (qsizetype k = 0; k < kinds.size(); ++k) {
        QVERIFY2(faces[std::size_t(k)] >= 1 || language.faceLetters(kinds.at(k)).size() == 1, qPrintable(kinds.at(k)));
        faceless += faces[std::size_t(k)] == 0 ? 1 : 0;
    }
    QVERIFY2(faceless <= 5, qPrintable(QString::number(faceless)));
    if (language.isEnglish())
        QCOMPARE(faceless, 0);
    QCOMPARE(faces, tools::faceShares(*m_dictionaries.at(code), language, side * side * kCubeFaces,
                                      rules.minWordLength));
    QVERIFY(rules.canDeal());
}

void CubeDesignTest::dealtBoardsHoldAFairNumberOfWords()
{
    // Of 1,000 boards the game deals from the set (other boards than the tool
    // judged it on), the words of the size's shortest length: mean and 5th
    // percentile at least fairWords() (see there why).
    QFETCH(QString, code);
    QFETCH(int, side);
    const Language& language = *languageByCode(code);
    const GameRules rules = GameRules::forBoard(side, code);
    const BoardSolver solver(*m_dictionaries.at(code), rules);
    auto tick = std::make_shared<std::uint64_t>(977);
    BoardRandom random([tick] { return *tick += 104729; });
    BoardWords found;
    std::vector<int> counts;
    long long total = 0;
    for (int i = 0; i < 1000; ++i) {
        Letters board = dealBoard(rules, random);
        QVERIFY(!board.front().isEmpty());
        widenFaces(board);  // Q shows QU, Ĳ shows IJ
        solver.solve(board, found);
        counts.push_back(found.count());
        total += found.count();
    }
    std::sort(counts.begin(), counts.end());
    const double mean = double(total) / double(counts.size());
    const int fifth = counts[counts.size() / 20];
    qInfo("%s: words per board, mean %.1f, 5th percentile %d, median %d", qPrintable(rowName(language, side)), mean,
          fifth, counts[counts.size() / 2]);
    const Fair fair = fairWords(side);
    QVERIFY2(mean >= fair.mean, qPrintable(QString::number(mean)));
    QVERIFY2(fifth >= fair.fifthPercentile, qPrintable(QString::number(fifth)));
}

void CubeDesignTest::everyLanguageWithADictionaryHasItsSets()
{
    // A language the game can check words in but cannot deal a board for
    // (its sets never made, or not in the folder its row of the language
    // table names) fails here;
    // a language without a dictionary has no sets to deal from either.
    for (const Language& language : languages()) {
        const bool hasDictionary = m_dictionaries.count(language.code) == 1;
        for (const int side : kChoosableSides) {
            const GameRules rules = GameRules::forBoard(side, language.code);
            QCOMPARE(rules.language, language.code);
            QVERIFY2(rules.cubes.isEmpty() != hasDictionary, qPrintable(rowName(language, side)));
        }
    }
    QVERIFY(GameRules::forBoard(5, u"xx").cubes.isEmpty());
    QCOMPARE(GameRules::chosen(6, 5, RoundMode::FindThemAll, u"xx").language, QStringLiteral("xx"));
}

void CubeDesignTest::standardCubesUnchanged()
{
    // The English 4×4 rules keep their sixteen cubes, whatever the other sets.
    const GameRules rules = GameRules::forBoard(4);
    QCOMPARE(rules, GameRules::standard());
    QVERIFY(rules.language.isEmpty());
    QCOMPARE(int(rules.cubes.size()), 16);
    for (std::size_t i = 0; i < kStandardCubes.size(); ++i)
        QCOMPARE(rules.cubes.at(qsizetype(i)), QString::fromLatin1(kStandardCubes[i]));
    QCOMPARE(rules.cubes.first(), QStringLiteral("GTNVEI"));
    QCOMPARE(rules.cubes.last(), QStringLiteral("YLTBAI"));
}

QTEST_APPLESS_MAIN(CubeDesignTest)
#include "tst_cube_design.moc"
