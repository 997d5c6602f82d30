#pragma once

#include "platform/session/SessionService.h"
#include "platform/session/SessionState.h"
#include "platform/session/TokenBucket.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

class QTcpServer;

namespace zandle::platform::session {

class Connection;
class DiscoveryResponder;

// The host's side of a session: takes connections, admits players through the
// join handshake, relays their messages (stamping the sender) and watches that
// every connection stays alive.
class SessionHost : public QObject {
    Q_OBJECT
public:
    SessionHost(SessionState& state, const SessionOptions& options, QObject* parent = nullptr);
    ~SessionHost() override;

    // Starts listening (on preferredPort when free) and fills in the session.
    HResult open(SessionData& requested, quint16 preferredPort);
    // Tells every player the session is over and lets every connection go.
    void close();

    // The host's own player.
    Result<PlayerId> createLocalPlayer(const QString& shortName, const QString& formalName);
    // Removes player `id` from the session (see SessionService::removePlayer).
    HResult expel(PlayerId id);
    // A message from the host's own player.
    void send(PlayerId from, PlayerId to, const QByteArray& body);

    // The session as searches and joining players see it.
    SessionData advertised() const;
    quint16 port() const;
    int connectionCount() const;
    // Attempts to take a seat back that were refused (logged as a count, once
    // every kRefusalLogIntervalMs at most).
    qint64 refusedResumes() const { return m_refusedResumes; }

private:
    struct Peer;
    // A player's place that its copy may take back after losing its
    // connection (only copies that claimed it: see Wire.h, RESUMING).
    struct Seat {
        QByteArray token;
        Peer* peer = nullptr;    // null while the player is away
        qint64 awaySince = 0;
        quint32 received = 0;    // Data frames received from the seat
        quint32 sent = 0;        // Relayed frames sent to the seat
        std::deque<QByteArray> unacked;   // the newest Relayed payloads not acknowledged, oldest first
        qint64 unackedBytes = 0;
        bool overflow = false;   // more unacknowledged than may be kept: the seat goes
        bool watching = false;   // a spectator's place, not a player's
    };

    void takeConnections();
    void onFrame(Peer* peer, quint8 type, const QByteArray& payload);
    bool handleFrame(Peer* peer, quint8 type, const QByteArray& payload);
    bool handleHello(Peer* peer, const QByteArray& payload);
    bool handleProof(Peer* peer, const QByteArray& payload);
    bool handleMemberFrame(Peer* peer, quint8 type, const QByteArray& payload);
    bool handleResume(Peer* peer, const QByteArray& payload);
    // Why a claim of seat `id` cannot be granted; null when it can.
    const char* judgeResume(const Peer& peer, PlayerId id, quint32 received, const QByteArray& proof) const;
    // The claim proves the last token of a seat whose player the host removed.
    bool removedClaim(const Peer& peer, PlayerId id, const QByteArray& proof) const;
    // Gives the seat to the connection of a claim judged right.
    void takeSeatBack(Peer* peer, PlayerId id, quint32 received);
    bool createPlayerFor(Peer* peer, const QByteArray& payload, bool claimSeat);
    bool createSpectatorFor(Peer* peer, const QByteArray& payload, bool claimSeat);
    // A spectator has gone: out of the list, and the host's player told.
    void stopWatching(PlayerId id);
    int spectatorCount() const { return int(m_state.spectators.size()); }
    // The connection of a player was lost: a seat is kept, any other player leaves.
    void loseConnection(Peer* peer);
    // A seat not taken back in time, or one that cannot be kept, is released as a leave.
    void releaseSeat(PlayerId id);
    void relayToSeat(PlayerId id, Seat& seat, const QByteArray& relayed);
    void sendToResumable(wire::FrameType type, const QByteArray& payload, const Peer* except = nullptr);
    void refuseResume(Peer* peer, const char* why);
    // Logs the refused claims not logged yet, once an interval at most.
    void logRefusedResumes();
    // Refuses a wrong proof, or admits a right one when there is room.
    void answerProof(Peer* peer);
    void admitIfRoom(Peer* peer);
    void admit(Peer* peer);

