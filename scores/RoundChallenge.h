#pragma once

// The challenge code of a kept round: the round's board and rules as the
// code a friend can type to play the same board, and back to the board key
// under which the history keeps the rounds of that board.

#include "round/ChallengeCode.h"
#include "scores/RoundRecord.h"

#include <QString>

#include <optional>

namespace zandle::scores {

// The challenge a round was: its rules, the clock's length (0 without a
// clock) and its board.
round::Challenge challengeOf(const RoundRecord& record);
// The same from a board key ("4x4;3;T;180;;QOIN..."), with the cubes this
// copy deals on that board; nothing when the key is not one.
std::optional<round::Challenge> challengeOfBoardKey(const QString& boardKey);

// The code, grouped for reading ("K7QX-M2PA-..."); empty when the round's
// rules have no code (rules this copy cannot write as one).
QString challengeCodeOf(const RoundRecord& record);
QString challengeCodeOfBoardKey(const QString& boardKey);

// The board key of the rounds a challenge deals.
QString boardKeyOf(const round::Challenge& challenge);

}  // namespace zandle::scores
