// Finding every word on a board by walking the dictionary's automaton: the
// list the "All Words" view shows and the best score it compares with.
#include "round/BoardSolver.h"
#include "round/Language.h"
#include "round/Rules.h"

#include "ReferenceSolver.h"
#include "words/Dictionary.h"
#include "words/DictionaryBuilder.h"

#include <QtTest>

#include <algorithm>
#include <map>
#include <random>
#include <string>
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
        widenFaces(letters);
    return letters;
}

words::Dictionary dictionaryOf(const QStringList& words)
{
    words::DictionaryBuilder builder;
    for (const QString& w : words)
        builder.add(w.toStdString());
    words::Dictionary dictionary;
    if (dictionary.openFromBytes(builder.build().bytes) != words::Dictionary::OpenStatus::Ok)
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
        spelled += cellLetters(board[std::size_t(cell - 1)]);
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
        widenFaces(board);
        boards.push_back(board);
    }
    return boards;
}

// Boards of any size with letters as the cubes give them: each cell one face
// of one of the sixteen cubes, drawn with replacement (so a board may hold
// several Q cubes, or none).
std::vector<Letters> randomBoards(int side, int count, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    const int cells = side * side;
    std::vector<Letters> boards;
    for (int i = 0; i < count; ++i) {
        Letters board;
        for (int cell = 0; cell < cells; ++cell)
            board[std::size_t(cell)] = QString(QLatin1Char(kStandardCubes[random() % 16][random() % 6]));
        widenFaces(board);
        boards.push_back(board);
    }
    return boards;
}

// The plain way to find every word on a board, sharing nothing with the
// solver: from each cell in turn, every chain of touching unused cells, trying
// the neighbours in cell order and going on while the letters begin some word
// of the sorted list. Chains come in cell order, so the first met for a word
// is its first path in cell order.
class RecursiveReference {
public:
    explicit RecursiveReference(std::vector<std::string> words) : m_words(std::move(words))
    {
        std::sort(m_words.begin(), m_words.end());
    }

    // Every word of the list the board spells, with its first path (cells 1-based).
    std::map<std::string, std::vector<int>> solve(const BoardGeometry& geometry, const Letters& board) const
    {
        std::map<std::string, std::vector<int>> found;
        std::vector<int> path;
        for (int cell = 1; cell <= geometry.cellCount(); ++cell)
            extend(geometry, board, cell, std::string(), path, found);
        return found;
    }

private:
    void extend(const BoardGeometry& geometry, const Letters& board, int cell, std::string letters,
                std::vector<int>& path, std::map<std::string, std::vector<int>>& found) const
    {
        if (std::find(path.begin(), path.end(), cell) != path.end())
            return;
        letters += cellLetters(board[std::size_t(cell - 1)]).toLatin1().toStdString();
        const auto at = std::lower_bound(m_words.begin(), m_words.end(), letters);
        if (at == m_words.end() || at->compare(0, letters.size(), letters) != 0)
            return;  // no word begins so
        path.push_back(cell);
        if (*at == letters)
            found.emplace(letters, path);  // kept only the first time
        for (int next = 1; next <= geometry.cellCount(); ++next)
            if (geometry.touches(cell, next))
                extend(geometry, board, next, letters, path, found);
        path.pop_back();
    }

    std::vector<std::string> m_words;
};

// Boards of a language's faces: each cell one of its letters or of its
// two-letter faces (those three times as likely, so boards often hold them),
// drawn with replacement, widened as the game shows them.
std::vector<Letters> languageBoards(const Language& language, int side, int count, std::uint64_t seed)
{
    QString faces = language.letters;
    for (const TwoLetterFace& face : language.twoLetterFaces)
        faces += QString(3, face.face);
    std::mt19937_64 random(seed);
    std::vector<Letters> boards;
    for (int i = 0; i < count; ++i) {
        Letters board;
        for (int cell = 0; cell < side * side; ++cell)
            board[std::size_t(cell)] = QString(faces.at(qsizetype(random() % std::uint64_t(faces.size()))));
        widenFaces(board);
        boards.push_back(board);
    }
    return boards;
}

