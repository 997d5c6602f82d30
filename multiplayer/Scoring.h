#pragma once

// The rules of the multi-player score card, free of widgets: the ten columns
// with their words, and the scoring that turns them into decorated rows,
// totals and the winner sentence. Every copy of the program runs the same
// rules over the same words, so every copy shows the same card.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zandle::multiplayer {

// The card has room for this many players.
inline constexpr int kScoreColumns = 10;

// Heading of a column that no player holds.
inline constexpr const char* kNoPlayer = "<NO PLAYER>";

// Row suffixes once the card is scored.
inline constexpr const char* kCancelledSuffix = "    *";  // four blanks and a star
inline constexpr const char* kScoredOpen = "   (";      // three blanks, then the points and ")"

// A row of the scored card: "CAT    *" for a cancelled word, "RABBIT   (4)" for a scored one.
QString cancelledRow(const QString& word);
QString scoredRow(const QString& word, int points);

// The order of the card's word lists and of the shared-word list:
// alphabetical ignoring case, exact text as the tie-break.
bool wordListLess(const QString& a, const QString& b);

// "ANN WON WITH 1 POINT!", "ANN & BOB TIED WITH 4 POINTS!": the names joined
// by " & " in column order and then upper-cased. Empty when `names` is.
QString winnerSentence(const QStringList& names, int points);

// One player's column as it goes into scoring: the heading and the words in
// list order.
struct ScoreColumn {
    QString name;
    QStringList words;
};

// Everything scoring produces, per column in the order given.
struct ScoreCardResult {
    QList<QStringList> rows;  // decorated rows, one per word, in the words' order
    QList<int> totals;        // the column totals
    QStringList dups;         // each word found in two or more columns, once, in list order
    QStringList winners;      // names of the columns with the highest total, in column order
    int highestTotal = 0;
    QString sentence;         // winnerSentence(winners, highestTotal); empty without columns

    bool operator==(const ScoreCardResult&) const = default;
};

// Scores the used columns. A word that two or more columns hold (exact,
// case-sensitive text) is cancelled in every column that holds it; every other
// row scores round::GameRules::points(). The highest total is compared numerically, so
// totals of 1000 and more rank correctly.
ScoreCardResult scoreColumns(const QList<ScoreColumn>& columns);

// The words of one round, column by column, and the scored card once it is
// built. Columns are indexed 0..kScoreColumns-1 (the window's 1..10).
//
// Words that arrive after the card was built (a WORD= still in flight when
// SCORE went out) are kept in their column and shown undecorated, but never
// change the totals, not even when the card is built again; only the next
// reset() clears them.
class ScoreSheet {
public:
    ScoreSheet();

    // Starts a round: the first min(names, 10) roster names head the used
    // columns, the rest read "<NO PLAYER>"; every list empties and the
    // scored card is forgotten.
    void reset(const QStringList& rosterNames);

    // Files `word` in the first used column whose heading equals `playerName`
    // exactly (case-sensitive). Returns that column, or -1 when no column
    // matches and the word is dropped.
    int addPlayerWord(const QString& playerName, const QString& word);
    // Files `word` in used column `column` (0-based). Returns the column, or
    // -1 for a column no player holds.
    int addWord(int column, const QString& word);
    // Takes `word` out of used column `column` again. Returns the column, or
    // -1 when the column does not hold it.
    int removeWord(int column, const QString& word);

    // Scores the words filed before the first build. Building again gives the
    // same result.
    const ScoreCardResult& build();

    int playerCount() const { return m_playerCount; }
    QString columnName(int column) const;
    bool isUsed(int column) const { return column >= 0 && column < m_playerCount; }

    // The words of a column in list order (late ones included).
    QStringList words(int column) const;
    // What the column's list shows: the words, decorated once the card is
    // built (late words stay plain).
    QStringList rows(int column) const;

    bool isScored() const { return m_result.has_value(); }
    // The scored card; only meaningful when isScored().
    const ScoreCardResult& result() const { return *m_result; }
    // A used column's total once scored, else nullopt.
    std::optional<int> total(int column) const;

private:
    struct Entry {
        QString word;
        bool late = false;  // filed after the card was built
        QString row;        // decorated text once scored
    };
    struct Column {
        QString name;
        QList<Entry> entries;
    };

    QList<Column> m_columns;
    int m_playerCount = 0;
    std::optional<ScoreCardResult> m_result;
};

}  // namespace zandle::multiplayer
