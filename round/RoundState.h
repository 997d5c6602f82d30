#pragma once

#include "round/Board.h"

#include <QString>

namespace zandle::round {

// Round lengths offered by the Timer menu.
enum class GameLengthChoice { Quickie, Normal, Extended };

inline constexpr qint16 kQuickieSeconds = 90;
inline constexpr qint16 kNormalSeconds = 180;
inline constexpr qint16 kExtendedSeconds = 300;

// Whether and how this copy takes part in a multi-player session.
struct SessionFlags {
    bool MultiPlayer = false;
    bool IsHost = false;
    bool RoundInProgress = false;
};

}  // namespace zandle::round