// A word list for a language's boards: words spelled along random chains of
// touching cells of `boards` (so the boards hold many of them), and as many
// again with one letter changed (mostly not on the board), as Latin-1 bytes.
std::vector<std::string> wordsAlong(const Language& language, const std::vector<Letters>& boards,
                                    const BoardGeometry& geometry, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    const QString letters = language.letters;
    std::vector<std::string> words;
    for (const Letters& board : boards) {
        for (int n = 0; n < 40; ++n) {
            int cell = int(random() % std::uint64_t(geometry.cellCount())) + 1;
            std::uint64_t used = 0;
            QString word;
            const int cells = 2 + int(random() % 7);
            for (int i = 0; i < cells && cell != 0; ++i) {
                used |= std::uint64_t(1) << cell;
                word += cellLetters(board[std::size_t(cell - 1)]);
                std::vector<int> next;
                for (int other = 1; other <= geometry.cellCount(); ++other)
                    if (geometry.touches(cell, other) && !(used & (std::uint64_t(1) << other)))
                        next.push_back(other);
                cell = next.empty() ? 0 : next[std::size_t(random() % next.size())];
            }
            words.push_back(word.toLatin1().toStdString());
            word[qsizetype(random() % std::uint64_t(word.size()))] = letters.at(qsizetype(random() % std::uint64_t(letters.size())));
            words.push_back(word.toLatin1().toStdString());
        }
    }
    return words;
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
    void dutchIjFace_data();
    void dutchIjFace();
    void languagesMatchTheReference_data();
    void languagesMatchTheReference();
    void shippedDictionaries_data();
    void shippedDictionaries();

private:
    words::Dictionary m_shipped;
};

void BoardSolverTest::initTestCase()
{
    const QString path = QStringLiteral(ZANDLE_DATA_DIR "spellcheck.dct");
    QCOMPARE(m_shipped.open(path), words::Dictionary::OpenStatus::Ok);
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

    const words::Dictionary dict = dictionaryOf(dictionary);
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
    const words::Dictionary dict = dictionaryOf({"CAT", "ACT"});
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
    const words::Dictionary closed;
    QCOMPARE(BoardSolver(closed, kStandard).solve(board).count(), 0);

    const words::Dictionary dict = dictionaryOf({"CAT"});
    BoardWords reused = BoardSolver(dict, kStandard).solve(board);
    QCOMPARE(reused.count(), 1);
    BoardSolver(dict, kStandard).solve(Letters{}, reused);
    QCOMPARE(reused.count(), 0);
    QCOMPARE(reused.totalPoints(), 0);
}

void BoardSolverTest::matchesTheReferenceOnDealtBoards_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("dealt");  // dealt from the size's cubes, or random faces
    QTest::newRow("4x4 dealt") << 4 << true;
    QTest::newRow("4x4 random faces") << 4 << false;
    QTest::newRow("5x5 random faces") << 5 << false;
    QTest::newRow("6x6 random faces") << 6 << false;
}

