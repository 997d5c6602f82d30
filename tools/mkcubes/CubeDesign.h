#pragma once

// Designing a language's cube set for a board size from that language's
// dictionary.
//
// 1. Faces: how often each letter occurs in the dictionary's words long
//    enough to count on that board gives each letter its share of the cubes'
//    faces, at least one face each. A face that shows two letters (Q reading
//    QU; the Dutch Ĳ reading IJ) counts where its pair occurs (QU read as one
//    Q) and gets its share of the faces first, at least one.
// 2. Cubes: the faces are dealt out round-robin in the alphabet's order,
//    vowels and the rest separately, so the same letter lands on different
//    cubes and every cube gets the same number of vowels, give or take one:
//    no cube is all vowels or all consonants.
// 3. Search: swaps of two faces between two cubes (a vowel for a vowel, a
//    consonant for a consonant, never three of one face on a cube) are kept
//    when they do not make the set worse, judged by dealing the same boards
//    from each candidate set and solving them: first the 5th percentile of
//    words per board, then the total.
//
// Everything is integer arithmetic and a fixed-seed std::mt19937_64 used
// through its raw output only, so the same dictionary always gives the same
// cubes.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace zandle::words {
class Dictionary;
}

namespace zandle::round {
struct Language;
}

namespace zandle::tools {

struct CubeDesignSettings {
    QString language;          // the rules' language code; empty is English
    int side = 5;
    int minWordLength = 4;     // the size's usual shortest word
    int judgingBoards = 1000;  // dealt from each candidate
    int swaps = 200;           // tried, one after another
    std::uint64_t seed = 0;
};

// The settings the shipped sets of a language were made with (English: 5×5
// and 6×6; other languages: 4×4 as well).
CubeDesignSettings shippedSettings(int side, QStringView language = {});

// The board sides a language has sets of its own for: 5 and 6 in English,
// whose 4×4 board keeps the standard cubes; 4, 5 and 6 in every other.
std::vector<int> designedSides(const round::Language& language);

// The faces a language's cubes may show, in the order its sets are written:
// the alphabet's letters, then the two-letter faces that are not letters.
QString faceKinds(const round::Language& language);
// Whether a face counts as a vowel in the design (one or more on every cube).
bool isVowelFace(const round::Language& language, QChar face);

struct CubeDesign {
    QStringList cubes;             // one a cell, six faces each, in rolling order
    QString kinds;                 // faceKinds() of the language
    std::vector<int> facesOf;      // faces of each kind
    int fifthPercentile = 0;       // words per judging board
    int leastWords = 0;
    double meanWords = 0;
    int swapsKept = 0;
};

// How many faces each kind (faceKinds() order) gets out of `faceCount`, from
// the dictionary.
std::vector<int> faceShares(const words::Dictionary& dictionary, const round::Language& language, int faceCount,
                            int minWordLength);

// The whole design; an empty set when the dictionary is not open or the
// language unknown.
CubeDesign designCubes(const words::Dictionary& dictionary, const CubeDesignSettings& settings);

}  // namespace zandle::tools
