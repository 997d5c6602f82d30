#pragma once

// What the host's side and a member's side of the session service share: the
// session description, the roster, the players that left and what has come in
// for this copy but has not been handed out yet. Internal to the service.

#include "platform/session/Message.h"
#include "platform/session/SessionTypes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QRandomGenerator>

#include <deque>
#include <optional>

namespace zandle::platform::session {

// One thing that has happened for this copy, to be handed out by the
// service's signals in the order it happened.
struct Delivery {
    enum class Kind {
        Message,   // `message` from `from` to `to`
        Joined,    // `player` joined; `currentPlayers` are in the session now
        Left,      // `player` left
        Lost,      // the host is gone: the session is over for this copy
        Away,      // `player` lost its connection; its seat is kept
        Back,      // `player` took its seat back
        Interrupted,   // this copy's connection to the host is lost; it tries to come back
        Resumed,       // this copy is back in its seat
        Watching,          // host: `player` watches as a spectator
        StoppedWatching,   // host: the spectator `player` has gone
        Barrier,   // `then` runs: everything before it has been handed out
    };
    Kind kind = Kind::Message;
    PlayerId from = 0;
    PlayerId to = 0;
    Message message;
    PlayerInfo player;
    int currentPlayers = 0;
    std::function<void()> then;
};

class SessionState {
public:
    SessionData session;
    QList<PlayerInfo> roster;
    QHash<PlayerId, PlayerInfo> departed;
    // Host: the spectators watching now (never in the roster), and every id
    // that ever watched this session (what it sent may still be handed out
    // after it has gone).
    QList<PlayerInfo> spectators;
    QSet<PlayerId> watchedOnce;
    PlayerId localPlayer = 0;

    // Called whenever something new waits to be handed out.
    std::function<void()> wake;

    // A fresh id: never 0, 1 or -1, never one in use or used before in this session.
    PlayerId newPlayerId();
    int rosterIndex(PlayerId id) const;
    int spectatorIndex(PlayerId id) const;

    // A received message, to be handed out. A player's message beyond the
    // bounds of what waits (wire::kMaxQueuedMessages, wire::kMaxQueuedBytes)
    // is dropped and counted.
    void enqueue(PlayerId from, PlayerId to, Message message);
    // The service's own notices for this copy's player.
    void noteJoined(const PlayerInfo& player, int currentPlayers);
    void noteLeft(const PlayerInfo& player, int currentPlayers);
    void noteLost();
    void noteAway(const PlayerInfo& player);
    void noteBack(const PlayerInfo& player);
    void noteInterrupted();
    void noteResumed();
    void noteWatching(const PlayerInfo& spectator);
    void noteStoppedWatching(const PlayerInfo& spectator);
    // `then` runs once everything noted so far has been handed out.
    void noteBarrier(std::function<void()> then);

    // The oldest delivery not handed out yet, or nothing.
    std::optional<Delivery> take();
    bool hasDeliveries() const { return !m_deliveries.empty(); }
    // Players' messages dropped because they came faster than they were handed out.
    qint64 droppedMessages() const { return m_dropped; }

    // Forgets the session, its players and everything not handed out yet.
    void reset();

private:
    void push(Delivery delivery);

    std::deque<Delivery> m_deliveries;
    qint64 m_queuedBytes = 0;
    qint64 m_dropped = 0;
    QRandomGenerator m_rng{QRandomGenerator::system()->generate()};
};

}  // namespace zandle::platform::session
