#pragma once

// The round protocol over one open session: messages go out as values and
// come in as values, decoded the moment the session service hands them out.
// What cannot be decoded is counted, written to the log and announced; the
// sender of a message is always the player id the session service reports,
// never anything written in it.

#include "multiplayer/Protocol.h"
#include "platform/session/SessionService.h"

#include <QObject>
#include <QPointer>

namespace zandle::multiplayer {

class SessionLink : public QObject {
    Q_OBJECT
public:
    // Listens to `service` from now on; `self` is this copy's own player.
    SessionLink(platform::session::SessionService& service, PlayerId self, QObject* parent = nullptr);

    // To every other player (kAllPlayers) or to one. A failed send is lost:
    // the round protocol's acknowledgements are the only end-to-end check.
    void send(PlayerId to, const protocol::Message& message);
    void broadcast(const protocol::Message& message) { send(platform::session::kAllPlayers, message); }

    // Everything that has arrived so far has been acted on: `then` runs.
    void whenDelivered(QObject* context, std::function<void()> then);

    // Nothing more is heard (leaving the session, exit).
    void stopListening();

    platform::session::SessionService* service() const { return m_service; }
    PlayerId self() const { return m_self; }
    // A player's name, also after it left; empty when the session never knew it.
    QString nameOf(PlayerId id) const;
    // The session's players now, in join order.
    platform::session::PlayerList players() const;
    // Host: `id` watches this session, or did. Member: this copy watches.
    bool isSpectator(PlayerId id) const;
    bool watching() const;

    qint64 malformedCount() const { return m_malformed; }
    // A message that decoded but does not fit the round it came in: counted,
    // logged and announced as a malformed one.
    void reportMalformed(PlayerId from, const protocol::Malformed& what);
    // Why the session was lost (after sessionLost()).
    platform::session::SessionService::LostReason lostReason() const;

signals:
    void received(zandle::multiplayer::PlayerId from, const zandle::multiplayer::protocol::Message& message);
    void malformedReceived(zandle::multiplayer::PlayerId from, const zandle::multiplayer::protocol::Malformed& what);
    void playerJoined(const zandle::platform::session::PlayerInfo& player);
    void playerLeft(const zandle::platform::session::PlayerInfo& player);
    void sessionLost();
    // A player's connection is lost and its seat kept for it; it is back.
    void playerAway(const zandle::platform::session::PlayerInfo& player);
    void playerBack(const zandle::platform::session::PlayerInfo& player);
    // This copy's own connection to the host is lost, and it is trying to get
    // back into its seat; it is back.
    void connectionInterrupted();
    void connectionResumed();
    // Host: a spectator came to watch, or has gone.
    void spectatorJoined(const zandle::platform::session::PlayerInfo& spectator);
    void spectatorLeft(const zandle::platform::session::PlayerInfo& spectator);

private:
    void onMessage(PlayerId from, const platform::session::Message& message);

    QPointer<platform::session::SessionService> m_service;
    PlayerId m_self = 0;
    qint64 m_malformed = 0;
};

}  // namespace zandle::multiplayer
