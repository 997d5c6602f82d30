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
// find sessions, send messages, and tell by signals what arrives. Everything
// runs on the thread that owns the object, through its event loop; calls that
// must wait for the network (a waiting search, opening a join, creating a
// player as a member) let pending events run while they wait, so other objects
// in the same process keep working. No state is shared between objects: a test
// can run a host and nine members in one process.
//
// What arrives is handed out by the signals below, one at a time, in the order
// it happened, from the event loop: never from inside a call into the service,
// so a receiver may send, close or start anything from its slot. What has
// arrived but not been handed out yet is dropped when the session is closed.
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
    // background search and forgets its results; a closed or lost session is
    // cleared. Fails with kErrFail while a session is open.
    HResult initializeConnection(const NetAddress& address);

    // Sessions whose application id equals filter.guidApplication (any when null).
    // flags: kEnumAll (else only joinable sessions), kEnumPasswordRequired (else no
    // password sessions), kEnumAsync (start or continue a background search and
    // return what has been found so far), kEnumStopAsync. A waiting search
    // listens timeoutMs (0 = the configured default); a search of one address
    // ends early once that address answered.
    Result<SessionList> enumSessions(const SessionData& filter, int timeoutMs, qint32 flags);

    // kOpenCreate: hosts `session` (application id, name, maximum players 1..10,
    // password, flags) and fills in its instance id, flags and port.
    // kOpenJoin: joins a session found by a search, offering session.password.
    // Errors: kErrInvalidPassword, kErrNoSessions, kErrSessionFull,
    // kErrJoinDisabled, kErrInvalidParams, kErrFail.
    HResult open(SessionData& session, qint32 flags);

    // Creates this copy's player (one per service object) and returns its id.
    Result<PlayerId> createPlayer(const QString& friendlyName, const QString& formalName);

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

    // Leaves (member) or ends (host) the session at once; the others are told at once.
    HResult close();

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

signals:
    // A player's message to this copy's player (`to` is our own id, also for
    // a message that went to every player).
    void messageReceived(zandle::platform::session::PlayerId from, zandle::platform::session::PlayerId to,
                         const zandle::platform::session::Message& message);
    // A player joined or left the open session; `currentPlayers` are in it now.
    // This copy's own player is never announced.
    void playerJoined(const zandle::platform::session::PlayerInfo& player, int currentPlayers);
    void playerLeft(const zandle::platform::session::PlayerInfo& player, int currentPlayers);
    // The host has gone (or broke the protocol): every other player has been
    // announced as left just before, and send() answers kErrConnectionLost.
    void sessionLost();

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
