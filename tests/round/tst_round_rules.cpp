// Rules of a round that need no window: the rules value of each board size
// (adjacency, shortest word, points, clock), dealing, clock texts.
#include "round/Board.h"
#include "round/GameRules.h"
#include "round/Rules.h"

#include <QtTest>

#include <map>
#include <numeric>
#include <set>

using namespace zandle::round;

namespace {

// A clock that ticks once per reading, so every run deals the same boards.
BoardRandom::ClockReader steppingClock(std::uint64_t start = 1)
{
    auto value = std::make_shared<std::uint64_t>(start);
    return [value] { return (*value)++; };
}

constexpr int kCells = 16;

// The 4×4 board's cells touching each cell, as the game has always listed
// them (cells named a..p row by row).
const std::array<const char*, kCells> kClassicNeighbours = {
    "bef",  "acefg",    "bdfgh",    "cgh",  "abfij",  "abcegijk", "bcdfhjkl", "cdgkl",
    "efjmn", "efgikmno", "fghjlnop", "ghkop", "ijn", "ijkmo", "jklnp", "klo",
};

// Can the letters be shown by different cubes of the set, one each?
bool lettersFitDistinctCubes(const Letters& letters, const QStringList& cubes)
{
    const int cells = int(cubes.size());
    std::array<int, kMaxCells> cellOfCube;
    cellOfCube.fill(-1);
    // Augmenting-path bipartite matching of cells to cubes showing their letter.
    std::function<bool(int, std::array<bool, kMaxCells>&)> place = [&](int cell, std::array<bool, kMaxCells>& seen) {
        for (int cube = 0; cube < cells; ++cube) {
            if (seen[std::size_t(cube)] || !cubes.at(cube).contains(letters[std::size_t(cell)]))
                continue;
            seen[std::size_t(cube)] = true;
            if (cellOfCube[std::size_t(cube)] < 0 || place(cellOfCube[std::size_t(cube)], seen)) {
                cellOfCube[std::size_t(cube)] = cell;
                return true;
            }
        }
        return false;
    };
    for (int cell = 0; cell < cells; ++cell) {
        std::array<bool, kMaxCells> seen{};
        if (!place(cell, seen))
            return false;
    }
    return true;
}

}  // namespace

class RoundRules : public QObject {
    Q_OBJECT
private slots:
    void rulesOfEachSize_data();
    void rulesOfEachSize();
    void standardAdjacencyIsTheClassicTable();
    void touches_data();
    void touches();
    void dealGivesOneFaceOfEachCube_data();
    void dealGivesOneFaceOfEachCube();
    void dealIsUniform();
    void reseedingWithAnUnchangedClockDoesNotRepeat();
    void quFaceIsWidened();
    void canDealFacesOfTheLanguage_data();
    void canDealFacesOfTheLanguage();
    void dealsTheLanguagesFaces();
    void clockText_data();
    void clockText();
    void scoreLabel_data();
    void scoreLabel();
    void wordPoints_data();
    void wordPoints();
    void lengthChoices();
};

void RoundRules::rulesOfEachSize_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("minLength");
    QTest::newRow("4x4") << 4 << 3;
    QTest::newRow("5x5") << 5 << 4;
    QTest::newRow("6x6") << 6 << 4;
}

