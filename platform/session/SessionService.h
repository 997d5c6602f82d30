#pragma once

#include "platform/session/Message.h"
#include "platform/session/SessionTypes.h"
#include "platform/session/Wire.h"

#include <QMetaType>
#include <QObject>

#include <functional>
#include <memory>

namespace zandle::platform::session {

// Time-outs and discovery settings of one service object. The defaults are the
// production values of Wire.h; tests shorten them.
struct SessionOptions {
    quint16 discoveryPort = wire::kDefaultPort;
    int handshakeTimeoutMs = wire::kHandshakeTimeoutMs;
    int heartbeatIntervalMs = wire::kHeartbeatIntervalMs;
    int peerTimeoutMs = wire::kPeerTimeoutMs;
    int connectTimeoutMs = wire::kConnectTimeoutMs;
    int enumWaitMs = wire::kEnumWaitMs;
    int enumResendMs = wire::kEnumResendMs;
    int resolveTimeoutMs = wire::kResolveTimeoutMs;
    // Taking a seat back after a lost connection (see Wire.h, RESUMING).
    bool resumable = true;   // false: as copies before seats could be taken back
    // Hosting: spectators may watch (see Wire.h, WATCHING); false: as copies before.
    bool watchable = true;
    // A spectator's place may be taken back after a lost connection, as a
    // player's seat (with `resumable`); false: as copies before.
    bool spectatorSeats = true;
    int resumeWindowMs = wire::kResumeWindowMs;
    int reconnectFirstDelayMs = wire::kReconnectFirstDelayMs;
    int reconnectMaxDelayMs = wire::kReconnectMaxDelayMs;
    // What each member may send through the host (a token bucket); the excess is dropped.
    struct Allowance {
        int messagesPerSecond = wire::kPlayerMessagesPerSecond;
        int messageBurst = wire::kPlayerMessageBurst;
        int bytesPerSecond = wire::kPlayerBytesPerSecond;
        int byteBurst = wire::kPlayerByteBurst;
    } allowance;
    // Where a local-network search sends its query. Empty: the broadcast address
    // of every up IPv4 interface, loopback included.
    QList<QHostAddress> broadcastAddresses;
};

// The network session service of one running copy: host or join one session,
// find sessions, send messages, and tell by signals what happens. Everything
// runs on the thread that owns the object, through its event loop; nothing
// here waits.
//
// Operations that wait on the network (a search, opening a session, creating
// the own player) return at once and end in a signal: done with the result,
// or failed with an error number. Starting the same kind of operation again,
// close() or deleting the service ends the one under way without a signal.
//
// What arrives is handed out by the signals below, one at a time, in the order
// it happened. Every signal comes from the event loop, never from inside a
// call into the service, so a receiver may send, close or start anything from
// its slot; it deletes the service only with deleteLater(). What has arrived
// but not been handed out yet is dropped when the session is closed.
// No state is shared between objects: a test can run a host and nine members
// in one process.
class SessionService : public QObject {
    Q_OBJECT
public:
    explicit SessionService(SessionOptions options = {}, QObject* parent = nullptr);
    ~SessionService() override;

    // An address from host text and port (empty host = none). Never fails; a
    // search reports a malformed (kErrInvalidParams) or unknown (kErrUnexpected) address.
    static NetAddress createINetAddress(const QString& host, qint32 port) { return {host, port}; }
    // An empty session description.
    static SessionData createSessionData() { return {}; }
    static Message createMessage() { return {}; }

    // The port a hosted session listens on when free (0 = wire::kDefaultPort).
    // When it is taken, hosting takes any free port; listeningPort() tells which.
    void setHostPort(quint16 port) { m_hostPort = port; }

    // Sets up the connection with `address` (none: host, or search the local
    // network). Needed before every search, open and player creation. Stops a
    // search under way; a closed or lost session is cleared. Fails with kErrFail
    // while a session is open or being joined.
    HResult initializeConnection(const NetAddress& address);

    // Looks for sessions at the address set up (none: the local network) whose
    // application id equals filter.guidApplication (any when null).
    // flags: kEnumAll (else only joinable sessions), kEnumPasswordRequired (else
    // no password sessions). sessionFound() reports each session as it
    // answers; searchFinished() ends the search with all of them once it has
    // listened for `waitMs` (0 = the configured default) — a search of one
    // address ends as soon as that address answered. searchFailed(): the
    // address is malformed or its port out of range (kErrInvalidParams), the
    // name cannot be located (kErrUnexpected), or no connection is set up or a
    // session is open (kErrFail).
    void enumSessions(const SessionData& filter, int waitMs, qint32 flags);
    // Ends the search under way, without a signal.
    void stopSearch();
    bool isSearching() const;

    // kOpenCreate: hosts `session` (application id, name, maximum players 1..10,
    // password, flags); opened() gives it back with its instance id, flags and port.
    // kOpenJoin: joins a session found by a search, offering session.password;
    // opened() gives the session as the host described it.
    // kOpenWatch: the same, to watch: createPlayer() then makes this copy's
    // spectator (no player's place, never in enumPlayers()); openFailed()
    // also kErrNotWatchable (an older host) and kErrSpectatorsFull.
    // openFailed(): kErrInvalidPassword, kErrNoSessions (nobody answered in
    // time), kErrSessionFull, kErrJoinDisabled, kErrInvalidParams, kErrFail.
    void open(const SessionData& session, qint32 flags);
    // Creates this copy's player (one per service object): playerCreated() with
    // its id, or playerCreationFailed() (kErrSessionFull, kErrConnectionLost,
    // kErrFail).
    void createPlayer(const QString& friendlyName, const QString& formalName);

