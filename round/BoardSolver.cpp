#include "round/BoardSolver.h"

#include "words/Dictionary.h"
#include "round/Language.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

// The walk is built three times and the loader picks the best the processor
// supports: for processors of the last ten years (shifts that need no
// particular register leave more registers to the walk: about 4% faster),
// with POPCNT only (see DictionaryFormat.h), and plain.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define ZANDLE_SOLVER_CLONES __attribute__((target_clones("arch=x86-64-v3", "popcnt", "default")))
#else
#define ZANDLE_SOLVER_CLONES ZANDLE_WITH_POPCNT
#endif

namespace zandle::round {

namespace {

using words::dictformat::Entry;
using words::dictformat::childIndex;
using words::dictformat::endsWord;
using words::dictformat::kLetterMask;

// A cell that spells nothing: bit 31 ends a word and is no letter, so no
// table of cells showing a letter ever holds such a cell.
constexpr unsigned kNoLetter = 31;
// The most words the walk numbers (each solve keeps a bit for every word): no
// word list comes near (the shipped one holds about 80,000 words), only a
// file made to look like one.
constexpr std::uint64_t kMostWords = std::uint64_t(1) << 24;

// How the letter bits of an entry are cut into groups, each with a table of
// the cells showing any letter of it: three groups (nine, nine and eight
// bits) for an alphabet of at most 26 letters, four (eight, eight, eight and
// seven) for one of up to 31.
template <bool Wide>
struct LetterGroups {
    static constexpr std::size_t kCount = Wide ? 4 : 3;
    static constexpr unsigned kTableBits = Wide ? 8 : 9;
    static constexpr unsigned bitsOf(std::size_t group) { return Wide ? (group < 3 ? 8u : 7u) : (group < 2 ? 9u : 8u); }
};

// What each cell spells, and which cells show each set of letters: a table
// for each group of letter bits gives the cells showing any letter of it, so
// the cells a state can go on to are three (or four) table reads, with no
// loop and no branch. `Mask` has a bit for each cell: 16, 32 or 64 of them.
template <typename Mask, bool Wide>
struct Cells {
    using Groups = LetterGroups<Wide>;
    // Each written by readCells() for the board's cells only.
    std::array<std::uint32_t, kMaxCells> before;  // the letters before each cell's (its first)
    std::array<std::uint8_t, kMaxCells> spells;   // letters: 1, or 2 for a two-letter face
    std::array<std::uint8_t, kMaxCells> second;   // a two-letter face's second letter
    std::array<std::array<char, 2>, kMaxCells> text;  // its letters, then a zero for one
    std::array<Mask, kMaxCells> touching;             // the cells touching each cell
    Mask pairs = 0;                                    // the two-letter cubes (QU, IJ)
    std::array<std::array<Mask, 1u << Groups::kTableBits>, Groups::kCount> showingAny;  // all written by readCells()

