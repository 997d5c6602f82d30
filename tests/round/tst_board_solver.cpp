// Finding every word on a board by walking the dictionary's automaton: the
// list the "All Words" view shows and the best score it compares with.
#include "round/BoardSolver.h"
#include "round/Rules.h"

#include "ReferenceSolver.h"
#include "platform/dictionary/Dictionary.h"
#include "platform/dictionary/DictionaryBuilder.h"

#include <QtTest>

#include <thread>

using namespace zandle;
using namespace zandle::round;

namespace {

const GameRules kStandard = GameRules::standard();

Letters lettersFrom(const QString& sixteen, bool widen = true)
{
    Letters letters;
    for (int i = 0; i < sixteen.size(); ++i)
        letters[std::size_t(i)] = sixteen.mid(i, 1);
    if (widen)
        widenQu(letters);
    return letters;
}

platform::Dictionary dictionaryOf(const QStringList& words)
{
    platform::DictionaryBuilder builder;
    for (const QString& w : words)
        builder.add(w.toStdString());
    platform::Dictionary dictionary;
    if (dictionary.openFromBytes(builder.build().bytes) != platform::Dictionary::OpenStatus::Ok)
        qFatal("fixture dictionary did not open");
    return dictionary;
}

QStringList wordsOf(const BoardWords& found)
{
    QStringList out;
    for (const BoardWord& w : found.words())
        out << w.word();
    return out;
}

// A path as one character a cell, row by row ("a".."p" on the 4×4 board).
QString names(const CubePath& path)
{
    static const QString kNames = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString text;
    for (int i = 0; i < path.length; ++i)
        text += kNames.at(path[i] - 1);
    return text;
}

// Whether the path is a chain of distinct touching cells spelling the word.
bool pathSpells(const BoardGeometry& geometry, const Letters& board, const BoardWord& w)
{
    QString spelled;
    quint64 used = 0;
    for (int i = 0; i < w.path.length; ++i) {
        const int cell = w.path[i];
        if (!geometry.contains(cell) || (used & (quint64(1) << cell))
            || (i > 0 && !geometry.touches(w.path[i - 1], cell)))
            return false;
        used |= quint64(1) << cell;
        const QString& text = board[std::size_t(cell - 1)];
        spelled += text == QLatin1String("Q") ? QStringLiteral("QU") : text;
    }
    return spelled == w.word();
}

// Boards as the game deals them, the same on every run.
std::vector<Letters> dealtBoards(int count, std::uint64_t seed)
{
    BoardRandom random([tick = seed]() mutable { return tick += 7919; });
    std::vector<Letters> boards;
    for (int i = 0; i < count; ++i) {
        Letters board = dealBoard(kStandard, random);
        widenQu(board);
        boards.push_back(board);
    }
    return boards;
}

}  // namespace

class BoardSolverTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void knownBoards_data();
    void knownBoards();
    void sameWordTwiceKeepsTheFirstPath();
    void nothingWithoutADictionaryOrLetters();
    void matchesTheReferenceOnDealtBoards_data();
    void matchesTheReferenceOnDealtBoards();
    void reusedResultsCarryNothingOver();
    void solvesBoardsOnSeveralThreadsAtOnce();

private:
    platform::Dictionary m_shipped;
};

void BoardSolverTest::initTestCase()
{
    const QString path = QStringLiteral(ZANDLE_DATA_DIR "spellcheck.dct");
    QCOMPARE(m_shipped.open(path), platform::Dictionary::OpenStatus::Ok);
}

