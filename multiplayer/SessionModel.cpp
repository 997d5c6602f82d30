/*
 * Ties one session's link, conversation, roster and round controller together. The constructor
 * chooses the round's role (host, otherwise spectator when the service says this copy watches,
 * otherwise player) and wires each link signal to roster updates, chat notices and round calls,
 * while dispatch routes decoded messages by type. enter fills the roster and fixes the host before
 * the round starts; leave stops the round and then the link. Three pieces of state are shared by
 * the handlers: m_cutOff while this copy's own connection is interrupted, m_quietAway for players
 * who went away during that time, and m_removed for players whose departure should read as a
 * removal.
 */
#include "multiplayer/SessionModel.h"

#include "multiplayer/SessionScreen.h"

#include <type_traits>

namespace zandle::multiplayer {

using namespace platform::session;

SessionModel::SessionModel(SessionService& service, PlayerId self, const QString& name, bool host,
                           RoundModels models, QObject* parent)
    : QObject(parent),
      m_link(service, self),
      m_conversation(m_link, name),
      m_round(host                   ? RoundController::Role::Host
              : service.isWatching() ? RoundController::Role::Spectator
                                     : RoundController::Role::Player,
              m_link, m_roster, models)
{
    m_roster.setLocal(self);
    m_round.setLocalName(name);

    connect(&m_link, &SessionLink::received, this,
            [this](PlayerId from, const protocol::Message& message) { dispatch(from, message); });
    connect(&m_link, &SessionLink::malformedReceived, this, &SessionModel::malformedReceived);
    connect(&m_link, &SessionLink::playerJoined, this, [this](const PlayerInfo& player) {
        refreshRoster();
        m_conversation.playerJoined(player.shortName);
    });
    connect(&m_link, &SessionLink::playerLeft, this, [this](const PlayerInfo& player) {
        // Read before refreshRoster, while the leaving player is still listed with its away flag.
        const bool awaited = m_roster.isAway(player.id);
        refreshRoster();
        m_quietAway.remove(player.id);
        // Losing the session takes every player with it: one line says why (lost()).
        const platform::session::SessionService* service = m_link.service();
        // When the connection itself is lost, each departing player gets no line of its own, but
        // the round is still told.
        if (service && service->connectionLost()) {
            m_round.playerLeft(player.id);
            return;
        }
        // Each removal mark is used once: the player's departure reads as a removal and the mark
        // is cleared.
        if (m_removed.remove(player.id))
            m_conversation.notice(removedNote(player.shortName));
        else if (awaited)
            m_conversation.awaitedPlayerLeft(player.shortName);
        else
            m_conversation.playerLeft(player.shortName);
        m_round.playerLeft(player.id);
    });
    connect(&m_link, &SessionLink::sessionLost, this, &SessionModel::lost);
    connect(&m_link, &SessionLink::playerAway, this, [this](const PlayerInfo& player) {
        m_roster.setAway(player.id, true);
        if (m_cutOff)
            m_quietAway.insert(player.id);
        else
            m_conversation.playerAway(player.shortName);
        m_round.playerAway(player.id);
    });
    connect(&m_link, &SessionLink::playerBack, this, [this](const PlayerInfo& player) {
        m_roster.setAway(player.id, false);
        if (!m_quietAway.remove(player.id))
            m_conversation.playerBack(player.shortName);
        m_round.playerBack(player.id);
    });
    connect(&m_round, &RoundController::noted, &m_conversation, &Conversation::notice);
    connect(&m_round, &RoundController::playerUnanswering, &m_roster, &Roster::setUnanswering);
    connect(&m_link, &SessionLink::spectatorJoined, this,
            [this](const PlayerInfo& spectator) { m_conversation.spectatorJoined(spectator.shortName); });
    connect(&m_link, &SessionLink::spectatorLeft, this, [this](const PlayerInfo& spectator) {
        m_conversation.spectatorLeft(spectator.shortName);
        m_round.spectatorLeft(spectator.id);
    });
    connect(&m_link, &SessionLink::connectionInterrupted, this, [this] {
        m_cutOff = true;
        m_conversation.connectionInterrupted();
        m_round.setReconnecting(true);
    });
    connect(&m_link, &SessionLink::connectionResumed, this, [this] {
        m_cutOff = false;
        refreshRoster();
        m_conversation.connectionResumed();
        m_round.setReconnecting(false);
    });
}

void SessionModel::lost()
{
    // The role is read before the round is told of the loss, and it decides whether the notice is
    // worded for a spectator.
    refreshRoster();
    m_quietAway.clear();
    const RoundController::Role role = m_round.role();
    m_round.sessionLost(m_link.lostReason());
    m_conversation.notice(
        lossNotice(m_round.hostLoss(), m_round.hostName(), role == RoundController::Role::Spectator).chatLine);
}

bool SessionModel::removePlayer(PlayerId id)
{
    platform::session::SessionService* service = m_link.service();
    // Only the host may remove, only while the service exists, never itself, and only a player in
    // the roster.
    if (!m_round.isHost() || !service || id == m_link.self() || !m_roster.contains(id))
        return false;
    // Told before the session lets it go, on the same connection: the
    // removed copy reads why before its connection closes.
    m_round.removing(id);
    m_removed.insert(id);
    // On failure the mark is taken back, so a later ordinary departure reads as a plain leave; the
    // earlier removing() call to the round is not undone.
    if (service->removePlayer(id) != platform::session::kOk) {
        m_removed.remove(id);
        return false;
    }
    return true;
}

void SessionModel::removedByHost(PlayerId from, PlayerId id)
{
    // Honoured only when it comes from the roster's host, and ignored on the host's own copy.
    if (from != m_roster.hostId() || m_round.isHost())
        return;
    // Its own id ends the round for this copy; another listed player is marked so that its later
    // playerLeft shows the removal note; any other id is ignored.
    if (id == m_link.self())
        m_round.removedByHost();
    else if (m_roster.contains(id))
        m_removed.insert(id);
}

SessionModel::~SessionModel() = default;

void SessionModel::refreshRoster() { m_roster.setPlayers(m_link.players()); }

void SessionModel::enter()
{
    refreshRoster();
    // The host's player is the first of the session: it is created as the
    // session opens, before anybody can join.
    m_roster.setHost(m_roster.idAt(0));
    m_round.enter();
}

void SessionModel::leave()
{
    // The round is stopped while the link is still listening; only then does the link stop hearing
    // the service.
    m_round.leave();
    m_link.stopListening();
}

// Hands each message to whoever acts on it: the lines to the conversation, a
// removal to this model, everything else to the round, which hands it to its
// role: a message type without its RoundRole::on() does not compile.
void SessionModel::dispatch(PlayerId from, const protocol::Message& message)
{
    std::visit(
        [this, from](const auto& m) {
            using Type = std::remove_cvref_t<decltype(m)>;
            // The branch is chosen at compile time: chat lines, private lines and removals are
            // handled here, and every other alternative goes to m_round.handle.
            if constexpr (std::is_same_v<Type, protocol::ChatLine>)
                m_conversation.chatLineFrom(from, m.text);
            else if constexpr (std::is_same_v<Type, protocol::PrivateLine>)
                m_conversation.privateLineFrom(from, m.text);
            else if constexpr (std::is_same_v<Type, protocol::Removed>)
                removedByHost(from, m.player);
            else
                m_round.handle(from, m);
        },
        message);
}

}  // namespace zandle::multiplayer
