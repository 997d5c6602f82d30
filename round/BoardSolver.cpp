#include "round/BoardSolver.h"

#include "platform/dictionary/Dictionary.h"

#include <algorithm>
#include <bit>
#include <span>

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
// The walk numbers words with 32 bits; a list anywhere near this size is not
// a word list (the shipped one holds about 80,000 words).
constexpr std::uint64_t kMostWords = std::uint64_t(1) << 30;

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

// What each cell spells, and which cells show each set of letters: the 26
// letter bits of an entry are cut into four groups of seven (the last of
// five), and a table for each group gives the cells showing any letter of it,
// so the cells a state can go on to are four table reads, with no loop and
// no branch.
struct Cells {
    std::array<unsigned, kCellCount> letter{};  // kLetterQ for the QU cube
    std::array<std::array<std::uint16_t, 128>, 4> showingAny{};

    std::uint16_t showing(std::uint32_t letters) const
    {
        return std::uint16_t(showingAny[0][letters & 127u] | showingAny[1][(letters >> 7) & 127u]
                             | showingAny[2][(letters >> 14) & 127u] | showingAny[3][(letters >> 21) & 31u]);
    }
    // The cells touching `cell` that show one of `letters`.
    std::uint16_t touchingWith(std::uint32_t letters, int cell) const
    {
        return std::uint16_t(showing(letters) & kTouching[std::size_t(cell)]);
    }
};

unsigned letterOf(const QString& text)
{
    if (text.size() == 1) {
        const char16_t c = text.at(0).unicode();
        return c >= u'A' && c <= u'Z' ? unsigned(c - u'A') : kNoLetter;
    }
    return text == QLatin1String("QU") ? kLetterQ : kNoLetter;
}

void readCells(const Letters& board, Cells& cells)
{
    std::array<std::uint16_t, 32> showing{};
    for (int i = 0; i < kCellCount; ++i) {
        const unsigned letter = letterOf(board[std::size_t(i)]);
        cells.letter[std::size_t(i)] = letter;
        showing[letter] |= std::uint16_t(1u << i);
    }
    for (std::size_t group = 0; group < 4; ++group) {
        auto& table = cells.showingAny[group];
        const std::size_t size = group < 3 ? 128 : 32;
        table[0] = 0;
        for (std::size_t bits = 1; bits < size; ++bits)
            table[bits] = std::uint16_t(table[bits & (bits - 1)]
                                        | showing[7 * group + std::size_t(std::countr_zero(bits))]);
    }
}

// A chain of cells packed four bits a cell, the first cell in the top bits,
// so that chains of one length compare as their cell sequences do.
constexpr int pathShift(int position)
{
    return 60 - 4 * position;
}

// Where the walk stands: an automaton entry, and the place in alphabetical
// order of the first word at or below it.
struct State {
    Entry entry;
    std::uint32_t rank;
};

// The state one letter on, which the caller knows to be there.
inline State follow(const Entry* automaton, const std::uint32_t* wordsBefore, State from, unsigned letter)
{
    const std::uint32_t index = childIndex(from.entry, letter);
    // Words before the child: those before `from`'s first word, `from`'s own
    // word, and the words below the children before this one.
    const std::uint32_t rank
        = from.rank + (endsWord(from.entry) ? 1u : 0u) + wordsBefore[index] - wordsBefore[from.entry.first];
    return {automaton[index], rank};
}

// Which words the walk has met, as one bit for each place in alphabetical
// order, and one bit for each 64 of those that holds any: all clear between
// boards.
struct Met {
    std::uint64_t* words;
    std::uint64_t* groups;