// Guards the rules value of each board size: a neighbour count off at an
// edge, a row that wraps into the next, cells counted from the wrong side,
// a shortest word or a clock that differs from what the size offers.
void RoundRules::rulesOfEachSize()
{
    QFETCH(int, side);
    QFETCH(int, minLength);
    const GameRules rules = GameRules::forBoard(side);
    const BoardGeometry& g = rules.geometry;
    QCOMPARE(g.width(), side);
    QCOMPARE(g.height(), side);
    QCOMPARE(g.cellCount(), side * side);
    QCOMPARE(rules.minWordLength, minLength);
    QCOMPARE(rules.mode, RoundMode::Timed);
    QCOMPARE(rules.isStandard(), side == 4);
    QVERIFY(rules.canDeal());  // a cube for every cell
    QCOMPARE(int(rules.cubes.size()), side * side);

    // Every cell's neighbours: 3 in a corner, 5 on an edge, 8 inside; the
    // relation is symmetric and the mask agrees with touches().
    std::map<int, int> cellsWith;
    for (int cell = 1; cell <= g.cellCount(); ++cell) {
        QCOMPARE(g.cellAt(g.row(cell), g.column(cell)), cell);
        int count = 0;
        for (int other = 1; other <= g.cellCount(); ++other) {
            QCOMPARE(g.touches(cell, other), g.touches(other, cell));
            QCOMPARE(bool((g.touching(cell) >> (other - 1)) & 1u), g.touches(cell, other));
            count += g.touches(cell, other);
        }
        ++cellsWith[count];
    }
    QCOMPARE(cellsWith[3], 4);
    QCOMPARE(cellsWith[5], 4 * (side - 2));
    QCOMPARE(cellsWith[8], (side - 2) * (side - 2));
    QCOMPARE(int(cellsWith.size()), 3);
    QVERIFY(!g.touches(side, side + 1));     // end of one row, start of the next
    QVERIFY(g.touches(side, 2 * side - 1));  // diagonally down-left from the top right
    QVERIFY(!g.contains(side * side + 1));
    QCOMPARE(g.touching(side * side + 1), std::uint64_t(0));

    // The shortest word: one letter short is not enough; QU counts two.
    QVERIFY(!rules.longEnough(QString(minLength - 1, u'A')));
    QVERIFY(rules.longEnough(QString(minLength, u'A')));
    QVERIFY(rules.longEnough(QStringLiteral("QU") + QString(minLength - 2, u'E')));

    // Points and the clock are the same on every board.
    QCOMPARE(GameRules::points(QString(minLength, u'A')), minLength - 2);
    QCOMPARE(rules.seconds(GameLengthChoice::Quickie), 90);
    QCOMPARE(rules.seconds(GameLengthChoice::Normal), 180);
    QCOMPARE(rules.seconds(GameLengthChoice::Extended), 300);
    QVERIFY(rules.isRoundLength(180));
    QVERIFY(!rules.isRoundLength(100));
}

// Guards the 4×4 board against any change of which cubes touch: the
// standard geometry gives exactly the table the game was first played with.
void RoundRules::standardAdjacencyIsTheClassicTable()
{
    const GameRules rules = GameRules::standard();
    QVERIFY(rules.canDeal());
    QCOMPARE(rules.cubes.size(), kCells);
    for (int cell = 1; cell <= kCells; ++cell) {
        QString names;
        for (int other = 1; other <= kCells; ++other)
            if (rules.geometry.touches(cell, other))
                names += QChar(u'a' + other - 1);
        QCOMPARE(names, QString::fromLatin1(kClassicNeighbours[std::size_t(cell - 1)]));
    }
}

void RoundRules::touches_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<bool>("touch");
    QTest::newRow("4x4 corner to diagonal") << 4 << 1 << 6 << true;
    QTest::newRow("4x4 corner to far cell") << 4 << 1 << 3 << false;
    QTest::newRow("4x4 row end to next row start") << 4 << 4 << 5 << false;
    QTest::newRow("4x4 a cell and itself") << 4 << 7 << 7 << false;
    QTest::newRow("4x4 outside") << 4 << 16 << 17 << false;
    QTest::newRow("4x4 no cell 0") << 4 << 0 << 1 << false;
    QTest::newRow("5x5 row end to next row start") << 5 << 5 << 6 << false;
    QTest::newRow("5x5 down from the top right") << 5 << 5 << 10 << true;
    QTest::newRow("5x5 centre to corner of its ring") << 5 << 13 << 19 << true;
    QTest::newRow("5x5 centre two away") << 5 << 13 << 15 << false;
    QTest::newRow("6x6 last two cells") << 6 << 35 << 36 << true;
    QTest::newRow("6x6 last cell to a row above") << 6 << 36 << 29 << true;
    QTest::newRow("6x6 wrap to the row above") << 6 << 31 << 30 << false;
}

void RoundRules::touches()
{
    QFETCH(int, side);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(bool, touch);
    QCOMPARE(BoardGeometry::square(side).touches(a, b), touch);
}

void RoundRules::dealGivesOneFaceOfEachCube_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("4x4") << 4;
    QTest::newRow("5x5") << 5;
    QTest::newRow("6x6") << 6;
}

// Guards the deal of each size: one capital on every cell of the board and
// nothing past it, each shown by a different cube of the size's own set.
void RoundRules::dealGivesOneFaceOfEachCube()
{
    QFETCH(int, side);
    const GameRules rules = GameRules::forBoard(side);
    const int cells = side * side;
    BoardRandom random(steppingClock());
    for (int deal = 0; deal < 500; ++deal) {
        const Letters letters = dealBoard(rules, random);
        for (int cell = 0; cell < kMaxCells; ++cell) {
            const QString& letter = letters[std::size_t(cell)];
            QCOMPARE(letter.size(), cell < cells ? 1 : 0);
            QVERIFY(cell >= cells || letter.at(0).isUpper());
        }
        QVERIFY2(lettersFitDistinctCubes(letters, rules.cubes),
                 "a board shows letters no set of different cubes of its size can show");
    }
}

