#pragma once

#include "lobby/Connection.h"
#include "multiplayer/MultiPlayerState.h"

#include <QStringList>

#include <functional>

class QListWidget;

namespace zandle::multiplayer {

// The session's players as the chat window's list shows them. The list is
// filled from the session service's enumeration (join order, host first,
// never sorted); every row also remembers the id of the player it shows, so a
// row always addresses the player whose name it displays.
class Roster {
public:
    Roster(lobby::ConnectionState& directPlay, MultiPlayerState& state, QListWidget& playerList);

    // Clears `list` and fills it from a fresh enumeration, one row per player.
    // A failed enumeration leaves the list empty.
    void refreshRoster(QListWidget& list);
    void refreshRoster() { refreshRoster(m_list); }

    // The receive timer's roster check (only while inGame): rebuilds the list
    // when the number of players changed, and calls onHostLeft once when the
    // host is no longer listed. hostLeft is set before the call, so the
    // departure is handled once even while the handler's box is up.
    void checkRoster();

    // Called when the host is missing from the list. Unset = nothing.
    std::function<void()> onHostLeft;

    // The most recent enumeration (empty after a failed one).
    const platform::session::PlayerList& PlayerEnum() const { return m_playerEnum; }

    // The player shown in `row` (from 0) of `list`; 0 for a row that does not exist.
    static platform::session::PlayerId rowPlayerId(const QListWidget& list, int row);
    // The names shown, top to bottom (score-card columns when a round starts).
    static QStringList rowNames(const QListWidget& list);

    QListWidget& list() const { return m_list; }

private:
    void enumerate();
    // Whether the host's player is in the list.
    bool hostListed() const;

    lobby::ConnectionState& m_directPlay;
    MultiPlayerState& m_state;
    QListWidget& m_list;
    platform::session::PlayerList m_playerEnum;
};

}  // namespace zandle::multiplayer
