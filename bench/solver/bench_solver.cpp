// Board solver benchmark: how many dealt boards per second one core solves
// (every dictionary word on the board, with a path each), and the words a
// board holds. The counts are first checked against the slow way (trying
// every dictionary word on the board) on part of the boards.
//
//   bench_solver [spellcheck.dct]

#include "ReferenceSolver.h"
#include "platform/dictionary/Dictionary.h"
#include "round/Board.h"
#include "round/BoardSolver.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <time.h>

using namespace zandle;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBoards = 100'000;
constexpr int kCheckedBoards = 1'000;
constexpr int kRuns = 5;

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
    const QString path = QString::fromLocal8Bit(argc > 1 ? argv[1] : ZANDLE_DATA_DIR "spellcheck.dct");
    platform::Dictionary dictionary;
    if (dictionary.open(path) != platform::Dictionary::OpenStatus::Ok) {
        std::fprintf(stderr, "cannot open the dictionary: %s\n", qPrintable(dictionary.errorString()));
        return 1;
    }

    const round::GameRules rules = round::GameRules::standard();
    // Boards dealt as in play, the same on every run.
    round::BoardRandom random([tick = std::uint64_t(1)]() mutable { return tick += 7919; });
    std::vector<round::Letters> boards;
    boards.reserve(kBoards);
    for (int i = 0; i < kBoards; ++i) {
        round::Letters board = round::dealBoard(rules, random);
        round::widenQu(board);
        boards.push_back(board);
    }

    // The solver counts the dictionary's words once when it is made (the
    // "All Words" view makes one at the end of each round).
    const auto made = Clock::now();
    const round::BoardSolver solver(dictionary, rules);
    const double makeMs = std::chrono::duration<double, std::milli>(Clock::now() - made).count();
    round::BoardWords found;

    const testing::ReferenceSolver reference(dictionary.words());
    int mismatches = 0;
    for (int i = 0; i < kCheckedBoards; ++i) {
        solver.solve(boards[std::size_t(i)], found);
        const std::size_t expected = reference.solve(rules, boards[std::size_t(i)]).size();
        if (std::size_t(found.count()) != expected) {
            if (++mismatches <= 5)
                std::fprintf(stderr, "board %d: %d words, the reference finds %zu\n", i, found.count(), expected);
        }
    }

    std::vector<double> rates;
    std::vector<double> cpuRates;
    long long words = 0;
    int most = 0;
    long long points = 0;
    for (int run = 0; run < kRuns; ++run) {
        words = 0;
        points = 0;
        most = 0;
        const auto t0 = Clock::now();
        const double c0 = threadSeconds();
        for (const round::Letters& board : boards) {
            solver.solve(board, found);
            words += found.count();
            points += found.totalPoints();
            most = std::max(most, found.count());
        }
        cpuRates.push_back(kBoards / (threadSeconds() - c0));
        rates.push_back(kBoards / std::chrono::duration<double>(Clock::now() - t0).count());
    }

    std::printf("dictionary: %zu words, %zu KiB automaton\n", dictionary.wordCount(),
                dictionary.structureBytes() / 1024);
    std::printf("reference check: %d boards, %d with a different word count\n", kCheckedBoards, mismatches);
    std::printf("solve %d dealt boards, one thread, median of %d runs: %.0f boards/s of processor time "
                "(%.2f us a board); %.0f boards/s of wall time\n",
                kBoards, kRuns, median(cpuRates), 1e6 / median(cpuRates), median(rates));
    std::printf("words per board: mean %.1f, max %d; possible points per board: mean %.1f\n",
                double(words) / kBoards, most, double(points) / kBoards);
    std::printf("making the solver (counting the dictionary's words): %.2f ms\n", makeMs);
    return mismatches == 0 ? 0 : 1;
}