void RoundRules::dealIsUniform()
{
    // Q and J are on cube 10 only: where they land shows how cubes are placed,
    // how often they come up shows how faces are rolled.
    BoardRandom random(steppingClock(12345));
    constexpr int deals = 32000;
    std::array<int, kCells> qAtCell{};
    int jTotal = 0;
    for (int deal = 0; deal < deals; ++deal) {
        const Letters letters = dealBoard(GameRules::standard(), random);
        for (int cell = 0; cell < kCells; ++cell) {
            const QChar c = letters[std::size_t(cell)].at(0);
            if (c == u'Q')
                ++qAtCell[std::size_t(cell)];
            else if (c == u'J')
                ++jTotal;
        }
    }
    const int qTotal = std::accumulate(qAtCell.begin(), qAtCell.end(), 0);
    const int expected = deals / 6;
    QVERIFY2(std::abs(qTotal - expected) < expected / 10, qPrintable(QString::number(qTotal)));
    QVERIFY2(std::abs(jTotal - expected) < expected / 10, qPrintable(QString::number(jTotal)));
    for (int count : qAtCell)
        QVERIFY2(std::abs(count - qTotal / 16) < qTotal / 16 / 3, qPrintable(QString::number(count)));
}

void RoundRules::reseedingWithAnUnchangedClockDoesNotRepeat()
{
    BoardRandom random([] { return std::uint64_t(42); });
    random.seedFromClock();
    const double first = random.next();
    random.seedFromClock();
    const double second = random.next();
    QVERIFY(first != second);

    BoardRandom frozen([] { return std::uint64_t(7); });
    std::set<QString> boards;
    for (int i = 0; i < 50; ++i) {
        QString text;
        for (const QString& letter : dealBoard(GameRules::standard(), frozen))
            text += letter;
        boards.insert(text);
    }
    QCOMPARE(int(boards.size()), 50);
}

void RoundRules::quFaceIsWidened()
{
    Letters letters;
    letters.fill(QStringLiteral("A"));
    letters[3] = QStringLiteral("Q");
    letters[9] = QStringLiteral("U");
    widenFaces(letters);
    QCOMPARE(letters[3], QStringLiteral("QU"));
    QCOMPARE(letters[9], QStringLiteral("U"));
    QCOMPARE(letters[0], QStringLiteral("A"));
    widenFaces(letters);
    QCOMPARE(letters[3], QStringLiteral("QU"));
    // The Dutch IJ face likewise; the letters I and J alone stay.
    letters[4] = QStringLiteral("Ĳ");
    letters[5] = QStringLiteral("I");
    letters[6] = QStringLiteral("J");
    letters[7] = QStringLiteral("Ä");
    widenFaces(letters);
    QCOMPARE(letters[4], QStringLiteral("IJ"));
    QCOMPARE(letters[5], QStringLiteral("I"));
    QCOMPARE(letters[6], QStringLiteral("J"));
    QCOMPARE(letters[7], QStringLiteral("Ä"));
}

void RoundRules::canDealFacesOfTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("firstCube");  // the standard set's first cube replaced by this
    QTest::addColumn<bool>("canDeal");
    QTest::newRow("English, standard cubes") << "" << "GTNVEI" << true;
    QTest::newRow("German, an Ä face") << "de" << "GTNVEÄ" << true;
    QTest::newRow("English, an Ä face") << "" << "GTNVEÄ" << false;
    QTest::newRow("Swedish, Å Ä Ö") << "sv" << "GTÅVÄÖ" << true;
    QTest::newRow("Spanish, an Ö face") << "es" << "GTNVEÖ" << false;
    QTest::newRow("Dutch, the IJ face") << "nl" << "GTNVEĲ" << true;
    QTest::newRow("German, the IJ face") << "de" << "GTNVEĲ" << false;
    QTest::newRow("Dutch, I and J faces") << "nl" << "GTNVIJ" << true;
    QTest::newRow("a language not known") << "xx" << "GTNVEI" << false;
    QTest::newRow("lower case") << "de" << "GTNVEä" << false;
    QTest::newRow("five faces") << "de" << "GTNVE" << false;
}

