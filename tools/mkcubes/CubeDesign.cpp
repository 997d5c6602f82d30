#include "tools/mkcubes/CubeDesign.h"

#include "platform/dictionary/Dictionary.h"
#include "round/Board.h"
#include "round/BoardSolver.h"
#include "round/GameRules.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace zandle::tools {

namespace {

constexpr int kLetters = 26;
constexpr int kQ = 'Q' - 'A';

bool isVowel(int letter)
{
    return letter == 'A' - 'A' || letter == 'E' - 'A' || letter == 'I' - 'A' || letter == 'O' - 'A'
           || letter == 'U' - 'A';
}

// A draw in 0..n-1 from the raw generator (its distributions differ between
// standard libraries; the modulo's bias is far below anything that matters).
int below(std::mt19937_64& random, int n)
{
    return int(random() % std::uint64_t(n));
}

// The same boards for every candidate: for each board, which cube goes to
// each cell and which face each cube shows.
struct Deals {
    std::vector<std::vector<int>> cubeAt;
    std::vector<std::vector<int>> faceOf;
};

Deals makeDeals(int cells, int boards, std::mt19937_64& random)
{
    Deals deals;
    for (int b = 0; b < boards; ++b) {
        std::vector<int> order(static_cast<std::size_t>(cells));
        for (int i = 0; i < cells; ++i)
            order[std::size_t(i)] = i;
        for (int i = cells - 1; i > 0; --i)  // Fisher-Yates
            std::swap(order[std::size_t(i)], order[std::size_t(below(random, i + 1))]);
        std::vector<int> faces(static_cast<std::size_t>(cells));
        for (int& face : faces)
            face = below(random, round::kCubeFaces);
        deals.cubeAt.push_back(std::move(order));
        deals.faceOf.push_back(std::move(faces));
    }
    return deals;
}

struct Judgement {
    int fifthPercentile = 0;
    long long total = 0;
    int least = 0;

    bool operator>=(const Judgement& other) const
    {
        return fifthPercentile != other.fifthPercentile ? fifthPercentile > other.fifthPercentile
                                                        : total >= other.total;
    }
};

Judgement judge(const std::vector<std::string>& cubes, const Deals& deals, const round::BoardSolver& solver,
                round::BoardWords& found)
{
    std::vector<int> counts;
    counts.reserve(deals.cubeAt.size());
    Judgement judgement;
    for (std::size_t b = 0; b < deals.cubeAt.size(); ++b) {
        round::Letters board;
        for (std::size_t cell = 0; cell < cubes.size(); ++cell) {
            const std::size_t cube = std::size_t(deals.cubeAt[b][cell]);
            const char face = cubes[cube][std::size_t(deals.faceOf[b][cube])];
            board[cell] = face == 'Q' ? QStringLiteral("QU") : QString(QLatin1Char(face));
        }
        solver.solve(board, found);
        counts.push_back(found.count());
        judgement.total += found.count();
    }
    std::sort(counts.begin(), counts.end());
    judgement.fifthPercentile = counts[counts.size() / 20];
    judgement.least = counts.front();
    return judgement;
}

bool atMostTwoOfALetter(const std::string& cube)
{
    for (const char c : cube)
        if (std::count(cube.begin(), cube.end(), c) > 2)
            return false;
    return true;
}

}  // namespace

CubeDesignSettings shippedSettings(int side)
{
    CubeDesignSettings settings;
    settings.side = side;
    settings.minWordLength = round::GameRules::forBoard(side).minWordLength;
    settings.seed = 20261213u + std::uint64_t(side);
    return settings;
}

