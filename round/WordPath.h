#pragma once

#include "round/Board.h"

#include <QStringView>

#include <array>
#include <optional>

namespace zandle::round {

// Cells (1-based) of one way to spell a word, in the order spelled.
struct CubePath {
    std::array<qint8, kMaxCells> cells{};
    int length = 0;

    int operator[](int i) const { return cells[std::size_t(i)]; }
    bool operator==(const CubePath&) const = default;
};

// One path of touching cubes, none used twice, that spells `word` (upper case)
// on `board` of the shape `geometry`. A cell of a two-letter face gives both
// letters ("Q" or "QU" gives "QU", "Ĳ" or "IJ" gives "IJ"); any other cell
// gives its one letter (see cellLetters()). Among several paths the first in cell order wins,
// so the answer is the same on every copy. Nothing when the word cannot be
// spelled (or is longer than the board allows).
std::optional<CubePath> findWordPath(const BoardGeometry& geometry, const Letters& board, QStringView word);

// The same search, but a path that starts with `prefer` (when that prefix
// still fits the word) is taken before any other, so a path grows steadily
// as letters are added instead of jumping to another spot on the board.
std::optional<CubePath> findWordPath(const BoardGeometry& geometry, const Letters& board, QStringView word,
                                     const CubePath& prefer);

}  // namespace zandle::round
