/*
 * Keeps the session's players in join order, plus two id sets marking players as away or
 * unanswering, and emits changed whenever what the rows show differs. setPlayers rebuilds the list
 * from the session's enumeration and drops marks for ids no longer listed. rowText reads the list
 * and both sets to label a row.
 */
#include "multiplayer/Roster.h"

#include <algorithm>

namespace zandle::multiplayer {

void Roster::setPlayers(const platform::session::PlayerList& players)
{
    QList<RosterPlayer> now;
    for (const platform::session::PlayerInfo& p : players.all())
        now.append({p.id, p.shortName});
    // Who is no longer in the session is no longer awaited (or marked) either.
    for (QSet<PlayerId>* marks : {&m_away, &m_unanswering}) {
        for (auto it = marks->begin(); it != marks->end();) {
            const PlayerId id = *it;
            const bool listed =
                std::any_of(now.cbegin(), now.cend(), [id](const RosterPlayer& p) { return p.id == id; });
            // erase returns the following iterator, so only a kept id advances explicitly;
            // incrementing after an erase would skip or reuse a removed position.
            it = listed ? std::next(it) : marks->erase(it);
        }
    }
    // Marks are pruned before this check, so an unchanged list still loses stale marks, without a
    // signal.
    if (now == m_players)
        return;
    m_players = now;
    emit changed();
}

void Roster::setAway(PlayerId id, bool away)
{
    if (away == m_away.contains(id))
        return;
    if (away)
        m_away.insert(id);
    else
        m_away.remove(id);
    emit changed();
}

void Roster::setUnanswering(PlayerId id, bool unanswering)
{
    // Marking needs the player listed; clearing does not, so a departed id can still be unmarked.
    if (unanswering == m_unanswering.contains(id) || (unanswering && !contains(id)))
        return;
    if (unanswering)
        m_unanswering.insert(id);
    else
        m_unanswering.remove(id);
    emit changed();
}

QString Roster::rowText(int row) const
{
    if (row < 0 || row >= m_players.size())
        return {};
    const RosterPlayer& p = m_players[row];
    // Away is checked first, so a player marked both away and unanswering shows only the lost
    // connection.
    if (m_away.contains(p.id))
        return p.name + QStringLiteral(" (connection lost)");
    if (m_unanswering.contains(p.id))
        return p.name + QStringLiteral(" (not answering)");
    return p.name;
}

QStringList Roster::names() const
{
    QStringList out;
    for (const RosterPlayer& p : m_players)
        out << p.name;
    return out;
}

PlayerId Roster::idAt(int row) const
{
    return row >= 0 && row < m_players.size() ? m_players[row].id : 0;
}

int Roster::rowOf(PlayerId id) const
{
    for (qsizetype i = 0; i < m_players.size(); ++i)
        if (m_players[i].id == id)
            return int(i);
    return -1;
}

}  // namespace zandle::multiplayer
