#include "round/Board.h"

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

std::uint64_t systemClock()
{
    const auto wall = std::uint64_t(QDateTime::currentMSecsSinceEpoch());
    const auto fine = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return mix64(wall) ^ fine;
}

}  // namespace

int cellIndex(QChar name)
{
    const char16_t c = name.unicode();
    if (c < u'a' || c > u'p')
        return 0;
    return int(c - u'a') + 1;
}

QString neighbours(int index)
{
    if (index < 1 || index > kCellCount)
        return {};
    return QString::fromLatin1(NeighbourTable[std::size_t(index - 1)]);
}

BoardRandom::BoardRandom(ClockReader clock)
    : m_clock(clock ? std::move(clock) : ClockReader(systemClock)), m_state(0x9e3779b97f4a7c15ULL)
{
}

void BoardRandom::seedFromClock()
{
    m_state = mix64(m_state ^ mix64(m_clock() + 0x632be59bd9b4e019ULL));
}

double BoardRandom::next()
{
    m_state += 0x9e3779b97f4a7c15ULL;
    return double(mix64(m_state) >> 11) * 0x1.0p-53;
}

Letters dealBoard(BoardRandom& random)
{
    random.seedFromClock();
    std::array<QChar, kCellCount> rolled;
    for (int i = 0; i < kCellCount; ++i) {
        const int face = int(kCubeFaces * random.next());
        rolled[std::size_t(i)] = QLatin1Char(DiceTable[std::size_t(i)][face]);
    }

    Letters letters;
    std::array<bool, kCellCount> placed{};
    for (int cell = 0; cell < kCellCount; ++cell) {
        random.seedFromClock();
        int cube = int(kCellCount * random.next());
        while (placed[std::size_t(cube)])
            cube = int(kCellCount * random.next());
        placed[std::size_t(cube)] = true;
        letters[std::size_t(cell)] = QString(rolled[std::size_t(cube)]);
    }
    return letters;
}

void widenQu(Letters& letters)
{
    for (QString& letter : letters) {
        if (letter == QLatin1String("Q"))
            letter = QStringLiteral("QU");
    }
}

}  // namespace zandle::round