    // Marks the word; false when it was met before.
    bool mark(std::uint32_t rank) const
    {
        std::uint64_t& word = words[rank >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (rank & 63u);
        if (word & bit)
            return false;
        word |= bit;
        groups[rank >> 12] |= std::uint64_t(1) << ((rank >> 6) & 63u);
        return true;
    }
};

// The depth-first walk over the board, following a chain of touching cubes
// only while the dictionary has words that begin with its letters. When a
// chain is found to lead on, all the free touching cubes whose letters the
// dictionary allows next are read from it at once (the reads overlap instead
// of waiting one for the other) and the entries below them are fetched ahead,
// so every step leads on to a word. Chains are met in cell order, so the first
// chain met for a word is the one kept; a word met again is known by its bit.
// Kept in one function with an explicit stack so that it is built whole for
// the processor's popcount.
ZANDLE_WITH_POPCNT
void walkBoard(const Entry* automaton, const std::uint32_t* wordsBefore, const Cells& cells,
               std::vector<BoardWords::Hit>& hits, const Met& met)
{
    // A chain that leads on, and the states one cell further.
    struct Frame {
        std::array<State, kCellCount> next;  // eight at most but from the start
        std::array<std::int8_t, kCellCount> nextCell;
        std::uint64_t path;    // the chain, see pathShift()
        std::int8_t count;     // of next
        std::int8_t taken;     // of next, already walked
        std::int8_t cell;      // the chain's last
        std::int8_t length;    // letters of the chain's word
    };
    std::array<Frame, kCellCount> stack;

    // Fills `frame` with the states reached from `from` over each of `cells`.
    const auto expand = [&](Frame& frame, State from, std::uint16_t onward) {
        int count = 0;
        const std::uint32_t fromBefore
            = from.rank + (endsWord(from.entry) ? 1u : 0u) - wordsBefore[from.entry.first];
        for (; onward != 0; onward &= std::uint16_t(onward - 1)) {
            const int cell = std::countr_zero(onward);
            const unsigned letter = cells.letter[std::size_t(cell)];
            const std::uint32_t index = childIndex(from.entry, letter);
            State to{automaton[index], fromBefore + wordsBefore[index]};
            if (letter == kLetterQ) [[unlikely]] {
                if (!(to.entry.letters & (1u << kLetterU)))
                    continue;
                to = follow(automaton, wordsBefore, to, kLetterU);
            }
            __builtin_prefetch(&automaton[to.entry.first]);
            __builtin_prefetch(&wordsBefore[to.entry.first]);
            frame.next[std::size_t(count)] = to;
            frame.nextCell[std::size_t(count)] = std::int8_t(cell);
            ++count;
        }
        frame.count = std::int8_t(count);
        frame.taken = 0;
    };

    const State root{automaton[0], 0};
    Frame& bottom = stack[0];
    expand(bottom, root, std::uint16_t(cells.showing(root.entry.letters)));
    bottom.path = 0;
    bottom.length = 0;
    bottom.cell = -1;
    std::uint16_t used = 0;
    int depth = 0;  // of the chain on top
    while (depth >= 0) {
        Frame& top = stack[std::size_t(depth)];
        if (top.taken == top.count) {
            used &= std::uint16_t(~(1u << (top.cell & 15)));
            --depth;
            continue;
        }
        const State reached = top.next[std::size_t(top.taken)];
        const int cell = top.nextCell[std::size_t(top.taken)];
        ++top.taken;
        const int length = top.length + (cells.letter[std::size_t(cell)] == kLetterQ ? 2 : 1);
        const std::uint64_t path = top.path | std::uint64_t(cell) << pathShift(depth);
        if (endsWord(reached.entry) && length >= kMinWordLength && met.mark(reached.rank))
            hits.push_back({path, reached.rank, std::uint32_t(depth + 1)});
        const std::uint16_t inChain = std::uint16_t(used | 1u << cell);
        const std::uint16_t onward = std::uint16_t(cells.touchingWith(reached.entry.letters, cell) & ~inChain);
        if (onward != 0) {
            Frame& grown = stack[std::size_t(depth + 1)];
            expand(grown, reached, onward);
            grown.path = path;
            grown.cell = std::int8_t(cell);
            grown.length = std::int8_t(length);
            used = inChain;
            ++depth;
        }
    }
}

// Words at or below each entry, from the last entry back (every child lies
// after its parent), then their running sum; nothing when the dictionary
// holds more words than the walk can number.
ZANDLE_WITH_POPCNT
std::vector<std::uint32_t> countWords(std::span<const Entry> automaton)
{
    const std::size_t n = automaton.size();
    std::vector<std::uint64_t> below(n);
    for (std::size_t i = n; i-- > 0;) {
        const Entry e = automaton[i];
        std::uint64_t words = endsWord(e) ? 1 : 0;
        const unsigned children = unsigned(std::popcount(e.letters & kLetterMask));
        for (unsigned c = 0; c < children; ++c)
            words = std::min(words + below[e.first + c], kMostWords + 1);
        below[i] = words;
    }
    if (n == 0 || below[0] > kMostWords)
        return {};
    std::vector<std::uint32_t> before(n + 1);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        before[i] = sum;
        sum += std::uint32_t(below[i]);  // modulo 2^32: only differences are used
    }
    before[n] = sum;
    return before;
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

BoardSolver::BoardSolver(const platform::Dictionary& dictionary)
    : m_dictionary(dictionary), m_wordsBefore(countWords(dictionary.automaton()))
{
    if (!m_wordsBefore.empty())
        m_wordCount = m_wordsBefore[1] - m_wordsBefore[0];  // all words lie below the start
}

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
    if (automaton.empty() || m_wordsBefore.size() != automaton.size() + 1)
        return;
    const std::size_t metWords = std::size_t(m_wordCount) / 64 + 1;
    const std::size_t metGroups = metWords / 64 + 1;
    if (out.m_met.size() < metWords + metGroups) {
        out.m_met.resize(metWords + metGroups);  // all clear, and left clear after each solve
        out.m_placeBefore.resize(metWords);
    }
    const Met met{out.m_met.data(), out.m_met.data() + metWords};

