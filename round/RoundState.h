#pragma once

#include "round/Board.h"

#include <QString>

namespace zandle::round {

// Round lengths offered by the Timer menu.
enum class GameLengthChoice { Quickie, Normal, Extended };

inline constexpr qint16 kQuickieSeconds = 90;
inline constexpr qint16 kNormalSeconds = 180;
inline constexpr qint16 kExtendedSeconds = 300;

// State of the round on display, shared by the window handlers and the
// multi-player protocol. One per running copy.
struct RoundState {
    Letters BoardLetters;                 // cells a..p
    QString CurrentWord;                  // letters of the picked cubes
    QString CurrentPath = QStringLiteral(">");  // ">" then the picked cell names
    qint16 LastCubeIndex = 0;
    QString LastCubeNeighbours;
    qint16 Score = 0;
    qint16 WordCount = 0;
    qint16 SecondsLeft = 0;
    qint16 GameLength = kNormalSeconds;
    qint16 MessageAge = 0;                // clock steps since the message panel's text was posted
    qint16 DuplicateRow = 0;              // list row that matched a repeated word
};

// Whether and how this copy takes part in a multi-player session.
struct SessionFlags {
    bool MultiPlayer = false;
    bool IsHost = false;
    bool RoundInProgress = false;
};

}  // namespace zandle::round
