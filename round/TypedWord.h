#pragma once

#include "round/Board.h"
#include "round/WordPath.h"

#include <QChar>
#include <QString>

namespace zandle::round {

struct Language;

// Keyboard play: turns typed keys into a path of touching cubes, none used
// twice, that spells the word typed so far. The path already picked is kept
// while it still fits; when it cannot take the new letter, any other path
// that spells the whole word is taken instead.
//
// A key is read as the round's language writes it: upper or lower case, a
// letter with a mark that is not a letter of its own folded to its plain
// letter (É is E in French, Ä is A there but its own letter in German), a key
// that stands for two letters typed as both (ß is SS in German).
//
// Two-letter faces: a letter that begins one ("Q" of QU, the Dutch "I" of Ĳ)
// is first the cube of that letter alone; where no path takes that, it is the
// two-letter cube, and the face's second letter typed straight after it is
// the cube's own, not a further cube. "Q" is so always the QU cube (no cube
// shows Q alone); on a Dutch board "I" then "J" is an I cube and a J cube
// where both fit, else the Ĳ cube.
class TypedWord {
public:
    enum class Outcome {
        Extended,      // path() holds the cubes that spell the word with the letter
        Absorbed,      // the second letter of the two-letter cube just picked; nothing changes
        NotConnected,  // no path spells the word with this letter; nothing changes
        Ignored,       // not a letter of the language
    };
    struct Step {
        Outcome outcome = Outcome::Ignored;
        CubePath path;
    };

    // `key` typed while `current` is picked on `board`, in a round played
    // under `rules` (its shape and language).
    Step type(const GameRules& rules, const Letters& board, const CubePath& current, QChar key);

    // The word was taken back, entered or dropped: the next letter is a
    // letter of its own, never the rest of a two-letter cube.
    void forgetFace() { m_pending.clear(); }

private:
    // One letter of the language.
    Step typeLetter(const Language& language, const BoardGeometry& geometry, const Letters& board,
                    const CubePath& current, QChar letter);

    // The letters of the last cube's two-letter face not typed yet ("U" after
    // a Q picked the QU cube).
    QString m_pending;
};

// The letters `path` spells on `board` ("QU" for the Q cube, "IJ" for the Ĳ cube).
QString spell(const Letters& board, const CubePath& path);

}  // namespace zandle::round
