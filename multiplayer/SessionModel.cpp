#include "multiplayer/SessionModel.h"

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
        const bool awaited = m_roster.isAway(player.id);
        refreshRoster();
        if (awaited)
            m_conversation.awaitedPlayerLeft(player.shortName);
        else
            m_conversation.playerLeft(player.shortName);
        m_round.playerLeft(player.id);
    });
    connect(&m_link, &SessionLink::sessionLost, this, [this] {
        refreshRoster();
        m_round.sessionLost(m_link.lostReason());
    });
    connect(&m_link, &SessionLink::playerAway, this, [this](const PlayerInfo& player) {
        m_roster.setAway(player.id, true);
        m_conversation.playerAway(player.shortName);
        m_round.playerAway(player.id);
    });
    connect(&m_link, &SessionLink::playerBack, this, [this](const PlayerInfo& player) {
        m_roster.setAway(player.id, false);
        m_conversation.playerBack(player.shortName);
        m_round.playerBack(player.id);
    });
    connect(&m_link, &SessionLink::spectatorJoined, this,
            [this](const PlayerInfo& spectator) { m_conversation.spectatorJoined(spectator.shortName); });
    connect(&m_link, &SessionLink::spectatorLeft, this, [this](const PlayerInfo& spectator) {
        m_conversation.spectatorLeft(spectator.shortName);
        m_round.spectatorLeft(spectator.id);
    });
    connect(&m_link, &SessionLink::connectionInterrupted, this, [this] {
        m_conversation.connectionInterrupted();
        m_round.setReconnecting(true);
    });
    connect(&m_link, &SessionLink::connectionResumed, this, [this] {
        refreshRoster();
        m_conversation.connectionResumed();
        m_round.setReconnecting(false);
    });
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
    m_round.leave();
    m_link.stopListening();
}

namespace {

// Hands each message to whoever acts on it: the lines to the conversation,
// everything else to the round, which hands it to its role: a message type
// without its RoundRole::on() does not compile.
struct Dispatch {
    Conversation& conversation;
    RoundController& round;
    PlayerId from;

    void operator()(const protocol::ChatLine& m) const { conversation.chatLineFrom(from, m.text); }
    void operator()(const protocol::PrivateLine& m) const { conversation.privateLineFrom(from, m.text); }
    template <typename RoundMessage>
    void operator()(const RoundMessage& m) const
    {
        round.handle(from, m);
    }
};

}  // namespace

void SessionModel::dispatch(PlayerId from, const protocol::Message& message)
{
    std::visit(Dispatch{m_conversation, m_round, from}, message);
}

}  // namespace zandle::multiplayer