void BoardSolverTest::matchesTheReferenceOnDealtBoards()
{
    // The fast walk against a plain recursive search, on 300 boards of each
    // size: the same words, the same paths (which every copy lights), the
    // same total, for each shortest word of three, four and five letters (a
    // word with QU has one letter more than cubes). Guards the masks wider
    // than sixteen cells, the chains that find their paths through the chain
    // they grew from, and the count of letters with one QU cube or several.
    QFETCH(int, side);
    QFETCH(bool, dealt);
    const RecursiveReference reference(m_shipped.words());
    GameRules rules = GameRules::forBoard(side);
    const std::vector<Letters> boards = dealt ? dealtBoards(300, 42) : randomBoards(side, 300, 42 + side);
    int boardsWithQu = 0;
    int boardsWithSeveralQu = 0;
    for (const Letters& board : boards) {
        const auto quCount = std::count(board.begin(), board.end(), QStringLiteral("QU"));
        boardsWithQu += quCount > 0;
        boardsWithSeveralQu += quCount > 1;
    }
    QVERIFY(boardsWithQu > 10);  // the QU cube was really exercised
    if (!dealt)
        QVERIFY(boardsWithSeveralQu > 0);

    std::vector<std::map<std::string, std::vector<int>>> expected;
    for (const Letters& board : boards)
        expected.push_back(reference.solve(rules.geometry, board));

    BoardWords found;
    for (const int minLength : {3, 4, 5}) {
        rules.minWordLength = minLength;
        const BoardSolver solver(m_shipped, rules);
        for (std::size_t b = 0; b < boards.size(); ++b) {
            solver.solve(boards[b], found);
            QStringList expectedWords;
            QStringList expectedPaths;
            int expectedPoints = 0;
            for (const auto& [word, path] : expected[b]) {
                if (int(word.size()) < minLength)
                    continue;
                expectedWords << QString::fromStdString(word);
                QString cells;
                for (const int cell : path)
                    cells += QString::number(cell) + QLatin1Char(' ');
                expectedPaths << cells;
                expectedPoints += GameRules::pointsFor(int(word.size()));
            }
            QCOMPARE(wordsOf(found), expectedWords);
            QCOMPARE(found.totalPoints(), expectedPoints);
            for (std::size_t i = 0; i < found.words().size(); ++i) {
                const BoardWord& w = found.words()[i];
                QString cells;
                for (int c = 0; c < w.path.length; ++c)
                    cells += QString::number(w.path[c]) + QLatin1Char(' ');
                QCOMPARE(cells, expectedPaths[qsizetype(i)]);
                // The path typed play lights for the word is the same one.
                if (b % 10 == 0)
                    QCOMPARE(findWordPath(rules.geometry, boards[b], w.word()), std::optional<CubePath>(w.path));
            }
        }
    }
}

void BoardSolverTest::reusedResultsCarryNothingOver()
{
    // The solver keeps its scratch (which words it met, the last board's
    // words) in the BoardWords it fills. Reused for other boards, and with a
    // solver over another dictionary in between, it must give exactly what a
    // fresh one gives: no word, path or mark left over from before.
    const words::Dictionary small = dictionaryOf({"ACT", "CAT", "EAR", "QUIT", "RAT", "TAR", "TEA"});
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

void BoardSolverTest::dutchIjFace_data()
{
    QTest::addColumn<QString>("board");  // row by row, a two-letter face as its one character
    QTest::addColumn<QStringList>("expected");

    const QStringList words = {"IJS", "IJSKAST", "IJL", "JIS", "SIJS", "KIJK"};
    QTest::addColumn<QStringList>("dictionary");
    //  Ĳ S K A
    //  E L T S
    //  X X X X
    //  X X X X
    QTest::newRow("the IJ cube") << QStringLiteral("ĲSKAELTSXXXXXXXX") << QStringList{"IJL", "IJS", "IJSKAST"} << words;
    //  I J S X
    //  X X X X
    //  ...      the two letters on two cubes spell the same words
    QTest::newRow("I and J cubes") << QStringLiteral("IJSXXXXXXXXXXXXX") << QStringList{"IJS"} << words;
    //  S Ĳ S X   a word through the IJ cube in its middle; not read backwards
    QTest::newRow("IJ in the middle") << QStringLiteral("SĲSXXXXXXXXXXXXX") << QStringList{"IJS", "SIJS"} << words;
}

void BoardSolverTest::dutchIjFace()
{
    // Guards the Dutch Ĳ face: one cube giving the two letters IJ, in that
    // order only, as the Q cube gives QU; the words it spells are the ones
    // findWordPath() lights.
    QFETCH(QString, board);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, dictionary);
    GameRules rules = kStandard;
    rules.language = QStringLiteral("nl");
    const words::Dictionary dict = dictionaryOf(dictionary);
    const Letters letters = lettersFrom(board);
    const BoardWords found = BoardSolver(dict, rules).solve(letters);
    QCOMPARE(wordsOf(found), expected);
    for (const BoardWord& w : found.words()) {
        QVERIFY2(pathSpells(rules.geometry, letters, w), qPrintable(w.word()));
        QCOMPARE(findWordPath(rules.geometry, letters, w.word()), std::optional<CubePath>(w.path));
        QCOMPARE(w.points(), GameRules::points(w.word()));
    }
    // The board as a host sends it (the face not widened) gives the same.
    QCOMPARE(wordsOf(BoardSolver(dict, rules).solve(lettersFrom(board, false))), expected);
}

