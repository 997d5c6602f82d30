/*
 * Builds the after-round word list from a board's words. forRound() and forSession() each pass
 * build() a marking function that sets found, finders and cancelled on each row. build() then adds
 * up the totals and sorts the rows by points.
 */
#include "round/AllWordsList.h"

#include "round/Language.h"

#include <QSet>

#include <algorithm>

namespace zandle::round {

AllWordsList AllWordsList::build(const BoardWords& board, bool session, const QString& language,
                                 const std::function<void(AllWordsRow&)>& mark)
{
    AllWordsList list;
    list.m_session = session;
    list.m_language = language;
    list.m_rows.reserve(board.count());
    for (const BoardWord& w : board.words()) {
        AllWordsRow row;
        row.word = w.word();
        row.points = w.points();
        row.path = w.path;
        // The row is marked before it is counted, because found and cancelled decide which totals
        // it joins.
        mark(row);
        // Every word counts toward the possible points, including cancelled ones.
        list.m_possiblePoints += row.points;
        if (row.found) {
            ++list.m_foundCount;
            // A cancelled word still counts as found, but its points are not added.
            if (!row.cancelled)
                list.m_foundPoints += row.points;
        }
        list.m_rows.append(row);
    }
    // The solver gives the order of the alphabet's letters: English's, so a
    // stable sort keeps it within equal points. Another language sorts as
    // its readers do (German Ä beside A, not after Z).
    const Language* sorting = languageByCode(language);
    // An unknown language code is treated like English: rows are sorted by points only, and the
    // solver's order is kept within equal points.
    if (sorting && !sorting->isEnglish()) {
        std::stable_sort(list.m_rows.begin(), list.m_rows.end(), [sorting](const AllWordsRow& a, const AllWordsRow& b) {
            return a.points != b.points ? a.points > b.points : sorting->sortsBefore(a.word, b.word);
        });
    } else {
        std::stable_sort(list.m_rows.begin(), list.m_rows.end(),
                         [](const AllWordsRow& a, const AllWordsRow& b) { return a.points > b.points; });
    }
    return list;
}

AllWordsList AllWordsList::forRound(const BoardWords& board, const QStringList& found, const QString& language)
{
    // Each board word is one row, so a word entered twice is still counted once.
    const QSet<QString> entered(found.begin(), found.end());
    return build(board, false, language, [&](AllWordsRow& row) { row.found = entered.contains(row.word); });
}

AllWordsList AllWordsList::forSession(const BoardWords& board, const QList<PlayerWords>& players,
                                      const QString& localPlayer, const QString& language)
{
    QList<QSet<QString>> byPlayer;
    for (const PlayerWords& p : players)
        byPlayer.append(QSet<QString>(p.words.begin(), p.words.end()));
    return build(board, true, language, [&](AllWordsRow& row) {
        for (qsizetype i = 0; i < players.size(); ++i) {
            // byPlayer[i] was built from players[i], so the indices match.
            if (!byPlayer[i].contains(row.word))
                continue;
            row.finders.append(players[i].name);
            // If localPlayer is not among the players, no row is marked found.
            if (players[i].name == localPlayer)
                row.found = true;
        }
        // Two or more finders cancel a word even when the local player is not one of them.
        row.cancelled = row.finders.size() >= 2;
    });
}

int AllWordsList::percent() const
{
    if (m_possiblePoints <= 0)
        return 0;
    // This is round(100·found/possible) with halves rounded up, done in 64-bit integers. For
    // example, 31 of 187 gives 6387/374 = 17.
    return int((200LL * m_foundPoints + m_possiblePoints) / (2LL * m_possiblePoints));
}

QString AllWordsList::summary() const
{
    return QStringLiteral("You found %1 of %2 words: %3 of %4 possible points (%5%)")
        .arg(m_foundCount)
        .arg(wordCount())
        .arg(m_foundPoints)
        .arg(m_possiblePoints)
        .arg(percent());
}

}  // namespace zandle::round
