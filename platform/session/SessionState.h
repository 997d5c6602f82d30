#pragma once

// What the host's side and a member's side of the session service share: the
// session description, the roster, the players that left lately and what has
// come in for this copy but has not been handed out yet. Internal to the service.

#include "platform/session/Message.h"
#include "platform/session/SessionTypes.h"

#include <QHash>
#include <QList>
#include <QRandomGenerator>

#include <deque>
#include <functional>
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

// Players and spectators that have left: what they sent before they left
// may still wait to be handed out, and a receiver may still ask their names
// and whether they watched. Each is kept until the notice of its departure has
// been handed out, and then while it is among the last kRememberedDepartures;
// older ones are forgotten, so that arrivals and departures, however many,
// cost nothing once they are over.
class Departures {
public:
    static constexpr int kRememberedDepartures = 64;

    // `who` left; the notice of it is the delivery numbered `notice`.
    void add(const PlayerInfo& who, bool spectator, quint64 notice);
    const PlayerInfo* find(PlayerId id) const;
    bool wasSpectator(PlayerId id) const;
    // Deliveries before `handedOut` have been handed out: departures noticed
    // there are forgotten beyond the last kRememberedDepartures.
    void forgetHandedOut(quint64 handedOut);
    qsizetype size() const { return m_byId.size(); }
    void clear();

private:
    struct Departure {
        PlayerInfo player;
        bool spectator = false;
        quint64 notice = 0;
    };
    QHash<PlayerId, Departure> m_byId;
    std::deque<std::pair<PlayerId, quint64>> m_order;   // id and notice, oldest first
};

class SessionState {
public:
    SessionData session;
    QList<PlayerInfo> roster;
    // Host: the spectators watching now (never in the roster).
    QList<PlayerInfo> spectators;
    PlayerId localPlayer = 0;

    // Called whenever something new waits to be handed out.
    std::function<void()> wake;

    // A fresh id: never 0, 1 or -1, never one in use, and none used before in
    // this session comes again within 2^32 ids. Ids follow no order an
    // outsider could count on.
    PlayerId newPlayerId();
    int rosterIndex(PlayerId id) const;
    int spectatorIndex(PlayerId id) const;

    // A player or spectator that has gone: kept for the deliveries that
    // still name it (see Departures). Call it before noting the departure.
    void noteDeparted(const PlayerInfo& who, bool spectator = false);
    const PlayerInfo* departed(PlayerId id) const { return m_departures.find(id); }
    // Watching now, or watched until lately (what it sent may still be handed out).
    bool watched(PlayerId id) const { return spectatorIndex(id) >= 0 || m_departures.wasSpectator(id); }
    // Departures still remembered (bounded, whatever the churn).
    qsizetype rememberedDepartures() const { return m_departures.size(); }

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
    quint64 m_pushed = 0;   // deliveries noted in all; the next one gets this number
    quint64 m_taken = 0;    // deliveries handed out in all
    qint64 m_queuedBytes = 0;
    qint64 m_dropped = 0;
    Departures m_departures;
    // Ids: a counter through a keyed permutation of 32-bit numbers.
    quint32 m_idCounter = 0;
    quint32 m_idKey = QRandomGenerator::system()->generate();
};

}  // namespace zandle::platform::session