    // Answers once more, then closes politely.
    void answerAndClose(Peer* peer, wire::FrameType type, const QByteArray& payload);
    void refuse(Peer* peer, HResult code);
    // Ends a connection at once. One that held a player is announced as left.
    void dropPeer(Peer* peer);
    void removePlayer(PlayerId id);
    void addPlayer(const PlayerInfo& player, Peer* creator);
    // `name`, or "name (2)", "name (3)"... when a player of the session
    // already has it or one that looks the same; never longer than the name
    // limit. A name with nothing visible in it becomes kNamelessPlayer.
    QString uniqueName(const QString& name) const;
    void route(PlayerId from, PlayerId to, const QByteArray& body);
    void sendToMembers(wire::FrameType type, const QByteArray& payload, const Peer* except = nullptr);

    int occupiedSlots() const;
    // Pending: still in the handshake, or through it without a player yet.
    static bool isPending(const Peer& peer);
    // Pending connections, from one address and/or network when given.
    int pendingPeers(const QHostAddress* address = nullptr, const QHostAddress* network = nullptr) const;
    // How far a pending connection got towards a player (see Peer::Stage);
    // a proof judged wrong counts as nothing at all.
    static int advance(const Peer& peer);
    // `a` is dropped before `b`: less advanced, or as far and older.
    static bool goesBefore(const Peer& a, const Peer& b);
    // The pending connection (of that address or network) least far in the
    // handshake, the oldest among equals.
    Peer* leastAdvancedPending(const QHostAddress* address, const QHostAddress* network = nullptr) const;
    // Drops pending connections until a newcomer from `address` fits within
    // every limit (see Wire.h). False when the newcomer itself must go.
    bool makeRoomFor(const QHostAddress& address, const QHostAddress& network);
    // When the next proof from `network` may be looked at (0: now).
    qint64 answerNoSoonerThan(const QHostAddress& network) const;
    // A wrong password from `network` answered now: its next answer waits.
    void noteWrongPassword(const QHostAddress& network);
    bool proofIsRight(const Peer& peer, const QByteArray& proof) const;
    // Answers the held proofs that are due: right ones, and the wrong ones
    // the session's budget allows, oldest first.
    void answerHeldProofs();
    // Wakes answerHeldProofs() when the next held proof is due.
    void scheduleHeldProofs();
    // Lets go of the entries of connections that are gone. Only from a
    // handler of no connection (their signals are disconnected when they go).
    void forgetGonePeers();
    void onTick();
    qint64 now() const { return m_clock.elapsed(); }

    SessionState& m_state;
    const SessionOptions& m_options;
    QElapsedTimer m_clock;
    QTimer m_tick;
    QTcpServer* m_server = nullptr;
    std::unique_ptr<DiscoveryResponder> m_discovery;
    std::unique_ptr<DiscoveryResponder> m_discoveryOwnPort;
    std::vector<std::unique_ptr<Peer>> m_peers;
    QByteArray m_joinKey;   // the stretched password; empty without one

    struct Strikes {
        int wrong = 0;
        qint64 last = 0;
    };
    QHash<QHostAddress, Strikes> m_strikes;   // wrong passwords by network
    TokenBucket m_wrongAnswers;               // the session's budget of wrong-password answers
    QTimer m_heldTimer;
    QTimer m_moreConnections;                 // takes the next few waiting connections (takeConnections)
    QHash<PlayerId, Seat> m_seats;
    // Players the host removed, with the last token of their seat (see
    // Wire.h, REMOVING A PLAYER), oldest first.
    std::deque<std::pair<PlayerId, QByteArray>> m_removed;
    qint64 m_refusedResumes = 0;
    qint64 m_refusalsNotLogged = 0;
    qint64 m_refusalsLoggedAt = -1;
    QString m_lastRefusal;
};

}  // namespace zandle::platform::session
