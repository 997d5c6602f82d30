#include "round/BoardSolver.h"

#include "platform/dictionary/Dictionary.h"

#include <algorithm>
#include <bit>

namespace zandle::round {

namespace {

using platform::dictformat::Entry;
using platform::dictformat::childIndex;
using platform::dictformat::endsWord;
using platform::dictformat::kLetterMask;

constexpr unsigned kLetterQ = 'Q' - 'A';
constexpr unsigned kLetterU = 'U' - 'A';
// A cell that spells nothing: no entry ever has this letter bit.
constexpr unsigned kNoLetter = 30;

// Cells touching each cell, as bit masks over cells 0..15.
constexpr std::array<std::uint16_t, kCellCount> kTouching = [] {
    std::array<std::uint16_t, kCellCount> masks{};
    for (int a = 0; a < kCellCount; ++a)
        for (int b = 0; b < kCellCount; ++b) {
            const int dr = a / 4 - b / 4;
            const int dc = a % 4 - b % 4;
            if (a != b && dr >= -1 && dr <= 1 && dc >= -1 && dc <= 1)
                masks[std::size_t(a)] |= std::uint16_t(1u << b);
        }
    return masks;
}();

// What each cell spells, and where each letter is.
struct Cells {
    std::array<unsigned, kCellCount> letter{};       // kLetterQ for the QU cube
    std::array<std::uint16_t, 32> showing{};         // cells showing each letter
    std::array<std::uint32_t, kCellCount> beside{};  // letters of the cells touching each cell

    // The cells touching `cell` that show one of `letters`.
    std::uint16_t touchingWith(std::uint32_t letters, int cell) const
    {
        std::uint32_t wanted = letters & beside[std::size_t(cell)];
        unsigned found = 0;
        for (; wanted != 0; wanted &= wanted - 1)
            found |= showing[std::size_t(std::countr_zero(wanted))];
        return std::uint16_t(found & kTouching[std::size_t(cell)]);
    }
};

Cells readCells(const Letters& board)
{
    Cells cells;
    for (int i = 0; i < kCellCount; ++i) {
        const QString& text = board[std::size_t(i)];
        unsigned letter = kNoLetter;
        if (text == QLatin1String("Q") || text == QLatin1String("QU"))
            letter = kLetterQ;
        else if (text.size() == 1 && text.at(0) >= u'A' && text.at(0) <= u'Z' && text.at(0) != u'Q')
            letter = unsigned(text.at(0).unicode() - u'A');
        cells.letter[std::size_t(i)] = letter;
        cells.showing[letter] |= std::uint16_t(1u << i);
    }
    for (int i = 0; i < kCellCount; ++i)
        for (unsigned near = kTouching[std::size_t(i)]; near != 0; near &= near - 1)
            cells.beside[std::size_t(i)] |= (1u << cells.letter[std::size_t(std::countr_zero(near))]) & kLetterMask;
    return cells;
}

// A chain of cells packed four bits a cell, the first cell in the top bits,
// so that chains of one length compare as their cell sequences do.
constexpr int pathShift(int position)
{
    return 60 - 4 * position;
}

// The word of a chain packed five bits a cell (the letter's place in the
// alphabet, the QU cube counting as Q): since a board's Q is always followed
// by its U, the numbers compare as the words do. Cells 1 to 12 go into the
// first number, 13 to 16 into the second.
constexpr int kCellsInFirstKey = 12;

inline void addToKey(std::uint64_t (&key)[2], int position, unsigned letter)
{
    const std::uint64_t code = letter + 1;
    if (position < kCellsInFirstKey)
        key[0] |= code << (59 - 5 * position);
    else
        key[1] |= code << (59 - 5 * (position - kCellsInFirstKey));
}

// Follows the letter of one cell from `from` (and the U after a Q), which the
// caller knows to be there; false when no word goes on that way.
inline bool stepLetter(const Entry* automaton, Entry from, unsigned letter, Entry& to)
{
    to = automaton[childIndex(from, letter)];
    if (letter != kLetterQ)
        return true;
    if (!(to.letters & (1u << kLetterU)))
        return false;
    to = automaton[childIndex(to, kLetterU)];
    return true;
}

// The depth-first walk over the board, following a chain of touching cubes
// only while the dictionary has words that begin with its letters: from each
// chain only the touching free cubes whose letter the dictionary allows next
// are tried, so every step taken reads the dictionary once (twice for QU)
// and leads on to a word.
// Kept in one function with an explicit stack so that it is built whole for
// the processor's popcount.
ZANDLE_WITH_POPCNT
void walkBoard(const Entry* automaton, const Cells& cells, std::vector<BoardWords::Hit>& hits)
{
    struct Frame {
        Entry entry;            // state after the chain up to this cell
        std::uint64_t path;     // the chain, see pathShift()
        std::uint64_t key[2];   // its word, see addToKey()
        std::uint16_t untried;  // cells to try after it
        std::int8_t cell;
        std::int8_t length;     // letters of the chain's word
    };
    std::array<Frame, kCellCount> stack;
    const Entry root = automaton[0];
    for (int start = 0; start < kCellCount; ++start) {
        const unsigned first = cells.letter[std::size_t(start)];
        Entry entry;
        if (!(root.letters & (1u << first)) || !stepLetter(automaton, root, first, entry))
            continue;
        const std::uint16_t untried = cells.touchingWith(entry.letters, start);
        if (untried == 0)
            continue;  // one cell alone is never three letters
        std::uint16_t used = std::uint16_t(1u << start);
        Frame& bottom = stack[0];
        bottom = {entry, std::uint64_t(start) << pathShift(0), {0, 0}, untried, std::int8_t(start),
                  std::int8_t(first == kLetterQ ? 2 : 1)};
        addToKey(bottom.key, 0, first);
        int depth = 1;
        while (depth > 0) {
            Frame& top = stack[std::size_t(depth - 1)];
            const std::uint16_t left = std::uint16_t(top.untried & ~used);
            if (left == 0) {
                used &= std::uint16_t(~(1u << top.cell));
                --depth;
                continue;
            }
            const int next = std::countr_zero(left);
            top.untried = std::uint16_t(left & (left - 1));
            const unsigned letter = cells.letter[std::size_t(next)];
            Entry reached;
            if (!stepLetter(automaton, top.entry, letter, reached))
                continue;
            Frame& grown = stack[std::size_t(depth)];
            grown = {reached, top.path | std::uint64_t(next) << pathShift(depth), {top.key[0], top.key[1]},
                     cells.touchingWith(reached.letters, next), std::int8_t(next),
                     std::int8_t(top.length + (letter == kLetterQ ? 2 : 1))};
            addToKey(grown.key, depth, letter);
            if (endsWord(reached) && grown.length >= kMinWordLength)
                hits.push_back({grown.key[0], grown.key[1], grown.path, std::uint8_t(depth + 1)});
            if (grown.untried != 0) {
                used |= std::uint16_t(1u << next);
                ++depth;
            }
        }
    }
}

}  // namespace

const BoardWord* BoardWords::find(std::string_view word) const
{
    const auto at = std::lower_bound(m_words.begin(), m_words.end(), word,
                                     [](const BoardWord& w, std::string_view text) { return w.text() < text; });
    return at != m_words.end() && at->text() == word ? &*at : nullptr;
}

const BoardWord* BoardWords::find(const QString& word) const
{
    if (word.size() > kMaxBoardWordLength)
        return nullptr;
    std::array<char, kMaxBoardWordLength> text{};
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word.at(i).unicode();
        if (c < u'A' || c > u'Z')
            return nullptr;
        text[std::size_t(i)] = char(c);
    }
    return find(std::string_view(text.data(), std::size_t(word.size())));
}