void RoundRules::canDealFacesOfTheLanguage()
{
    // Guards a deal from cubes that show what the language cannot spell (a
    // letter of another language, another language's two-letter face) or
    // from rules of a language this copy does not know.
    QFETCH(QString, language);
    QFETCH(QString, firstCube);
    QFETCH(bool, canDeal);
    GameRules rules = GameRules::standard();
    rules.language = language;
    rules.cubes[0] = firstCube;
    QCOMPARE(rules.canDeal(), canDeal);
    BoardRandom random(steppingClock());
    QCOMPARE(dealBoard(rules, random)[0].isEmpty(), !canDeal);
}

void RoundRules::dealsTheLanguagesFaces()
{
    // Guards the deal of a language's own faces: an Ä or the Dutch Ĳ comes
    // out as the one character the cube shows, the Ĳ widened to IJ for play.
    GameRules rules = GameRules::standard();
    rules.language = QStringLiteral("nl");
    rules.cubes[0] = QStringLiteral("ĲĲĲĲĲĲ");
    BoardRandom random(steppingClock());
    Letters letters = dealBoard(rules, random);
    QCOMPARE(std::count(letters.begin(), letters.end(), QStringLiteral("Ĳ")), 1);
    widenFaces(letters);
    QCOMPARE(std::count(letters.begin(), letters.end(), QStringLiteral("IJ")), 1);

    rules.language = QStringLiteral("de");
    rules.cubes[0] = QStringLiteral("ÄÄÄÄÄÄ");
    letters = dealBoard(rules, random);
    QCOMPARE(std::count(letters.begin(), letters.end(), QStringLiteral("Ä")), 1);
}

void RoundRules::clockText_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("5:00") << 300 << "5:00";
    QTest::newRow("4:59") << 299 << "4:59";
    QTest::newRow("4:01") << 241 << "4:01";
    QTest::newRow("4:00") << 240 << "4:00";
    QTest::newRow("3:00") << 180 << "3:00";
    QTest::newRow("2:59") << 179 << "2:59";
    QTest::newRow("2:00") << 120 << "2:00";
    QTest::newRow("1:05") << 65 << "1:05";
    QTest::newRow("1:00") << 60 << "1:00";
    QTest::newRow("0:59") << 59 << "0:59";
    QTest::newRow("0:09") << 9 << "0:09";
    QTest::newRow("0:00") << 0 << "0:00";
    QTest::newRow("below zero") << -3 << "0:00";
    QTest::newRow("1:30") << 90 << "1:30";
}

void RoundRules::clockText()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(zandle::round::clockText(seconds), text);
    QCOMPARE(clockSecondsPart(seconds), text.mid(text.indexOf(u':') + 1).toInt());
}

void RoundRules::scoreLabel_data()
{
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("label");
    QTest::newRow("zero") << 0 << "0 Pt";
    QTest::newRow("one") << 1 << "1 Pt";
    QTest::newRow("two") << 2 << "2 Pts";
    QTest::newRow("many") << 137 << "137 Pts";
}

void RoundRules::scoreLabel()
{
    QFETCH(int, score);
    QFETCH(QString, label);
    QCOMPARE(zandle::round::scoreLabel(score), label);
}

void RoundRules::wordPoints_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("points");
    QTest::newRow("3 letters") << "CAT" << 1;
    QTest::newRow("4 letters") << "BIRD" << 2;
    QTest::newRow("QU plus one") << "QUA" << 1;
    QTest::newRow("QUITE") << "QUITE" << 3;
    QTest::newRow("8 letters") << "ELEPHANT" << 6;
    QTest::newRow("2 letters, never entered") << "AB" << 0;
    QTest::newRow("nothing") << "" << 0;
}

void RoundRules::wordPoints()
{
    QFETCH(QString, word);
    QFETCH(int, points);
    QCOMPARE(GameRules::points(word), points);
}

void RoundRules::lengthChoices()
{
    QCOMPARE(secondsFor(GameLengthChoice::Quickie), qint16(90));
    QCOMPARE(secondsFor(GameLengthChoice::Normal), qint16(180));
    QCOMPARE(secondsFor(GameLengthChoice::Extended), qint16(300));
    QCOMPARE(clockTextFor(GameLengthChoice::Quickie), QStringLiteral("1:30"));
    QCOMPARE(gameLengthName(GameLengthChoice::Extended), QStringLiteral("Extended"));
}

QTEST_APPLESS_MAIN(RoundRules)
#include "tst_round_rules.moc"
