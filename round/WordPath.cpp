/*
 * Finds one path of touching, unused cells that spells a word, by depth-first backtracking.
 * cellTexts first reduces each cell to its one or two letters. Search::tryNext offers the
 * preferred path's cell at the current depth first, then every touching cell in ascending order.
 * extend matches one or two characters of the word, marks the cell used, recurses, and undoes both
 * on failure. The first complete path wins, so the same board and word always give the same
 * answer.
 */
#include "round/WordPath.h"

#include "round/Language.h"

namespace zandle::round {

namespace {

// What one cell spells: one letter, or the two of a two-letter face ("QU"
// for the Q face, "IJ" for the Dutch Ĳ); nothing for anything else.
struct CellText {
    // A zero first letter marks an empty cell, which never matches.
    char16_t first = 0;
    char16_t second = 0;  // zero for a cell of one letter
};

std::array<CellText, kMaxCells> cellTexts(const BoardGeometry& geometry, const Letters& board)
{
    std::array<CellText, kMaxCells> texts{};
    // Only the geometry's cells are filled; the rest of the array stays zero and never matches.
    for (int i = 0; i < geometry.cellCount(); ++i) {
        const QString letters = cellLetters(board[std::size_t(i)]);
        if (letters.isEmpty())
            continue;
        texts[std::size_t(i)].first = letters.at(0).unicode();
        if (letters.size() == 2)
            texts[std::size_t(i)].second = letters.at(1).unicode();
    }
    return texts;
}

struct Search {
    const BoardGeometry& geometry;
    const std::array<CellText, kMaxCells>& texts;
    QStringView word;
    CubePath path;
    std::array<bool, kMaxCells> used{};
    const CubePath* prefer = nullptr;

    // Tries cell (0-based) at word position pos; on success the path holds the whole word.
    bool extend(int cell, qsizetype pos)
    {
        const CellText& t = texts[std::size_t(cell)];
        // A cell already on the path, an empty cell or a mismatched first letter ends this branch.
        if (used[std::size_t(cell)] || t.first == 0 || word.at(pos).unicode() != t.first)
            return false;
        qsizetype next = pos + 1;
        if (t.second != 0) {
            // A two-letter cell needs both its letters in the word, so a word ending in Q cannot
            // end on the QU cell.
            if (next >= word.size() || word.at(next).unicode() != t.second)
                return false;
            ++next;
        }
        used[std::size_t(cell)] = true;
        // Cells are stored 1-based, matching CubePath.
        path.cells[std::size_t(path.length++)] = qint8(cell + 1);
        if (next == word.size())
            return true;
        if (tryNext(cell, next))
            return true;
        // Undoing the mark frees the cell for sibling branches; without it a later path could
        // never use this cell.
        --path.length;
        used[std::size_t(cell)] = false;
        return false;
    }

    bool tryNext(int from, qsizetype pos)
    {
        const int depth = path.length;
        // The preferred path steers only while the depth is within its length; deeper letters fall
        // back to cell order.
        if (prefer && depth < prefer->length) {
            const int wanted = (*prefer)[depth] - 1;
            // A from of -1 means the first letter, where any cell may start; wanted is checked so
            // a zero entry in prefer is skipped.
            if (wanted >= 0 && (from < 0 || geometry.touches(from + 1, wanted + 1)) && extend(wanted, pos))
                return true;
        }
        for (int cell = 0; cell < geometry.cellCount(); ++cell) {
            if (from >= 0 && !geometry.touches(from + 1, cell + 1))
                continue;
            if (extend(cell, pos))
                return true;
        }
        return false;
    }
};

std::optional<CubePath> search(const BoardGeometry& geometry, const Letters& board, QStringView word,
                               const CubePath* prefer)
{
    // Each cell gives at most two letters, so a 16-cell board cannot spell more than 32. An empty
    // word gives nothing.
    if (word.isEmpty() || word.size() > 2 * geometry.cellCount())
        return std::nullopt;
    const auto texts = cellTexts(geometry, board);
    Search s{geometry, texts, word, {}, {}, prefer};
    if (s.tryNext(-1, 0))
        return s.path;
    return std::nullopt;
}

}  // namespace

std::optional<CubePath> findWordPath(const BoardGeometry& geometry, const Letters& board, QStringView word)
{
    return search(geometry, board, word, nullptr);
}

std::optional<CubePath> findWordPath(const BoardGeometry& geometry, const Letters& board, QStringView word,
                                     const CubePath& prefer)
{
    return search(geometry, board, word, &prefer);
}

}  // namespace zandle::round