void BoardSolverTest::knownBoards_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<bool>("widen");        // false: the plain "Q" a host sends
    QTest::addColumn<QStringList>("dictionary");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("points");

    //  Q I T E
    //  X R A N
    //  S O L M
    //  B D E P
    const QString grid = QStringLiteral("QITEXRANSOLMBDEP");
    const QStringList gridWords = {
        "QUIT", "QUITE", "QUITS",  // QU cube; S does not touch the T
        "QIT",                     // the Q cube always gives QU
        "TAR", "RAT", "ART",       // across
        "EAR", "RATE",             // diagonals
        "SORT", "SOLD", "LOAN", "DOLE", "ELM",
        "TAT",                     // would need the one T twice
        "RAIN", "ROT", "TARE",     // letters there, but not touching
        "ZOO", "AT",               // letter not on the board; too short
    };
    const QStringList gridFound = {"ART", "DOLE", "EAR", "ELM", "LOAN", "QUIT",
                                   "QUITE", "RAT", "RATE", "SOLD", "SORT", "TAR"};
    QTest::newRow("mixed board") << grid << true << gridWords << gridFound << 20;
    QTest::newRow("plain Q cell") << grid << false << gridWords << gridFound << 20;

    //  Q B C D
    //  H G F E
    //  I J K L
    //  P O N M      a snake through all sixteen cubes spells 17 letters
    QTest::newRow("17 letters, not 18")
        << QStringLiteral("QBCDHGFEIJKLPONM") << true
        << QStringList{"QUBCDEFGHIJKLMNOP", "QUBCDEFGHIJKLMNOPA", "QUBCDEFGHIJKLMNOPO", "BCD", "DCB", "HIP", "HIPS"}
        << QStringList{"BCD", "DCB", "HIP", "QUBCDEFGHIJKLMNOP"} << 18;

    QTest::newRow("every cube a Q")
        << QStringLiteral("QQQQQQQQQQQQQQQQ") << true
        << QStringList{"QUQU", "QUQUQU", "QUQUQUQUQUQUQUQUQUQUQUQUQUQUQUQU", "QUQ"}
        << QStringList{"QUQU", "QUQUQU", "QUQUQUQUQUQUQUQUQUQUQUQUQUQUQUQU"} << 2 + 4 + 30;
}

void BoardSolverTest::knownBoards()
{
    // Guards the walk itself: QU as two letters, diagonals, no cube twice,
    // nothing shorter than three letters, and the longest words a board holds.
    QFETCH(QString, board);
    QFETCH(bool, widen);
    QFETCH(QStringList, dictionary);
    QFETCH(QStringList, expected);
    QFETCH(int, points);

    const platform::Dictionary dict = dictionaryOf(dictionary);
    const Letters letters = lettersFrom(board, widen);
    const BoardWords found = BoardSolver(dict, kStandard).solve(letters);
    QCOMPARE(wordsOf(found), expected);
    QCOMPARE(found.totalPoints(), points);
    for (const BoardWord& w : found.words()) {
        QVERIFY2(pathSpells(kStandard.geometry, letters, w), qPrintable(w.word()));
        QCOMPARE(w.points(), GameRules::points(w.word()));
    }
}

void BoardSolverTest::sameWordTwiceKeepsTheFirstPath()
{
    // A word the board spells in several places is listed once, with the
    // path every copy would light for it (the first in cell order).
    //  C A T X
    //  X X X X
    //  X X C A
    //  X X X T
    const Letters board = lettersFrom(QStringLiteral("CATXXXXXXXCAXXXT"));
    const platform::Dictionary dict = dictionaryOf({"CAT", "ACT"});
    const BoardWords found = BoardSolver(dict, kStandard).solve(board);
    QCOMPARE(wordsOf(found), (QStringList{"ACT", "CAT"}));
    QCOMPARE(names(found.find(QStringLiteral("CAT"))->path), QStringLiteral("abc"));
    QCOMPARE(names(found.find(QStringLiteral("ACT"))->path), QStringLiteral("lkp"));
    QVERIFY(!found.find(QStringLiteral("TAC")));
    QVERIFY(!found.find(QStringLiteral("cat")));
}

void BoardSolverTest::nothingWithoutADictionaryOrLetters()
{
    // A closed dictionary, or the emptied board a guest keeps between rounds,
    // gives an empty list rather than a crash or stale words.
    const Letters board = lettersFrom(QStringLiteral("CATXXXXXXXCAXXXT"));
    const platform::Dictionary closed;
    QCOMPARE(BoardSolver(closed, kStandard).solve(board).count(), 0);

    const platform::Dictionary dict = dictionaryOf({"CAT"});
    BoardWords reused = BoardSolver(dict, kStandard).solve(board);
    QCOMPARE(reused.count(), 1);
    BoardSolver(dict, kStandard).solve(Letters{}, reused);
    QCOMPARE(reused.count(), 0);
    QCOMPARE(reused.totalPoints(), 0);
}

