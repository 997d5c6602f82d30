#pragma once

// Turns a multi-player round into a RoundRecord for the history, on every
// copy, with what this copy knows: every player's words as its score card
// filed them, the second of play each reached this copy, the words the card
// cancelled and the totals it gave. The record is handed over when the card
// is scored; a round that is called off or restarted leaves none. Nothing is
// written here; the program connects roundFinished() to the history store.

#include "scores/RoundRecorder.h"

#include <QHash>
#include <QList>
#include <QObject>

namespace zandle::multiplayer {

class RoundController;
enum class RoundPhase;

class SessionRoundRecorder : public QObject {
    Q_OBJECT
public:
    // Follows `round` for as long as both live.
    explicit SessionRoundRecorder(const RoundController& round, QObject* parent = nullptr);

    // Finds the board's words; unset: none are recorded.
    void setPossibleWords(scores::PossibleWordsFinder finder) { m_finder = std::move(finder); }

    // The record of the scored card (the round so far before that).
    scores::RoundRecord currentRecord() const;

signals:
    // The card of a round this copy played is scored: its record.
    void roundFinished(const zandle::scores::RoundRecord& record);

private:
    void phaseChanged(RoundPhase phase);
    void columnChanged(int column);

    const RoundController& m_round;
    scores::PossibleWordsFinder m_finder;
    scores::PlayTimeline m_timeline;
    int m_playedSeconds = -1;  // this copy's own play, once it ended
    // The second each filed word reached this copy, per column.
    QList<QHash<QString, int>> m_seconds;
};

}  // namespace zandle::multiplayer
