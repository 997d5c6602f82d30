#pragma once

// Every word a board held, after the round: which the player found and which
// they missed, what they scored of what was possible. In a session, also who
// found each word and which words were cancelled because several players
// found them. A plain list for the "All Words" window; no widgets.

#include "round/BoardSolver.h"
#include "round/WordPath.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zandle::round {

struct AllWordsRow {
    QString word;
    int points = 0;      // what the word is worth: its length minus two
    CubePath path;       // one way to spell it, cell by cell
    bool found = false;  // found by this player
    QStringList finders; // in a session: every player who found it, in score-card order
    bool cancelled = false;  // in a session: found by two or more players, so nobody scores it
};

// One player's words, as filed on the score card.
struct PlayerWords {
    QString name;
    QStringList words;
};

class AllWordsList {
public:
    AllWordsList() = default;

    // A single-player round: the board's words and the words the player
    // entered, in the round's language ("" is English).
    static AllWordsList forRound(const BoardWords& board, const QStringList& found,
                                 const QString& language = QString());
    // A multi-player round: the board's words, every player's words (in
    // score-card column order) and this player's name.
    static AllWordsList forSession(const BoardWords& board, const QList<PlayerWords>& players,
                                   const QString& localPlayer, const QString& language = QString());

    // Most points first, then alphabetical as the language sorts.
    const QList<AllWordsRow>& rows() const { return m_rows; }
    bool isSession() const { return m_session; }
    // The round's language ("" is English).
    const QString& language() const { return m_language; }
    bool isEmpty() const { return m_rows.isEmpty(); }

    int wordCount() const { return int(m_rows.size()); }
    int possiblePoints() const { return m_possiblePoints; }
    int foundCount() const { return m_foundCount; }
    // The points the player's words earned: all of them alone, the ones not
    // cancelled in a session (what the score card gave them).
    int foundPoints() const { return m_foundPoints; }
    // foundPoints() as a share of possiblePoints(), rounded; 0 when nothing was possible.
    int percent() const;

    // "You found 23 of 112 words: 31 of 187 possible points (17%)"
    QString summary() const;

private:
    static AllWordsList build(const BoardWords& board, bool session, const QString& language,
                              const std::function<void(AllWordsRow&)>& mark);

    QList<AllWordsRow> m_rows;
    bool m_session = false;
    QString m_language;
    int m_possiblePoints = 0;
    int m_foundCount = 0;
    int m_foundPoints = 0;
};

}  // namespace zandle::round
