/*
 * Implements the card's scoring rules and the per-round word sheet. scoreColumns finds the words
 * held by more than one column, decorates every row, totals the remaining words by GameRules
 * points and names the winners. ScoreSheet keeps ten columns of sorted entries: reset starts a
 * round, and addWord and removeWord edit it. build scores once, caches the result and writes the
 * decorated rows back into the entries, which is what rows() then returns.
 */
#include "multiplayer/Scoring.h"

#include "round/GameRules.h"

#include <QSet>

#include <algorithm>

namespace zandle::multiplayer {

QString cancelledRow(const QString& word)
{
    return word + QLatin1String(kCancelledSuffix);
}

QString scoredRow(const QString& word, int points)
{
    return word + QLatin1String(kScoredOpen) + QString::number(points) + QLatin1Char(')');
}

bool wordListLess(const QString& a, const QString& b)
{
    // Case is folded first, so "apple" sorts before "Banana". Exact text only breaks ties such as
    // "Cat" against "cat", which makes the order total.
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    if (folded != 0)
        return folded < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

QString winnerSentence(const QStringList& names, int points)
{
    if (names.isEmpty())
        return {};
    // Example: names Ann and Bob with 4 points give "ANN & BOB TIED WITH 4 POINTS!".
    QString sentence = names.join(QLatin1String(" & ")).toUpper();
    sentence += names.size() == 1 ? QLatin1String(" WON WITH ") : QLatin1String(" TIED WITH ");
    sentence += QString::number(points);
    sentence += points == 1 ? QLatin1String(" POINT!") : QLatin1String(" POINTS!");
    return sentence;
}

ScoreCardResult scoreColumns(const QList<ScoreColumn>& columns)
{
    ScoreCardResult result;

    // A word is shared when an earlier column holds it too. A word listed
    // twice in one column only is not shared.
    QSet<QString> shared;
    // Each later column is checked against every earlier one. Example: Ann {CAT}, Bob {CAT, DOG},
    // Cy {DOG} marks CAT when p is 1 and DOG when p is 2.
    for (qsizetype p = 1; p < columns.size(); ++p) {
        for (qsizetype q = 0; q < p; ++q) {
            const QStringList& earlier = columns[q].words;
            for (const QString& word : columns[p].words) {
                // QStringList::contains compares exact text, so "cat" in one column and "CAT" in
                // another are not shared.
                if (!shared.contains(word) && earlier.contains(word))
                    shared.insert(word);
            }
        }
    }
    // A QSet has no defined order, hence the sort.
    result.dups = QStringList(shared.cbegin(), shared.cend());
    std::sort(result.dups.begin(), result.dups.end(), wordListLess);

    for (const ScoreColumn& column : columns) {
        QStringList rows;
        rows.reserve(column.words.size());
        int total = 0;
        for (const QString& word : column.words) {
            // A shared word scores nothing in every column that holds it, including the first one
            // that listed it.
            if (shared.contains(word)) {
                rows << cancelledRow(word);
            } else {
                const int points = round::GameRules::points(word);
                total += points;
                rows << scoredRow(word, points);
            }
        }
        result.rows << rows;
        result.totals << total;
    }

    // max_element on no totals would return an end iterator that must not be dereferenced.
    // Returning here keeps highestTotal at 0 and the sentence empty.
    if (columns.isEmpty())
        return result;

    // All columns that reach the highest total win. Totals 4, 4 and 2 make the first two columns
    // winners.
    result.highestTotal = *std::max_element(result.totals.cbegin(), result.totals.cend());
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (result.totals[i] == result.highestTotal)
            result.winners << columns[i].name;
    }
    result.sentence = winnerSentence(result.winners, result.highestTotal);
    return result;
}

ScoreSheet::ScoreSheet()
{
    reset({});
}

void ScoreSheet::reset(const QStringList& rosterNames)
{
    // A roster longer than ten is cut to ten. A shorter one leaves the trailing columns headed
    // kNoPlayer.
    m_playerCount = int(std::min<qsizetype>(rosterNames.size(), kScoreColumns));
    m_columns = QList<Column>(kScoreColumns);
    for (int i = 0; i < kScoreColumns; ++i)
        m_columns[i].name = i < m_playerCount ? rosterNames[i] : QString::fromLatin1(kNoPlayer);
    // Dropping the result makes isScored() false, so words filed from now on are not marked late.
    m_result.reset();
}

int ScoreSheet::addPlayerWord(const QString& playerName, const QString& word)
{
    // Only used columns are searched and the first match wins. A second column with the same name
    // never receives words by name.
    for (int i = 0; i < m_playerCount; ++i) {
        if (m_columns[i].name == playerName)
            return addWord(i, word);
    }
    return -1;
}

int ScoreSheet::addWord(int i, const QString& word)
{
    if (!isUsed(i))
        return -1;
    Column& column = m_columns[i];
    // After the last row that sorts at or before the word, as a sorted list box inserts.
    const auto at = std::upper_bound(column.entries.begin(), column.entries.end(), word,
                                     [](const QString& w, const Entry& e) { return wordListLess(w, e.word); });
    Entry entry;
    entry.word = word;
    // The row stays the plain word until build() decorates it. A late word is never decorated,
    // because build() returns the cached result once one exists.
    entry.late = isScored();
    entry.row = word;
    column.entries.insert(at, entry);
    return i;
}

int ScoreSheet::removeWord(int i, const QString& word)
{
    if (!isUsed(i))
        return -1;
    QList<Entry>& entries = m_columns[i].entries;
    for (qsizetype r = 0; r < entries.size(); ++r) {
        // Only the first entry with exactly this text is removed.
        if (entries[r].word == word) {
            entries.removeAt(r);
            return i;
        }
    }
    return -1;
}

const ScoreCardResult& ScoreSheet::build()
{
    // Cached: later builds return the first result unchanged, so words filed after it never reach
    // the totals.
    if (m_result)
        return *m_result;

    QList<ScoreColumn> used;
    for (int i = 0; i < m_playerCount; ++i) {
        ScoreColumn column{m_columns[i].name, {}};
        for (const Entry& entry : m_columns[i].entries)
            column.words << entry.word;  // nothing is late before the first build
        used << column;
    }
    m_result = scoreColumns(used);
    for (int i = 0; i < m_playerCount; ++i) {
        QList<Entry>& entries = m_columns[i].entries;
        for (qsizetype r = 0; r < entries.size(); ++r)
            entries[r].row = m_result->rows[i][r];
    }
    return *m_result;
}

QString ScoreSheet::columnName(int column) const
{
    if (column < 0 || column >= kScoreColumns)
        return {};
    return m_columns[column].name;
}

QStringList ScoreSheet::words(int column) const
{
    QStringList list;
    if (column < 0 || column >= kScoreColumns)
        return list;
    for (const Entry& entry : m_columns[column].entries)
        list << entry.word;
    return list;
}

QStringList ScoreSheet::rows(int column) const
{
    QStringList list;
    if (column < 0 || column >= kScoreColumns)
        return list;
    for (const Entry& entry : m_columns[column].entries)
        list << entry.row;
    return list;
}

std::optional<int> ScoreSheet::total(int column) const
{
    // Used columns are 0..playerCount-1, the same indexes scoreColumns was given, so the sheet
    // column indexes totals directly.
    if (!m_result || !isUsed(column))
        return std::nullopt;
    return m_result->totals[column];
}

}  // namespace zandle::multiplayer