    // Players of the open session in join order (this copy's own player included).
    Result<PlayerList> enumPlayers() const;
    // A player's friendly name; players that left this session are still known.
    Result<QString> playerFriendlyName(PlayerId id) const;

    // Sends from this copy's player to one player or to kAllPlayers (every other
    // player). Delivery is guaranteed and in order per sender.
    HResult send(PlayerId from, PlayerId to, const Message& message, qint32 flags = kSendGuaranteed);

    // Runs `then` (unless `context` is gone) once everything that has arrived
    // so far has been handed out by the signals. Nothing runs when the
    // session is closed first.
    void whenDelivered(QObject* context, std::function<void()> then);

    // Leaves (member) or ends (host) the session at once, and ends a join or a
    // player creation under way; the others are told at once.
    HResult close();

    // Host: removes player `id` (not the host's own) from the session. Its
    // connection is closed (what was sent to it before still goes), its
    // seat is let go and may not be taken back with its token (the copy is
    // told kErrRemoved when it tries: its lostReason() is Removed), and
    // everybody else is told it left. kErrInvalidPlayer: no such player;
    // kErrFail: not hosting.
    HResult removePlayer(PlayerId id);

    // -- Inspection ---------------------------------------------------------
    bool isOpen() const;
    bool isHost() const;
    bool connectionLost() const;
    PlayerId localPlayerId() const;
    SessionData currentSession() const;
    quint16 listeningPort() const;   // host only; 0 otherwise
    int connectionCount() const;     // host: TCP connections held, handshaking ones included
    // Players' messages dropped because they arrived faster than they could be handed out.
    qint64 droppedMessages() const;
    // Host: attempts to take a seat back that were refused (no such seat, a
    // wrong or spent token). Each is also written to the log.
    qint64 refusedResumes() const;
    // Member: the connection to the host is lost and this copy is trying to
    // take its seat back.
    bool reconnecting() const;
    // Member: this copy watches as a spectator (joined with kOpenWatch).
    bool isWatching() const;
    // Host: `id` watches this session, or did (what it sent may still come
    // after it has gone); the spectators watching now, in arrival order.
    bool isSpectator(PlayerId id) const;
    QList<PlayerInfo> spectators() const;
    // Why the session was lost (after sessionLost()).
    enum class LostReason { None, HostLeft, HostUnreachable, SeatReleased, Removed };
    LostReason lostReason() const;

signals:
    // A player's message to this copy's player (`to` is our own id, also for
    // a message that went to every player).
    void messageReceived(zandle::platform::session::PlayerId from, zandle::platform::session::PlayerId to,
                         const zandle::platform::session::Message& message);
    // A player joined or left the open session; `currentPlayers` are in it now.
    // This copy's own player is never announced.
    void playerJoined(const zandle::platform::session::PlayerInfo& player, int currentPlayers);
    void playerLeft(const zandle::platform::session::PlayerInfo& player, int currentPlayers);
    // The host has gone (or broke the protocol, or could not be reached again
    // within the resume window, or refused to give this copy its seat back):
    // every other player has been announced as left just before, and send()
    // answers kErrConnectionLost. lostReason() tells which.
    void sessionLost();
    // A player's connection is lost and its seat is kept for it (host, and
    // members that know it); it comes back (playerBack) or leaves (playerLeft).
    void playerAway(const zandle::platform::session::PlayerInfo& player);
    void playerBack(const zandle::platform::session::PlayerInfo& player);
    // Member: this copy's connection to the host is lost; it tries to take its
    // seat back (what it sends meanwhile waits), then connectionResumed(), or
    // sessionLost() once it gives up.
    void connectionInterrupted();
    void connectionResumed();
    // Host: a spectator came to watch, or has gone. Its messages come to the
    // host's own player alone (messageReceived), never to anybody else.
    void spectatorJoined(const zandle::platform::session::PlayerInfo& spectator);
    void spectatorLeft(const zandle::platform::session::PlayerInfo& spectator);

    // enumSessions: a session that answered, and the end of the search.
    void sessionFound(const zandle::platform::session::SessionData& session);
    void searchFinished(const zandle::platform::session::SessionList& sessions);
    void searchFailed(zandle::platform::session::HResult error);
    // open.
    void opened(const zandle::platform::session::SessionData& session);
    void openFailed(zandle::platform::session::HResult error);
    // createPlayer.
    void playerCreated(zandle::platform::session::PlayerId id);
    void playerCreationFailed(zandle::platform::session::HResult error);

private:
    void deliver();

    struct Impl;
    friend struct Impl;
    std::unique_ptr<Impl> d;
    quint16 m_hostPort = 0;
};

}  // namespace zandle::platform::session

Q_DECLARE_METATYPE(zandle::platform::session::Message)
Q_DECLARE_METATYPE(zandle::platform::session::PlayerInfo)
Q_DECLARE_METATYPE(zandle::platform::session::SessionData)
Q_DECLARE_METATYPE(zandle::platform::session::SessionList)
