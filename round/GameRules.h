#pragma once

// The rules of a round as one value: the board's shape, the cubes dealt on it,
// the shortest word that counts, the points a word scores, the lengths a timed
// round may have and the mode. Everything that depends on a rule (adjacency,
// scoring, the solver, the views, what copies in a session agree on) asks this
// value instead of keeping a copy of its own.

#include "round/RoundMode.h"
#include "round/RoundState.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <cstdint>

namespace zandle::round {

// The largest board a round may have, side and cells.
inline constexpr int kMaxBoardSide = 6;
inline constexpr int kMaxCells = kMaxBoardSide * kMaxBoardSide;
inline constexpr int kCubeFaces = 6;

// The cells of a board, numbered 1..cellCount() row by row from the top left.
class BoardGeometry {
public:
    constexpr BoardGeometry() = default;  // 4×4
    // A square board of `side` cells a side (clamped to 2..kMaxBoardSide).
    static constexpr BoardGeometry square(int side) { return BoardGeometry(side, side); }
    constexpr BoardGeometry(int width, int height)
        : m_width(width < 2 ? 2 : width > kMaxBoardSide ? kMaxBoardSide : width),
          m_height(height < 2 ? 2 : height > kMaxBoardSide ? kMaxBoardSide : height)
    {
    }

    constexpr int width() const { return m_width; }
    constexpr int height() const { return m_height; }
    constexpr int cellCount() const { return m_width * m_height; }
    constexpr bool contains(int cell) const { return cell >= 1 && cell <= cellCount(); }
    // Row and column (1-based) of a cell; 0 outside the board.
    constexpr int row(int cell) const { return contains(cell) ? (cell - 1) / m_width + 1 : 0; }
    constexpr int column(int cell) const { return contains(cell) ? (cell - 1) % m_width + 1 : 0; }
    // The cell at a row and column (1-based), 0 outside the board.
    constexpr int cellAt(int row, int column) const
    {
        return row >= 1 && row <= m_height && column >= 1 && column <= m_width ? (row - 1) * m_width + column : 0;
    }
    // Whether two different cells touch across, down or diagonally.
    constexpr bool touches(int a, int b) const
    {
        if (a == b || !contains(a) || !contains(b))
            return false;
        const int dr = row(a) - row(b);
        const int dc = column(a) - column(b);
        return dr >= -1 && dr <= 1 && dc >= -1 && dc <= 1;
    }
    // The cells touching `cell`, as bits: cell k is bit k - 1.
    constexpr std::uint64_t touching(int cell) const
    {
        std::uint64_t mask = 0;
        for (int other = 1; other <= cellCount(); ++other)
            if (touches(cell, other))
                mask |= std::uint64_t(1) << (other - 1);
        return mask;
    }
    // "4×4", "5×5"... as the Board menu shows it.
    QString name() const;

    constexpr bool operator==(const BoardGeometry&) const = default;

private:
    int m_width = 4;
    int m_height = 4;
};

struct GameRules {
    BoardGeometry geometry;
    // One cube a cell, each as its six faces in rolling order, one character a
    // face; "Q" is the QU face (and the Dutch "Ĳ" the IJ face).
    QStringList cubes;
    // The shortest word that counts, in letters ("QU" counts two).
    int minWordLength = 3;
    RoundMode mode = RoundMode::Timed;
    // The lengths a timed round may have (Quickie, Normal, Extended), seconds.
    std::array<int, 3> roundLengths{kQuickieSeconds, kNormalSeconds, kExtendedSeconds};
    // The word list's language; empty is the shipped list.
    QString language;

    // The rules every copy plays unless told otherwise: 4×4, the sixteen
    // cubes, three letters, timed.
    static GameRules standard();
    // The rules a board of `side` cells a side is played under in a language
    // (its code, "" for English) unless the player chooses otherwise: the
    // standard rules for English 4×4; three letters at least on 4×4, four on
    // 5×5 and 6×6, with the language's cube set for the size (data/cubes/,
    // made by tools/mkcubes). Other sizes, and languages without a set, have
    // no cubes and cannot deal.
    static GameRules forBoard(int side, QStringView language = {});
    // The rules the Game menu's choices make: the board's own rules in the
    // language with the chosen shortest word
    // (kMinChoosableWordLength..kMaxChoosableWordLength) and mode.
    static GameRules chosen(int side, int minWordLength, RoundMode mode, QStringView language = {});
    // The shortest word a board of `side` offers unless the player chooses
    // otherwise: 3 on 4×4, 4 on the larger boards.
    static int defaultMinWordLength(int side) { return side <= 4 ? 3 : 4; }
    // Whether the clock runs down from a chosen length (see RoundModeRow).
    bool isTimed() const { return modeRow(mode).clockRuns; }
    // A short name of these rules, unique among the rules the menu offers and
    // fit for a file name: "5x5-4-timed", "6x6-4-all"; a language other than
    // English adds its code: "4x4-3-timed-de".
    QString key() const;
    // The rules a key names (of those the menu offers), or nothing.
    static std::optional<GameRules> fromKey(QStringView key);
    // How a player reads them: "5×5, 4 letters, Find Them All"; a language
    // other than English by its own name: "4×4, 3 letters, Timed, Deutsch".
    QString description() const;

    // Points for an accepted word of `letters` letters: its length minus two
    // ("QU" counts two letters), never below zero.
    static constexpr int pointsFor(int letters) { return letters > 2 ? letters - 2 : 0; }
    static int points(QStringView word) { return pointsFor(int(word.size())); }
    // Whether a word is long enough to be entered at all.
    bool longEnough(QStringView word) const { return word.size() >= minWordLength; }

    int seconds(GameLengthChoice choice) const;
    // Whether `seconds` is one of the round lengths.
    bool isRoundLength(int seconds) const;
    // Whether a deal can follow these rules: a language this program knows,
    // and a cube for every cell, each of six faces of that language (its
    // letters and its two-letter faces: "Q", the Dutch "Ĳ").
    bool canDeal() const;
    // Whether these are the standard rules (the high-score file `hscores` is theirs).
    bool isStandard() const { return *this == standard(); }

    bool operator==(const GameRules&) const = default;
};

// The boards the Game menu offers, by side, and the shortest words it offers.
inline constexpr std::array<int, 3> kChoosableSides = {4, 5, 6};
inline constexpr int kMinChoosableWordLength = 3;
inline constexpr int kMaxChoosableWordLength = 5;

// The sixteen cubes of the 4×4 board, in rolling order.
inline constexpr std::array<const char*, 16> kStandardCubes = {
    "GTNVEI", "PACEMD", "CASERL", "FYHEEI", "WSNDEO", "RWGLIU", "BFXROI", "HESINP",
    "TACOAI", "MAQOBJ", "DZNVEA", "LEKUGY", "NKDTUO", "ORAMSH", "SUTELP", "YLTBAI",
};

}  // namespace zandle::round
