/*
 * Wraps one session service for the round protocol. The constructor passes the service's presence
 * and connection signals straight through and sends each incoming message to onMessage, which
 * decodes it, refuses most of what a spectator sends, and then either emits received or hands it
 * to reportMalformed to be counted, logged and announced. Outgoing messages are encoded and sent
 * guaranteed from this copy's own player id. Every call checks the guarded service pointer first,
 * so once the service is gone sends do nothing and queries return empty values or
 * LostReason::None.
 */
#include "multiplayer/SessionLink.h"

#include <QDebug>

namespace zandle::multiplayer {

using namespace platform::session;

SessionLink::SessionLink(SessionService& service, PlayerId self, QObject* parent)
    : QObject(parent), m_service(&service), m_self(self)
{
    // The service's second player id (the addressee) is dropped, so a message is handled the same
    // way whether it was sent to everybody or to this copy alone.
    connect(&service, &SessionService::messageReceived, this,
            [this](PlayerId from, PlayerId, const Message& message) { onMessage(from, message); });
    connect(&service, &SessionService::playerJoined, this, &SessionLink::playerJoined);
    connect(&service, &SessionService::playerLeft, this, &SessionLink::playerLeft);
    connect(&service, &SessionService::sessionLost, this, &SessionLink::sessionLost);
    connect(&service, &SessionService::playerAway, this, &SessionLink::playerAway);
    connect(&service, &SessionService::playerBack, this, &SessionLink::playerBack);
    connect(&service, &SessionService::connectionInterrupted, this, &SessionLink::connectionInterrupted);
    connect(&service, &SessionService::connectionResumed, this, &SessionLink::connectionResumed);
    connect(&service, &SessionService::spectatorJoined, this, &SessionLink::spectatorJoined);
    connect(&service, &SessionService::spectatorLeft, this, &SessionLink::spectatorLeft);
}

bool SessionLink::isSpectator(PlayerId id) const { return m_service && m_service->isSpectator(id); }

bool SessionLink::watching() const { return m_service && m_service->isWatching(); }

SessionService::LostReason SessionLink::lostReason() const
{
    return m_service ? m_service->lostReason() : SessionService::LostReason::None;
}

void SessionLink::stopListening()
{
    // Removes every connection from the service to this link, so neither messages nor presence
    // signals arrive any more; the link's own signals keep their receivers.
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
}

void SessionLink::send(PlayerId to, const protocol::Message& message)
{
    if (!m_service)
        return;
    (void)m_service->send(m_self, to, Message(protocol::encode(message)), kSendGuaranteed);
}

void SessionLink::whenDelivered(QObject* context, std::function<void()> then)
{
    if (m_service)
        m_service->whenDelivered(context, std::move(then));
}

QString SessionLink::nameOf(PlayerId id) const
{
    return m_service ? m_service->playerFriendlyName(id).valueOr(QString()) : QString();
}

PlayerList SessionLink::players() const
{
    return m_service ? m_service->enumPlayers().valueOr(PlayerList{}) : PlayerList{};
}

void SessionLink::onMessage(PlayerId from, const Message& message)
{
    protocol::Decoded decoded = protocol::decode(message.bytes());
    // A spectator may only ask for the state (saying first what it reads
    // and which languages it has); whatever else it sends (a word, a READY,
    // a chat line) is refused like a malformed message.
    if (const auto* m = std::get_if<protocol::Message>(&decoded);
        m && !std::holds_alternative<protocol::StateRequest>(*m) && !std::holds_alternative<protocol::Languages>(*m)
        && !std::holds_alternative<protocol::Features>(*m) && isSpectator(from) && from != m_self)
        decoded = protocol::Malformed{protocol::Fault::FromSpectator, protocol::textOf(*m)};
    if (const auto* bad = std::get_if<protocol::Malformed>(&decoded)) {
        reportMalformed(from, *bad);
        return;
    }
    emit received(from, std::get<protocol::Message>(decoded));
}

void SessionLink::reportMalformed(PlayerId from, const protocol::Malformed& what)
{
    ++m_malformed;
    // Only the first 80 characters of the offending text reach the log.
    qWarning().noquote() << "Session: a message from player" << from << "was dropped:" << protocol::describe(what.fault)
                         << "-" << what.text.left(80);
    emit malformedReceived(from, what);
}

}  // namespace zandle::multiplayer