    Mask showing(std::uint32_t letters) const
    {
        if constexpr (Wide) {
            return Mask(showingAny[0][letters & 255u] | showingAny[1][(letters >> 8) & 255u]
                        | showingAny[2][(letters >> 16) & 255u] | showingAny[3][(letters >> 24) & 127u]);
        } else {
            constexpr std::uint32_t mask = (1u << Groups::kTableBits) - 1;
            return Mask(showingAny[0][letters & mask] | showingAny[1][(letters >> Groups::kTableBits) & mask]
                        | showingAny[2][(letters >> 2 * Groups::kTableBits) & 255u]);
        }
    }
};

template <typename Mask, bool Wide>
ZANDLE_SOLVER_CLONES void readCells(const Letters& board, int cellCount, const CellReader& reader,
                                    Cells<Mask, Wide>& cells)
{
    // Every cell's letters first, in a loop of a few instructions a cell, so
    // that their reads (each its own string) overlap when the board is not
    // in the cache.
    std::array<CellLetters, kMaxCells> letterAt;
    for (int i = 0; i < cellCount; ++i)
        letterAt[std::size_t(i)] = reader.read(board[std::size_t(i)]);
    std::array<Mask, 32> showing{};
    for (int i = 0; i < cellCount; ++i) {
        const CellLetters at = letterAt[std::size_t(i)];
        const unsigned letter = at.first;
        const bool pair = at.second != kNoLetter;
        cells.before[std::size_t(i)] = (1u << letter) - 1u;
        cells.spells[std::size_t(i)] = pair ? 2 : 1;
        cells.second[std::size_t(i)] = at.second;
        cells.pairs |= Mask(Mask(pair ? 1u : 0u) << i);
        cells.text[std::size_t(i)] = {at.firstText, at.secondText};
        showing[letter] |= Mask(Mask(1) << i);
    }
    using Groups = LetterGroups<Wide>;
    const Mask* letters = showing.data();
    for (std::size_t group = 0; group < Groups::kCount; ++group) {
        Mask* const table = cells.showingAny[group].data();
        // The sets with letter b of the group are those without it, plus b
        // (a loop the compiler does many entries at a time).
        table[0] = 0;
        for (std::size_t b = 0, half = 1; b < Groups::bitsOf(group); ++b, half *= 2) {
            const Mask with = letters[b];
            for (std::size_t bits = 0; bits < half; ++bits)
                table[half + bits] = Mask(table[bits] | with);
        }
        letters += Groups::bitsOf(group);
    }
}

// Each cell as a bit mask.
template <typename Mask>
constexpr std::array<Mask, kMaxCells> kCellBit = [] {
    std::array<Mask, kMaxCells> bits{};
    for (std::size_t i = 0; i < std::min<std::size_t>(kMaxCells, 8 * sizeof(Mask)); ++i)
        bits[i] = Mask(Mask(1) << i);
    return bits;
}();

// Whether a chain keeps its own path (four bits a cell) rather than the
// index of the chain it grew from.
template <typename Mask>
constexpr bool kPathInChain = sizeof(Mask) == 2;

// Which words the walk has met, as one bit for each place in alphabetical
// order, and one bit for each 64 of those that holds any: all clear between
// boards.
struct Met {
    std::uint64_t* words;
    std::uint64_t* groups;
};

template <typename Mask>
using Chain = BoardWords::Chain<Mask>;
template <typename Mask>
using Levels = BoardWords::Levels<Mask>;
using Hit = BoardWords::Hit;

// Grows scratch storage to at least `size` elements; only a board with more
// chains than any before it allocates (kept out of the walk's way).
template <typename T>
[[gnu::noinline]] void grow(std::vector<T>& v, std::size_t size)
{
    v.resize(std::max(size, 2 * v.size()));
}

template <typename T>
T* atLeast(std::vector<T>& v, std::size_t size)
{
    if (v.size() < size) [[unlikely]]
        grow(v, size);
    return v.data();
}

// Makes every chain that leads on one cell longer, once for each of its
// onward cells, into `grown`; returns how many (one over a two-letter cube
// whose second letter no word follows with is dropped). `leading` ends with the index of a spare
// chain that has no onward cells.
template <typename Mask, bool Wide>
ZANDLE_SOLVER_CLONES std::size_t growChains(const Entry* automaton, const std::uint32_t* wordsBefore,
                                            const Cells<Mask, Wide>& cells, const Chain<Mask>* chains,
                                            const std::uint32_t* leading, std::size_t grownCount,
                                            Chain<Mask>* grown)
{
    // Sixteen cells are counted in a 32-bit register: no narrowing at each step.
    using Bits = std::conditional_t<sizeof(Mask) < 4, std::uint32_t, Mask>;
    const std::uint32_t* lead = leading;
    const Chain<Mask>* from = &chains[*lead];
    Bits onward = from->onward;
    const Bits pairs = cells.pairs;
    std::size_t made = 0;
    for (std::size_t j = 0; j < grownCount; ++j) {
        // `onward` is never empty here: the chain's own cells, or the next's.
        const unsigned cell = unsigned(std::countr_zero(onward));
        onward &= onward - 1;
        const std::uint32_t index
            = from->entry.first + unsigned(std::popcount(from->entry.letters & cells.before[cell]));
        Chain<Mask>& next = grown[made];
        next.entry = automaton[index];
        next.rank = from->base + wordsBefore[index];
        if constexpr (kPathInChain<Mask>)
            next.path = from->path << 4 | cell;
        else
            next.path = *lead;
        next.used = Mask(from->used | kCellBit<Mask>[cell]);
        next.cell = cell;
        bool kept = true;
        if ((pairs >> cell) & 1u) [[unlikely]] {
            // The second letter of a two-letter cube (the U after the Q),
            // when a word goes on that way.
            const unsigned second = cells.second[cell];
            kept = (next.entry.letters & (1u << second)) != 0;
            if (kept) {
                const std::uint32_t u = childIndex(next.entry, second);
                next.rank += (endsWord(next.entry) ? 1u : 0u) + wordsBefore[u] - wordsBefore[next.entry.first];
                next.entry = automaton[u];
            }
        }
        made += kept;
        // On to the next chain once this one's cells are all made; the
        // spare after the last has none.
        const Bits done = onward == 0;
        lead += done;
        from = &chains[*lead];
        onward |= from->onward & Bits(-done);
    }
    return made;
}

// The walk over the board, all chains of one length at a time, following
// only chains whose letters begin some dictionary word.
//
// A pass over the chains of one length notes each one that spells a word not
// met before, and works out the free touching cubes whose letter the
// dictionary allows next; a second pass makes the chains one cube longer,
// reading the dictionary once for each (twice over a two-letter cube). Neither pass
// branches on what it reads (a choice the processor could not guess would
// cost more than the work): counts advance by 0 or 1, and the reads of
// different chains overlap instead of waiting one for the other.
//
// The chains of each length stay in cell order, so the first chain met for a
// word is the one kept; a word met again is known by its bit. Returns how
// many words it met, each once, in `found`. `levels` holds two lengths when
// chains keep their own paths, otherwise one more than the board's cells.
template <typename Mask, bool Wide>
ZANDLE_SOLVER_CLONES std::size_t walkBoard(const Entry* automaton, const std::uint32_t* wordsBefore,
                                           const Cells<Mask, Wide>& cells, int minLength, const Met& met,
                                           Levels<Mask>& levels, std::vector<std::uint32_t>& leadOn,
                                           std::vector<std::uint32_t>& wordIndex, std::vector<Hit>& found)
{
    const auto level = [&levels](int length) -> std::vector<Chain<Mask>>& {
        return levels[std::size_t(kPathInChain<Mask> ? length & 1 : length)];
    };
    std::size_t hitCount = 0;
    // The chains of one length (one spare after the last, leading nowhere).
    Chain<Mask>* chains = atLeast(level(0), 2);
    chains[0] = {automaton[0], 0, 0, 0, 0, 0, 0};
    std::size_t count = 1;
    const Mask pairs = cells.pairs;
    const int pairCount = std::popcount(pairs);
    for (int length = 0; count != 0; ++length) {
        // Which of them lead on; then the spare.
        std::uint32_t* leading = atLeast(leadOn, count + 1);
        std::size_t leadCount = 0;
        std::size_t grownCount = 0;
        if (length == 0) {
            chains[0].base = 0u - wordsBefore[automaton[0].first];
            chains[0].onward = cells.showing(automaton[0].letters);
            leading[0] = 0;
            leadCount = chains[0].onward != 0;
            grownCount = std::size_t(std::popcount(chains[0].onward));
        } else {
            // Chains that spell a word, with its place, when they are long
            // enough: one letter a cell, two for each two-letter cube, so a
            // chain some letters short of the shortest word needs as many of those.
            const int lettersShort = minLength - length;
            std::uint32_t* const wordAt = atLeast(wordIndex, count);
            std::size_t wordCount = 0;
            if (lettersShort > 1) {
                // Only which chains lead on...
                for (std::size_t i = 0; i < count; ++i) {
                    Chain<Mask>& chain = chains[i];
                    const Mask onward = Mask(cells.showing(chain.entry.letters) & cells.touching[chain.cell] & ~chain.used);
                    chain.base = chain.rank + (chain.entry.letters >> 31) - wordsBefore[chain.entry.first];
                    chain.onward = onward;
                    leading[leadCount] = std::uint32_t(i);
                    leadCount += onward != 0;
                    grownCount += std::size_t(std::popcount(onward));
                }
                // ...but for the words of a board made by hand with several
                // two-letter cubes.
                if (lettersShort <= pairCount) [[unlikely]] {
                    for (std::size_t i = 0; i < count; ++i) {
                        const Chain<Mask>& chain = chains[i];
                        wordAt[wordCount] = std::uint32_t(i);
                        wordCount += (chain.entry.letters >> 31)
                                     & std::uint32_t(std::popcount(Mask(chain.used & pairs)) >= lettersShort);
                    }
                }
            } else {
                // Every chain is long enough, or one with a two-letter cube is.
                const Mask longEnough = lettersShort <= 0 ? Mask(~Mask(0)) : pairs;
                for (std::size_t i = 0; i < count; ++i) {
                    Chain<Mask>& chain = chains[i];
                    const std::uint32_t ends = chain.entry.letters >> 31;
                    wordAt[wordCount] = std::uint32_t(i);
                    wordCount += ends & std::uint32_t((chain.used & longEnough) != 0);

                    const Mask onward = Mask(cells.showing(chain.entry.letters) & cells.touching[chain.cell] & ~chain.used);
                    chain.base = chain.rank + ends - wordsBefore[chain.entry.first];
                    chain.onward = onward;
                    leading[leadCount] = std::uint32_t(i);
                    leadCount += onward != 0;
                    grownCount += std::size_t(std::popcount(onward));
                }
            }
            // Of those, the words not met before.
            Hit* const hits = atLeast(found, hitCount + wordCount);
            for (std::size_t w = 0; w < wordCount; ++w) {
                const std::uint32_t at = wordAt[w];
                const Chain<Mask>& chain = chains[at];
                const Hit hit{kPathInChain<Mask> ? std::uint64_t(chain.path) : std::uint64_t(at), chain.rank,
                              std::uint32_t(length)};
                std::uint64_t& word = met.words[hit.rank >> 6];
                const std::uint64_t isNew = ~(word >> (hit.rank & 63u)) & 1u;
                word |= isNew << (hit.rank & 63u);
                met.groups[hit.rank >> 12] |= isNew << ((hit.rank >> 6) & 63u);
                hits[hitCount] = hit;
                hitCount += isNew;
            }
        }
        if (grownCount == 0)
            break;

        // Every chain that leads on, once for each of its onward cells.
        Chain<Mask>* grown = atLeast(level(length + 1), grownCount + 1);
        chains[count].onward = 0;
        leading[leadCount] = std::uint32_t(count);
        const std::size_t made
            = growChains<Mask, Wide>(automaton, wordsBefore, cells, chains, leading, grownCount, grown);
        chains = grown;
        count = made;
    }
    return hitCount;
}

// A word has at most kMaxListedWordLength letters (the dictionary refuses
// longer ones), so only the start of a word's path ever holds anything: what
// an entry held before is cleared with a few stores of fixed size.
constexpr std::size_t kCellsUsed = std::min<std::size_t>(kMaxCells, kMaxListedWordLength);

// Puts the words met in alphabetical order, which is the order of their
// places: counts the words met before each group of 64 places, going only
// through the groups that hold any, and clears all for the next board.
// `words` only grows: its first places are written over. Returns the points
// of them all.
template <typename Mask, bool Wide>
ZANDLE_SOLVER_CLONES int listWords(const Cells<Mask, Wide>& cells, const Met& met, std::size_t metGroups,
                                   std::span<const Hit> hits, const Levels<Mask>& levels,
                                   std::vector<std::uint32_t>& placeBefore, std::vector<BoardWord>& words)
{
    std::uint32_t placed = 0;
    for (std::size_t g = 0; g < metGroups; ++g) {
        for (std::uint64_t groups = met.groups[g]; groups != 0; groups &= groups - 1) {
            const std::size_t w = g * 64 + std::size_t(std::countr_zero(groups));
            placeBefore[w] = placed;
            placed += std::uint32_t(std::popcount(met.words[w]));
        }
        met.groups[g] = 0;
    }
    int points = 0;
    if (words.size() < hits.size())
        words.resize(hits.size());
    for (const Hit& hit : hits) {
        const std::size_t w = hit.rank >> 6;
        const std::uint64_t earlier = met.words[w] & ((std::uint64_t(1) << (hit.rank & 63u)) - 1);
        BoardWord& word = words[placeBefore[w] + std::size_t(std::popcount(earlier))];
        word.letters = {};
        std::memset(word.path.cells.data(), 0, kCellsUsed);
        const unsigned cellCount = hit.cellCount;
        unsigned length = 0;
        if constexpr (kPathInChain<Mask>) {
            std::uint64_t rest = hit.path << (64 - 4 * cellCount);  // the next cell in the top bits
            for (unsigned i = 0; i < cellCount; ++i, rest <<= 4) {
                const unsigned cell = unsigned(rest >> 60);
                word.path.cells[i] = qint8(cell + 1);
                // Both letters of a two-letter cube, or one and a zero the next overwrites.
                std::memcpy(&word.letters[length], &cells.text[cell], 2);
                length += cells.spells[cell];
            }
        } else {
            // From the last cell back through the chains it grew from.
            std::uint32_t at = std::uint32_t(hit.path);
            for (unsigned i = cellCount; i-- > 0;) {
                const Chain<Mask>& chain = levels[i + 1][at];
                word.path.cells[i] = qint8(chain.cell + 1);
                at = chain.path;
            }
            for (unsigned i = 0; i < cellCount; ++i) {
                const std::size_t cell = std::size_t(word.path.cells[i] - 1);
                std::memcpy(&word.letters[length], &cells.text[cell], 2);
                length += cells.spells[cell];
            }
        }
        word.length = int(length);
        word.path.length = int(cellCount);
        points += word.points();
    }
    for (const Hit& hit : hits)
        met.words[hit.rank >> 6] = 0;
    return points;
}

// Words at or below each entry, from the last entry back (every child lies
// after its parent), then their running sum; nothing when the dictionary
// holds more words than the walk can number.
ZANDLE_SOLVER_CLONES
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

CellReader::CellReader(const words::Alphabet& alphabet)
{
    const auto letter = [&alphabet](QChar c) -> CellLetters {
        const std::uint8_t index = alphabet.indexOf(c);
        if (index == words::Alphabet::kNotALetter)
            return {};
        return {index, kNone, char(static_cast<unsigned char>(c.unicode())), '\0'};
    };
    for (unsigned c = 0; c < 256; ++c)
        m_single[c] = letter(QChar(char16_t(c)));
    for (const TwoLetterFace& twoLetters : allTwoLetterFaces()) {
        const QChar face = twoLetters.face;
        const QString& letters = twoLetters.letters;
        if (letters.size() != 2 || m_faceCount == int(m_faces.size()))
            continue;
        CellLetters both = letter(letters.at(0));
        const CellLetters second = letter(letters.at(1));
        if (both.first == kNone || second.first == kNone) {
            both = {};  // a face the dictionary cannot spell: a cell of it spells nothing
        } else {
            both.second = second.first;
            both.secondText = second.firstText;
        }
        m_faces[std::size_t(m_faceCount++)] = {face.unicode(), letters.at(0).unicode(), letters.at(1).unicode(), both};
        // The face as its one character: the plain "Q" a host sends.
        if (face.unicode() < 256)
            m_single[face.unicode()] = both;
    }
}

CellLetters CellReader::read(const QString& text) const
{
    const QChar* const c = text.constData();  // a zero after the last, even when empty
    if (text.size() == 1) {
        if (c[0].unicode() < 256)
            return m_single[c[0].unicode()];
        for (int i = 0; i < m_faceCount; ++i)
            if (m_faces[std::size_t(i)].face == c[0].unicode())
                return m_faces[std::size_t(i)].letters;
    } else if (text.size() == 2) {
        for (int i = 0; i < m_faceCount; ++i) {
            const Face& face = m_faces[std::size_t(i)];
            if (face.first == c[0].unicode() && face.second == c[1].unicode())
                return face.letters;
        }
    }
    return {};
}

const BoardWord* BoardWords::find(std::string_view word) const
{
    for (const char c : word)
        if (m_order[static_cast<unsigned char>(c)] == words::Alphabet::kNotALetter)
            return nullptr;
    // The words are in the alphabet's order, which need not be that of
    // their bytes (Swedish Å before Ä).
    const auto before = [this](std::string_view a, std::string_view b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [this](char x, char y) {
            return m_order[static_cast<unsigned char>(x)] < m_order[static_cast<unsigned char>(y)];
        });
    };
    const std::span<const BoardWord> listed = words();
    const auto at = std::lower_bound(listed.begin(), listed.end(), word,
                                     [&before](const BoardWord& w, std::string_view text) { return before(w.text(), text); });
    return at != listed.end() && at->text() == word ? &*at : nullptr;
}

const BoardWord* BoardWords::find(const QString& word) const
{
    if (word.size() > kMaxListedWordLength)
        return nullptr;
    std::array<char, kMaxListedWordLength> text{};
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word.at(i).unicode();
        if (c >= 256)
            return nullptr;
        text[std::size_t(i)] = char(static_cast<unsigned char>(c));
    }
    return find(std::string_view(text.data(), std::size_t(word.size())));
}