std::array<int, 26> faceShares(const platform::Dictionary& dictionary, int faceCount, int minWordLength)
{
    // Letters of every word long enough to count, QU as one Q.
    std::array<long long, kLetters> counts{};
    for (const std::string& word : dictionary.words()) {
        if (int(word.size()) < minWordLength)
            continue;
        for (std::size_t i = 0; i < word.size(); ++i) {
            const int letter = word[i] - 'A';
            if (letter < 0 || letter >= kLetters)
                continue;
            ++counts[std::size_t(letter)];
            if (letter == kQ && i + 1 < word.size() && word[i + 1] == 'U')
                ++i;
        }
    }
    // One face for Q; the rest shared out in proportion, at least one each,
    // by the largest remainder: letter l's ideal share is counts[l] * F / T,
    // compared as counts[l] * F - faces[l] * T to stay in whole numbers.
    std::array<int, kLetters> faces{};
    faces[kQ] = 1;
    const long long shared = faceCount - 1;
    long long total = 0;
    for (int l = 0; l < kLetters; ++l)
        total += l == kQ ? 0 : counts[std::size_t(l)];
    if (total == 0)
        return {};
    int given = 1;
    for (int l = 0; l < kLetters; ++l) {
        if (l == kQ)
            continue;
        faces[std::size_t(l)] = std::max(1, int(counts[std::size_t(l)] * shared / total));
        given += faces[std::size_t(l)];
    }
    const auto owed = [&](int l) { return counts[std::size_t(l)] * shared - faces[std::size_t(l)] * total; };
    while (given < faceCount) {  // to the letter furthest below its share
        int best = -1;
        for (int l = 0; l < kLetters; ++l)
            if (l != kQ && (best < 0 || owed(l) > owed(best)))
                best = l;
        ++faces[std::size_t(best)];
        ++given;
    }
    while (given > faceCount) {  // from the letter furthest above its share, keeping one
        int best = -1;
        for (int l = 0; l < kLetters; ++l)
            if (l != kQ && faces[std::size_t(l)] > 1 && (best < 0 || owed(l) < owed(best)))
                best = l;
        --faces[std::size_t(best)];
        --given;
    }
    return faces;
}

CubeDesign designCubes(const platform::Dictionary& dictionary, const CubeDesignSettings& settings)
{
    CubeDesign design;
    const int side = settings.side;
    const int cubeCount = side * side;
    design.facesOf = faceShares(dictionary, cubeCount * round::kCubeFaces, settings.minWordLength);
    if (dictionary.wordCount() == 0 || side < 2 || side > round::kMaxBoardSide)
        return design;

    // Faces round-robin in letter order, vowels first: cube c takes its
    // vowels, then fills up with consonants.
    std::vector<char> vowels;
    std::vector<char> consonants;
    for (int l = 0; l < kLetters; ++l)
        for (int f = 0; f < design.facesOf[std::size_t(l)]; ++f)
            (isVowel(l) ? vowels : consonants).push_back(char('A' + l));
    std::vector<std::string> cubes(static_cast<std::size_t>(cubeCount));
    for (std::size_t v = 0; v < vowels.size(); ++v)
        cubes[v % cubes.size()] += vowels[v];
    std::size_t next = 0;
    for (const char c : consonants) {
        while (cubes[next % cubes.size()].size() == std::size_t(round::kCubeFaces))
            ++next;
        cubes[next % cubes.size()] += c;
        ++next;
    }

    round::GameRules rules = round::GameRules::forBoard(side);
    rules.minWordLength = settings.minWordLength;
    const round::BoardSolver solver(dictionary, rules);
    round::BoardWords found;
    std::mt19937_64 random(settings.seed);
    const Deals deals = makeDeals(cubeCount, settings.judgingBoards, random);
    Judgement best = judge(cubes, deals, solver, found);

    for (int s = 0; s < settings.swaps; ++s) {
        const int a = below(random, cubeCount);
        const int i = below(random, round::kCubeFaces);
        const int b = (a + 1 + below(random, cubeCount - 1)) % cubeCount;
        std::string& from = cubes[std::size_t(a)];
        std::string& to = cubes[std::size_t(b)];
        // A face of the same kind on the other cube, any of them alike.
        std::vector<int> alike;
        for (int j = 0; j < round::kCubeFaces; ++j)
            if (isVowel(to[std::size_t(j)] - 'A') == isVowel(from[std::size_t(i)] - 'A')
                && to[std::size_t(j)] != from[std::size_t(i)])
                alike.push_back(j);
        if (alike.empty())
            continue;
        const int j = alike[std::size_t(below(random, int(alike.size())))];
        std::swap(from[std::size_t(i)], to[std::size_t(j)]);
        if (atMostTwoOfALetter(from) && atMostTwoOfALetter(to)) {
            const Judgement tried = judge(cubes, deals, solver, found);
            if (tried >= best) {
                best = tried;
                ++design.swapsKept;
                continue;
            }
        }
        std::swap(from[std::size_t(i)], to[std::size_t(j)]);
    }

    for (std::string& cube : cubes) {
        std::sort(cube.begin(), cube.end());  // faces in letter order: the order rolls nothing
        design.cubes << QString::fromStdString(cube);
    }
    design.fifthPercentile = best.fifthPercentile;
    design.leastWords = best.least;
    design.meanWords = double(best.total) / double(settings.judgingBoards);
    return design;
}

}  // namespace zandle::tools
