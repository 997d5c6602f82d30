#include "multiplayer/Roster.h"

namespace zandle::multiplayer {

void Roster::setPlayers(const platform::session::PlayerList& players)
{
    QList<RosterPlayer> now;
    for (const platform::session::PlayerInfo& p : players.all())
        now.append({p.id, p.shortName});
    if (now == m_players)
        return;
    m_players = now;
    emit changed();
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
