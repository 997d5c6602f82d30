#pragma once

#include "round/RoundState.h"

#include <QString>

namespace zandle::round {

// Seconds and clock text of a Timer menu choice.
int secondsFor(GameLengthChoice choice);
QString clockTextFor(GameLengthChoice choice);
// The word stored in the high-score table for a choice.
QString gameLengthName(GameLengthChoice choice);

// m:ss for a number of seconds left (0..300); "0:00" below zero.
QString clockText(int secondsLeft);
// The ss part of clockText(), as a number.
int clockSecondsPart(int secondsLeft);

// "1 Pt", "2 Pts", "0 Pt"...
QString scoreLabel(int score);

}  // namespace zandle::round
