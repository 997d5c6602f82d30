#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace zandle::round {

inline constexpr int kCellCount = 16;
inline constexpr int kCubeFaces = 6;

// The sixteen cubes, each as its six faces; the row order is the rolling order.
inline constexpr std::array<const char*, kCellCount> DiceTable = {
    "GTNVEI", "PACEMD", "CASERL", "FYHEEI", "WSNDEO", "RWGLIU", "BFXROI", "HESINP",
    "TACOAI", "MAQOBJ", "DZNVEA", "LEKUGY", "NKDTUO", "ORAMSH", "SUTELP", "YLTBAI",
};

// Cells touching each cell (index 1..16 at [index - 1]), between ">" and "<".
inline constexpr std::array<const char*, kCellCount> NeighbourTable = {
    ">bef<",  ">acefg<",    ">bdfgh<",    ">cgh<",  ">abfij<",  ">abcegijk<", ">bcdfhjkl<", ">cdgkl<",
    ">efjmn<", ">efgikmno<", ">fghjlnop<", ">ghkop<", ">ijn<", ">ijkmo<", ">jklnp<", ">klo<",
};

// Cell k (1..16) is named by the k-th lower-case letter, row by row.
inline QChar cellName(int index) { return QChar(u'a' + (index - 1)); }
// 1..16 for "a".."p", 0 for anything else.
int cellIndex(QChar name);
QString neighbours(int index);

// Letters shown on the board before the first deal.
inline constexpr std::array<const char*, kCellCount> SampleBoard = {
    "QU", "O", "I", "N", "A", "B", "L", "E", "E", "X", "E", "P", "L", "D", "Z", "P",
};

// Uniform draws in [0, 1). Seeding folds a clock reading into the running
// state, so seeding again with an unchanged reading never replays draws.
class BoardRandom {
public:
    using ClockReader = std::function<std::uint64_t()>;

    // `clock` returns the time of day at the finest resolution available;
    // null means the system clock.
    explicit BoardRandom(ClockReader clock = {});

    void seedFromClock();
    double next();

private:
    ClockReader m_clock;
    std::uint64_t m_state;
};

using Letters = std::array<QString, kCellCount>;  // cells a..p

// Rolls every cube and places the cubes on the cells in a random order:
// one single upper-case letter per cell ("Q" not yet widened).
Letters dealBoard(BoardRandom& random);

// The "Q" face is shown and played as "QU".
void widenQu(Letters& letters);

}  // namespace zandle::round
