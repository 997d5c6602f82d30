/*
 * Builds the history record of a multi-player round from a RoundController's signals. Phase
 * changes start, freeze and clear a play timeline. Each card change stamps the newly filed words
 * of that column with the current second of that timeline. When the card is scored, roundFinished
 * carries currentRecord() and then the timeline is reset. Card resets and the start, restart and
 * abort phases drop the stamps, so a record never mixes words of two rounds.
 */
#include "multiplayer/SessionRoundRecorder.h"

#include "multiplayer/RoundController.h"
#include "round/GameRules.h"

#include <QSet>

namespace zandle::multiplayer {

SessionRoundRecorder::SessionRoundRecorder(const RoundController& round, QObject* parent)
    : QObject(parent), m_round(round)
{
    connect(&round, &RoundController::phaseChanged, this, &SessionRoundRecorder::phaseChanged);
    // Only the stamps and the frozen play time are dropped; the timeline keeps running.
    connect(&round, &RoundController::cardReset, this, [this] {
        m_seconds.clear();
        m_playedSeconds = -1;
    });
    connect(&round, &RoundController::cardChanged, this, &SessionRoundRecorder::columnChanged);
    connect(&round, &RoundController::cardScored, this, [this] {
        // A card scored by a copy that did not play the round (it joined
        // while it ran) is not this copy's round.
        if (m_timeline.hasStarted() && m_round.ledger().inRound(m_round.self()))
            emit roundFinished(currentRecord());
        // The reset comes after the emit, so a second scoring with no new Playing phase finds the
        // timeline unstarted and emits nothing.
        m_timeline.reset();
    });
}

void SessionRoundRecorder::phaseChanged(RoundPhase phase)
{
    switch (phase) {
    case RoundPhase::Playing:
        // Clearing m_playedSeconds lets the next Ending or AwaitingScores freeze this round's own
        // play time afresh.
        m_timeline.start(QDateTime::currentDateTimeUtc());
        m_playedSeconds = -1;
        break;
    case RoundPhase::Ending:
    case RoundPhase::AwaitingScores:
        // Others' words still reach this copy until the scores are called;
        // the clock of their seconds runs on, this copy's play is over.
        if (m_playedSeconds < 0 && m_timeline.hasStarted())
            m_playedSeconds = m_timeline.seconds();
        break;
    case RoundPhase::Aborted:
    case RoundPhase::Restarting:
    case RoundPhase::StartStep:
        m_timeline.reset();
        m_seconds.clear();
        m_playedSeconds = -1;
        break;
    default:
        break;
    }
}

void SessionRoundRecorder::columnChanged(int column)
{
    if (column < 0)
        return;
    // Grows the list so the index is valid: column 2 on an empty list appends three empty hashes.
    while (m_seconds.size() <= column)
        m_seconds.append(QHash<QString, int>());
    const int now = m_timeline.seconds();
    QHash<QString, int>& seen = m_seconds[column];
    // Every change rescans the whole column, but only a word's first arrival is stamped, so filing
    // it again does not move its second.
    for (const QString& word : m_round.card().words(column))
        if (!seen.contains(word))
            seen.insert(word, now);
}

scores::RoundRecord SessionRoundRecorder::currentRecord() const
{
    const ScoreSheet& card = m_round.card();
    scores::RoundRecord r;
    r.rules = m_round.ledger().rules();
    r.board = m_round.cardBoard();
    // A record asked for before play began takes the current time as its start.
    r.started = m_timeline.hasStarted() ? m_timeline.started() : QDateTime::currentDateTimeUtc();
    // Untimed rules record a length of 0.
    r.lengthSeconds = r.rules.isTimed() ? m_round.roundSeconds() : 0;
    // Before this copy's play ends, the timeline's seconds so far stand in.
    r.playedSeconds = m_playedSeconds >= 0 ? m_playedSeconds : m_timeline.seconds();
    r.multiPlayer = true;
    const int selfColumn = m_round.ledger().columnOf(m_round.self());
    const bool scored = card.isScored();
    QSet<QString> cancelled;
    // Only a scored card has cancelled words.
    if (scored)
        for (const QString& w : card.result().dups)
            cancelled.insert(w);
    for (int column = 0; column < card.playerCount(); ++column) {
        scores::RecordedPlayer p;
        p.name = card.columnName(column);
        p.self = column == selfColumn;
        const QHash<QString, int> seconds = m_seconds.value(column);
        // The words the card scored: a word that arrived after it was built
        // counts for nothing and is not part of the round.
        QStringList words = card.words(column);
        if (scored)
            words = words.mid(0, card.result().rows.value(column).size());
        for (const QString& w : words) {
            const bool isCancelled = cancelled.contains(w);
            const int points = isCancelled ? 0 : round::GameRules::points(w);
            // A word with no stamp is dated to the end of this copy's play.
            p.words.append({w, seconds.value(w, r.playedSeconds), points, isCancelled});
            p.score += points;
        }
        if (scored)
            p.score = card.total(column).value_or(p.score);
        r.players.append(p);
    }
    // Without a finder the record has no possible words or points.
    if (m_finder) {
        scores::PossibleWords possible = m_finder(r.rules, r.board);
        r.possibleWords = std::move(possible.words);
        r.possiblePoints = possible.points;
    }
    return r;
}

}  // namespace zandle::multiplayer
