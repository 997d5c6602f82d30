/*
 * Deals a board from the rules' cubes. BoardRandom supplies uniform draws, and its state is
 * re-seeded from a clock reading before the rolls and before each placement. Each cube is rolled
 * once, and then the rolled faces are placed on random free cells. widenFaces() later turns
 * single-character two-letter faces into their two letters.
 */
#include "round/Board.h"

#include "round/Language.h"

#include <QDateTime>

#include <chrono>

namespace zandle::round {

namespace {

std::uint64_t mix64(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The steady clock's fine ticks are XORed in, so two readings taken in the same millisecond still
// differ.
std::uint64_t systemClock()
{
    const auto wall = std::uint64_t(QDateTime::currentMSecsSinceEpoch());
    const auto fine = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return mix64(wall) ^ fine;
}

}  // namespace

// Every instance starts from the same state until seedFromClock() is called.
BoardRandom::BoardRandom(ClockReader clock)
    : m_clock(clock ? std::move(clock) : ClockReader(systemClock)), m_state(0x9e3779b97f4a7c15ULL)
{
}

void BoardRandom::seedFromClock()
{
    // The old state is part of the input, so a repeated clock reading still moves the state on.
    m_state = mix64(m_state ^ mix64(m_clock() + 0x632be59bd9b4e019ULL));
}

double BoardRandom::next()
{
    m_state += 0x9e3779b97f4a7c15ULL;
    // The top 53 bits are scaled by 2^-53. The largest result is (2^53−1)/2^53, so int(n * next())
    // is always below n.
    return double(mix64(m_state) >> 11) * 0x1.0p-53;
}

Letters dealBoard(const GameRules& rules, BoardRandom& random)
{
    Letters letters;
    if (!rules.canDeal())
        return letters;
    const int cells = rules.geometry.cellCount();
    random.seedFromClock();
    std::array<QChar, kMaxCells> rolled;
    for (int i = 0; i < cells; ++i) {
        const int face = int(kCubeFaces * random.next());
        rolled[std::size_t(i)] = rules.cubes.at(i).at(face);
    }

    std::array<bool, kMaxCells> placed{};
    for (int cell = 0; cell < cells; ++cell) {
        random.seedFromClock();
        // The draw repeats until it hits a cube not yet placed. One cube is still free at each
        // step, so the loop ends; on a 16-cell board the last cell needs 16 draws on average.
        int cube = int(cells * random.next());
        while (placed[std::size_t(cube)])
            cube = int(cells * random.next());
        placed[std::size_t(cube)] = true;
        letters[std::size_t(cell)] = QString(rolled[std::size_t(cube)]);
    }
    return letters;
}

void widenFaces(Letters& letters)
{
    for (QString& letter : letters) {
        // Only one-character cells are widened, and only when cellLetters() spells the letter as
        // exactly two characters.
        if (letter.size() == 1) {
            const QString spelled = cellLetters(letter);
            if (spelled.size() == 2)
                letter = spelled;
        }
    }
}

}  // namespace zandle::round