    Cells cells;
    readCells(board, cells);
    walkBoard(automaton.data(), m_wordsBefore.data(), cells, out.m_hits, met);

    // Alphabetical order is the order of the words' places: count the words
    // met before each group of 64 places, going through the groups that hold
    // any, and clear the groups for the next board.
    std::uint32_t placed = 0;
    for (std::size_t g = 0; g < metGroups; ++g) {
        for (std::uint64_t groups = met.groups[g]; groups != 0; groups &= groups - 1) {
            const std::size_t w = g * 64 + std::size_t(std::countr_zero(groups));
            out.m_placeBefore[w] = placed;
            placed += std::uint32_t(std::popcount(met.words[w]));
        }
        met.groups[g] = 0;
    }
    out.m_words.resize(out.m_hits.size());
    for (const BoardWords::Hit& hit : out.m_hits) {
        const std::size_t w = hit.rank >> 6;
        const std::uint64_t earlier = met.words[w] & ((std::uint64_t(1) << (hit.rank & 63u)) - 1);
        BoardWord& word = out.m_words[out.m_placeBefore[w] + std::size_t(std::popcount(earlier))];
        word = BoardWord{};
        word.path.length = int(hit.cellCount);
        for (unsigned i = 0; i < hit.cellCount; ++i) {
            const unsigned cell = unsigned(hit.path >> pathShift(int(i))) & 15u;
            word.path.cells[i] = qint8(cell + 1);
            word.letters[std::size_t(word.length++)] = char('A' + cells.letter[cell]);
            if (cells.letter[cell] == kLetterQ)
                word.letters[std::size_t(word.length++)] = 'U';
        }
        out.m_totalPoints += word.points();
    }
    for (const BoardWords::Hit& hit : out.m_hits)
        met.words[hit.rank >> 6] = 0;
}

}  // namespace zandle::round