BoardSolver::BoardSolver(const platform::Dictionary& dictionary) : m_dictionary(dictionary) {}

BoardWords BoardSolver::solve(const Letters& board) const
{
    BoardWords out;
    solve(board, out);
    return out;
}

void BoardSolver::solve(const Letters& board, BoardWords& out) const
{
    out.m_words.clear();
    out.m_hits.clear();
    out.m_totalPoints = 0;
    const auto automaton = m_dictionary.automaton();
    if (automaton.empty())
        return;

    const Cells cells = readCells(board);
    walkBoard(automaton.data(), cells, out.m_hits);

    // Same word: keep its first path in cell order.
    using Hit = BoardWords::Hit;
    std::sort(out.m_hits.begin(), out.m_hits.end(), [](const Hit& a, const Hit& b) {
        if (a.key0 != b.key0)
            return a.key0 < b.key0;
        if (a.key1 != b.key1)
            return a.key1 < b.key1;
        return a.path < b.path;
    });
    const Hit* previous = nullptr;
    for (const Hit& hit : out.m_hits) {
        if (previous && previous->key0 == hit.key0 && previous->key1 == hit.key1)
            continue;
        previous = &hit;
        BoardWord& word = out.m_words.emplace_back();
        word.path.length = hit.cellCount;
        for (int i = 0; i < hit.cellCount; ++i) {
            const unsigned cell = unsigned(hit.path >> pathShift(i)) & 15u;
            word.path.cells[std::size_t(i)] = qint8(cell + 1);
            word.letters[std::size_t(word.length++)] = char('A' + cells.letter[cell]);
            if (cells.letter[cell] == kLetterQ)
                word.letters[std::size_t(word.length++)] = 'U';
        }
        out.m_totalPoints += word.points();
    }
}

}  // namespace zandle::round