void BoardSolverTest::matchesTheReferenceOnDealtBoards_data()
{
    QTest::addColumn<int>("minLength");
    QTest::newRow("4x4, three letters") << 3;
    QTest::newRow("4x4, four letters") << 4;
    QTest::newRow("4x4, five letters") << 5;
}

void BoardSolverTest::matchesTheReferenceOnDealtBoards()
{
    // The fast walk against trying every word of the game's dictionary, on
    // boards dealt as in play: the same words, the same paths, the same total,
    // for each shortest word (a word with QU has one letter more than cubes).
    QFETCH(int, minLength);
    GameRules rules = kStandard;
    rules.minWordLength = minLength;
    const testing::ReferenceSolver reference(m_shipped.words());
    const BoardSolver solver(m_shipped, rules);
    BoardWords found;
    int boardsWithQu = 0;
    for (const Letters& board : dealtBoards(300, 42)) {
        boardsWithQu += std::count(board.begin(), board.end(), QStringLiteral("QU")) > 0;
        solver.solve(board, found);
        const auto expected = reference.solve(rules, board);
        QStringList expectedWords;
        int expectedPoints = 0;
        for (const auto& w : expected) {
            expectedWords << w.word;
            expectedPoints += GameRules::points(w.word);
        }
        QCOMPARE(wordsOf(found), expectedWords);
        QCOMPARE(found.totalPoints(), expectedPoints);
        for (std::size_t i = 0; i < expected.size(); ++i)
            QCOMPARE(names(found.words()[i].path), names(expected[i].path));
    }
    QVERIFY(boardsWithQu > 10);  // the QU cube was really exercised
}

void BoardSolverTest::reusedResultsCarryNothingOver()
{
    // The solver keeps its scratch (which words it met, the last board's
    // words) in the BoardWords it fills. Reused for other boards, and with a
    // solver over another dictionary in between, it must give exactly what a
    // fresh one gives: no word, path or mark left over from before.
    const platform::Dictionary small = dictionaryOf({"ACT", "CAT", "EAR", "QUIT", "RAT", "TAR", "TEA"});
    const BoardSolver shippedSolver(m_shipped, kStandard);
    const BoardSolver smallSolver(small, kStandard);
    BoardWords reused;
    for (const Letters& board : dealtBoards(40, 3)) {
        for (const BoardSolver* solver : {&shippedSolver, &smallSolver, &shippedSolver}) {
            solver->solve(board, reused);
            const BoardWords fresh = solver->solve(board);
            QCOMPARE(wordsOf(reused), wordsOf(fresh));
            QCOMPARE(reused.totalPoints(), fresh.totalPoints());
            for (int i = 0; i < fresh.count(); ++i)
                QCOMPARE(reused.words()[std::size_t(i)].path, fresh.words()[std::size_t(i)].path);
        }
    }
}

void BoardSolverTest::solvesBoardsOnSeveralThreadsAtOnce()
{
    // One solver over one dictionary, four threads solving different boards
    // at the same time: each gets exactly what a lone solve gives.
    const BoardSolver solver(m_shipped, kStandard);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 100;
    const std::vector<Letters> boards = dealtBoards(kThreads * kPerThread, 7);
    std::vector<QStringList> alone;
    for (const Letters& board : boards)
        alone.push_back(wordsOf(solver.solve(board)));

    std::vector<QStringList> together(boards.size());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            BoardWords found;
            for (int round = 0; round < 5; ++round)
                for (int i = t; i < int(boards.size()); i += kThreads) {
                    solver.solve(boards[std::size_t(i)], found);
                    together[std::size_t(i)] = wordsOf(found);
                }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < boards.size(); ++i)
        QCOMPARE(together[i], alone[i]);
}

QTEST_APPLESS_MAIN(BoardSolverTest)
#include "tst_board_solver.moc"
