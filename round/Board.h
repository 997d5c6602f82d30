#pragma once

#include "round/GameRules.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace zandle::round {

// Letters shown on the 4×4 board before the first deal.
inline constexpr std::array<const char*, 16> SampleBoard = {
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

// The text of each cell, cell k at [k - 1]; the cells past the board's
// geometry stay empty.
using Letters = std::array<QString, kMaxCells>;

// Rolls every cube of `rules` and places the cubes on the cells in a random
// order: one face per cell, as its one character (a two-letter face such as
// "Q" or the Dutch "Ĳ" not yet widened). An empty board when the rules cannot
// deal (see GameRules::canDeal()).
Letters dealBoard(const GameRules& rules, BoardRandom& random);

// A face that shows two letters is shown and played as both: "Q" becomes
// "QU", the Dutch "Ĳ" becomes "IJ" (see cellLetters()). Other cells stay.
void widenFaces(Letters& letters);

}  // namespace zandle::round
