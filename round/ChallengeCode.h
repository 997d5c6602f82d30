#pragma once

// A challenge code: one round's board and rules written as a short run of
// letters and digits that a player can read out, type or paste, so a friend
// plays exactly the same board under the same rules.
//
// Alphabet: the 32 characters 0-9 A-Z without I, L, O and U. On input, case
// does not matter, spaces and dashes are ignored, O reads as 0 and I or L as
// 1. Layout: one number in base 32, most significant character first, then a
// check character. The number holds, least significant first, the shortest
// word (3, 4, 5), the timing (Quickie, Normal, Extended, Find Them All), the
// cube set (0: the board's own), the word list (0: the shipped one), the
// format (0), and then each cell's letter (A = 0 ... Z = 25, "Q" for the QU
// face) from the first cell to the last. The board's size is not written:
// each size gives codes of their own length (18, 26 and 37 characters).
//
// The check character c makes the sum of every character d_i times alpha^(n-i)
// zero in GF(32) (alpha a primitive element, i = 0 for the first character of
// n + 1, the check itself weighing 1). Changing one character changes the sum
// by alpha^k times a non-zero difference, and swapping two neighbours that
// differ changes it by alpha^k (1 + alpha) times their sum: never zero, so a
// code with one mistyped character or two neighbours swapped is refused.

#include "round/Board.h"
#include "round/GameRules.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

namespace zandle::round {

// What a code says: the rules, the round's length and the board.
struct Challenge {
    GameRules rules;
    // The round's length in seconds; 0 when the rules' mode has no clock.
    int seconds = kNormalSeconds;
    // Cells 1..cellCount() at [cell - 1], one letter each; "Q" (or "QU") is the QU face.
    Letters board;

    bool operator==(const Challenge&) const = default;
};

enum class ChallengeFault {
    None,
    Empty,            // nothing but spaces and dashes
    BadCharacter,     // a character outside the alphabet (position() says which)
    WrongLength,      // no board size gives codes of this length
    CheckFailed,      // a character mistyped, or two swapped
    NotACode,         // the check holds but the number is out of range
    NewerFormat,      // written by a later version of the game (format, cubes or word list unknown here)
    NoCubes,          // this copy has no cube set for the board's size
    ImpossibleBoard,  // the letters cannot be shown by the cubes, one face of each
    // Encoding only: the rules, length or board cannot be written as a code.
    NotRepresentable,
};

// The cube set a copy plays on a board of this shape (empty: none).
using CubeSetFor = std::function<QStringList(const BoardGeometry&)>;
// The standard one: the cubes of GameRules::forBoard(side).
QStringList standardCubeSet(const BoardGeometry& geometry);

struct ChallengeDecoded {
    std::optional<Challenge> challenge;
    ChallengeFault fault = ChallengeFault::None;
    int position = -1;  // BadCharacter: 0-based index in the text as given

    bool ok() const { return fault == ChallengeFault::None; }
};

struct ChallengeEncoded {
    QString code;  // bare, without groups
    ChallengeFault fault = ChallengeFault::None;

    bool ok() const { return fault == ChallengeFault::None; }
};

// Writes a challenge as a code. Fails with NotRepresentable when a rule has
// no code (a shortest word outside 3..5, a length other than the rules' own,
// another board shape, other round lengths, a word list other than the
// shipped one, cubes other than `cubeSets` gives), NoCubes or ImpossibleBoard
// when the board could not have been dealt.
ChallengeEncoded encodeChallenge(const Challenge& challenge, const CubeSetFor& cubeSets = standardCubeSet);

// Reads a code as typed or pasted; every fault is reported, nothing crashes.
// The board comes back as single letters ("Q" not yet widened).
ChallengeDecoded decodeChallenge(QStringView text, const CubeSetFor& cubeSets = standardCubeSet);

// The code in groups of three or four, joined by dashes, for reading: "K7QX-M2PA-...".
QString groupChallengeCode(QStringView code);

// A sentence for the player saying what is wrong with a code.
QString challengeFaultText(const ChallengeDecoded& decoded);

// Whether `letters` (on `geometry`) could be dealt by `cubes`: every cell's
// letter a face of a different cube. "QU" counts as the face "Q".
bool cubesCanShow(const BoardGeometry& geometry, const QStringList& cubes, const Letters& letters);

}  // namespace zandle::round