void BoardSolverTest::languagesMatchTheReference_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("side");
    for (const Language& language : languages()) {
        if (language.isEnglish())
            continue;  // the shipped list's boards are checked above
        for (const int side : {4, 5, 6})
            QTest::addRow("%s %dx%d", qPrintable(language.englishName), side, side) << language.code << side;
    }
    // No language has 31 letters yet; the alphabet may.
    for (const int side : {4, 6})
        QTest::addRow("31 letters %dx%d", side, side) << QStringLiteral("31") << side;
}

void BoardSolverTest::languagesMatchTheReference()
{
    // The fast walk against the plain recursive search on each language's
    // boards (its own letters, its two-letter faces), with a word list the
    // boards spell many words of: the same words, paths and points, the words
    // in the order of the language's alphabet, each found again by find().
    // Guards the letters past Z (four groups of letter bits), the second
    // letter of any two-letter face, and the order of alphabets whose letters
    // are not in byte order.
    QFETCH(QString, language);
    QFETCH(int, side);
    Language thirtyOne = english();
    thirtyOne.letters += QStringLiteral("ÄÖÜÅÆ");
    const Language& lang = language == QLatin1String("31") ? thirtyOne : *languageByCode(language);
    QCOMPARE(lang.alphabet().letters(), lang.letters);
    GameRules rules = GameRules::forBoard(side);
    rules.language = language;
    const std::vector<Letters> boards = languageBoards(lang, side, 60, 1000 + std::uint64_t(side));
    words::DictionaryBuilder builder(lang.alphabet());
    std::size_t added = 0;
    for (const std::string& word : wordsAlong(lang, boards, rules.geometry, 77))
        added += builder.add(word) ? 1 : 0;
    QVERIFY(added > 2000);
    words::Dictionary dict;
    QCOMPARE(dict.openFromBytes(builder.build().bytes), words::Dictionary::OpenStatus::Ok);
    const RecursiveReference reference(dict.words());
    const words::Alphabet alphabet = lang.alphabet();
    const auto alphabetLess = [&alphabet](const QString& a, const QString& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [&alphabet](QChar x, QChar y) { return alphabet.indexOf(x) < alphabet.indexOf(y); });
    };

    int twoLetterWords = 0;
    BoardWords found;
    for (const int minLength : {3, 4}) {
        rules.minWordLength = minLength;
        const BoardSolver solver(dict, rules);
        for (const Letters& board : boards) {
            solver.solve(board, found);
            std::map<std::string, std::vector<int>> expected = reference.solve(rules.geometry, board);
            std::erase_if(expected, [minLength](const auto& entry) { return int(entry.first.size()) < minLength; });
            QCOMPARE(std::size_t(found.count()), expected.size());
            int points = 0;
            for (std::size_t i = 0; i < found.words().size(); ++i) {
                const BoardWord& w = found.words()[i];
                const auto at = expected.find(std::string(w.text()));
                QVERIFY2(at != expected.end(), qPrintable(w.word()));
                QCOMPARE(std::vector<int>(w.path.cells.begin(), w.path.cells.begin() + w.path.length), at->second);
                QCOMPARE(found.find(w.word()), &w);
                if (i > 0)
                    QVERIFY2(alphabetLess(found.words()[i - 1].word(), w.word()), qPrintable(w.word()));
                points += w.points();
                for (int c = 0; c < w.path.length; ++c)
                    twoLetterWords += board[std::size_t(w.path[c] - 1)].size() == 2;
            }
            QCOMPARE(found.totalPoints(), points);
        }
    }
    QVERIFY(twoLetterWords > 0);  // words through a two-letter cube were really checked
}

