#pragma once



#include <QString>

namespace zandle::round {

// Round lengths offered by the Timer menu.
enum class GameLengthChoice { Quickie, Normal, Extended };

inline constexpr int kQuickieSeconds = 90;
inline constexpr int kNormalSeconds = 180;
inline constexpr int kExtendedSeconds = 300;

// Whether and how this copy takes part in a multi-player session.
struct SessionFlags {
    bool multiPlayer = false;
    bool isHost = false;
};

}  // namespace zandle::round
