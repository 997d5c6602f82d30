#include "tools/mkcubes/CubeDesign.h"

#include "words/Dictionary.h"
#include "round/Board.h"
#include "round/BoardSolver.h"
#include "round/GameRules.h"
#include "round/Language.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace zandle::tools {

namespace {

// A cube as the kinds of its six faces (indexes into faceKinds()).
using Cube = std::vector<int>;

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

// `shown` is the text a cell shows for each kind of face ("QU" for Q).
Judgement judge(const std::vector<Cube>& cubes, const QStringList& shown, const Deals& deals,
                const round::BoardSolver& solver, round::BoardWords& found)
{
    std::vector<int> counts;
    counts.reserve(deals.cubeAt.size());
    Judgement judgement;
    for (std::size_t b = 0; b < deals.cubeAt.size(); ++b) {
        round::Letters board;
        for (std::size_t cell = 0; cell < cubes.size(); ++cell) {
            const std::size_t cube = std::size_t(deals.cubeAt[b][cell]);
            board[cell] = shown.at(cubes[cube][std::size_t(deals.faceOf[b][cube])]);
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

bool atMostTwoOfAFace(const Cube& cube)
{
    return std::all_of(cube.begin(), cube.end(),
                       [&cube](int kind) { return std::count(cube.begin(), cube.end(), kind) <= 2; });
}

// The place of each language in the table, which keeps their seeds apart.
int languageIndex(QStringView code)
{
    const auto all = round::languages();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].code == code)
            return int(i);
    return 0;
}

}  // namespace

CubeDesignSettings shippedSettings(int side, QStringView language)
{
    CubeDesignSettings settings;
    settings.language = language.toString();
    settings.side = side;
    settings.minWordLength = round::GameRules::defaultMinWordLength(side);
    settings.seed = 20261213u + std::uint64_t(side) + 1000u * std::uint64_t(languageIndex(language));
    if (!language.isEmpty()) {
        // Ten languages of three sizes each: a shorter search keeps making
        // (and checking) them all within a minute or so. The lists are large
        // and inflected, so their boards hold many words and 400 boards tell
        // sets apart as well as 1,000 do for English.
        settings.judgingBoards = 400;
        settings.swaps = 120;
    }
    return settings;
}

std::vector<int> designedSides(const round::Language& language)
{
    return language.isEnglish() ? std::vector<int>{5, 6} : std::vector<int>{4, 5, 6};
}

QString faceKinds(const round::Language& language)
{
    QString kinds = language.letters;
    for (const round::TwoLetterFace& face : language.twoLetterFaces)
        if (!kinds.contains(face.face))
            kinds += face.face;
    return kinds;
}

bool isVowelFace(const round::Language& language, QChar face)
{
    const QString letters = language.faceLetters(face);
    if (letters.isEmpty())
        return false;
    const QChar first = letters.at(0);
    const QString parts = first.decomposition();
    const QChar base = parts.isEmpty() ? first : parts.at(0);
    if (QStringView(u"AEIOU").contains(base) || first == u'Æ' || first == u'Ø')
        return true;
    // Y is a vowel of the Scandinavian alphabets (and only there a vowel's face).
    return base == u'Y'
           && (language.code == QLatin1String("sv") || language.code == QLatin1String("da")
               || language.code == QLatin1String("nb"));
}

std::vector<int> faceShares(const words::Dictionary& dictionary, const round::Language& language, int faceCount,
                            int minWordLength)
{
    const QString kinds = faceKinds(language);
    const int kindCount = int(kinds.size());
    const words::Alphabet alphabet = language.alphabet();
    // The faces that show two letters, with those letters as the dictionary spells them.
    struct Pair {
        int kind;
        std::string letters;
    };
    std::vector<Pair> pairs;
    for (int k = 0; k < kindCount; ++k) {
        const QString letters = language.faceLetters(kinds.at(k));
        if (letters.size() >= 2)
            pairs.push_back({k, letters.toLatin1().toStdString()});
    }
    std::vector<bool> isPair(static_cast<std::size_t>(kindCount), false);
    for (const Pair& pair : pairs)
        isPair[std::size_t(pair.kind)] = true;

    // Letters of every word long enough to count, a pair as its one face
    // (QU as one Q).
    std::vector<long long> counts(static_cast<std::size_t>(kindCount), 0);
    for (const std::string& word : dictionary.words()) {
        if (int(word.size()) < minWordLength)
            continue;
        for (std::size_t i = 0; i < word.size();) {
            bool matched = false;
            for (const Pair& pair : pairs) {
                if (word.compare(i, pair.letters.size(), pair.letters) == 0) {
                    ++counts[std::size_t(pair.kind)];
                    i += pair.letters.size();
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
            const std::uint8_t letter = alphabet.indexOf(word[i]);
            if (letter != words::Alphabet::kNotALetter)
                ++counts[letter];  // the letters come first among the kinds, in the alphabet's order
            ++i;
        }
    }
    long long all = 0;
    for (const long long n : counts)
        all += n;
    if (all == 0)
        return {};

    // A letter that makes fewer than 3 in 10,000 of the letters gets no face:
    // the language's words hardly use it (K, W, X and Y in Italian, K and W
    // in Spanish), and a face of it would be a cell that spells nothing. The
    // English letters are all well above that.
    std::vector<bool> faceless(static_cast<std::size_t>(kindCount), false);
    for (int k = 0; k < kindCount; ++k)
        faceless[std::size_t(k)] = !isPair[std::size_t(k)] && counts[std::size_t(k)] * 10000 < all * 3;

    // The two-letter faces first: their share of all faces to the nearest
    // whole, one at least. Then the rest shared out in proportion among the
    // other letters, at least one each, by the largest remainder: letter l's
    // ideal share is counts[l] * F / T, compared as counts[l] * F - faces[l] * T
    // to stay in whole numbers.
    std::vector<int> faces(static_cast<std::size_t>(kindCount), 0);
    int given = 0;
    for (const Pair& pair : pairs) {
        const long long n = counts[std::size_t(pair.kind)];
        faces[std::size_t(pair.kind)] = std::max(1, int((2 * n * faceCount + all) / (2 * all)));
        given += faces[std::size_t(pair.kind)];
    }
    const long long shared = faceCount - given;
    long long total = 0;
    for (int k = 0; k < kindCount; ++k)
        total += isPair[std::size_t(k)] || faceless[std::size_t(k)] ? 0 : counts[std::size_t(k)];
    if (total == 0)
        return {};
    for (int k = 0; k < kindCount; ++k) {
        if (isPair[std::size_t(k)] || faceless[std::size_t(k)])
            continue;
        faces[std::size_t(k)] = std::max(1, int(counts[std::size_t(k)] * shared / total));
        given += faces[std::size_t(k)];
    }
    const auto owed = [&](int k) { return counts[std::size_t(k)] * shared - faces[std::size_t(k)] * total; };
    while (given < faceCount) {  // to the letter furthest below its share
        int best = -1;
        for (int k = 0; k < kindCount; ++k)
            if (!isPair[std::size_t(k)] && !faceless[std::size_t(k)] && (best < 0 || owed(k) > owed(best)))
                best = k;
        ++faces[std::size_t(best)];
        ++given;
    }
    while (given > faceCount) {  // from the letter furthest above its share, keeping one
        int best = -1;
        for (int k = 0; k < kindCount; ++k)
            if (!isPair[std::size_t(k)] && faces[std::size_t(k)] > 1 && (best < 0 || owed(k) < owed(best)))
                best = k;
        if (best < 0)
            return {};  // more kinds than faces
        --faces[std::size_t(best)];
        --given;
    }
    return faces;
}

CubeDesign designCubes(const words::Dictionary& dictionary, const CubeDesignSettings& settings)
{
    CubeDesign design;
    const round::Language* language = round::languageByCode(settings.language);
    const int side = settings.side;
    const int cubeCount = side * side;
    if (!language || dictionary.wordCount() == 0 || side < 2 || side > round::kMaxBoardSide)
        return design;
    design.kinds = faceKinds(*language);
    design.facesOf = faceShares(dictionary, *language, cubeCount * round::kCubeFaces, settings.minWordLength);
    if (design.facesOf.empty())
        return design;
    const int kindCount = int(design.kinds.size());
    std::vector<bool> vowel(static_cast<std::size_t>(kindCount));
    QStringList shown;
    for (int k = 0; k < kindCount; ++k) {
        vowel[std::size_t(k)] = isVowelFace(*language, design.kinds.at(k));
        shown << language->faceLetters(design.kinds.at(k));
    }

    // Faces round-robin in the alphabet's order, vowels first: cube c takes
    // its vowels, then fills up with consonants.
    std::vector<int> vowels;
    std::vector<int> consonants;
    for (int k = 0; k < kindCount; ++k)
        for (int f = 0; f < design.facesOf[std::size_t(k)]; ++f)
            (vowel[std::size_t(k)] ? vowels : consonants).push_back(k);
    std::vector<Cube> cubes(static_cast<std::size_t>(cubeCount));
    for (std::size_t v = 0; v < vowels.size(); ++v)
        cubes[v % cubes.size()].push_back(vowels[v]);
    std::size_t next = 0;
    for (const int c : consonants) {
        while (cubes[next % cubes.size()].size() == std::size_t(round::kCubeFaces))
            ++next;
        cubes[next % cubes.size()].push_back(c);
        ++next;
    }
    for (const Cube& cube : cubes)
        if (cube.size() != std::size_t(round::kCubeFaces))
            return {};  // more vowels than the cubes have faces

    round::GameRules rules;
    rules.geometry = round::BoardGeometry::square(side);
    rules.minWordLength = settings.minWordLength;
    rules.language = language->code;
    const round::BoardSolver solver(dictionary, rules);
    round::BoardWords found;
    std::mt19937_64 random(settings.seed);
    const Deals deals = makeDeals(cubeCount, settings.judgingBoards, random);
    Judgement best = judge(cubes, shown, deals, solver, found);

    for (int s = 0; s < settings.swaps; ++s) {
        const int a = below(random, cubeCount);
        const int i = below(random, round::kCubeFaces);
        const int b = (a + 1 + below(random, cubeCount - 1)) % cubeCount;
        Cube& from = cubes[std::size_t(a)];
        Cube& to = cubes[std::size_t(b)];
        // A face of the same kind on the other cube, any of them alike.
        std::vector<int> alike;
        for (int j = 0; j < round::kCubeFaces; ++j)
            if (vowel[std::size_t(to[std::size_t(j)])] == vowel[std::size_t(from[std::size_t(i)])]
                && to[std::size_t(j)] != from[std::size_t(i)])
                alike.push_back(j);
        if (alike.empty())
            continue;
        const int j = alike[std::size_t(below(random, int(alike.size())))];
        std::swap(from[std::size_t(i)], to[std::size_t(j)]);
        if (atMostTwoOfAFace(from) && atMostTwoOfAFace(to)) {
            const Judgement tried = judge(cubes, shown, deals, solver, found);
            if (tried >= best) {
                best = tried;
                ++design.swapsKept;
                continue;
            }
        }
        std::swap(from[std::size_t(i)], to[std::size_t(j)]);
    }

    for (Cube& cube : cubes) {
        std::sort(cube.begin(), cube.end());  // faces in the alphabet's order: the order rolls nothing
        QString text;
        for (const int k : cube)
            text += design.kinds.at(k);
        design.cubes << text;
    }
    design.fifthPercentile = best.fifthPercentile;
    design.leastWords = best.least;
    design.meanWords = double(best.total) / double(settings.judgingBoards);
    return design;
}

}  // namespace zandle::tools