void BoardSolverTest::shippedDictionaries_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("board");  // a 4×4 board spelling `word`, a two-letter face as its one character
    QTest::addColumn<QString>("word");
    //  M Ä D X
    //  X X C X
    //  X X H X
    //  X N E X
    QTest::newRow("German") << "de" << QStringLiteral("MÄDXXXCXXXHXXNEX") << QStringLiteral("MÄDCHEN");
    QTest::newRow("French") << "fr" << QStringLiteral("MAISXXXOXXXNXXXX") << QStringLiteral("MAISON");
    QTest::newRow("Spanish") << "es" << QStringLiteral("NIÑOXXXXXXXXXXXX") << QStringLiteral("NIÑO");
    QTest::newRow("Italian") << "it" << QStringLiteral("CASAXXXXXXXXXXXX") << QStringLiteral("CASA");
    QTest::newRow("Portuguese") << "pt" << QStringLiteral("CAÇAXXXXXXXXXXXX") << QStringLiteral("CAÇA");
    QTest::newRow("Brazilian Portuguese") << "pt-BR" << QStringLiteral("CAÇAXXXXXXXXXXXX") << QStringLiteral("CAÇA");
    //  Ĳ S X X    the IJ cube
    QTest::newRow("Dutch") << "nl" << QStringLiteral("ĲSXXXXXXXXXXXXXX") << QStringLiteral("IJS");
    QTest::newRow("Swedish") << "sv" << QStringLiteral("BÅTXXXXXXXXXXXXX") << QStringLiteral("BÅT");
    QTest::newRow("Danish") << "da" << QStringLiteral("BØRNXXXXXXXXXXXX") << QStringLiteral("BØRN");
    QTest::newRow("Norwegian") << "nb" << QStringLiteral("BÅTXXXXXXXXXXXXX") << QStringLiteral("BÅT");
}

void BoardSolverTest::shippedDictionaries()
{
    // Each language's shipped dictionary on boards of its letters and faces
    // at every size, against the plain recursive search: the same words and
    // paths; and a common word with the language's own letter (or the Ĳ
    // cube) found on a board made for it. Guards the solver reading a real
    // dictionary's alphabet, not only the letters A to Z.
    QFETCH(QString, language);
    QFETCH(QString, board);
    QFETCH(QString, word);
    const Language& lang = *languageByCode(language);
    words::Dictionary dict;
    QCOMPARE(dict.open(QStringLiteral(ZANDLE_DATA_DIR) + lang.dictionaryFile), words::Dictionary::OpenStatus::Ok);
    QCOMPARE(dict.alphabet().letters(), lang.letters);

    GameRules rules = kStandard;
    rules.language = language;
    const BoardWords made = BoardSolver(dict, rules).solve(lettersFrom(board));
    QVERIFY2(made.find(word), qPrintable(wordsOf(made).join(u' ')));

    const RecursiveReference reference(dict.words());
    BoardWords found;
    for (const int side : {4, 5, 6}) {
        rules = GameRules::forBoard(side);
        rules.language = language;
        const BoardSolver solver(dict, rules);
        for (const Letters& letters : languageBoards(lang, side, 8, 500 + std::uint64_t(side))) {
            solver.solve(letters, found);
            std::map<std::string, std::vector<int>> expected = reference.solve(rules.geometry, letters);
            std::erase_if(expected, [&rules](const auto& entry) { return int(entry.first.size()) < rules.minWordLength; });
            QCOMPARE(std::size_t(found.count()), expected.size());
            for (const BoardWord& w : found.words()) {
                const auto at = expected.find(std::string(w.text()));
                QVERIFY2(at != expected.end(), qPrintable(w.word()));
                QCOMPARE(std::vector<int>(w.path.cells.begin(), w.path.cells.begin() + w.path.length), at->second);
            }
        }
    }
}

QTEST_APPLESS_MAIN(BoardSolverTest)
#include "tst_board_solver.moc"
