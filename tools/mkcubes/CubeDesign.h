#pragma once

// Designing a cube set for a board size from the game's own dictionary.
//
// 1. Faces: how often each letter occurs in the dictionary's words long
//    enough to count on that board (QU read as one Q) gives each letter its
//    share of the cubes' faces, at least one face each; Q gets exactly one,
//    the QU face.
// 2. Cubes: the faces are dealt out round-robin in letter order, vowels
//    (A E I O U) and the rest separately, so the same letter lands on
//    different cubes and every cube gets the same number of vowels, give or
//    take one: no cube is all vowels or all consonants.
// 3. Search: swaps of two faces between two cubes (a vowel for a vowel, a
//    consonant for a consonant, never three of one letter on a cube) are kept
//    when they do not make the set worse, judged by dealing the same boards
//    from each candidate set and solving them: first the 5th percentile of
//    words per board, then the total.
//
// Everything is integer arithmetic and a fixed-seed std::mt19937_64 used
// through its raw output only, so the same dictionary always gives the same
// cubes.

#include <QStringList>

#include <array>
#include <cstdint>

namespace zandle::platform {
class Dictionary;
}

namespace zandle::tools {

struct CubeDesignSettings {
    int side = 5;
    int minWordLength = 4;     // the size's usual shortest word
    int judgingBoards = 1000;  // dealt from each candidate
    int swaps = 200;           // tried, one after another
    std::uint64_t seed = 0;
};

// The settings the shipped 5×5 and 6×6 sets were made with.
CubeDesignSettings shippedSettings(int side);

struct CubeDesign {
    QStringList cubes;                 // one a cell, six faces each, in rolling order
    std::array<int, 26> facesOf{};     // faces of each letter, A..Z
    int fifthPercentile = 0;           // words per judging board
    int leastWords = 0;
    double meanWords = 0;
    int swapsKept = 0;
};

// How many faces each letter gets out of `faceCount`, from the dictionary.
std::array<int, 26> faceShares(const platform::Dictionary& dictionary, int faceCount, int minWordLength);

// The whole design; an empty set when the dictionary is not open.
CubeDesign designCubes(const platform::Dictionary& dictionary, const CubeDesignSettings& settings);

}  // namespace zandle::tools