BoardSolver::BoardSolver(const words::Dictionary& dictionary, const GameRules& rules)
    : m_dictionary(dictionary), m_wordsBefore(countWords(dictionary.automaton())),
      m_cells(dictionary.alphabet()),
      m_geometry(rules.geometry), m_cellCount(rules.geometry.cellCount()), m_minWordLength(rules.minWordLength)
{
    // Letters are numbered as the dictionary numbers them.
    const words::Alphabet& alphabet = dictionary.alphabet();
    m_wide = alphabet.size() > 26;
    for (unsigned c = 0; c < 256; ++c)
        m_order[c] = alphabet.indexOf(char(c));
    if (!m_wordsBefore.empty())
        m_wordCount = m_wordsBefore[1] - m_wordsBefore[0];  // all words lie below the start
    if (m_cellCount > kMostCells)
        return;
    for (int cell = 1; cell <= m_cellCount; ++cell)
        m_touching[std::size_t(cell - 1)] = rules.geometry.touching(cell);
}

BoardWords BoardSolver::solve(const Letters& board) const
{
    BoardWords out;
    solve(board, out);
    return out;
}

template <typename Mask, bool Wide>
void BoardSolver::solveWith(const Letters& board, BoardWords& out) const
{
    const auto automaton = m_dictionary.automaton();
    const std::size_t metWords = std::size_t(m_wordCount) / 64 + 1;
    const std::size_t metGroups = metWords / 64 + 1;
    if (out.m_met.size() < metWords + metGroups) {
        out.m_met.resize(metWords + metGroups);  // all clear, and left clear after each solve
        out.m_placeBefore.resize(metWords);
    }
    const Met met{out.m_met.data(), out.m_met.data() + metWords};

    // Two lengths when a chain holds its own path; otherwise every length
    // (a chain is one cell longer than the one it grew from, so at most one a cell).
    Levels<Mask>& levels = std::get<Levels<Mask>>(out.m_levels);
    const std::size_t levelCount = kPathInChain<Mask> ? 2 : std::size_t(m_cellCount) + 1;
    if (levels.size() < levelCount)
        levels.resize(levelCount);

    Cells<Mask, Wide> cells;
    for (int i = 0; i < m_cellCount; ++i)
        cells.touching[std::size_t(i)] = Mask(m_touching[std::size_t(i)]);
    readCells(board, m_cellCount, m_cells, cells);
    out.m_hitCount = walkBoard<Mask, Wide>(automaton.data(), m_wordsBefore.data(), cells, m_minWordLength, met,
                                           levels, out.m_leading, out.m_wordIndex, out.m_hits);

    out.m_count = out.m_hitCount;
    out.m_totalPoints = listWords<Mask, Wide>(cells, met, metGroups, {out.m_hits.data(), out.m_hitCount}, levels,
                                              out.m_placeBefore, out.m_words);

    // A word with the letters of a two-letter cube may also be spelled by a
    // cube of each letter (IJ by the Ĳ cube, or by an I and a J): the walk
    // meets the way with fewer cubes first, but the way every copy lights is
    // the first in cell order. Never so for QU (no cube shows Q alone).
    if (cells.pairs == 0) [[likely]]
        return;
    bool twoWays = false;
    for (int p = 0; p < m_cellCount; ++p) {
        if (!((cells.pairs >> p) & 1u))
            continue;
        for (int c = 0; c < m_cellCount; ++c)
            twoWays |= !((cells.pairs >> c) & 1u) && cells.before[std::size_t(c)] == cells.before[std::size_t(p)];
    }
    if (!twoWays)
        return;
    for (std::size_t i = 0; i < out.m_count; ++i) {
        BoardWord& word = out.m_words[i];
        if (const std::optional<CubePath> path = findWordPath(m_geometry, board, word.word()))
            word.path = *path;
    }
}

template <typename Mask>
void BoardSolver::solveWith(const Letters& board, BoardWords& out) const
{
    if (m_wide)
        solveWith<Mask, true>(board, out);
    else
        solveWith<Mask, false>(board, out);
}

void BoardSolver::solve(const Letters& board, BoardWords& out) const
{
    // The words of the last board stay until the new ones are written over
    // them: only places past the last board's words are set up anew.
    out.m_totalPoints = 0;
    out.m_order = m_order;
    const auto automaton = m_dictionary.automaton();
    if (automaton.empty() || m_wordsBefore.size() != automaton.size() + 1 || m_cellCount > kMostCells) {
        out.m_count = 0;
        return;
    }
    if (m_cellCount <= 16)
        solveWith<std::uint16_t>(board, out);
    else if (m_cellCount <= 32)
        solveWith<std::uint32_t>(board, out);
    else
        solveWith<std::uint64_t>(board, out);
}

}  // namespace zandle::round
