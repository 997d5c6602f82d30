#pragma once

#include "round/Board.h"
#include "round/GameRules.h"
#include "round/WordPath.h"
#include "words/Alphabet.h"
#include "words/DictionaryFormat.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace zandle::words {
class Dictionary;
}

namespace zandle::round {

struct Language;

// Longest word the solver lists: it lists dictionary words only, and the
// dictionary holds none longer.
inline constexpr int kMaxListedWordLength = int(words::dictformat::kMaxWordLength);

// One word the board holds, with one way to spell it.
struct BoardWord {
    // Upper case, as Latin-1 bytes ("MÄDCHEN"), `length` of them, then zeros
    // (two more places than the longest word: the solver writes a cell's
    // letters two bytes at a time).
    std::array<char, kMaxListedWordLength + 2> letters{};
    int length = 0;
    CubePath path;  // the first way in cell order, as findWordPath() gives it

    std::string_view text() const { return {letters.data(), std::size_t(length)}; }
    QString word() const { return QString::fromLatin1(letters.data(), length); }
    int points() const { return GameRules::pointsFor(length); }
};

// Every word of one board, in the alphabetical order of the dictionary's
// alphabet, with the total of their points.
class BoardWords {
public:
    std::span<const BoardWord> words() const { return {m_words.data(), m_count}; }
    int count() const { return int(m_count); }
    int totalPoints() const { return m_totalPoints; }
    // The entry for an upper-case word (as Latin-1 bytes, or as text), or
    // null when the board does not hold it.
    const BoardWord* find(std::string_view word) const;
    const BoardWord* find(const QString& word) const;

    // The solver's scratch, kept from one board to the next so that solving
    // allocates nothing once it has grown to what a board needs.
    // A chain of touching cells whose letters begin some dictionary word;
    // `Mask` has one bit a cell (16, 32 or 64 of them, from the board's size).
    template <typename Mask>
    struct Chain {
        words::dictformat::Entry entry;  // where its letters lead
        // On a board of 16 cells or fewer, its cells, four bits each, the last
        // in the lowest; on a larger one, the index of the chain one cell
        // shorter it grew from (every length is kept until the next board).
        std::conditional_t<sizeof(Mask) == 2, std::uint64_t, std::uint32_t> path;
        std::uint32_t rank;  // place of the first word at or below it
        std::uint32_t base;  // that, less the words below the entries before its children
        std::uint32_t cell;  // its last
        Mask used;           // its cells as a mask
        Mask onward;         // free touching cells it can go on to
    };
    // A word met during the search, once, as its place in the dictionary's
    // alphabetical order and its last chain (its path, or its index among
    // the chains of its length).
    struct Hit {
        std::uint64_t path;
        std::uint32_t rank;
        std::uint32_t cellCount;
    };
    // Chains by length (only two lengths, one reused for the other, where the
    // chain holds its own path).
    template <typename Mask>
    using Levels = std::vector<std::vector<Chain<Mask>>>;

private:
    friend class BoardSolver;

    // The board's words are the first m_count; the places after them are
    // kept from larger boards, so that solving writes words over old ones
    // instead of clearing new places.
    std::vector<BoardWord> m_words;
    std::size_t m_count = 0;
    int m_totalPoints = 0;
    std::vector<Hit> m_hits;
    std::size_t m_hitCount = 0;
    std::tuple<Levels<std::uint16_t>, Levels<std::uint32_t>, Levels<std::uint64_t>> m_levels;
    std::vector<std::uint32_t> m_leading;  // which of them lead on
    std::vector<std::uint32_t> m_wordIndex;  // which of them spell a word
    std::vector<std::uint64_t> m_met;           // one bit a dictionary word, all clear between boards
    std::vector<std::uint32_t> m_placeBefore;  // words met before each 64 places
    // Each Latin-1 letter's place in the alphabet (kNotALetter for the rest).
    std::array<std::uint8_t, 256> m_order{};
};

// A board cell as letters of the dictionary's alphabet.
struct CellLetters {
    static constexpr std::uint8_t kNone = 31;  // no letter: bit 31 is no letter's
    std::uint8_t first = kNone;   // kNone: the cell spells nothing
    std::uint8_t second = kNone;  // a two-letter face's second letter, else kNone
    char firstText = '\0';       // the letters as Latin-1
    char secondText = '\0';
};

// Reads a cell's text (one letter; a two-letter face as its one character,
// "Q", "Ĳ"; or as its two letters, "QU", "IJ") as letters of an alphabet, as
// cellLetters() reads it.
class CellReader {
public:
    explicit CellReader(const words::Alphabet& alphabet);
    CellLetters read(const QString& text) const;

private:
    static constexpr std::uint8_t kNone = CellLetters::kNone;
    struct Face {
        char16_t face = 0;
        char16_t first = 0;
        char16_t second = 0;
        CellLetters letters;
    };
    std::array<CellLetters, 256> m_single;  // by Latin-1 character
    std::array<Face, 4> m_faces{};
    int m_faceCount = 0;
};

// Finds every dictionary word at least the rules' minimum long that a board
// of the rules' shape spells along touching cubes, each cube at most once, a
// two-letter cube giving both its letters (the Q cube "QU", the Dutch Ĳ cube
// "IJ", see cellLetters()). Letters are those of the dictionary's alphabet,
// numbered as it numbers them: up to 31.
//
// It follows the dictionary's own word automaton while it walks the board, so
// it never visits a word list and allocates nothing per step. Beside the
// automaton it keeps one number for each automaton entry, counted once when
// it is made: how many words lie below the entries before it, from which the
// walk knows each word's place in alphabetical order (no word is stored). The
// solver changes nothing of its own while solving: one solver (or several)
// may solve different boards on different threads at the same time, each
// thread with its own BoardWords.
class BoardSolver {
public:
    // The dictionary must stay open, unchanged, for as long as the solver is
    // used. Counting its words takes about as long as solving a few boards.
    BoardSolver(const words::Dictionary& dictionary, const GameRules& rules);

    // The largest board the walk handles.
    static constexpr int kMostCells = kMaxCells;

    BoardWords solve(const Letters& board) const;
    // The same into `out`, reusing its storage (no allocation once it has
    // grown to the size a board needs).
    void solve(const Letters& board, BoardWords& out) const;

private:
    // The walk with one bit a cell in `Mask`, with the letter bits cut in
    // four groups (`Wide`, more than 26 letters) or three.
    template <typename Mask>
    void solveWith(const Letters& board, BoardWords& out) const;
    template <typename Mask, bool Wide>
    void solveWith(const Letters& board, BoardWords& out) const;

    const words::Dictionary& m_dictionary;
    // Words below all entries before each entry (the last one counts all of
    // them), modulo 2^32: the words below the entries from a to b are
    // m_wordsBefore[b] - m_wordsBefore[a]. Empty when the dictionary was not
    // open or holds more words than the walk numbers.
    std::vector<std::uint32_t> m_wordsBefore;
    std::uint32_t m_wordCount = 0;
    CellReader m_cells;
    std::array<std::uint8_t, 256> m_order{};  // as BoardWords::m_order
    bool m_wide = false;
    // Cells touching each cell, as bits; the shortest word.
    std::array<std::uint64_t, kMostCells> m_touching{};
    BoardGeometry m_geometry;
    int m_cellCount = 0;
    int m_minWordLength = 3;
};

}  // namespace zandle::round
