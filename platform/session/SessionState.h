#pragma once

// What the host's side and a member's side of the session service share: the
// session description, the roster, the players that left and the queue of
// received messages. Internal to the service.

#include "platform/session/Message.h"
#include "platform/session/SessionTypes.h"

#include <QHash>
#include <QList>
#include <QRandomGenerator>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace zandle::platform::session {

class SessionState {
public:
    SessionData session;
    QList<PlayerInfo> roster;
    QHash<PlayerId, PlayerInfo> departed;
    std::deque<ReceivedMessage> inbox;
    PlayerId localPlayer = 0;

    // A fresh id: never 0, 1 or -1, never one in use or used before in this session.
    PlayerId newPlayerId();
    int rosterIndex(PlayerId id) const;

    // Queues a received message; a player's message beyond the queue's bounds
    // (wire::kMaxQueuedMessages, wire::kMaxQueuedBytes) is dropped.
    void enqueue(PlayerId from, PlayerId to, Message message);
    std::optional<ReceivedMessage> take();
    // System notices for this copy's own player.
    void noteJoined(const PlayerInfo& player, int currentPlayers);
    void noteLeft(const PlayerInfo& player, int currentPlayers);

    // Forgets the session, its players and every queued message.
    void reset();

private:
    qint64 m_queuedBytes = 0;
    qint64 m_dropped = 0;
    QRandomGenerator m_rng{QRandomGenerator::system()->generate()};
};

// Lets events run until `done` answers true or `timeoutMs` pass. Used only by
// the service's blocking calls (a waiting search, opening a join, creating a
// player as a member). Destroyed: `alive` expired meanwhile (the service was
// deleted) and the caller must return without touching it.
enum class WaitResult { Done, TimedOut, Destroyed };
WaitResult waitUntil(const std::weak_ptr<bool>& alive, const std::function<bool()>& done, int timeoutMs);

}  // namespace zandle::platform::session
