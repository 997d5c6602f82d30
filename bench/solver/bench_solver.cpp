// Board solver benchmark: for each board size (4×4, 5×5, 6×6) at its usual
// shortest word, how many dealt boards per second one core solves (every
// dictionary word on the board, with a path each), and the words a board
// holds (mean, 5th percentile, most). The counts are first checked against
// the slow way (trying every dictionary word on the board) on part of the
// boards.
//
//   bench_solver [--side N]... [spellcheck.dct]
//
// --side 4, 5 or 6 measures that size only (several may be given), for
// comparing builds turn about without waiting for the others.

#include "ReferenceSolver.h"
#include "words/Dictionary.h"
#include "round/Board.h"
#include "round/BoardSolver.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include <time.h>

using namespace zandle;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;

// Each board size at its own shortest word, with as many boards as make a run
// of about half a second.
struct Size {
    int side;
    int boards;
    int checkedBoards;  // also solved the slow way
};
constexpr Size kSizes[] = {{4, 100'000, 1'000}, {5, 30'000, 200}, {6, 10'000, 100}};

// Processor time of this thread: the figure that does not depend on what else
// the machine is running.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char* argv[])
{
    std::vector<int> sides;
    QString path = QString::fromLocal8Bit(ZANDLE_DATA_DIR "spellcheck.dct");
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--side" && i + 1 < argc) {
            const std::string side = argv[++i];
            if (side != "4" && side != "5" && side != "6") {
                std::fprintf(stderr, "--side takes 4, 5 or 6, not %s\n", side.c_str());
                return 2;
            }
            sides.push_back(side[0] - '0');
        } else if (arg.starts_with("-")) {
            std::fprintf(stderr, "usage: bench_solver [--side N]... [spellcheck.dct]\n");
            return 2;
        } else {
            path = QString::fromLocal8Bit(argv[i]);
        }
    }
    words::Dictionary dictionary;
    if (dictionary.open(path) != words::Dictionary::OpenStatus::Ok) {
        std::fprintf(stderr, "cannot open the dictionary: %s\n", qPrintable(dictionary.errorString()));
        return 1;
    }

    std::printf("dictionary: %zu words, %zu KiB automaton\n", dictionary.wordCount(),
                dictionary.structureBytes() / 1024);
    const testing::ReferenceSolver reference(dictionary.words());
    int mismatches = 0;
    for (const Size& size : kSizes) {
        if (!sides.empty() && std::find(sides.begin(), sides.end(), size.side) == sides.end())
            continue;
        const round::GameRules rules = round::GameRules::forBoard(size.side);
        // Boards dealt as in play, the same on every run.
        round::BoardRandom random([tick = std::uint64_t(1)]() mutable { return tick += 7919; });
        std::vector<round::Letters> boards;
        boards.reserve(std::size_t(size.boards));
        for (int i = 0; i < size.boards; ++i) {
            round::Letters board = round::dealBoard(rules, random);
            round::widenFaces(board);
            boards.push_back(board);
        }

        // The solver counts the dictionary's words once when it is made (the
        // "All Words" view makes one at the end of each round).
        const auto made = Clock::now();
        const round::BoardSolver solver(dictionary, rules);
        const double makeMs = std::chrono::duration<double, std::milli>(Clock::now() - made).count();
        round::BoardWords found;

        int sizeMismatches = 0;
        for (int i = 0; i < size.checkedBoards; ++i) {
            solver.solve(boards[std::size_t(i)], found);
            const std::size_t expected = reference.solve(rules, boards[std::size_t(i)]).size();
            if (std::size_t(found.count()) != expected) {
                if (++sizeMismatches <= 5)
                    std::fprintf(stderr, "%s board %d: %d words, the reference finds %zu\n",
                                 qPrintable(rules.geometry.name()), i, found.count(), expected);
            }
        }
        mismatches += sizeMismatches;

        std::vector<double> rates;
        std::vector<double> cpuRates;
        std::vector<int> words(boards.size());
        long long points = 0;
        for (int run = 0; run < kRuns; ++run) {
            points = 0;
            const auto t0 = Clock::now();
            const double c0 = threadSeconds();
            for (std::size_t b = 0; b < boards.size(); ++b) {
                solver.solve(boards[b], found);
                words[b] = found.count();
                points += found.totalPoints();
            }
            cpuRates.push_back(size.boards / (threadSeconds() - c0));
            rates.push_back(size.boards / std::chrono::duration<double>(Clock::now() - t0).count());
        }
        std::sort(words.begin(), words.end());
        const double mean = std::accumulate(words.begin(), words.end(), 0.0) / double(words.size());

        const QByteArray name = rules.geometry.name().toUtf8();
        std::printf("%s, words of %d letters or more, boards dealt from its cubes:\n", name.constData(),
                    rules.minWordLength);
        std::printf("  reference check: %d boards, %d with a different word count\n", size.checkedBoards,
                    sizeMismatches);
        std::printf("  solve %d boards, one thread, median of %d runs: %.0f boards/s of processor time "
                    "(%.2f us a board); %.0f boards/s of wall time\n",
                    size.boards, kRuns, median(cpuRates), 1e6 / median(cpuRates), median(rates));
        std::printf("  words per board: mean %.1f, 5th percentile %d, max %d; possible points per board: mean %.1f\n",
                    mean, words[words.size() / 20], words.back(), double(points) / size.boards);
        std::printf("  making the solver (counting the dictionary's words): %.2f ms\n", makeMs);
    }
    return mismatches == 0 ? 0 : 1;
}
