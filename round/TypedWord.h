#pragma once

#include "round/Board.h"
#include "round/WordPath.h"

#include <QChar>
#include <QString>

namespace zandle::round {

// Keyboard play: turns typed letters into a path of touching cubes, none used
// twice, that spells the word typed so far. The path already picked is kept
// while it still fits; when it cannot take the new letter, any other path
// that spells the whole word is taken instead. "Q" stands for the QU cube, and
// a "U" typed straight after it is the cube's own U, not a further cube.
class TypedWord {
public:
    enum class Outcome {
        Extended,      // path() holds the cubes that spell the word with the letter
        Absorbed,      // the U after a Q: the QU cube already has it; nothing changes
        NotConnected,  // no path spells the word with this letter; nothing changes
        Ignored,       // not a letter
    };
    struct Step {
        Outcome outcome = Outcome::Ignored;
        CubePath path;
    };

    // `key` typed while `current` is picked on `board` of the shape `geometry`.
    Step type(const BoardGeometry& geometry, const Letters& board, const CubePath& current, QChar key);

    // The word was taken back, entered or dropped: the next U is a letter.
    void forgetQ() { m_afterQ = false; }

private:
    bool m_afterQ = false;
};

// The letters `path` spells on `board` ("QU" for the Q cube).
QString spell(const Letters& board, const CubePath& path);

}  // namespace zandle::round
