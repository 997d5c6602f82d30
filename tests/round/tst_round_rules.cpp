// Rules of a round that need no window: dealing, adjacency, scoring, clock texts.
#include "round/Board.h"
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

// Can the sixteen letters be shown by sixteen different cubes, one each?
bool lettersFitDistinctCubes(const Letters& letters)
{
    std::array<int, kCellCount> cubeOfCell;
    cubeOfCell.fill(-1);
    std::array<int, kCellCount> cellOfCube;
    cellOfCube.fill(-1);
    // Augmenting-path bipartite matching of cells to cubes showing their letter.
    std::function<bool(int, std::array<bool, kCellCount>&)> place = [&](int cell, std::array<bool, kCellCount>& seen) {
        for (int cube = 0; cube < kCellCount; ++cube) {
            if (seen[std::size_t(cube)] || !QString::fromLatin1(DiceTable[std::size_t(cube)]).contains(letters[std::size_t(cell)]))
                continue;
            seen[std::size_t(cube)] = true;
            if (cellOfCube[std::size_t(cube)] < 0 || place(cellOfCube[std::size_t(cube)], seen)) {
                cellOfCube[std::size_t(cube)] = cell;
                cubeOfCell[std::size_t(cell)] = cube;
                return true;
            }
        }
        return false;
    };
    for (int cell = 0; cell < kCellCount; ++cell) {
        std::array<bool, kCellCount> seen{};
        if (!place(cell, seen))
            return false;
    }
    return true;
}

}  // namespace

class RoundRules : public QObject {
    Q_OBJECT
private slots:
    void neighbourTableMatchesTheGrid();
    void cellNamesAndIndices();
    void dealGivesOneFaceOfEachCube();
    void dealIsUniform();
    void reseedingWithAnUnchangedClockDoesNotRepeat();
    void quFaceIsWidened();
    void clockText_data();
    void clockText();
    void scoreLabel_data();
    void scoreLabel();
    void wordPoints_data();
    void wordPoints();
    void isConnected_data();
    void isConnected();
    void lengthChoices();
};

void RoundRules::neighbourTableMatchesTheGrid()
{
    for (int k = 1; k <= kCellCount; ++k) {
        QString expected;
        for (int other = 1; other <= kCellCount; ++other) {
            const int dr = std::abs((k - 1) / 4 - (other - 1) / 4);
            const int dc = std::abs((k - 1) % 4 - (other - 1) % 4);
            if (other != k && dr <= 1 && dc <= 1)
                expected += cellName(other);
        }
        QCOMPARE(neighbours(k), QLatin1Char('>') + expected + QLatin1Char('<'));
    }
    QCOMPARE(neighbours(0), QString());
    QCOMPARE(neighbours(17), QString());
}

void RoundRules::cellNamesAndIndices()
{
    QCOMPARE(cellName(1), QChar(u'a'));
    QCOMPARE(cellName(16), QChar(u'p'));
    QCOMPARE(cellIndex(u'a'), 1);
    QCOMPARE(cellIndex(u'p'), 16);
    QCOMPARE(cellIndex(u'q'), 0);
    QCOMPARE(cellIndex(u'>'), 0);
    QCOMPARE(cellIndex(u'A'), 0);
}

void RoundRules::dealGivesOneFaceOfEachCube()
{
    BoardRandom random(steppingClock());
    for (int deal = 0; deal < 500; ++deal) {
        const Letters letters = dealBoard(random);
        for (const QString& letter : letters) {
            QCOMPARE(letter.size(), 1);
            QVERIFY(letter.at(0).isUpper());
        }
        QVERIFY2(lettersFitDistinctCubes(letters), "a board shows letters no set of sixteen different cubes can show");
    }
}

void RoundRules::dealIsUniform()
{
    // Q and J are on cube 10 only: where they land shows how cubes are placed,
    // how often they come up shows how faces are rolled.
    BoardRandom random(steppingClock(12345));
    constexpr int deals = 32000;
    std::array<int, kCellCount> qAtCell{};
    int jTotal = 0;
    for (int deal = 0; deal < deals; ++deal) {
        const Letters letters = dealBoard(random);
        for (int cell = 0; cell < kCellCount; ++cell) {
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
        for (const QString& letter : dealBoard(frozen))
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
    widenQu(letters);
    QCOMPARE(letters[3], QStringLiteral("QU"));
    QCOMPARE(letters[9], QStringLiteral("U"));
    QCOMPARE(letters[0], QStringLiteral("A"));
    widenQu(letters);
    QCOMPARE(letters[3], QStringLiteral("QU"));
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
}

void RoundRules::wordPoints()
{
    QFETCH(QString, word);
    QFETCH(int, points);
    QCOMPARE(zandle::round::wordPoints(word), points);
}

void RoundRules::isConnected_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("last");
    QTest::addColumn<QChar>("cell");
    QTest::addColumn<bool>("connected");
    QTest::newRow("first cube anywhere") << "" << 0 << QChar(u'p') << true;
    QTest::newRow("corner to diagonal") << "A" << 1 << QChar(u'f') << true;
    QTest::newRow("corner to far cell") << "A" << 1 << QChar(u'c') << false;
    QTest::newRow("inner to all eight") << "AB" << 6 << QChar(u'k') << true;
    QTest::newRow("inner not two away") << "AB" << 6 << QChar(u'h') << false;
    QTest::newRow("edge to wrap-around") << "AB" << 4 << QChar(u'e') << false;
    QTest::newRow("bottom edge") << "AB" << 14 << QChar(u'm') << true;
}

void RoundRules::isConnected()
{
    QFETCH(QString, caption);
    QFETCH(int, last);
    QFETCH(QChar, cell);
    QFETCH(bool, connected);
    QCOMPARE(zandle::round::isConnected(caption, neighbours(last), cell), connected);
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
