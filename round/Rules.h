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

// Points for an accepted word: its length minus two (the QU face counts as two letters).
int wordPoints(const QString& word);
// "1 Pt", "2 Pts", "0 Pt"...
QString scoreLabel(int score);

// Whether the cell named `cell` may extend the word: any cell when the word is
// empty, otherwise only a neighbour of the last picked cube.
bool isConnected(const QString& wordCaption, const QString& lastCubeNeighbours, QChar cell);

}  // namespace zandle::round
