#include "multiplayer/Roster.h"

#include <algorithm>

namespace zandle::multiplayer {

void Roster::setPlayers(const platform::session::PlayerList& players)
{
    QList<RosterPlayer> now;
    for (const platform::session::PlayerInfo& p : players.all())
        now.append({p.id, p.shortName});
    // Who is no longer in the session is no longer awaited either.
    for (auto it = m_away.begin(); it != m_away.end();) {
        const PlayerId id = *it;
        const bool listed = std::any_of(now.cbegin(), now.cend(), [id](const RosterPlayer& p) { return p.id == id; });
        it = listed ? std::next(it) : m_away.erase(it);
    }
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

QString Roster::rowText(int row) const
{
    if (row < 0 || row >= m_players.size())
        return {};
    const RosterPlayer& p = m_players[row];
    return m_away.contains(p.id) ? p.name + QStringLiteral(" (connection lost)") : p.name;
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
