/*
 * Looks up modes in the kRoundModes table: a mode by its position, or a name of one kind through a
 * member pointer to a row field. A compile-time check keeps the rows in the order of RoundMode.
 */
#include "round/RoundMode.h"

#include <QLatin1String>

namespace zandle::round {

namespace {

constexpr bool rowsInOrder()
{
    for (std::size_t i = 0; i < kRoundModes.size(); ++i)
        if (kRoundModes[i].mode != RoundMode(i))
            return false;
    return true;
}
static_assert(rowsInOrder(), "kRoundModes holds one row a mode, in the order of RoundMode");

}  // namespace

const RoundModeRow& modeRow(RoundMode mode)
{
    const auto index = std::size_t(mode);
    // A value outside the table, as from a cast, gives the first row (Timed) instead of reading
    // past the end.
    return index < kRoundModes.size() ? kRoundModes[index] : kRoundModes.front();
}

std::optional<RoundMode> modeNamed(const char* RoundModeRow::*kind, QStringView text)
{
    for (const RoundModeRow& row : kRoundModes)
        if (text == QLatin1String(row.*kind))
            return row.mode;
    return std::nullopt;
}

}  // namespace zandle::round
