#pragma once

// The players of the session as data: who is in it, in the session's join
// order (the host first), with the id behind every name. Filled from the
// session service whenever a player joins or leaves; the chat window's list
// shows it and a row addresses the player it shows.

#include "platform/session/SessionTypes.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zandle::multiplayer {

using platform::session::PlayerId;

struct RosterPlayer {
    PlayerId id = 0;
    QString name;
    bool operator==(const RosterPlayer&) const = default;
};

class Roster : public QObject {
    Q_OBJECT
public:
    explicit Roster(QObject* parent = nullptr) : QObject(parent) {}

    // The session's players in join order (an enumeration of the service).
    void setPlayers(const platform::session::PlayerList& players);
    // The host's player (the first of the session) and this copy's own.
    void setHost(PlayerId host) { m_host = host; }
    void setLocal(PlayerId local) { m_local = local; }

    const QList<RosterPlayer>& players() const { return m_players; }
    int count() const { return int(m_players.size()); }
    QStringList names() const;
    // The player in row `row` (from 0), 0 for a row that does not exist.
    PlayerId idAt(int row) const;
    int rowOf(PlayerId id) const;
    bool contains(PlayerId id) const { return rowOf(id) >= 0; }
    // A player whose connection is lost and whose seat is kept for it.
    void setAway(PlayerId id, bool away);
    bool isAway(PlayerId id) const { return m_away.contains(id); }
    // Host: a copy that has not answered the last starts (see
    // kUnansweredStartsToMark): marked for the host to remove.
    void setUnanswering(PlayerId id, bool unanswering);
    bool isUnanswering(PlayerId id) const { return m_unanswering.contains(id); }
    // The row's text: the name, and that the player is awaited or does not answer.
    QString rowText(int row) const;

    PlayerId hostId() const { return m_host; }
    PlayerId localId() const { return m_local; }
    // By player id: a player who carries the host's name does not stand in for it.
    bool hostListed() const { return m_host != 0 && contains(m_host); }

signals:
    void changed();

private:
    QList<RosterPlayer> m_players;
    QSet<PlayerId> m_away;
    QSet<PlayerId> m_unanswering;
    PlayerId m_host = 0;
    PlayerId m_local = 0;
};

}  // namespace zandle::multiplayer
